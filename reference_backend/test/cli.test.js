// The program as started from the command line, and its data file.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { once } from 'node:events';
import { emptyState, Store } from '../src/store.js';
import { DOCS, contractInput, targetInput } from '../test_support/backend.js';

const MAIN = new URL('../src/main.js', import.meta.url).pathname;

/** Starts the program; resolves once it listens, with what it printed by label. */
async function launch(args) {
  const proc = spawn(process.execPath, [MAIN, '--port', '0', '--exit-on-stdin-eof', ...args], {
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  proc.stderr.on('data', (d) => (err += d));
  const printed = await new Promise((resolve, reject) => {
    proc.stdout.on('data', (d) => {
      out += d;
      if (/^Listening on /m.test(out)) {
        const info = {};
        for (const line of out.split('\n')) {
          const m = /^([^:]+): (.*)$/.exec(line);
          if (m) info[m[1]] = m[2];
        }
        resolve(info);
      }
    });
    proc.on('exit', (code) => reject(new Error(`exited with ${code}: ${err}`)));
  });
  const stop = async () => {
    if (proc.exitCode !== null) return proc.exitCode;
    proc.stdin.end();
    const [code] = await once(proc, 'exit');
    return code;
  };
  return { printed, stop, url: printed['Backend URL'] };
}

async function gql(url, key, query, variables = {}, headers = {}) {
  const res = await fetch(`${url}/graphql`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Quorvane-Key': key, ...headers },
    body: JSON.stringify({ query, variables }),
  });
  assert.equal(res.status, 200, await res.clone().text());
  const answer = await res.json();
  if (answer.errors) throw new Error(answer.errors[0].message);
  return answer.data;
}

async function signIn(url, key, email, password) {
  const { login } = await gql(url, key, DOCS.login, { email, password });
  const headers = { 'X-Auth-Token': login.token, 'X-Corporation-Id': login.corporationId };
  return (query, variables) => gql(url, key, query, variables, headers);
}

test('without flags it makes up a key and a password, prints them, and they work', async () => {
  const b = await launch([]);
  try {
    const key = b.printed['Access key'];
    const password = b.printed['Demo password'];
    assert.match(key, /^[A-Za-z0-9_-]{32}$/);
    assert.match(password, /^[A-Za-z0-9_-]{16}$/);
    assert.match(b.url, /^http:\/\/127\.0\.0\.1:\d+$/);
    assert.equal(b.printed.Data, 'in memory, lost at exit');
    const as = await signIn(b.url, key, b.printed['Demo e-mail'], password);
    assert.equal((await as(DOCS.projects)).projects.length, 3);
    const other = await launch([]);
    assert.notEqual(other.printed['Access key'], key);
    assert.notEqual(other.printed['Demo password'], password);
    await other.stop();
  } finally {
    assert.equal(await b.stop(), 0);
  }
});

test('--data keeps everything in a file that survives a restart', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ixo-backend-'));
  const file = path.join(dir, 'data.json');
  try {
    const first = await launch(['--data', file, '--key', 'k1', '--key', 'k2', '--demo-password', 'pw 1']);
    let contractId;
    try {
      assert.equal(first.printed['Demo password'], 'pw 1');
      assert.equal(first.printed.Data, file);
      const as = await signIn(first.url, 'k2', 'ana@demo.example', 'pw 1');
      const { projects } = await as(DOCS.projects);
      contractId = (await as(DOCS.createContract, { input: contractInput({ name: 'Persistido' }) })).createContract.id;
      await as(DOCS.createSyncTarget, {
        input: targetInput(projects[0].id, { authHeaderName: 'X-Key', authHeaderValue: 'kept-secret' }),
      });
    } finally {
      assert.equal(await first.stop(), 0);
    }

    assert.deepEqual(fs.readdirSync(dir), ['data.json'], 'no temporary file left');
    assert.equal(fs.statSync(file).mode & 0o777, 0o600);
    const saved = JSON.parse(fs.readFileSync(file, 'utf8'));
    assert.ok(saved.contracts.some((c) => c.id === contractId));
    assert.ok(saved.users.every((u) => !JSON.stringify(u).includes('pw 1')), 'passwords only as hashes');
    assert.ok(saved.syncTargets.some((t) => t.authHeaderValue === 'kept-secret'));

    const second = await launch(['--data', file, '--key', 'k1']);
    try {
      assert.match(second.printed['Demo password'], /^as printed when .*data\.json was made/);
      const as = await signIn(second.url, 'k1', 'ana@demo.example', 'pw 1');
      const { contracts } = await as(DOCS.contracts, { projectId: null, global: true });
      assert.ok(contracts.some((c) => c.id === contractId && c.name === 'Persistido'));
    } finally {
      await second.stop();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a change that cannot be saved is undone', () => {
  const store = new Store(emptyState(), path.join(os.tmpdir(), 'no-such-dir-ixo', 'data.json'));
  assert.throws(() => store.mutate((s) => s.projects.push({ id: 'p' })), /ENOENT/);
  assert.deepEqual(store.state, emptyState());
});

for (const [label, args, message] of [
  ['an unknown flag', ['--bogus'], /Unknown option '--bogus'/],
  ['a port that is no number', ['--port', 'abc'], /--port needs a number/],
  ['an empty key', ['--key', ''], /--key must not be empty/],
  ['a count of demo contracts that is no whole number', ['--demo-contracts', '12x'], /--demo-contracts needs a whole number/],
  ['too many demo contracts', ['--demo-contracts', '200001'], /--demo-contracts needs a whole number from 0 to 200000/],
]) {
  test(`${label} stops it with the usage text`, async () => {
    const proc = spawn(process.execPath, [MAIN, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    let err = '';
    proc.stderr.on('data', (d) => (err += d));
    const [code] = await once(proc, 'exit');
    assert.equal(code, 2);
    assert.match(err, message);
    assert.match(err, /Usage: node src\/main\.js/);
  });
}

test('a data file that is not one of this backend stops it', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ixo-backend-'));
  try {
    const file = path.join(dir, 'data.json');
    fs.writeFileSync(file, '{"hello": 1}');
    const proc = spawn(process.execPath, [MAIN, '--port', '0', '--data', file], { stdio: ['ignore', 'pipe', 'pipe'] });
    let err = '';
    proc.stderr.on('data', (d) => (err += d));
    const [code] = await once(proc, 'exit');
    assert.equal(code, 1);
    assert.match(err, /not a data file of this backend/);
    assert.equal(fs.readFileSync(file, 'utf8'), '{"hello": 1}');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
