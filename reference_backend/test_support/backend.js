// Starts the backend in the test process, on a free port, with the demo data.

import fs from 'node:fs';
import { createDemoState, DEMO_USERS } from '../src/demo.js';
import { createServer, schema } from '../src/server.js';
import { emptyState, Store } from '../src/store.js';

export const KEY = 'test-access-key';
export const PASSWORD = 'test password 1';
export const ANA = DEMO_USERS[0].email;
export const BRUNO = DEMO_USERS[1].email;
export const CARLA = DEMO_USERS[2].email;

/** A clock the test can move: clock.now() in milliseconds, clock.advance(ms). */
export function testClock(start = Date.UTC(2024, 4, 1, 12, 0, 0)) {
  let t = start;
  return { now: () => t, advance: (ms) => (t += ms) };
}

export async function startBackend(overrides = {}) {
  const store = new Store(emptyState());
  const server = createServer({ store, keys: [KEY], ...overrides });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}`;
  store.state = await createDemoState({ password: PASSWORD, accessKey: KEY, selfUrl: url, ownSchema: schema });

  /** One raw POST to /graphql: { status, contentType, text, json }. */
  async function post(body, headers = {}) {
    const res = await fetch(`${url}/graphql`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Quorvane-Key': KEY, ...headers },
      body: typeof body === 'string' ? body : JSON.stringify(body),
    });
    const text = await res.text();
    let json;
    try {
      json = JSON.parse(text);
    } catch {
      json = undefined;
    }
    return { status: res.status, contentType: res.headers.get('content-type'), text, json };
  }

  /** A GraphQL request with the given headers; resolves with the answer object. */
  async function gql(query, variables = {}, headers = {}) {
    const res = await post({ query, variables }, headers);
    if (res.status !== 200) throw new Error(`HTTP ${res.status}: ${res.text}`);
    return res.json;
  }

  /** Signs in; resolves with { session, headers, gql, data } for that user. */
  async function signIn(email, password = PASSWORD) {
    const answer = await gql(DOCS.login, { email, password });
    if (answer.errors) throw new Error(answer.errors[0].message);
    const session = answer.data.login;
    const headers = { 'X-Auth-Token': session.token, 'X-Corporation-Id': session.corporationId };
    const userGql = (query, variables = {}) => gql(query, variables, headers);
    // The data of a request that must succeed.
    const data = async (query, variables = {}) => {
      const a = await userGql(query, variables);
      if (a.errors) throw new Error(a.errors[0].message);
      return a.data;
    };
    return { session, headers, gql: userGql, data };
  }

  return {
    url,
    store,
    post,
    gql,
    signIn,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(resolve);
      }),
  };
}

/**
 * The GraphQL documents the client sends, by name (login, projects, contracts,
 * createContract, ...), read from the client's source so that tests use
 * exactly what the client sends.
 */
export function readClientDocuments() {
  const file = new URL('../../quorvane_ixo_editor/src/client/documents.h', import.meta.url);
  const docs = {};
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const m = /^\s*inline constexpr const char\* (\w+) = "((?:[^"\\]|\\.)*)";\s*$/.exec(line);
    if (m) docs[m[1]] = m[2].replace(/\\(.)/g, (_, c) => ({ n: '\n', t: '\t' })[c] ?? c);
  }
  return docs;
}

export const DOCS = readClientDocuments();

/** The ten-key input of a new GraphQL sync target, as the client sends it. */
export function targetInput(projectId, fields = {}) {
  return {
    projectId,
    repositoryId: null,
    name: 'svc',
    kind: 'GRAPHQL',
    baseUrl: 'http://127.0.0.1:1',
    graphqlPath: '/graphql',
    openapiPath: null,
    authHeaderName: null,
    authHeaderValue: null,
    active: true,
    ...fields,
  };
}

/** The eight-key input of a contract, as the client sends it. */
export function contractInput(fields = {}) {
  return {
    name: 'Contract',
    kind: 'REST',
    pathOrOperation: null,
    requestShape: null,
    responseShape: null,
    projectId: null,
    repositoryId: null,
    active: true,
    ...fields,
  };
}
