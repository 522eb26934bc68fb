// The HTTP side of /graphql: what a request must look like, how errors come back.
import test from 'node:test';
import assert from 'node:assert/strict';
import { DOCS, KEY, startBackend } from '../test_support/backend.js';

let backend;
test.before(async () => {
  backend = await startBackend();
});
test.after(() => backend.close());

const raw = (path, init) => fetch(`${backend.url}${path}`, init);

for (const [label, path, init, status, text] of [
  ['another path', '/api', { method: 'POST' }, 404, 'Not found: the endpoint is POST /graphql'],
  ['GET', '/graphql', { method: 'GET', headers: { 'X-Quorvane-Key': KEY } }, 405, 'Method not allowed: use POST'],
  ['a body that is not JSON', '/graphql', { method: 'POST', body: '{query', headers: { 'X-Quorvane-Key': KEY, 'Content-Type': 'application/json' } }, 400, 'Request body is not valid JSON'],
  ['a body without query', '/graphql', { method: 'POST', body: '{"variables":{}}', headers: { 'X-Quorvane-Key': KEY, 'Content-Type': 'application/json' } }, 400, 'Request body needs a "query" text'],
  ['another content type', '/graphql', { method: 'POST', body: '{}', headers: { 'X-Quorvane-Key': KEY, 'Content-Type': 'text/plain' } }, 415, 'Content-Type must be application/json'],
]) {
  test(`${label} gets HTTP ${status} with a text body`, async () => {
    const res = await raw(path, init);
    assert.equal(res.status, status);
    assert.equal(await res.text(), text);
  });
}

test('a body over 1 MB gets HTTP 413; one just under is read', async () => {
  const pad = (n) => JSON.stringify({ query: DOCS.projects, variables: {}, extensions: { pad: 'x'.repeat(n) } });
  const limit = 1024 * 1024;
  const under = pad(0);
  const fits = await backend.post(pad(limit - under.length));
  assert.equal(fits.status, 200);
  const over = await backend.post(pad(limit - under.length + 1));
  assert.equal(over.status, 413);
  assert.equal(over.text, 'Request body larger than 1 MB');
});

test('a document that does not parse or validate is a GraphQL error with status 200', async () => {
  for (const [query, message] of [
    ['query { projects { id ', /^Syntax Error/],
    ['query { projects { id secret } }', /Cannot query field "secret" on type "Project"/],
    ['mutation { login(email: "a") { id } }', /argument "password" of type "String!" is required/],
  ]) {
    const res = await backend.post({ query, variables: {} });
    assert.equal(res.status, 200);
    assert.equal(res.contentType, 'application/json; charset=utf-8');
    assert.match(res.json.errors[0].message, message);
    assert.equal(res.json.data, undefined);
  }
});

test('a charset parameter on the request Content-Type is accepted', async () => {
  const res = await backend.post(JSON.stringify({ query: '{ __typename }' }), {
    'Content-Type': 'application/json; charset=utf-8',
  });
  assert.deepEqual(res.json, { data: { __typename: 'Query' } });
});
