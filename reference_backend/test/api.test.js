// Projects, contracts, examples and sync targets as the client uses them,
// and that one corporation never reaches another's data.
import test from 'node:test';
import assert from 'node:assert/strict';
import { MESSAGES } from '../src/resolvers.js';
import { ANA, BRUNO, CARLA, DOCS, contractInput, startBackend, targetInput } from '../test_support/backend.js';

let backend;
let ana;
let bruno;
let carla;
let projects; // Ana's, by name

test.before(async () => {
  backend = await startBackend();
  [ana, bruno, carla] = await Promise.all([backend.signIn(ANA), backend.signIn(BRUNO), backend.signIn(CARLA)]);
  projects = Object.fromEntries((await ana.data(DOCS.projects)).projects.map((p) => [p.name, p]));
});
test.after(() => backend.close());

const contractsOf = async (user, variables) => (await user.data(DOCS.contracts, variables)).contracts;

test('projects are those of the corporation, by name', async () => {
  assert.deepEqual(Object.keys(projects), ['App Mobile', 'Loja Online', 'Quorvane BFF']);
  assert.deepEqual((await bruno.data(DOCS.projects)).projects, Object.values(projects));
  assert.deepEqual((await carla.data(DOCS.projects)).projects.map((p) => p.name), ['Projeto Sigiloso']);
});

test('contracts: of a project, common ones, or all of the corporation', async () => {
  const loja = projects['Loja Online'].id;
  const ofProject = await contractsOf(ana, { projectId: loja, global: false });
  const common = await contractsOf(ana, { projectId: null, global: true });
  const all = await contractsOf(ana, { projectId: null, global: false });

  assert.ok(ofProject.length > 0 && ofProject.every((c) => c.projectId === loja));
  assert.ok(common.length > 0 && common.every((c) => c.projectId === null));
  const corporation = ana.session.corporationId;
  assert.ok(all.every((c) => c.corporationId === corporation));
  for (const c of [...ofProject, ...common]) assert.ok(all.some((x) => x.id === c.id));
  assert.ok(all.some((c) => c.source === 'INTROSPECTED') && all.some((c) => c.kind === 'GRAPHQL'));
  assert.ok(all.some((c) => !c.active));
  const names = all.map((c) => c.name);
  assert.deepEqual(names, [...names].sort((a, b) => a.localeCompare(b, 'en', { sensitivity: 'base' })));

  const unknown = await ana.gql(DOCS.contracts, { projectId: 'no-such-project', global: false });
  assert.equal(unknown.errors[0].message, MESSAGES.projectNotFound);
});

test('a contract is created, updated and deleted with its examples', async () => {
  const app = projects['App Mobile'].id;
  const input = contractInput({
    name: '  Listar cupons ',
    kind: 'REST',
    pathOrOperation: 'GET /api/coupons',
    requestShape: '',
    responseShape: '{"items": []}',
    projectId: app,
    repositoryId: 'repo-7',
  });
  const created = (await ana.data(DOCS.createContract, { input })).createContract;
  assert.ok(created.id);
  assert.deepEqual(
    { ...created, id: undefined },
    {
      id: undefined,
      corporationId: ana.session.corporationId,
      projectId: app,
      repositoryId: 'repo-7',
      name: 'Listar cupons',
      kind: 'REST',
      source: 'MANUAL',
      pathOrOperation: 'GET /api/coupons',
      requestShape: '',
      responseShape: '{"items": []}',
      active: true,
    },
  );

  // Made common to all projects, turned into GraphQL and deactivated.
  const changes = contractInput({ name: 'coupons', kind: 'GRAPHQL', pathOrOperation: 'coupons', active: false });
  const updated = (await ana.data(DOCS.updateContract, { id: created.id, input: changes })).updateContract;
  assert.deepEqual(updated, {
    ...created,
    projectId: null,
    repositoryId: null,
    name: 'coupons',
    kind: 'GRAPHQL',
    pathOrOperation: 'coupons',
    requestShape: null,
    responseShape: null,
    active: false,
  });
  assert.ok((await contractsOf(bruno, { projectId: null, global: true })).some((c) => c.id === created.id));

  const example = (
    await ana.data(DOCS.createContractExample, {
      contractId: created.id,
      input: { name: 'Vazio', requestExample: null, responseExample: '{"items":[]}', statusCode: 200 },
    })
  ).createContractExample;
  assert.equal(example.contractId, created.id);

  assert.deepEqual((await ana.data(DOCS.deleteContract, { id: created.id })).deleteContract, { success: true });
  assert.ok(!(await contractsOf(ana, { projectId: null, global: false })).some((c) => c.id === created.id));
  const gone = await ana.gql(DOCS.contractExamples, { contractId: created.id });
  assert.equal(gone.errors[0].message, MESSAGES.contractNotFound);
  assert.ok(!backend.store.state.examples.some((e) => e.id === example.id), 'examples go with their contract');
  const again = await ana.gql(DOCS.deleteContract, { id: created.id });
  assert.equal(again.errors[0].message, MESSAGES.contractNotFound);
});

test('examples are listed, created, updated and deleted, status codes kept as given', async () => {
  const [contract] = await contractsOf(ana, { projectId: projects['Loja Online'].id, global: false });
  const list = async () => (await ana.data(DOCS.contractExamples, { contractId: contract.id })).contractExamples;
  const before = await list();

  const input = { name: 'Sem corpo', requestExample: null, responseExample: null, statusCode: null };
  const a = (await ana.data(DOCS.createContractExample, { contractId: contract.id, input })).createContractExample;
  assert.deepEqual(a, { id: a.id, contractId: contract.id, ...input });
  const b = (
    await ana.data(DOCS.createContractExample, {
      contractId: contract.id,
      input: { name: 'Teapot', requestExample: '{}', responseExample: 'I am a teapot', statusCode: -1 },
    })
  ).createContractExample;
  assert.deepEqual((await list()).map((e) => e.id), [...before.map((e) => e.id), a.id, b.id]);

  const changed = { name: 'Criado', requestExample: '{"x":1}', responseExample: null, statusCode: 201 };
  const updated = (
    await ana.data(DOCS.updateContractExample, { contractId: contract.id, exampleId: a.id, input: changed })
  ).updateContractExample;
  assert.deepEqual(updated, { id: a.id, contractId: contract.id, ...changed });

  const deleted = await ana.data(DOCS.deleteContractExample, { contractId: contract.id, exampleId: a.id });
  assert.deepEqual(deleted.deleteContractExample, { success: true });
  assert.deepEqual((await list()).map((e) => e.id), [...before.map((e) => e.id), b.id]);

  // An example is reached only through its own contract.
  const [other] = await contractsOf(ana, { projectId: projects['App Mobile'].id, global: false });
  const wrong = await ana.gql(DOCS.deleteContractExample, { contractId: other.id, exampleId: b.id });
  assert.equal(wrong.errors[0].message, MESSAGES.exampleNotFound);
});

for (const [label, doc, variables, message] of [
  ['an empty contract name', 'createContract', { input: contractInput({ name: '   ' }) }, 'Contract name must not be empty'],
  ['a contract kind outside the wire words', 'createContract', { input: contractInput({ kind: 'graphql' }) }, /ContractKind/],
  ['a contract without "active"', 'createContract', { input: { ...contractInput(), active: undefined } }, /active/],
  ['a status code beyond 32 bits', 'createContractExample', { input: { name: 'x', statusCode: 2 ** 31 } }, /Int/],
]) {
  test(`${label} is refused with a GraphQL error`, async () => {
    const [contract] = await contractsOf(ana, { projectId: null, global: true });
    const answer = await ana.gql(DOCS[doc], { contractId: contract.id, ...variables });
    assert.equal(answer.data ?? null, null);
    if (typeof message === 'string') assert.equal(answer.errors[0].message, message);
    else assert.match(answer.errors[0].message, message);
  });
}

test('a sync target keeps its authentication header to itself', async () => {
  const project = projects['Loja Online'].id;
  const secret = 'header-secret-4711';
  const input = targetInput(project, { name: ' pagamentos ', authHeaderName: 'X-Api-Key', authHeaderValue: secret });
  const res = await backend.post({ query: DOCS.createSyncTarget, variables: { input } }, ana.headers);
  assert.equal(res.json.errors, undefined);
  assert.ok(!res.text.includes(secret));
  const created = res.json.data.createSyncTarget;
  assert.deepEqual(created, {
    id: created.id,
    projectId: project,
    repositoryId: null,
    name: 'pagamentos',
    kind: 'GRAPHQL',
    baseUrl: 'http://127.0.0.1:1',
    graphqlPath: '/graphql',
    openapiPath: null,
    lastSyncedAt: null,
    lastSyncStatus: null,
    lastSyncError: null,
    active: true,
  });

  const listed = await backend.post({ query: DOCS.syncTargets, variables: { projectId: project } }, ana.headers);
  assert.deepEqual(listed.json.data.syncTargets, [created]);
  assert.ok(!listed.text.includes(secret));
  const all = await backend.post({ query: DOCS.syncTargets, variables: { projectId: null } }, ana.headers);
  assert.equal(all.json.data.syncTargets.length, 2);
  assert.ok(!all.text.includes(secret));

  assert.deepEqual((await ana.data(DOCS.deleteSyncTarget, { id: created.id })).deleteSyncTarget, { success: true });
  assert.deepEqual((await ana.data(DOCS.syncTargets, { projectId: project })).syncTargets, []);
});

for (const [label, fields, message] of [
  ['a header value without a name', { authHeaderValue: 'v' }, 'An authentication header value needs a header name'],
  ['a header name with a blank', { authHeaderName: 'X Key', authHeaderValue: 'v' }, 'The authentication header name is not a valid HTTP header name'],
  ['a header value with a line break', { authHeaderName: 'X-Key', authHeaderValue: 'a\r\nX-Evil: 1' }, 'The authentication header value holds characters an HTTP header cannot carry'],
  ['an empty base URL', { baseUrl: ' ' }, 'Sync target base URL must not be empty'],
  ['a null project', { projectId: null }, /projectId/],
]) {
  test(`a sync target with ${label} is refused`, async () => {
    const input = targetInput(projects['Loja Online'].id, fields);
    const answer = await ana.gql(DOCS.createSyncTarget, { input });
    if (typeof message === 'string') assert.equal(answer.errors?.[0]?.message, message);
    else assert.match(answer.errors[0].message, message);
  });
}

test("one corporation neither sees nor changes another's data", async () => {
  const snapshot = JSON.stringify(backend.store.state);
  const corpA = ana.session.corporationId;
  const aContracts = await contractsOf(ana, { projectId: null, global: false });
  const aContract = aContracts.find((c) => backend.store.state.examples.some((e) => e.contractId === c.id));
  const aExample = backend.store.state.examples.find((e) => e.contractId === aContract.id);
  const [aTarget] = (await ana.data(DOCS.syncTargets, { projectId: null })).syncTargets;
  const aProject = projects['Loja Online'].id;

  const seen = await contractsOf(carla, { projectId: null, global: false });
  assert.ok(seen.length > 0 && seen.every((c) => c.corporationId !== corpA));
  assert.ok((await contractsOf(carla, { projectId: null, global: true })).every((c) => c.corporationId !== corpA));
  assert.deepEqual((await carla.data(DOCS.syncTargets, { projectId: null })).syncTargets, []);

  const attempts = [
    [DOCS.contracts, { projectId: aProject, global: false }, MESSAGES.projectNotFound],
    [DOCS.syncTargets, { projectId: aProject }, MESSAGES.projectNotFound],
    [DOCS.createContract, { input: contractInput({ projectId: aProject }) }, MESSAGES.projectNotFound],
    [DOCS.createSyncTarget, { input: targetInput(aProject) }, MESSAGES.projectNotFound],
    [DOCS.updateContract, { id: aContract.id, input: contractInput() }, MESSAGES.contractNotFound],
    [DOCS.deleteContract, { id: aContract.id }, MESSAGES.contractNotFound],
    [DOCS.contractExamples, { contractId: aContract.id }, MESSAGES.contractNotFound],
    [DOCS.createContractExample, { contractId: aContract.id, input: { name: 'x' } }, MESSAGES.contractNotFound],
    [DOCS.updateContractExample, { contractId: aContract.id, exampleId: aExample.id, input: { name: 'x' } }, MESSAGES.contractNotFound],
    [DOCS.deleteContractExample, { contractId: aContract.id, exampleId: aExample.id }, MESSAGES.contractNotFound],
    [DOCS.deleteSyncTarget, { id: aTarget.id }, MESSAGES.syncTargetNotFound],
    [DOCS.runSync, { syncTargetId: aTarget.id }, MESSAGES.syncTargetNotFound],
  ];
  for (const [doc, variables, message] of attempts) {
    const answer = await carla.gql(doc, variables);
    assert.equal(answer.errors?.[0]?.message, message, doc);
  }
  // Carla's own example, reached through Ana's contract, is not found either.
  const cContracts = await contractsOf(carla, { projectId: null, global: false });
  const cExample = backend.store.state.examples.find((e) => cContracts.some((c) => c.id === e.contractId));
  const crossed = await ana.gql(DOCS.deleteContractExample, { contractId: aContract.id, exampleId: cExample.id });
  assert.equal(crossed.errors[0].message, MESSAGES.exampleNotFound);

  assert.equal(JSON.stringify(backend.store.state), snapshot, 'nothing changed');
});
