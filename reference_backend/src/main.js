#!/usr/bin/env node
// Starts the reference quorvane_bff. See --help.

import { parseArgs } from 'node:util';
import { pathToFileURL } from 'node:url';
import path from 'node:path';
import { randomSecret } from './auth.js';
import { createDemoState, DEMO_USERS } from './demo.js';
import { MAX_DEMO_CONTRACTS } from './demo_contracts.js';
import { createServer, schema } from './server.js';
import { emptyState, Store } from './store.js';

export const USAGE = `Usage: node src/main.js [options]

A local stand-in for quorvane_bff: GraphQL over HTTP at POST /graphql.

  --host HOST          address to listen on (default 127.0.0.1)
  --port PORT          port to listen on; 0 picks a free one (default 4480)
  --key KEY            an accepted X-Quorvane-Key; may be repeated
                       (default: one random key, printed at start)
  --demo-password PW   password of the demo users when the demo data is made
                       (default: a random one, printed at start)
  --demo-contracts N   when the demo data is made, add N generated contracts
                       (REST and GraphQL, with examples) to the project
                       "Quorvane BFF", the same ones for the same N
                       (default 0, at most 200000)
  --data FILE          keep all data in this JSON file (made with the demo data
                       when missing); without it, data lives in memory only
  --token-ttl SECONDS  lifetime of a session token (default 43200, 12 hours)
  --sync-timeout SECONDS
                       time limit of the schema request of a sync run (default 10)
  --exit-on-stdin-eof  stop when standard input closes (for test harnesses)
  --help               show this text
`;

export class UsageError extends Error {}

function positiveNumber(text, flag, { allowZero = false } = {}) {
  if (!/^\d+(\.\d+)?$/.test(text)) throw new UsageError(`${flag} needs a number, not "${text}"`);
  const n = Number(text);
  if (!allowZero && n === 0) throw new UsageError(`${flag} must be more than 0`);
  return n;
}

export function parseOptions(argv) {
  let parsed;
  try {
    parsed = parseArgs({
      args: argv,
      strict: true,
      allowPositionals: false,
      options: {
        host: { type: 'string' },
        port: { type: 'string' },
        key: { type: 'string', multiple: true },
        'demo-password': { type: 'string' },
        'demo-contracts': { type: 'string' },
        data: { type: 'string' },
        'token-ttl': { type: 'string' },
        'sync-timeout': { type: 'string' },
        'exit-on-stdin-eof': { type: 'boolean' },
        help: { type: 'boolean' },
      },
    });
  } catch (err) {
    throw new UsageError(err.message);
  }
  const v = parsed.values;
  const port = positiveNumber(v.port ?? '4480', '--port', { allowZero: true });
  if (!Number.isInteger(port) || port > 65535) throw new UsageError('--port must be a whole number up to 65535');
  const keys = v.key ?? [];
  if (keys.some((k) => k.trim() === '')) throw new UsageError('--key must not be empty');
  if (v['demo-password'] === '') throw new UsageError('--demo-password must not be empty');
  const demoContracts = v['demo-contracts'] ?? '0';
  if (!/^\d+$/.test(demoContracts) || Number(demoContracts) > MAX_DEMO_CONTRACTS) {
    throw new UsageError(`--demo-contracts needs a whole number from 0 to ${MAX_DEMO_CONTRACTS}, not "${demoContracts}"`);
  }
  return {
    help: v.help ?? false,
    host: v.host ?? '127.0.0.1',
    port,
    keys,
    demoPassword: v['demo-password'] ?? null,
    demoContracts: Number(demoContracts),
    dataFile: v.data ? path.resolve(v.data) : null,
    tokenTtlSeconds: positiveNumber(v['token-ttl'] ?? '43200', '--token-ttl'),
    syncTimeoutSeconds: positiveNumber(v['sync-timeout'] ?? '10', '--sync-timeout'),
    exitOnStdinEof: v['exit-on-stdin-eof'] ?? false,
  };
}

function listen(server, host, port) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      resolve(server.address());
    });
  });
}

function urlOf(address) {
  const host = address.family === 'IPv6' || address.family === 6 ? `[${address.address}]` : address.address;
  return `http://${host}:${address.port}`;
}

/**
 * Starts the backend as `options` say and writes what a user needs to
 * `print` (one line per call). Resolves with { server, url } once it listens
 * and its data is ready.
 */
export async function start(options, print) {
  const keys = options.keys.length > 0 ? options.keys : [randomSecret(24)];
  let store = options.dataFile ? Store.open(options.dataFile) : null;
  const seed = store === null;
  if (seed) store = new Store(emptyState(), options.dataFile);

  const server = createServer({
    store,
    keys,
    tokenTtlSeconds: options.tokenTtlSeconds,
    syncTimeoutMs: options.syncTimeoutSeconds * 1000,
  });
  const url = urlOf(await listen(server, options.host, options.port));

  // Until the demo data is in place no one can sign in (no users exist yet).
  const password = options.demoPassword ?? randomSecret(12);
  if (seed) {
    store.state = await createDemoState({
      password,
      accessKey: keys[0],
      selfUrl: url,
      ownSchema: schema,
      demoContracts: options.demoContracts ?? 0,
    });
    store.save();
  }

  print('Reference quorvane_bff');
  print(`Backend URL: ${url}`);
  for (const key of keys) print(`Access key: ${key}`);
  const [first, ...others] = DEMO_USERS;
  print(`Demo e-mail: ${first.email}`);
  if (seed) print(`Demo password: ${password}`);
  else print(`Demo password: as printed when ${options.dataFile} was made (it is not kept in the clear)`);
  print(
    `Other users (same password): ${others
      .map((u) => `${u.email} (${u.corporation === first.corporation ? 'same corporation' : 'another corporation'})`)
      .join(', ')}`,
  );
  print(`Data: ${options.dataFile ?? 'in memory, lost at exit'}`);
  print(`Listening on ${url}`);
  return { server, url };
}

async function main() {
  let options;
  try {
    options = parseOptions(process.argv.slice(2));
  } catch (err) {
    if (!(err instanceof UsageError)) throw err;
    process.stderr.write(`${err.message}\n\n${USAGE}`);
    process.exit(2);
  }
  if (options.help) {
    process.stdout.write(USAGE);
    return;
  }
  let server;
  try {
    ({ server } = await start(options, (line) => process.stdout.write(`${line}\n`)));
  } catch (err) {
    const why = err.code === 'EADDRINUSE' ? `${options.host}:${options.port} is already in use` : err.message;
    process.stderr.write(`Could not start: ${why}\n`);
    process.exit(1);
  }
  const stop = () => {
    server.close();
    server.closeAllConnections?.();
    process.exit(0);
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
  if (options.exitOnStdinEof) {
    process.stdin.on('end', stop);
    process.stdin.on('close', stop);
    process.stdin.resume();
  }
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) main();
