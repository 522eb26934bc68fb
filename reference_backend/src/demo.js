// Demo data: two corporations, so that the one can be seen not to see the other.

import { randomUUID } from 'node:crypto';
import { hashPassword } from './auth.js';
import { emptyState } from './store.js';
import { contractsFromSchema } from './sync.js';
import { generateDemoContracts } from './demo_contracts.js';

export const DEMO_USERS = [
  { email: 'ana@demo.example', name: 'Ana Souza', corporation: 'demo' },
  { email: 'bruno@demo.example', name: 'Bruno Lima', corporation: 'demo' },
  { email: 'carla@outra.example', name: 'Carla Nunes', corporation: 'outra' },
];

/** Name of the demo project whose sync target reads this backend's own schema. */
export const SELF_SYNC_PROJECT = 'Quorvane BFF';

const json = (value) => JSON.stringify(value, null, 2);

/**
 * Builds the demo data. Every demo user gets `password`. The demo sync target
 * reads this backend's own /graphql at `selfUrl` with the header
 * X-Quorvane-Key: `accessKey`.
 * `ownSchema` is this backend's schema: two of the target's contracts are
 * seeded from it, one of them out of date and one for a field that no longer
 * exists, so that the first run shows all three counts.
 * `demoContracts` more contracts are generated for that project (see
 * demo_contracts.js); they come after all others and belong to no sync target.
 */
export async function createDemoState({ password, accessKey, selfUrl, ownSchema, now = Date.now(), demoContracts = 0 }) {
  const s = emptyState();
  const ids = {};
  const id = (name) => (ids[name] ??= randomUUID());

  s.corporations.push({ id: id('demo'), name: 'Quorvane Demo' }, { id: id('outra'), name: 'Outra Corp' });
  const hashes = await Promise.all(DEMO_USERS.map(() => hashPassword(password)));
  DEMO_USERS.forEach((u, i) =>
    s.users.push({
      id: randomUUID(),
      corporationId: id(u.corporation),
      email: u.email,
      name: u.name,
      avatarUrl: null,
      password: hashes[i],
    }),
  );

  const demo = id('demo');
  s.projects.push(
    { id: id('loja'), corporationId: demo, name: 'Loja Online' },
    { id: id('app'), corporationId: demo, name: 'App Mobile' },
    { id: id('bff'), corporationId: demo, name: SELF_SYNC_PROJECT },
    { id: id('outra-proj'), corporationId: id('outra'), name: 'Projeto Sigiloso' },
  );

  const contract = (key, fields) => {
    const c = {
      id: id(key),
      corporationId: demo,
      projectId: null,
      repositoryId: null,
      kind: 'REST',
      source: 'MANUAL',
      pathOrOperation: null,
      requestShape: null,
      responseShape: null,
      active: true,
      createdAt: now,
      updatedAt: now,
      ...fields,
    };
    s.contracts.push(c);
    return c;
  };
  const example = (contractKey, name, statusCode, requestExample, responseExample) =>
    s.examples.push({
      id: randomUUID(),
      contractId: id(contractKey),
      name,
      requestExample: requestExample === null ? null : json(requestExample),
      responseExample: responseExample === null ? null : json(responseExample),
      statusCode,
    });

  // Common to all projects.
  contract('health', {
    name: 'Health check',
    pathOrOperation: 'GET /health',
    responseShape: json({ status: 'string', version: 'string' }),
  });
  contract('token', {
    name: 'Emitir token de acesso',
    pathOrOperation: 'POST /auth/token',
    requestShape: json({ clientId: 'string', clientSecret: 'string' }),
    responseShape: json({ accessToken: 'string', expiresIn: 'number' }),
  });
  contract('viewer', {
    name: 'Usuário atual',
    kind: 'GRAPHQL',
    pathOrOperation: 'viewer',
    responseShape: json({ viewer: { id: 'ID!', name: 'String', email: 'String!' } }),
  });
  contract('legacy-ping', { name: 'Ping legado', pathOrOperation: 'GET /ping', active: false });

  // Loja Online: REST.
  const loja = id('loja');
  contract('orders-list', {
    projectId: loja,
    name: 'Listar pedidos',
    pathOrOperation: 'GET /api/orders',
    requestShape: json({ query: { status: 'string?', page: 'number?' } }),
    responseShape: json({ items: [{ id: 'string', total: 'number', status: 'string' }], nextPage: 'number?' }),
  });
  contract('orders-create', {
    projectId: loja,
    name: 'Criar pedido',
    pathOrOperation: 'POST /api/orders',
    requestShape: json({ items: [{ sku: 'string', quantity: 'number' }], couponCode: 'string?' }),
    responseShape: json({ id: 'string', total: 'number', status: 'string' }),
  });
  contract('orders-get', {
    projectId: loja,
    name: 'Buscar pedido',
    pathOrOperation: 'GET /api/orders/{id}',
    responseShape: json({ id: 'string', total: 'number', status: 'string', items: ['OrderItem'] }),
  });
  contract('orders-cancel', {
    projectId: loja,
    name: 'Cancelar pedido',
    pathOrOperation: 'POST /api/orders/{id}/cancel',
    requestShape: json({ reason: 'string' }),
    responseShape: json({ id: 'string', status: 'string' }),
  });
  contract('products-list', {
    projectId: loja,
    name: 'Listar produtos',
    pathOrOperation: 'GET /api/products',
    responseShape: json([{ sku: 'string', name: 'string', price: 'number' }]),
  });
  contract('cart-update', {
    projectId: loja,
    name: 'Atualizar carrinho',
    pathOrOperation: 'PUT /api/cart',
    requestShape: json({ items: [{ sku: 'string', quantity: 'number' }] }),
    responseShape: json({ items: [{ sku: 'string', quantity: 'number' }], total: 'number' }),
  });
  contract('checkout-v1', {
    projectId: loja,
    name: 'Checkout (v1)',
    pathOrOperation: 'POST /api/v1/checkout',
    active: false,
  });

  // App Mobile: mixed.
  const app = id('app');
  contract('app-feed', {
    projectId: app,
    name: 'Feed inicial',
    kind: 'GRAPHQL',
    pathOrOperation: 'homeFeed',
    requestShape: json({ first: 'Int', after: 'String' }),
    responseShape: json({ homeFeed: { edges: [{ node: { id: 'ID!', title: 'String!' } }] } }),
  });
  contract('app-push', {
    projectId: app,
    name: 'Registrar dispositivo',
    pathOrOperation: 'POST /api/devices',
    requestShape: json({ pushToken: 'string', platform: 'ios | android' }),
    responseShape: json({ deviceId: 'string' }),
  });
  contract('app-profile', {
    projectId: app,
    name: 'Atualizar perfil',
    kind: 'GRAPHQL',
    pathOrOperation: 'updateProfile',
    requestShape: json({ input: { name: 'String', avatarUrl: 'String' } }),
    responseShape: json({ updateProfile: { id: 'ID!', name: 'String' } }),
  });
  contract('app-orders', {
    projectId: app,
    name: 'Meus pedidos',
    kind: 'GRAPHQL',
    source: 'OPENAPI',
    pathOrOperation: 'myOrders',
    responseShape: json({ myOrders: [{ id: 'ID!', total: 'Float!' }] }),
  });

  // Quorvane BFF: introspected from this backend itself by the demo sync target.
  const bff = id('bff');
  const target = {
    id: id('target'),
    corporationId: demo,
    projectId: bff,
    repositoryId: null,
    name: 'quorvane_bff (este servidor)',
    kind: 'GRAPHQL',
    baseUrl: selfUrl,
    graphqlPath: '/graphql',
    openapiPath: null,
    authHeaderName: 'X-Quorvane-Key',
    authHeaderValue: accessKey,
    lastSyncedAt: null,
    lastSyncStatus: null,
    lastSyncError: null,
    active: true,
  };
  s.syncTargets.push(target);
  const own = new Map(contractsFromSchema(ownSchema).map((c) => [c.key, c]));
  const introspected = (key, fields) =>
    contract(key, {
      projectId: bff,
      kind: 'GRAPHQL',
      source: 'INTROSPECTED',
      syncTargetId: target.id,
      syncKey: fields.name,
      ...fields,
    });
  const projects = own.get('Query.projects');
  introspected('bff-projects', { ...pick(projects), syncKey: projects.key });
  const login = own.get('Mutation.login');
  introspected('bff-login', { ...pick(login), syncKey: login.key, responseShape: json({ id: 'ID!', token: 'String!' }) });
  introspected('bff-old', {
    name: 'Query.legacyReport',
    syncKey: 'Query.legacyReport',
    pathOrOperation: 'legacyReport',
    requestShape: json({ month: 'Int!' }),
    responseShape: json({ total: 'Float!' }),
  });
  contract('bff-manual', {
    projectId: bff,
    name: 'GraphQL endpoint',
    pathOrOperation: 'POST /graphql',
    requestShape: json({ query: 'string', variables: 'object' }),
    responseShape: json({ data: 'object?', errors: [{ message: 'string' }] }),
  });

  // Examples.
  example('orders-list', 'Primeira página', 200, null, { items: [{ id: 'o-1001', total: 129.9, status: 'PAID' }], nextPage: 2 });
  example('orders-create', 'Pedido criado', 201, { items: [{ sku: 'CAM-01', quantity: 2 }] }, { id: 'o-1002', total: 99.8, status: 'NEW' });
  example('orders-create', 'Carrinho vazio', 422, { items: [] }, { error: 'items must not be empty' });
  example('orders-get', 'Pedido inexistente', 404, null, { error: 'order not found' });
  example('token', 'Credenciais válidas', 200, { clientId: 'loja', clientSecret: '…' }, { accessToken: 'eyJ…', expiresIn: 3600 });
  example('token', 'Credenciais inválidas', 401, { clientId: 'loja', clientSecret: 'errado' }, { error: 'invalid_client' });
  example('health', 'Tudo certo', 200, null, { status: 'ok', version: '1.4.2' });
  example('app-feed', 'Feed com dois itens', 200, { query: 'query { homeFeed(first: 2) { edges { node { id title } } } }' }, { data: { homeFeed: { edges: [{ node: { id: '1', title: 'Bem-vindo' } }, { node: { id: '2', title: 'Novidades' } }] } } });
  example('app-push', 'Sem status', null, { pushToken: 'abc', platform: 'ios' }, null);

  // The other corporation.
  const outra = id('outra');
  const outraContract = (key, fields) => contract(key, { corporationId: outra, ...fields });
  outraContract('outra-1', {
    projectId: id('outra-proj'),
    name: 'Relatório confidencial',
    pathOrOperation: 'GET /api/secret-report',
  });
  outraContract('outra-2', { name: 'Health check da Outra', pathOrOperation: 'GET /health' });
  example('outra-1', 'Exemplo da Outra', 200, null, { secret: true });

  if (demoContracts > 0) {
    const generated = generateDemoContracts(demoContracts, { corporationId: demo, projectId: bff, now });
    for (const c of generated.contracts) s.contracts.push(c);
    for (const e of generated.examples) s.examples.push(e);
  }
  return s;
}

function pick(c) {
  return {
    name: c.name,
    pathOrOperation: c.pathOrOperation,
    requestShape: c.requestShape,
    responseShape: c.responseShape,
  };
}
