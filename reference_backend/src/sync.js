// Sync runs: read a service's GraphQL schema and derive one contract per
// field of its Query and Mutation types.

import {
  buildClientSchema,
  getIntrospectionQuery,
  getNamedType,
  isEnumType,
  isInputObjectType,
  isInterfaceType,
  isObjectType,
  isScalarType,
  isUnionType,
} from 'graphql';
import { postJson, ServiceError } from './fetch_service.js';

/** Object and input types are spelled out to this many levels; deeper ones by name. */
export const SHAPE_DEPTH = 3;

/**
 * The shape of the type at one position. Each position carries its full type
 * reference, so that a change of list or null-ness is a change of shape: a
 * leaf (scalar, enum) is its type reference as text ("ID!", "[String]"); an
 * object, interface or input object is an object whose "__type" is the type
 * reference, followed by its fields' shapes; a union is an object with
 * "__type" and "__union", its members joined by " | ". A type deeper than
 * SHAPE_DEPTH, or one already being spelled out further up (a cycle), is
 * given by its type reference alone. GraphQL reserves names that begin with
 * "__", so no field can clash with these keys.
 */
function shapeOf(type, depth, open, fieldsOf) {
  const ref = String(type);
  const named = getNamedType(type);
  if (isScalarType(named) || isEnumType(named)) return ref;
  if (isUnionType(named)) {
    return {
      __type: ref,
      __union: named
        .getTypes()
        .map((t) => t.name)
        .join(' | '),
    };
  }
  if (depth >= SHAPE_DEPTH || open.has(named.name)) return ref;
  open.add(named.name);
  const shape = { __type: ref };
  for (const [name, sub] of fieldsOf(named)) shape[name] = shapeOf(sub, depth + 1, open, fieldsOf);
  open.delete(named.name);
  return shape;
}

function outputFields(type) {
  if (!isObjectType(type) && !isInterfaceType(type)) return [];
  return Object.values(type.getFields()).map((f) => [f.name, f.type]);
}

function inputFields(type) {
  if (!isInputObjectType(type)) return [];
  return Object.values(type.getFields()).map((f) => [f.name, f.type]);
}

const asText = (shape) => JSON.stringify(shape, null, 2);

/** JSON text of a field's arguments and their types. */
export function requestShapeOf(field) {
  const shape = {};
  for (const arg of field.args) shape[arg.name] = shapeOf(arg.type, 0, new Set(), inputFields);
  return asText(shape);
}

/** JSON text of the shape of a field's return type. */
export function responseShapeOf(field) {
  return asText(shapeOf(field.type, 0, new Set(), outputFields));
}

/**
 * The contracts a schema calls for, keyed by operation type and field name:
 * { key, name, pathOrOperation, requestShape, responseShape }.
 */
export function contractsFromSchema(schema) {
  const result = [];
  for (const [label, root] of [
    ['Query', schema.getQueryType()],
    ['Mutation', schema.getMutationType()],
  ]) {
    if (!root) continue;
    for (const field of Object.values(root.getFields())) {
      result.push({
        key: `${label}.${field.name}`,
        name: `${label}.${field.name}`,
        pathOrOperation: field.name,
        requestShape: requestShapeOf(field),
        responseShape: responseShapeOf(field),
      });
    }
  }
  return result;
}

function excerpt(text, secret) {
  let t = text.replace(/\s+/g, ' ').trim();
  if (secret) t = t.split(secret).join('***');
  return t.length > 200 ? `${t.slice(0, 200)}…` : t;
}

/**
 * Reads the schema of a GraphQL sync target by introspection. Throws a
 * ServiceError whose message says why the service could not be read.
 */
export async function readServiceSchema(target, { timeoutMs, maxBytes }) {
  if (target.kind !== 'GRAPHQL') {
    throw new ServiceError('Only GraphQL targets can be synced; REST/OpenAPI targets are not read');
  }
  const url = target.baseUrl + (target.graphqlPath ?? '');
  const headers = {};
  if (target.authHeaderName) headers[target.authHeaderName] = target.authHeaderValue ?? '';
  const secret = target.authHeaderValue || null;

  const answer = await postJson(url, { query: getIntrospectionQuery() }, { headers, timeoutMs, maxBytes });
  if (answer.status !== 200) {
    const body = excerpt(answer.text, secret);
    throw new ServiceError(`The service answered HTTP ${answer.status}${body ? `: ${body}` : ''}`);
  }
  let json;
  try {
    json = JSON.parse(answer.text);
  } catch {
    throw new ServiceError('The service did not answer with JSON');
  }
  if (json && Array.isArray(json.errors) && json.errors.length > 0) {
    const message = json.errors[0]?.message;
    throw new ServiceError(`Introspection failed: ${excerpt(String(message ?? 'unknown error'), secret)}`);
  }
  if (!json || typeof json.data !== 'object' || json.data === null || !json.data.__schema) {
    throw new ServiceError('The service answered without an introspection result');
  }
  try {
    return buildClientSchema(json.data);
  } catch (err) {
    throw new ServiceError(`The introspection result is not a valid schema: ${excerpt(err.message, secret)}`);
  }
}

/**
 * Brings the target's INTROSPECTED contracts in line with `wanted` (from
 * contractsFromSchema): new fields are created, changed ones updated (and
 * reactivated), contracts whose field is gone are deactivated. Only contracts
 * this target produced are touched, so two targets of one project do not
 * deactivate each other's contracts. Returns the three counts.
 */
export function applySync(state, target, wanted, { newId, now }) {
  const counts = { created: 0, updated: 0, deactivated: 0 };
  const existing = new Map();
  for (const c of state.contracts) {
    if (c.syncTargetId === target.id && c.source === 'INTROSPECTED') existing.set(c.syncKey, c);
  }
  const seen = new Set();
  for (const w of wanted) {
    seen.add(w.key);
    const c = existing.get(w.key);
    if (!c) {
      state.contracts.push({
        id: newId(),
        corporationId: target.corporationId,
        projectId: target.projectId,
        repositoryId: target.repositoryId ?? null,
        name: w.name,
        kind: 'GRAPHQL',
        source: 'INTROSPECTED',
        pathOrOperation: w.pathOrOperation,
        requestShape: w.requestShape,
        responseShape: w.responseShape,
        active: true,
        syncTargetId: target.id,
        syncKey: w.key,
        createdAt: now,
        updatedAt: now,
      });
      counts.created += 1;
      continue;
    }
    const changed =
      c.name !== w.name ||
      c.kind !== 'GRAPHQL' ||
      c.pathOrOperation !== w.pathOrOperation ||
      c.requestShape !== w.requestShape ||
      c.responseShape !== w.responseShape ||
      c.active !== true;
    if (changed) {
      Object.assign(c, {
        name: w.name,
        kind: 'GRAPHQL',
        pathOrOperation: w.pathOrOperation,
        requestShape: w.requestShape,
        responseShape: w.responseShape,
        active: true,
        updatedAt: now,
      });
      counts.updated += 1;
    }
  }
  for (const [key, c] of existing) {
    if (!seen.has(key) && c.active) {
      c.active = false;
      c.updatedAt = now;
      counts.deactivated += 1;
    }
  }
  return counts;
}
