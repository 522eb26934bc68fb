// The generated demo contracts (--demo-contracts N).
import test from 'node:test';
import assert from 'node:assert/strict';
import { createDemoState } from '../src/demo.js';
import { generateDemoContracts, MAX_DEMO_CONTRACTS, mulberry32 } from '../src/demo_contracts.js';
import { parseOptions, UsageError } from '../src/main.js';
import { schema } from '../src/server.js';

const OWNER = { corporationId: 'corp-1', projectId: 'proj-bff', now: Date.UTC(2024, 4, 1) };
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const CODES = [200, 201, 404, 422, null];

test('the same count gives the same contracts and examples, ids and names included', () => {
  const a = generateDemoContracts(200, OWNER);
  const b = generateDemoContracts(200, OWNER);
  assert.deepEqual(a, b);
  assert.equal(a.contracts.length, 200);
  const ids = [...a.contracts, ...a.examples].map((r) => r.id);
  assert.ok(ids.every((id) => UUID.test(id)));
  assert.equal(new Set(ids).size, ids.length, 'identifiers are unique');
  assert.equal(new Set(a.contracts.map((c) => c.name)).size, 200, 'names are unique');
  assert.equal(a.contracts[41].name.slice(-5), ' 0042');
  // A smaller count gives the first ones of a larger count.
  const small = generateDemoContracts(50, OWNER);
  assert.deepEqual(small.contracts, a.contracts.slice(0, 50));
  const firstIds = new Set(small.contracts.map((c) => c.id));
  assert.deepEqual(small.examples, a.examples.filter((e) => firstIds.has(e.contractId)));
  // The generator itself.
  const r1 = mulberry32(7);
  const r2 = mulberry32(7);
  const draws = Array.from({ length: 100 }, () => r1());
  assert.deepEqual(draws, Array.from({ length: 100 }, () => r2()));
  assert.ok(draws.every((x) => x >= 0 && x < 1) && new Set(draws).size === 100);
});

test('50 contracts show the whole mix, with shapes of realistic size and examples', () => {
  const { contracts, examples } = generateDemoContracts(50, OWNER);
  const has = (f) => contracts.some(f);
  assert.ok(has((c) => c.kind === 'REST') && has((c) => c.kind === 'GRAPHQL'));
  assert.ok(has((c) => c.projectId === null), 'some common to all projects');
  assert.ok(has((c) => c.projectId === OWNER.projectId));
  assert.ok(contracts.every((c) => c.projectId === null || c.projectId === OWNER.projectId));
  assert.ok(has((c) => c.kind === 'GRAPHQL' && c.source === 'INTROSPECTED'));
  assert.ok(has((c) => c.kind === 'REST' && c.source === 'OPENAPI'));
  assert.ok(has((c) => c.source === 'MANUAL'));
  assert.ok(has((c) => /[áâãçéêíóôõú]/.test(c.name)), 'some names with accents');
  assert.ok(contracts.every((c) => c.corporationId === OWNER.corporationId && c.createdAt === OWNER.now));
  assert.ok(contracts.every((c) => c.syncTargetId === undefined), 'no sync run touches them');

  for (const c of contracts) {
    assert.match(c.name, /^[A-Z][a-zà-ú]+ [a-zà-ú]+ \d{4}$/);
    if (c.kind === 'REST') assert.match(c.pathOrOperation, /^(GET|POST|PUT|PATCH|DELETE) \/api\/v\d\/[a-z]+(\/\{id\}(\/[a-z]+)?)?$/);
    else assert.match(c.pathOrOperation, /^[a-z]+[A-Z][A-Za-z]*$/);
    assert.ok(c.responseShape !== null || c.requestShape !== null);
    for (const shape of [c.requestShape, c.responseShape]) {
      if (shape === null) continue;
      assert.equal(JSON.stringify(JSON.parse(shape), null, 2), shape, 'pretty-printed JSON');
      assert.ok(shape.length >= 250 && shape.length <= 5000, `shape of ${shape.length} bytes`);
    }
  }
  const shapeSizes = contracts.flatMap((c) => [c.requestShape, c.responseShape]).filter(Boolean).map((s) => s.length);
  assert.ok(Math.min(...shapeSizes) < 600 && Math.max(...shapeSizes) > 2500, 'from a few hundred bytes to a few kilobytes');

  const byContract = Map.groupBy
    ? Map.groupBy(examples, (e) => e.contractId)
    : examples.reduce((m, e) => m.set(e.contractId, [...(m.get(e.contractId) ?? []), e]), new Map());
  const ids = new Set(contracts.map((c) => c.id));
  assert.ok([...byContract.keys()].every((id) => ids.has(id)));
  const counts = contracts.map((c) => byContract.get(c.id)?.length ?? 0);
  assert.ok(counts.every((n) => n <= 3) && counts.includes(0) && counts.includes(3));
  for (const list of byContract.values()) {
    const codes = list.map((e) => e.statusCode);
    assert.equal(new Set(codes).size, codes.length, 'one example per status in a contract');
    assert.equal(new Set(list.map((e) => e.name)).size, list.length);
  }
  assert.deepEqual(new Set(examples.map((e) => e.statusCode)), new Set(CODES));
  for (const e of examples) {
    for (const text of [e.requestExample, e.responseExample]) if (text !== null) JSON.parse(text);
  }
});

test('no generated contracts leaves the demo data as it is', async () => {
  assert.deepEqual(generateDemoContracts(0, OWNER), { contracts: [], examples: [] });
  // Identifiers and password hashes are random in each run: compare the rest.
  const comparable = (state) =>
    JSON.stringify({ ...state, users: state.users.map((u) => u.email) }).replace(
      /[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/g,
      'ID',
    );
  const args = { password: 'pw', accessKey: 'k', selfUrl: 'http://127.0.0.1:1', ownSchema: schema, now: OWNER.now };
  const today = await createDemoState(args);
  const none = await createDemoState({ ...args, demoContracts: 0 });
  assert.equal(comparable(none), comparable(today));

  const more = await createDemoState({ ...args, demoContracts: 30 });
  assert.equal(more.contracts.length, today.contracts.length + 30);
  assert.equal(comparable({ ...more, contracts: more.contracts.slice(0, today.contracts.length), examples: more.examples.slice(0, today.examples.length) }), comparable(today));
  const bff = more.projects.find((p) => p.name === 'Quorvane BFF');
  const added = more.contracts.slice(today.contracts.length);
  assert.ok(added.every((c) => c.corporationId === bff.corporationId && (c.projectId === bff.id || c.projectId === null)));
});

test('--demo-contracts takes a whole number from 0 to the bound', () => {
  assert.equal(parseOptions([]).demoContracts, 0);
  assert.equal(parseOptions(['--demo-contracts', '10000']).demoContracts, 10000);
  assert.equal(parseOptions([`--demo-contracts=${MAX_DEMO_CONTRACTS}`]).demoContracts, MAX_DEMO_CONTRACTS);
  for (const bad of ['', 'abc', '-1', '1.5', '1e3', ' 5', String(MAX_DEMO_CONTRACTS + 1), '99999999999999999999']) {
    assert.throws(() => parseOptions([`--demo-contracts=${bad}`]), (err) => err instanceof UsageError && /--demo-contracts/.test(err.message), bad);
  }
  assert.throws(() => generateDemoContracts(-1, OWNER), RangeError);
  assert.throws(() => generateDemoContracts(MAX_DEMO_CONTRACTS + 1, OWNER), RangeError);
});
