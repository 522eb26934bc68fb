#!/usr/bin/env node
// Puts the reference backend under load: starts it as its own process on
// 127.0.0.1, lets many clients send a mix of reads and writes for a while,
// then checks that every write is there and prints counts and latencies.
// Exits with 1 when a request failed or a write was lost. See --help.
//
// Every client signs in once, with the right password, and keeps its session:
// a sign-in that succeeds counts as no failure, so the login throttle never
// holds the clients up.

import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { once } from 'node:events';
import { parseArgs } from 'node:util';
import { performance } from 'node:perf_hooks';
import { DOCS, contractInput } from '../test_support/backend.js';

const USAGE = `Usage: node tools/load.js [--clients N] [--seconds S] [--demo-contracts N]

  --clients N         clients sending requests side by side (default 50)
  --seconds S         how long they send (default 30)
  --demo-contracts N  passed to the backend (default 0)
`;

const MAIN = new URL('../src/main.js', import.meta.url).pathname;

// The mix of requests: operation name and weight.
const MIX = [
  ['contracts', 30],
  ['projects', 10],
  ['contractExamples', 10],
  ['createContract', 25],
  ['updateContract', 15],
  ['createContractExample', 10],
];

function options() {
  const { values } = parseArgs({
    options: {
      clients: { type: 'string', default: '50' },
      seconds: { type: 'string', default: '30' },
      'demo-contracts': { type: 'string', default: '0' },
      help: { type: 'boolean' },
    },
  });
  if (values.help) {
    process.stdout.write(USAGE);
    process.exit(0);
  }
  const clients = Number(values.clients);
  const seconds = Number(values.seconds);
  if (!Number.isInteger(clients) || clients < 1 || !(seconds > 0)) {
    process.stderr.write(USAGE);
    process.exit(2);
  }
  return { clients, seconds, demoContracts: values['demo-contracts'] };
}

/** Starts the backend; resolves with { url, key, email, password, stop }. */
async function startBackend(demoContracts) {
  const password = randomBytes(12).toString('base64url');
  const proc = spawn(
    process.execPath,
    [MAIN, '--port', '0', '--exit-on-stdin-eof', '--demo-password', password, '--demo-contracts', demoContracts],
    { stdio: ['pipe', 'pipe', 'inherit'] },
  );
  let out = '';
  const info = await new Promise((resolve, reject) => {
    proc.stdout.on('data', (d) => {
      out += d;
      if (/^Listening on /m.test(out)) {
        const found = {};
        for (const line of out.split('\n')) {
          const m = /^([^:]+): (.*)$/.exec(line);
          if (m) found[m[1]] = m[2];
        }
        resolve(found);
      }
    });
    proc.on('exit', (code) => reject(new Error(`the backend exited with code ${code}`)));
  });
  proc.removeAllListeners('exit');
  return {
    url: info['Backend URL'],
    key: info['Access key'],
    email: info['Demo e-mail'],
    password,
    stop: async () => {
      if (proc.exitCode !== null) return;
      proc.stdin.end();
      await once(proc, 'exit');
    },
  };
}

class Failure extends Error {}

/** One GraphQL request; resolves with its data, throws Failure with a short reason. */
async function gql(backend, headers, query, variables) {
  const res = await fetch(`${backend.url}/graphql`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Quorvane-Key': backend.key, ...headers },
    body: JSON.stringify({ query, variables }),
  });
  const text = await res.text();
  if (res.status !== 200) throw new Failure(`HTTP ${res.status}: ${text.slice(0, 200)}`);
  const answer = JSON.parse(text);
  if (answer.errors) throw new Failure(answer.errors[0].message);
  return answer.data;
}

function percentile(sorted, p) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

function pick(list) {
  return list[Math.floor(Math.random() * list.length)];
}

function chooseOperation() {
  const total = MIX.reduce((sum, [, w]) => sum + w, 0);
  let r = Math.random() * total;
  for (const [name, weight] of MIX) {
    if ((r -= weight) < 0) return name;
  }
  return MIX[0][0];
}

async function main() {
  const { clients, seconds, demoContracts } = options();
  const backend = await startBackend(demoContracts);
  const latencies = new Map(MIX.map(([name]) => [name, []]));
  const errors = new Map();
  // What the clients wrote, to be found afterwards: contract id -> latest
  // name; contract id -> example ids.
  const written = new Map();
  const examples = new Map();
  let failed = false;

  const timed = async (operation, call) => {
    const start = performance.now();
    try {
      return await call();
    } catch (err) {
      const reason = err instanceof Failure ? err.message : `${err.name}: ${err.message}`;
      errors.set(`${operation}: ${reason}`, (errors.get(`${operation}: ${reason}`) ?? 0) + 1);
      return undefined;
    } finally {
      latencies.get(operation)?.push(performance.now() - start);
    }
  };

  try {
    // Sign in, one client after another would take long (scrypt): all at once.
    const sessions = await Promise.all(
      Array.from({ length: clients }, async () => {
        const { login } = await gql(backend, {}, DOCS.login, { email: backend.email, password: backend.password });
        return { 'X-Auth-Token': login.token, 'X-Corporation-Id': login.corporationId };
      }),
    );
    const { projects } = await gql(backend, sessions[0], DOCS.projects, {});
    const target = projects.find((p) => p.name === 'App Mobile') ?? projects[0];
    const { contracts: demo } = await gql(backend, sessions[0], DOCS.contracts, { projectId: null, global: false });
    const readable = demo.map((c) => c.id);

    const deadline = performance.now() + seconds * 1000;
    const client = async (index, headers) => {
      const mine = [];
      let n = 0;
      while (performance.now() < deadline) {
        let operation = chooseOperation();
        if ((operation === 'updateContract' || operation === 'createContractExample') && mine.length === 0) {
          operation = 'createContract';
        }
        n += 1;
        switch (operation) {
          case 'projects':
            await timed(operation, () => gql(backend, headers, DOCS.projects, {}));
            break;
          case 'contracts':
            await timed(operation, () =>
              gql(backend, headers, DOCS.contracts, { projectId: pick(projects).id, global: false }),
            );
            break;
          case 'contractExamples': {
            const id = mine.length > 0 && Math.random() < 0.5 ? pick(mine) : pick(readable);
            await timed(operation, () => gql(backend, headers, DOCS.contractExamples, { contractId: id }));
            break;
          }
          case 'createContract': {
            const name = `load ${index}-${n}`;
            const input = contractInput({ name, pathOrOperation: `GET /load/${index}/${n}`, projectId: target.id });
            const data = await timed(operation, () => gql(backend, headers, DOCS.createContract, { input }));
            if (data) {
              mine.push(data.createContract.id);
              written.set(data.createContract.id, name);
            }
            break;
          }
          case 'updateContract': {
            const id = pick(mine);
            const name = `load ${index}-${n} renamed`;
            const input = contractInput({ name, pathOrOperation: `POST /load/${index}/${n}`, projectId: target.id });
            const data = await timed(operation, () => gql(backend, headers, DOCS.updateContract, { id, input }));
            if (data) written.set(id, name);
            break;
          }
          case 'createContractExample': {
            const contractId = pick(mine);
            const input = { name: `example ${index}-${n}`, requestExample: '{}', responseExample: '{"ok":true}', statusCode: 200 };
            const data = await timed(operation, () =>
              gql(backend, headers, DOCS.createContractExample, { contractId, input }),
            );
            if (data) {
              if (!examples.has(contractId)) examples.set(contractId, []);
              examples.get(contractId).push(data.createContractExample.id);
            }
            break;
          }
        }
      }
    };
    const started = performance.now();
    await Promise.all(sessions.map((headers, i) => client(i, headers)));
    const elapsed = (performance.now() - started) / 1000;

    // Every write is there: each created contract with its latest name, each
    // example under its contract.
    const { contracts: after } = await gql(backend, sessions[0], DOCS.contracts, { projectId: target.id, global: false });
    const names = new Map(after.map((c) => [c.id, c.name]));
    let lost = 0;
    for (const [id, name] of written) if (names.get(id) !== name) lost++;
    const withExamples = [...examples.keys()];
    for (let i = 0; i < withExamples.length; i += 20) {
      await Promise.all(
        withExamples.slice(i, i + 20).map(async (contractId) => {
          const { contractExamples } = await gql(backend, sessions[0], DOCS.contractExamples, { contractId });
          const ids = new Set(contractExamples.map((e) => e.id));
          for (const id of examples.get(contractId)) if (!ids.has(id)) lost++;
        }),
      );
    }

    const all = [...latencies.values()].flat().sort((a, b) => a - b);
    const errorCount = [...errors.values()].reduce((a, b) => a + b, 0);
    const ms = (x) => `${x.toFixed(1)} ms`;
    const exampleCount = [...examples.values()].reduce((a, b) => a + b.length, 0);
    console.log(`Load test of the reference backend at ${backend.url}`);
    console.log(`clients: ${clients}, duration: ${elapsed.toFixed(1)} s, each signed in once`);
    console.log(`requests: ${all.length} (${(all.length / elapsed).toFixed(0)}/s), errors: ${errorCount}`);
    console.log(`latency: median ${ms(percentile(all, 50))}, p90 ${ms(percentile(all, 90))}, p99 ${ms(percentile(all, 99))}, max ${ms(all[all.length - 1] ?? NaN)}`);
    for (const [name, list] of latencies) {
      list.sort((a, b) => a - b);
      console.log(`  ${name.padEnd(22)} ${String(list.length).padStart(7)}  median ${ms(percentile(list, 50))}, p99 ${ms(percentile(list, 99))}`);
    }
    console.log(`written: ${written.size} contracts (${after.length} in the project afterwards), ${exampleCount} examples; lost: ${lost}`);
    for (const [what, count] of errors) console.log(`error x${count}: ${what}`);
    failed = errorCount > 0 || lost > 0;
  } finally {
    await backend.stop();
  }
  process.exit(failed ? 1 : 0);
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
