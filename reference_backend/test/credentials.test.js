// Who gets in: access key, password, token, corporation.
import test from 'node:test';
import assert from 'node:assert/strict';
import { getIntrospectionQuery } from 'graphql';
import { MESSAGES, SESSION_ENDED } from '../src/resolvers.js';
import { ANA, CARLA, DOCS, KEY, PASSWORD, startBackend, testClock } from '../test_support/backend.js';

const TTL_SECONDS = 3600;
const clock = testClock();
let backend;
let ana;
let carla;

test.before(async () => {
  backend = await startBackend({ now: clock.now, tokenTtlSeconds: TTL_SECONDS });
  [ana, carla] = await Promise.all([backend.signIn(ANA), backend.signIn(CARLA)]);
});
test.after(() => backend.close());

for (const [label, headers] of [
  ['no access key', { 'X-Quorvane-Key': undefined }],
  ['an empty access key', { 'X-Quorvane-Key': '' }],
  ['a wrong access key', { 'X-Quorvane-Key': `${KEY}x` }],
]) {
  test(`${label} gets HTTP 401 with a short text, even for a valid session`, async () => {
    const h = { ...ana.headers, ...headers };
    if (h['X-Quorvane-Key'] === undefined) delete h['X-Quorvane-Key'];
    const fetchHeaders = { 'Content-Type': 'application/json', ...h };
    const res = await fetch(`${backend.url}/graphql`, {
      method: 'POST',
      headers: fetchHeaders,
      body: JSON.stringify({ query: DOCS.projects, variables: {} }),
    });
    assert.equal(res.status, 401);
    assert.match(res.headers.get('content-type'), /^text\/plain/);
    assert.equal(await res.text(), 'Missing or invalid X-Quorvane-Key');
  });
}

test('login returns the session fields and a fresh 256-bit token each time', async () => {
  const [a, b] = await Promise.all([
    backend.gql(DOCS.login, { email: ANA, password: PASSWORD }),
    backend.gql(DOCS.login, { email: ` ${ANA.toUpperCase()}`, password: PASSWORD }),
  ]);
  assert.equal(a.errors, undefined);
  const s = a.data.login;
  assert.equal(s.email, ANA);
  assert.equal(s.name, 'Ana Souza');
  assert.equal(s.avatarUrl, null);
  assert.ok(s.id && s.corporationId);
  assert.match(s.token, /^[A-Za-z0-9_-]{43}$/);
  assert.notEqual(b.data.login.token, s.token);
});

test('a wrong password, an unknown e-mail and a null e-mail give the same error', async () => {
  const messages = [];
  for (const [email, password] of [
    [ANA, `${PASSWORD} `],
    ['nobody@demo.example', PASSWORD],
    [null, PASSWORD],
    [ANA, ''],
  ]) {
    const answer = await backend.gql(DOCS.login, { email, password });
    assert.equal(answer.data, null);
    messages.push(answer.errors[0].message);
  }
  assert.deepEqual(messages, Array(4).fill(MESSAGES.badLogin));
});

// The code says whether a new sign-in is the way on (the client asks for one).
const badSessions = [
  ['no token', (s) => ({ 'X-Corporation-Id': s.corporationId }), MESSAGES.noToken, SESSION_ENDED],
  ['an unknown token', (s) => ({ 'X-Auth-Token': 'x'.repeat(43), 'X-Corporation-Id': s.corporationId }), MESSAGES.badToken, SESSION_ENDED],
  ['an empty token', (s) => ({ 'X-Auth-Token': '', 'X-Corporation-Id': s.corporationId }), MESSAGES.badToken, SESSION_ENDED],
  ['no corporation', (s) => ({ 'X-Auth-Token': s.token }), MESSAGES.badCorporation, undefined],
  ['another corporation', (s, other) => ({ 'X-Auth-Token': s.token, 'X-Corporation-Id': other.corporationId }), MESSAGES.badCorporation, undefined],
];
for (const [label, headersOf, message, code] of badSessions) {
  test(`${label} is refused by every operation but login`, async () => {
    const headers = headersOf(ana.session, carla.session);
    const calls = [
      [DOCS.projects, {}],
      [DOCS.contracts, { projectId: null, global: false }],
      [DOCS.contractExamples, { contractId: 'x' }],
      [DOCS.syncTargets, { projectId: null }],
      [DOCS.deleteContract, { id: 'x' }],
      [DOCS.runSync, { syncTargetId: 'x' }],
    ];
    for (const [doc, variables] of calls) {
      const answer = await backend.gql(doc, variables, headers);
      assert.equal(answer.errors?.[0]?.message, message, doc);
      assert.equal(answer.errors[0].extensions?.code, code, doc);
      assert.equal(answer.data, null);
    }
  });
}

test('a token stops working when its lifetime is over', async () => {
  const fresh = await backend.signIn(ANA);
  clock.advance(TTL_SECONDS * 1000 - 1);
  assert.equal((await fresh.gql(DOCS.projects)).errors, undefined);
  clock.advance(1);
  assert.equal((await fresh.gql(DOCS.projects)).errors[0].message, MESSAGES.badToken);
  // A new sign-in gives a working token again.
  assert.equal((await (await backend.signIn(ANA)).gql(DOCS.projects)).errors, undefined);
});

test('introspection needs only the access key', async () => {
  const answer = await backend.gql(getIntrospectionQuery());
  assert.equal(answer.errors, undefined);
  assert.equal(answer.data.__schema.queryType.name, 'Query');
  const refused = await backend.post({ query: getIntrospectionQuery() }, { 'X-Quorvane-Key': 'nope' });
  assert.equal(refused.status, 401);
});
