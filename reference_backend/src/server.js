// The HTTP side: one POST endpoint, /graphql.

import http from 'node:http';
import fs from 'node:fs';
import { buildSchema, GraphQLError, graphql } from 'graphql';
import { AccessKeys, Sessions } from './auth.js';
import { LoginThrottle, TooManyAttempts } from './login_throttle.js';
import { createRoot, UserError } from './resolvers.js';

export const MAX_BODY_BYTES = 1024 * 1024;
// The client's requests nest a few levels; nothing it sends comes near this.
export const MAX_BODY_DEPTH = 64;

export const schemaSource = fs.readFileSync(new URL('../schema.graphql', import.meta.url), 'utf8');
export const schema = buildSchema(schemaSource);

function sendText(res, status, text, extraHeaders = {}) {
  const body = Buffer.from(text, 'utf8');
  res.writeHead(status, {
    'Content-Type': 'text/plain; charset=utf-8',
    'Content-Length': body.length,
    ...extraHeaders,
  });
  res.end(body);
}

function sendJson(res, value) {
  const body = Buffer.from(JSON.stringify(value), 'utf8');
  res.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': body.length });
  res.end(body);
}

// Errors the client may read: GraphQL's own (syntax, validation, variables)
// and UserError. Anything else is a fault of this program and is not shown.
function formatError(error) {
  const original = error.originalError;
  const hidden = original && !(original instanceof UserError) && !(original instanceof GraphQLError);
  const formatted = { message: hidden ? 'Internal server error' : error.message };
  if (error.locations) formatted.locations = error.locations;
  if (error.path) formatted.path = error.path;
  if (original instanceof UserError && original.code) formatted.extensions = { code: original.code };
  return formatted;
}

function header(req, name) {
  const value = req.headers[name];
  return Array.isArray(value) ? value.join(', ') : value;
}

class HttpError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const declared = Number(req.headers['content-length']);
    if (Number.isFinite(declared) && declared > MAX_BODY_BYTES) {
      reject(new HttpError(413, 'Request body larger than 1 MB'));
      return;
    }
    const chunks = [];
    let size = 0;
    let failed = false;
    req.on('data', (chunk) => {
      if (failed) return;
      size += chunk.length;
      if (size > MAX_BODY_BYTES) {
        failed = true;
        reject(new HttpError(413, 'Request body larger than 1 MB'));
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => {
      if (!failed) resolve(Buffer.concat(chunks));
    });
    req.on('error', (err) => {
      failed = true;
      reject(err);
    });
  });
}

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const OPEN_BRACE = 0x7b;
const OPEN_BRACKET = 0x5b;
const CLOSE_BRACE = 0x7d;
const CLOSE_BRACKET = 0x5d;

/**
 * Whether the JSON text in `bytes` opens more than `limit` objects and lists
 * inside each other, found by one pass over the bytes (brackets inside
 * strings do not count) before anything is parsed: deep values are refused
 * before the parser or the GraphQL executor walks them.
 */
export function nestedDeeperThan(bytes, limit) {
  let depth = 0;
  let inString = false;
  for (let i = 0; i < bytes.length; i++) {
    const b = bytes[i];
    if (inString) {
      if (b === BACKSLASH) i++;
      else if (b === QUOTE) inString = false;
    } else if (b === QUOTE) {
      inString = true;
    } else if (b === OPEN_BRACE || b === OPEN_BRACKET) {
      if (++depth > limit) return true;
    } else if (b === CLOSE_BRACE || b === CLOSE_BRACKET) {
      depth--;
    }
  }
  return false;
}

function parseRequest(bytes) {
  if (nestedDeeperThan(bytes, MAX_BODY_DEPTH)) {
    throw new HttpError(400, `Request body nested deeper than ${MAX_BODY_DEPTH} levels`);
  }
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    throw new HttpError(400, 'Request body is not valid UTF-8');
  }
  let body;
  try {
    body = JSON.parse(text);
  } catch {
    throw new HttpError(400, 'Request body is not valid JSON');
  }
  if (!body || typeof body !== 'object' || Array.isArray(body)) {
    throw new HttpError(400, 'Request body must be a JSON object');
  }
  if (typeof body.query !== 'string') throw new HttpError(400, 'Request body needs a "query" text');
  const variables = body.variables ?? null;
  if (variables !== null && (typeof variables !== 'object' || Array.isArray(variables))) {
    throw new HttpError(400, '"variables" must be a JSON object');
  }
  const operationName = body.operationName ?? null;
  if (operationName !== null && typeof operationName !== 'string') {
    throw new HttpError(400, '"operationName" must be a text');
  }
  return { query: body.query, variables, operationName };
}

/**
 * Builds the backend's HTTP server (not yet listening).
 *
 * @param store       the Store with the data
 * @param keys        accepted X-Quorvane-Key values (non-empty list)
 * @param tokenTtlSeconds  lifetime of a session token
 * @param syncTimeoutMs, syncMaxBytes  bounds of the requests a sync run sends
 * @param loginLimits { perEmail, perAddress, windowSeconds } of failed sign-ins
 *                    (see LoginThrottle)
 * @param now         clock in milliseconds (tests move it)
 */
export function createServer({
  store,
  keys,
  tokenTtlSeconds = 12 * 3600,
  syncTimeoutMs = 10_000,
  syncMaxBytes = 5 * 1024 * 1024,
  loginLimits = {},
  now = () => Date.now(),
}) {
  if (!Array.isArray(keys) || keys.length === 0 || keys.some((k) => typeof k !== 'string' || k === '')) {
    throw new Error('at least one non-empty access key is needed');
  }
  const accessKeys = new AccessKeys(keys);
  const sessions = new Sessions({ ttlSeconds: tokenTtlSeconds, now });
  const throttle = new LoginThrottle({ ...loginLimits, now });
  const rootValue = createRoot({
    store,
    sessions,
    throttle,
    now,
    sync: { timeoutMs: syncTimeoutMs, maxBytes: syncMaxBytes },
  });

  async function handle(req, res) {
    const { pathname } = new URL(req.url ?? '/', 'http://localhost');
    if (pathname !== '/graphql') return sendText(res, 404, 'Not found: the endpoint is POST /graphql');
    if (req.method !== 'POST') return sendText(res, 405, 'Method not allowed: use POST', { Allow: 'POST' });
    if (!accessKeys.accepts(header(req, 'x-quorvane-key'))) {
      return sendText(res, 401, 'Missing or invalid X-Quorvane-Key');
    }
    const mediaType = (header(req, 'content-type') ?? '').split(';')[0].trim().toLowerCase();
    if (mediaType !== 'application/json') {
      return sendText(res, 415, 'Content-Type must be application/json');
    }

    let request;
    try {
      request = parseRequest(await readBody(req));
    } catch (err) {
      if (err instanceof HttpError) {
        sendText(res, err.status, err.message, err.status === 413 ? { Connection: 'close' } : {});
        return;
      }
      throw err;
    }

    const result = await graphql({
      schema,
      source: request.query,
      rootValue,
      contextValue: {
        authToken: header(req, 'x-auth-token'),
        corporationId: header(req, 'x-corporation-id'),
        address: req.socket.remoteAddress,
      },
      variableValues: request.variables,
      operationName: request.operationName,
    });
    const throttled = result.errors?.find((e) => e.originalError instanceof TooManyAttempts);
    if (throttled) {
      const { message, retryAfterSeconds } = throttled.originalError;
      return sendText(res, 429, message, { 'Retry-After': String(retryAfterSeconds) });
    }
    const answer = {};
    if (result.errors) answer.errors = result.errors.map(formatError);
    if ('data' in result) answer.data = result.data;
    sendJson(res, answer);
  }

  return http.createServer((req, res) => {
    handle(req, res).catch(() => {
      if (!res.headersSent) sendText(res, 500, 'Internal server error');
      else res.destroy();
    });
  });
}
