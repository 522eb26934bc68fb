// The HTTP side of /graphql: what a request must look like, how errors come back.
import test from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { MAX_BODY_DEPTH, nestedDeeperThan } from '../src/server.js';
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

test('a body sent in chunks without a length is cut off at 1 MB with HTTP 413', async () => {
  const { port } = new URL(backend.url);
  const answer = await new Promise((resolve, reject) => {
    const req = http.request(
      { host: '127.0.0.1', port, path: '/graphql', method: 'POST', headers: { 'X-Quorvane-Key': KEY, 'Content-Type': 'application/json' } },
      (res) => {
        let text = '';
        res.on('data', (d) => (text += d));
        res.on('end', () => resolve({ status: res.statusCode, text }));
      },
    );
    // The server may close the connection before all of it is sent.
    req.on('error', () => {});
    req.on('close', () => reject(new Error('closed without an answer')));
    req.write('{"query":"{ __typename }","pad":"');
    const chunk = 'x'.repeat(64 * 1024);
    let sent = 0;
    const more = () => {
      while (sent < 4 * 1024 * 1024) {
        sent += chunk.length;
        if (!req.write(chunk)) return req.once('drain', more);
      }
      req.end('"}');
    };
    more();
  });
  assert.deepEqual(answer, { status: 413, text: 'Request body larger than 1 MB' });
});

test('a body nested deeper than the limit gets HTTP 400 before it is parsed; one at the limit is read', async () => {
  const nested = (n) => '['.repeat(n) + ']'.repeat(n);
  const body = (n) => `{"query":"query ($x: [String]) { __typename }","variables":{"x":${nested(n)}}}`;
  // The body object and "variables" are two levels of their own.
  const atLimit = await backend.post(body(MAX_BODY_DEPTH - 2));
  assert.equal(atLimit.status, 200);
  for (const n of [MAX_BODY_DEPTH - 1, 100_000]) {
    const deep = await backend.post(body(n));
    assert.equal(deep.status, 400);
    assert.equal(deep.text, `Request body nested deeper than ${MAX_BODY_DEPTH} levels`);
  }
  const objects = await backend.post(`{"query":"{ __typename }","extensions":${'{"a":'.repeat(500)}1${'}'.repeat(500)}}`);
  assert.equal(objects.status, 400);
});

for (const [label, text, limit, deeper] of [
  ['brackets inside strings', '{"q":"[[[[{{{{"}', 1, false],
  ['an escaped quote inside a string', '{"q":"\\"[[[["}', 1, false],
  ['an escaped backslash before the closing quote', '{"q":"\\\\"}', 1, false],
  ['a list in an object', '{"a":[1]}', 1, true],
  ['siblings at one level', '[[],[],[]]', 2, false],
  ['an unclosed list', '[[', 1, true],
]) {
  test(`the nesting scan: ${label}`, () => {
    assert.equal(nestedDeeperThan(Buffer.from(text), limit), deeper);
  });
}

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
