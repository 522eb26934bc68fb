// Generated demo contracts: many contracts of realistic size for the demo
// project, to see how the client copes with a large project.
//
// Everything here comes from one seeded pseudo-random sequence (mulberry32),
// so a given count always gives the same contracts, examples and identifiers;
// contract i is also the same whatever the count (only the width of the
// number in its name follows the count).

/** The largest count --demo-contracts accepts. */
export const MAX_DEMO_CONTRACTS = 200_000;

const SEED = 0x1d0c0a7e;

/** mulberry32: a small, fast 32-bit PRNG. Returns a function giving numbers in [0, 1). */
export function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Resources: plural and singular names (for contract names) and the ASCII
// path segment / GraphQL name part.
const RESOURCES = [
  ['pedidos', 'pedido', 'pedidos', 'Pedido'],
  ['itens', 'item', 'itens', 'Item'],
  ['domínios', 'domínio', 'dominios', 'Dominio'],
  ['usuários', 'usuário', 'usuarios', 'Usuario'],
  ['endereços', 'endereço', 'enderecos', 'Endereco'],
  ['pagamentos', 'pagamento', 'pagamentos', 'Pagamento'],
  ['notificações', 'notificação', 'notificacoes', 'Notificacao'],
  ['relatórios', 'relatório', 'relatorios', 'Relatorio'],
  ['catálogos', 'catálogo', 'catalogos', 'Catalogo'],
  ['preços', 'preço', 'precos', 'Preco'],
  ['promoções', 'promoção', 'promocoes', 'Promocao'],
  ['avaliações', 'avaliação', 'avaliacoes', 'Avaliacao'],
  ['categorias', 'categoria', 'categorias', 'Categoria'],
  ['estoques', 'estoque', 'estoques', 'Estoque'],
  ['faturas', 'fatura', 'faturas', 'Fatura'],
  ['entregas', 'entrega', 'entregas', 'Entrega'],
  ['devoluções', 'devolução', 'devolucoes', 'Devolucao'],
  ['cupons', 'cupom', 'cupons', 'Cupom'],
  ['clientes', 'cliente', 'clientes', 'Cliente'],
  ['permissões', 'permissão', 'permissoes', 'Permissao'],
];

// [method, verb of the name, on one record ({id})?, with a body?]
const REST_ACTIONS = [
  ['GET', 'Listar', false, false],
  ['GET', 'Buscar', true, false],
  ['POST', 'Criar', false, true],
  ['PUT', 'Atualizar', true, true],
  ['PATCH', 'Alterar', true, true],
  ['DELETE', 'Remover', true, false],
];

// [verb of the name, operation prefix, plural?, mutation?]
const GRAPHQL_ACTIONS = [
  ['Listar', 'listar', true, false],
  ['Buscar', 'buscar', false, false],
  ['Criar', 'criar', false, true],
  ['Atualizar', 'atualizar', false, true],
  ['Remover', 'remover', false, true],
];

// Field names by the kind of value they hold.
const FIELDS = {
  id: ['id', 'codigo', 'sku', 'clienteId', 'pedidoId', 'responsavelId'],
  text: [
    'nome', 'descricao', 'moeda', 'email', 'telefone', 'documento', 'cidade', 'estado', 'cep',
    'logradouro', 'numero', 'complemento', 'observacao', 'origem', 'canal', 'versao', 'marca',
    'url', 'idioma', 'fusoHorario', 'motivo', 'nota', 'tags',
  ],
  number: ['total', 'quantidade', 'preco', 'desconto', 'imposto', 'peso', 'largura', 'altura', 'limite', 'saldo', 'prioridade'],
  flag: ['ativo', 'padrao', 'verificado', 'arquivado'],
  date: ['criadoEm', 'atualizadoEm', 'validade', 'expiraEm'],
  state: ['status', 'etapa', 'situacao'],
};
const FIELD_KINDS = Object.keys(FIELDS);
const NESTED_NAMES = [
  'cliente', 'endereco', 'pagamento', 'entrega', 'itens', 'metadados', 'auditoria', 'resumo',
  'totais', 'contato', 'permissoes', 'historico', 'anexos', 'dimensoes',
];
// Type texts of each kind of value: REST (free-form) and GraphQL.
const TYPES = {
  REST: {
    id: ['string'],
    text: ['string', 'string', 'string?'],
    number: ['number', 'number?'],
    flag: ['boolean'],
    date: ['string (ISO 8601)', 'string (ISO 8601)?'],
    state: ['PENDENTE | PAGO | CANCELADO', 'ABERTO | FECHADO'],
  },
  GRAPHQL: {
    id: ['ID!', 'ID'],
    text: ['String', 'String!'],
    number: ['Int', 'Int!', 'Float', 'Float!'],
    flag: ['Boolean!', 'Boolean'],
    date: ['DateTime', 'DateTime!'],
    state: ['StatusPedido!', 'Etapa'],
  },
};

// The JSON text of each type text, and of an example value of it.
const QUOTED = new Map();
const EXAMPLE_OF = new Map();
for (const byKind of Object.values(TYPES)) {
  for (const [kind, types] of Object.entries(byKind)) {
    for (const type of types) {
      QUOTED.set(type, JSON.stringify(type));
      const states = type.includes('|') ? type.replace(/\?$/, '').split(' | ') : ['PAGO', 'PENDENTE'];
      EXAMPLE_OF.set(
        type,
        {
          id: (n) => `"id-${n}"`,
          text: (n) => `"valor ${n}"`,
          number: (n) => String((n * 37) % 1000),
          flag: (n) => String(n % 2 === 0),
          date: (n) => `"2024-05-${String(1 + (n % 28)).padStart(2, '0')}T12:00:00Z"`,
          state: (n) => `"${states[n % states.length]}"`,
        }[kind],
      );
    }
  }
}

// A line break and the indentation of each depth.
const INDENT = Array.from({ length: 8 }, (_, d) => `\n${'  '.repeat(d)}`);

const MIN_SHAPE_BYTES = 300;
const MAX_SHAPE_BYTES = 4000;

/**
 * The generated contracts and examples of the demo project.
 *
 * @param count          how many contracts (0 to MAX_DEMO_CONTRACTS)
 * @param corporationId  their corporation
 * @param projectId      the project most of them belong to (about one in ten is common to all projects)
 * @param now            their creation time in milliseconds
 * @returns { contracts, examples } as kept in the data
 */
export function generateDemoContracts(count, { corporationId, projectId, now }) {
  if (!Number.isInteger(count) || count < 0 || count > MAX_DEMO_CONTRACTS) {
    throw new RangeError(`the count of demo contracts must be a whole number from 0 to ${MAX_DEMO_CONTRACTS}`);
  }
  const jsonText = (value) => JSON.stringify(value, null, 2);
  const random = mulberry32(SEED);
  const int = (n) => Math.floor(random() * n);
  const pick = (list) => list[int(list.length)];
  const chance = (p) => random() < p;
  const hex8 = () => (int(0x100000000) >>> 0).toString(16).padStart(8, '0');
  // An identifier in the form of a version 4 UUID.
  const uuid = () => {
    const a = hex8();
    const b = hex8();
    const c = hex8();
    const d = hex8();
    const variant = ((parseInt(c[0], 16) & 0x3) | 0x8).toString(16);
    return `${a}-${b.slice(0, 4)}-4${b.slice(5, 8)}-${variant}${c.slice(1, 4)}-${c.slice(4)}${d}`;
  };
  // A size between the bounds, small ones more likely (as in real APIs).
  const shapeTarget = () => Math.round(MIN_SHAPE_BYTES * (MAX_SHAPE_BYTES / MIN_SHAPE_BYTES) ** (random() ** 1.5));

  // A shape is a type text (a leaf), { list: shape } or { fields: [[name, shape], ...] }.
  // (Lists of pairs rather than objects: tens of thousands of objects with
  // keys in random orders would make the JavaScript engine slow.)
  //
  // An object shape whose pretty-printed JSON text is about `target` bytes
  // long. `size` tracks that length: a member at depth d takes 2(d+1) spaces
  // of indentation, the quoted key, ": ", its value and ",\n".
  function objectShape(types, target, depth) {
    const fields = [];
    let size = 2 + 2 * depth + 2;
    const used = new Set();
    while (size < target) {
      const nest = depth < 2 && target - size > 250 && chance(0.15);
      const kind = nest ? null : pick(FIELD_KINDS);
      let key = nest ? pick(NESTED_NAMES) : pick(FIELDS[kind]);
      if (used.has(key)) key = `${key}${used.size + 1}`;
      used.add(key);
      const indent = 2 * (depth + 1) + key.length + 6;
      if (nest) {
        const sub = objectShape(types, Math.min(target - size, 200 + int(600)), depth + 1);
        const asList = chance(0.4);
        fields.push([key, asList ? { list: sub.shape } : sub.shape]);
        size += indent + sub.size + (asList ? 4 + 2 * (depth + 2) : 0);
      } else {
        const type = pick(types[kind]);
        fields.push([key, type]);
        size += indent + type.length + 2;
      }
    }
    return { shape: { fields }, size };
  }
  const newShape = (types) => objectShape(types, shapeTarget(), 0).shape;

  // Pretty-printed JSON text (as JSON.stringify(value, null, 2) writes it) of
  // a shape, with leaf(type, n) giving the JSON text of each leaf and
  // `copies` elements in each list; written into `out`, a list of pieces.
  function emit(out, shape, depth, leaf, n, copies) {
    if (typeof shape === 'string') {
      out.push(leaf(shape, n));
      return;
    }
    const inner = INDENT[depth + 1];
    if (shape.list) {
      out.push('[');
      for (let k = 0; k < copies; k++) {
        out.push(k === 0 ? inner : `,${inner}`);
        emit(out, shape.list, depth + 1, leaf, n + k, copies);
      }
      out.push(INDENT[depth], ']');
      return;
    }
    if (shape.fields.length === 0) {
      out.push('{}');
      return;
    }
    out.push('{');
    shape.fields.forEach(([key, sub], k) => {
      out.push(k === 0 ? inner : `,${inner}`, '"', key, '": ');
      emit(out, sub, depth + 1, leaf, n, copies);
    });
    out.push(INDENT[depth], '}');
  }
  const text = (shape, leaf, n, copies) => {
    const out = [];
    emit(out, shape, 0, leaf, n, copies);
    return out.join('');
  };
  const shapeLeaf = (type) => QUOTED.get(type);
  const exampleLeaf = (type, n) => EXAMPLE_OF.get(type)(n);
  const shapeText = (shape) => text(shape, shapeLeaf, 0, 1);
  const exampleText = (shape, n) => text(shape, exampleLeaf, n, 2);

  const width = Math.max(4, String(count).length);
  const contracts = new Array(count);
  const examples = [];
  for (let i = 0; i < count; i++) {
    const number = String(i + 1).padStart(width, '0');
    const [plural, singular, segment, typeName] = pick(RESOURCES);
    const common = chance(0.1);
    const c = {
      id: uuid(),
      corporationId,
      projectId: common ? null : projectId,
      repositoryId: null,
      name: '',
      kind: 'REST',
      source: 'MANUAL',
      pathOrOperation: null,
      requestShape: null,
      responseShape: null,
      active: chance(0.95),
      createdAt: now,
      updatedAt: now,
    };
    let hasBody;
    let method;
    let request = null;
    let response = null;
    if (chance(0.6)) {
      const [m, verb, onOne, body] = pick(REST_ACTIONS);
      method = m;
      hasBody = body;
      c.source = chance(0.25) ? 'OPENAPI' : 'MANUAL';
      c.name = `${verb} ${onOne ? singular : plural} ${number}`;
      const sub = onOne && chance(0.3) ? `/${pick(RESOURCES)[2]}` : '';
      c.pathOrOperation = `${m} /api/v${1 + int(3)}/${segment}${onOne ? '/{id}' : ''}${sub}`;
      if (body || chance(0.5)) request = newShape(TYPES.REST);
      if (m !== 'DELETE' || !request || chance(0.5)) response = newShape(TYPES.REST);
    } else {
      const [verb, prefix, many, mutation] = pick(GRAPHQL_ACTIONS);
      method = mutation ? 'POST' : 'GET';
      hasBody = true;
      c.kind = 'GRAPHQL';
      c.source = chance(0.25) ? 'INTROSPECTED' : 'MANUAL';
      c.name = `${verb} ${many ? plural : singular} ${number}`;
      c.pathOrOperation = `${prefix}${many ? segment[0].toUpperCase() + segment.slice(1) : typeName}`;
      if (mutation || chance(0.7)) request = newShape(TYPES.GRAPHQL);
      response = newShape(TYPES.GRAPHQL);
    }
    if (request) c.requestShape = shapeText(request);
    if (response) c.responseShape = shapeText(response);
    contracts[i] = c;

    // 0 to 3 examples, each with another status (or none).
    const codes = method === 'POST' ? [201, 422, null, 200] : [200, 404, 422, null];
    const exampleCount = int(4);
    const first = int(codes.length);
    for (let k = 0; k < exampleCount; k++) {
      const statusCode = codes[(first + k) % codes.length];
      const n = i * 4 + k;
      const requestExample = hasBody && request && chance(0.8) ? exampleText(request, n) : null;
      let responseExample;
      let name;
      if (statusCode === 404) {
        name = `${singular[0].toUpperCase()}${singular.slice(1)} não encontrado`;
        responseExample = jsonText({ error: `${singular} não encontrado`, id: `id-${n}` });
      } else if (statusCode === 422) {
        name = 'Dados inválidos';
        responseExample = jsonText({ error: 'dados inválidos', campos: [{ campo: 'nome', motivo: 'obrigatório' }] });
      } else {
        name = statusCode === null ? 'Sem status' : statusCode === 201 ? 'Criado' : 'Sucesso';
        responseExample = response ? exampleText(response, n) : null;
      }
      examples.push({ id: uuid(), contractId: c.id, name, requestExample, responseExample, statusCode });
    }
  }
  return { contracts, examples };
}
