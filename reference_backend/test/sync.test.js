// Sync runs against a small GraphQL service started here.
import test from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { buildSchema, graphql } from 'graphql';
import { contractsFromSchema } from '../src/sync.js';
import { ANA, DOCS, startBackend, targetInput } from '../test_support/backend.js';

const SERVICE_KEY = 'service-secret-81';

const V1 = `
  type Query { orders(status: String, first: Int = 10): [Order!]! order(id: ID!): Order health: String }
  type Mutation { cancelOrder(id: ID!, reason: String): Order! }
  type Order { id: ID! total: Float! }`;
// orders changed its return type, health is gone, placeOrder is new.
const V2 = `
  type Query { orders(status: String, first: Int = 10): [Order] order(id: ID!): Order }
  type Mutation { cancelOrder(id: ID!, reason: String): Order! placeOrder(sku: String!): Order! }
  type Order { id: ID! total: Float! }`;

let serviceSchema = buildSchema(V1);
const hits = {};
let service;
let serviceUrl;
let backend;
let ana;
let project; // a project of Ana's corporation with no target yet

test.before(async () => {
  service = http.createServer((req, res) => {
    const path = req.url;
    hits[path] = (hits[path] ?? 0) + 1;
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', async () => {
      const send = (status, text, type = 'application/json') => {
        res.writeHead(status, { 'Content-Type': type });
        res.end(text);
      };
      if (path === '/slow') return; // never answers
      if (path === '/big') return send(200, JSON.stringify({ data: { pad: 'x'.repeat(300 * 1024) } }));
      if (path === '/redirect') {
        res.writeHead(302, { Location: '/graphql' });
        return res.end();
      }
      if (path === '/not-json') return send(200, '<html>hello</html>', 'text/html');
      if (path === '/errors') return send(200, JSON.stringify({ errors: [{ message: 'introspection is disabled' }] }));
      if (path !== '/graphql') return send(404, 'no such path', 'text/plain');
      const key = req.headers['x-service-key'];
      if (key !== SERVICE_KEY) return send(401, `rejected key "${key ?? ''}"`, 'text/plain');
      const { query } = JSON.parse(body);
      send(200, JSON.stringify(await graphql({ schema: serviceSchema, source: query })));
    });
  });
  await new Promise((resolve) => service.listen(0, '127.0.0.1', resolve));
  serviceUrl = `http://127.0.0.1:${service.address().port}`;

  backend = await startBackend({ syncTimeoutMs: 500, syncMaxBytes: 200 * 1024 });
  ana = await backend.signIn(ANA);
  project = (await ana.data(DOCS.projects)).projects.find((p) => p.name === 'Loja Online').id;
});
test.after(async () => {
  service.closeAllConnections?.();
  await new Promise((resolve) => service.close(resolve));
  await backend.close();
});

async function newTarget(fields) {
  const input = targetInput(project, {
    baseUrl: serviceUrl,
    authHeaderName: 'X-Service-Key',
    authHeaderValue: SERVICE_KEY,
    ...fields,
  });
  return (await ana.data(DOCS.createSyncTarget, { input })).createSyncTarget;
}
const run = async (target) => (await ana.data(DOCS.runSync, { syncTargetId: target.id })).runSync;
const targetNow = async (target) =>
  (await ana.data(DOCS.syncTargets, { projectId: project })).syncTargets.find((t) => t.id === target.id);
const introspected = async () =>
  (await ana.data(DOCS.contracts, { projectId: project, global: false })).contracts.filter(
    (c) => c.source === 'INTROSPECTED',
  );

test('shapes: arguments and return types as JSON texts with every type reference', () => {
  const schema = buildSchema(`
    type Query { node(id: ID!, filter: Filter): Node search(term: String!): [Result!]! }
    input Filter { kinds: [Kind!] nested: Filter }
    enum Kind { A B }
    union Result = Node | Leaf
    type Leaf { name: String }
    type Node { id: ID! kind: Kind! parent: Node children: [Node!]! leaf: Leaf! }`);
  const [node, search] = contractsFromSchema(schema);
  assert.equal(node.name, 'Query.node');
  assert.equal(node.pathOrOperation, 'node');
  assert.deepEqual(JSON.parse(node.requestShape), {
    id: 'ID!',
    filter: { __type: 'Filter', kinds: '[Kind!]', nested: 'Filter' },
  });
  // A type already being spelled out further up is given by its reference.
  assert.deepEqual(JSON.parse(node.responseShape), {
    __type: 'Node',
    id: 'ID!',
    kind: 'Kind!',
    parent: 'Node',
    children: '[Node!]!',
    leaf: { __type: 'Leaf!', name: 'String' },
  });
  assert.equal(node.responseShape, JSON.stringify(JSON.parse(node.responseShape), null, 2));
  assert.deepEqual(JSON.parse(search.requestShape), { term: 'String!' });
  assert.deepEqual(JSON.parse(search.responseShape), { __type: '[Result!]!', __union: 'Node | Leaf' });
});

test('shapes stop after three levels of nesting', () => {
  const schema = buildSchema(`
    type Query { a: [A] }
    type A { b: B } type B { c: C! } type C { d: D } type D { e: String }`);
  const [a] = contractsFromSchema(schema);
  assert.deepEqual(JSON.parse(a.responseShape), {
    __type: '[A]',
    b: { __type: 'B', c: { __type: 'C!', d: 'D' } },
  });
});

test('runs create, update, deactivate and reactivate the contracts of the target', async () => {
  serviceSchema = buildSchema(V1);
  const target = await newTarget({ name: 'pedidos' });
  const before = Date.now();

  assert.deepEqual(await run(target), { created: 4, updated: 0, deactivated: 0, status: 'SUCCESS', error: null });
  const after1 = await introspected();
  assert.deepEqual(after1.map((c) => c.name).sort(), [
    'Mutation.cancelOrder',
    'Query.health',
    'Query.order',
    'Query.orders',
  ]);
  const cancel = after1.find((c) => c.name === 'Mutation.cancelOrder');
  assert.deepEqual(
    { ...cancel, id: undefined, corporationId: undefined },
    {
      id: undefined,
      corporationId: undefined,
      projectId: project,
      repositoryId: null,
      name: 'Mutation.cancelOrder',
      kind: 'GRAPHQL',
      source: 'INTROSPECTED',
      pathOrOperation: 'cancelOrder',
      requestShape: JSON.stringify({ id: 'ID!', reason: 'String' }, null, 2),
      responseShape: JSON.stringify({ __type: 'Order!', id: 'ID!', total: 'Float!' }, null, 2),
      active: true,
    },
  );
  const t1 = await targetNow(target);
  assert.equal(t1.lastSyncStatus, 'SUCCESS');
  assert.equal(t1.lastSyncError, null);
  assert.match(t1.lastSyncedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
  assert.ok(Date.parse(t1.lastSyncedAt) >= Math.floor(before / 1000) * 1000);

  assert.deepEqual(await run(target), { created: 0, updated: 0, deactivated: 0, status: 'SUCCESS', error: null });

  serviceSchema = buildSchema(V2);
  assert.deepEqual(await run(target), { created: 1, updated: 1, deactivated: 1, status: 'SUCCESS', error: null });
  const after2 = Object.fromEntries((await introspected()).map((c) => [c.name, c]));
  assert.equal(after2['Query.health'].active, false);
  assert.equal(JSON.parse(after2['Query.orders'].responseShape).__type, '[Order]');
  assert.equal(after2['Query.orders'].id, after1.find((c) => c.name === 'Query.orders').id);
  assert.equal(after2['Mutation.placeOrder'].active, true);
  assert.deepEqual(await run(target), { created: 0, updated: 0, deactivated: 0, status: 'SUCCESS', error: null });

  serviceSchema = buildSchema(V1);
  assert.deepEqual(await run(target), { created: 0, updated: 2, deactivated: 1, status: 'SUCCESS', error: null });
  assert.equal((await introspected()).find((c) => c.name === 'Query.health').active, true);

  // A second target of the same project leaves this target's contracts alone.
  serviceSchema = buildSchema('type Query { other: String }');
  const second = await newTarget({ name: 'outro' });
  assert.deepEqual(await run(second), { created: 1, updated: 0, deactivated: 0, status: 'SUCCESS', error: null });
  assert.equal((await introspected()).filter((c) => c.active).length, 5);
  serviceSchema = buildSchema(V1);
});

for (const [label, fields, error] of [
  ['without the header the service wants (its echo of the value hidden)', { authHeaderValue: `wrong-${SERVICE_KEY}` }, `The service answered HTTP 401: rejected key "***"`],
  ['at a closed port', { baseUrl: 'http://127.0.0.1:1' }, /^Could not reach the service: connect ECONNREFUSED/],
  ['at a URL that is not http', { baseUrl: 'ftp://127.0.0.1' }, 'Only http and https URLs are read'],
  ['at a text that is no URL', { baseUrl: 'pagamentos' }, 'Not a valid URL: pagamentos/graphql'],
  ['that never answers', { graphqlPath: '/slow' }, 'No answer within 0.5 s'],
  ['whose answer is too large', { graphqlPath: '/big' }, 'The answer is larger than 200 KB'],
  ['that redirects', { graphqlPath: '/redirect' }, 'The service answered with a redirect (HTTP 302); redirects are not followed'],
  ['that answers with no JSON', { graphqlPath: '/not-json' }, 'The service did not answer with JSON'],
  ['that answers with errors', { graphqlPath: '/errors' }, 'Introspection failed: introspection is disabled'],
  ['of the kind REST_OPENAPI', { kind: 'REST_OPENAPI', openapiPath: '/openapi.json' }, 'Only GraphQL targets can be synced; REST/OpenAPI targets are not read'],
]) {
  test(`a target ${label} gives FAILED and changes no contract`, async () => {
    const target = await newTarget(fields);
    const contracts = await introspected();
    const hitsBefore = hits['/graphql'] ?? 0;
    const result = await run(target);
    assert.deepEqual({ ...result, error: undefined }, { created: 0, updated: 0, deactivated: 0, status: 'FAILED', error: undefined });
    if (typeof error === 'string') assert.equal(result.error, error);
    else assert.match(result.error, error);
    assert.ok(!result.error.includes(SERVICE_KEY));
    const t = await targetNow(target);
    assert.equal(t.lastSyncStatus, 'FAILED');
    assert.equal(t.lastSyncError, result.error);
    assert.ok(t.lastSyncedAt);
    assert.deepEqual(await introspected(), contracts);
    if (fields.graphqlPath === '/redirect') assert.equal(hits['/graphql'] ?? 0, hitsBefore, 'redirect followed');
  });
}

test('the demo target reads this backend itself', async () => {
  const [target] = (await ana.data(DOCS.syncTargets, { projectId: null })).syncTargets.filter((t) =>
    t.name.startsWith('quorvane_bff'),
  );
  assert.deepEqual(await run(target), { created: 12, updated: 1, deactivated: 1, status: 'SUCCESS', error: null });
  assert.deepEqual(await run(target), { created: 0, updated: 0, deactivated: 0, status: 'SUCCESS', error: null });
});
