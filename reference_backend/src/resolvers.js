// The root resolvers: what every query and mutation does.

import { randomUUID } from 'node:crypto';
import { verifyPassword } from './auth.js';
import { applySync, contractsFromSchema, readServiceSchema } from './sync.js';
import { ServiceError } from './fetch_service.js';

/**
 * An error whose message is meant for the client. Any other error reads "Internal server error".
 * A code, when given, goes out as the error's extensions.code.
 */
export class UserError extends Error {
  constructor(message, code = undefined) {
    super(message);
    this.code = code;
  }
}

/** The code of a refusal that a new sign-in cures: no token, or one no longer known. */
export const SESSION_ENDED = 'UNAUTHENTICATED';

export const MESSAGES = {
  badLogin: 'Invalid e-mail or password',
  noToken: 'Not signed in: the X-Auth-Token header is missing',
  badToken: 'Session expired or invalid: sign in again',
  badCorporation: 'The X-Corporation-Id header does not match the signed-in corporation',
  projectNotFound: 'Project not found',
  contractNotFound: 'Contract not found',
  exampleNotFound: 'Example not found',
  syncTargetNotFound: 'Sync target not found',
};

const isoSeconds = (ms) => new Date(ms).toISOString().replace(/\.\d{3}Z$/, 'Z');

function requireName(value, what) {
  const name = value.trim();
  if (name === '') throw new UserError(`${what} name must not be empty`);
  return name;
}

// One collator for all comparisons: localeCompare with a locale argument sets
// one up on every call, which is slow when sorting tens of thousands of names.
const nameCollator = new Intl.Collator('en', { sensitivity: 'base' });
const byName = (a, b) => nameCollator.compare(a.name, b.name) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

// What the client may see of each record (internal fields stay inside).
const publicProject = (p) => ({ id: p.id, name: p.name });
const publicContract = (c) => ({
  id: c.id,
  corporationId: c.corporationId,
  projectId: c.projectId,
  repositoryId: c.repositoryId,
  name: c.name,
  kind: c.kind,
  source: c.source,
  pathOrOperation: c.pathOrOperation,
  requestShape: c.requestShape,
  responseShape: c.responseShape,
  active: c.active,
});
const publicExample = (e) => ({
  id: e.id,
  contractId: e.contractId,
  name: e.name,
  requestExample: e.requestExample,
  responseExample: e.responseExample,
  statusCode: e.statusCode,
});
const publicSyncTarget = (t) => ({
  id: t.id,
  projectId: t.projectId,
  repositoryId: t.repositoryId,
  name: t.name,
  kind: t.kind,
  baseUrl: t.baseUrl,
  graphqlPath: t.graphqlPath,
  openapiPath: t.openapiPath,
  lastSyncedAt: t.lastSyncedAt,
  lastSyncStatus: t.lastSyncStatus,
  lastSyncError: t.lastSyncError,
  active: t.active,
});

// RFC 9110 token characters, and a field value without control characters
// other than tab.
const HEADER_NAME = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/;
const HEADER_VALUE = /^[\t\x20-\x7e\x80-\xff]*$/;

/**
 * @param store     the Store
 * @param sessions  the Sessions
 * @param throttle  the LoginThrottle
 * @param now       clock in milliseconds
 * @param sync      { timeoutMs, maxBytes } of the requests a sync run sends
 */
export function createRoot({ store, sessions, throttle, now = () => Date.now(), sync }) {
  const state = () => store.state;

  function saved(change) {
    try {
      return store.mutate(change);
    } catch (err) {
      if (err instanceof UserError) throw err;
      throw new UserError(`Could not save the data: ${err.message}`);
    }
  }

  // The corporation of the request's session; throws when there is none.
  function corporationOf(context) {
    if (context.authToken === undefined) throw new UserError(MESSAGES.noToken, SESSION_ENDED);
    const session = sessions.resolve(context.authToken);
    if (!session) throw new UserError(MESSAGES.badToken, SESSION_ENDED);
    if (context.corporationId !== session.corporationId) throw new UserError(MESSAGES.badCorporation);
    return session.corporationId;
  }

  function project(corporationId, id) {
    const p = state().projects.find((x) => x.id === id && x.corporationId === corporationId);
    if (!p) throw new UserError(MESSAGES.projectNotFound);
    return p;
  }

  function contract(corporationId, id) {
    const c = state().contracts.find((x) => x.id === id && x.corporationId === corporationId);
    if (!c) throw new UserError(MESSAGES.contractNotFound);
    return c;
  }

  function example(contractId, id) {
    const e = state().examples.find((x) => x.id === id && x.contractId === contractId);
    if (!e) throw new UserError(MESSAGES.exampleNotFound);
    return e;
  }

  function syncTarget(corporationId, id) {
    const t = state().syncTargets.find((x) => x.id === id && x.corporationId === corporationId);
    if (!t) throw new UserError(MESSAGES.syncTargetNotFound);
    return t;
  }

  function contractFields(corporationId, input) {
    if (input.projectId != null) project(corporationId, input.projectId);
    return {
      projectId: input.projectId ?? null,
      repositoryId: input.repositoryId ?? null,
      name: requireName(input.name, 'Contract'),
      kind: input.kind,
      pathOrOperation: input.pathOrOperation ?? null,
      requestShape: input.requestShape ?? null,
      responseShape: input.responseShape ?? null,
      active: input.active,
    };
  }

  function exampleFields(input) {
    return {
      name: requireName(input.name, 'Example'),
      requestExample: input.requestExample ?? null,
      responseExample: input.responseExample ?? null,
      statusCode: input.statusCode ?? null,
    };
  }

  return {
    async login({ email, password }, context) {
      const finish = await throttle.begin(email, context.address);
      let ok = false;
      let user;
      try {
        const wanted = (email ?? '').trim().toLowerCase();
        user = wanted === '' ? undefined : state().users.find((u) => u.email.toLowerCase() === wanted);
        ok = (await verifyPassword(password, user?.password)) && user !== undefined;
      } finally {
        finish(ok);
      }
      if (!ok) throw new UserError(MESSAGES.badLogin);
      const token = sessions.create(user);
      return {
        id: user.id,
        token,
        email: user.email,
        corporationId: user.corporationId,
        name: user.name ?? null,
        avatarUrl: user.avatarUrl ?? null,
      };
    },

    projects(_args, context) {
      const corporationId = corporationOf(context);
      return state()
        .projects.filter((p) => p.corporationId === corporationId)
        .sort(byName)
        .map(publicProject);
    },

    contracts({ projectId, global }, context) {
      const corporationId = corporationOf(context);
      let keep;
      if (global === true) keep = (c) => c.projectId == null;
      else if (projectId != null) {
        project(corporationId, projectId);
        keep = (c) => c.projectId === projectId;
      } else keep = () => true;
      return state()
        .contracts.filter((c) => c.corporationId === corporationId && keep(c))
        .sort(byName)
        .map(publicContract);
    },

    contractExamples({ contractId }, context) {
      const corporationId = corporationOf(context);
      contract(corporationId, contractId);
      return state()
        .examples.filter((e) => e.contractId === contractId)
        .map(publicExample);
    },

    syncTargets({ projectId }, context) {
      const corporationId = corporationOf(context);
      if (projectId != null) project(corporationId, projectId);
      return state()
        .syncTargets.filter(
          (t) => t.corporationId === corporationId && (projectId == null || t.projectId === projectId),
        )
        .map(publicSyncTarget);
    },

    createContract({ input }, context) {
      const corporationId = corporationOf(context);
      const fields = contractFields(corporationId, input);
      const t = now();
      const record = {
        id: randomUUID(),
        corporationId,
        ...fields,
        source: 'MANUAL',
        createdAt: t,
        updatedAt: t,
      };
      saved((s) => s.contracts.push(record));
      return publicContract(record);
    },

    updateContract({ id, input }, context) {
      const corporationId = corporationOf(context);
      contract(corporationId, id);
      const fields = contractFields(corporationId, input);
      const updated = saved((s) => {
        const c = s.contracts.find((x) => x.id === id);
        Object.assign(c, fields, { updatedAt: now() });
        return c;
      });
      return publicContract(updated);
    },

    deleteContract({ id }, context) {
      const corporationId = corporationOf(context);
      contract(corporationId, id);
      saved((s) => {
        s.contracts = s.contracts.filter((c) => c.id !== id);
        s.examples = s.examples.filter((e) => e.contractId !== id);
      });
      return { success: true };
    },

    createContractExample({ contractId, input }, context) {
      const corporationId = corporationOf(context);
      contract(corporationId, contractId);
      const record = { id: randomUUID(), contractId, ...exampleFields(input) };
      saved((s) => s.examples.push(record));
      return publicExample(record);
    },

    updateContractExample({ contractId, exampleId, input }, context) {
      const corporationId = corporationOf(context);
      contract(corporationId, contractId);
      example(contractId, exampleId);
      const fields = exampleFields(input);
      const updated = saved((s) => {
        const e = s.examples.find((x) => x.id === exampleId);
        Object.assign(e, fields);
        return e;
      });
      return publicExample(updated);
    },

    deleteContractExample({ contractId, exampleId }, context) {
      const corporationId = corporationOf(context);
      contract(corporationId, contractId);
      example(contractId, exampleId);
      saved((s) => {
        s.examples = s.examples.filter((e) => e.id !== exampleId);
      });
      return { success: true };
    },

    createSyncTarget({ input }, context) {
      const corporationId = corporationOf(context);
      project(corporationId, input.projectId);
      const name = requireName(input.name, 'Sync target');
      const baseUrl = input.baseUrl.trim();
      if (baseUrl === '') throw new UserError('Sync target base URL must not be empty');
      const headerName = input.authHeaderName ?? null;
      const headerValue = input.authHeaderValue ?? null;
      if (headerName !== null && !HEADER_NAME.test(headerName)) {
        throw new UserError('The authentication header name is not a valid HTTP header name');
      }
      if (headerValue !== null && headerName === null) {
        throw new UserError('An authentication header value needs a header name');
      }
      if (headerValue !== null && !HEADER_VALUE.test(headerValue)) {
        throw new UserError('The authentication header value holds characters an HTTP header cannot carry');
      }
      const record = {
        id: randomUUID(),
        corporationId,
        projectId: input.projectId,
        repositoryId: input.repositoryId ?? null,
        name,
        kind: input.kind,
        baseUrl,
        graphqlPath: input.graphqlPath ?? null,
        openapiPath: input.openapiPath ?? null,
        authHeaderName: headerName,
        authHeaderValue: headerValue,
        lastSyncedAt: null,
        lastSyncStatus: null,
        lastSyncError: null,
        active: input.active,
      };
      saved((s) => s.syncTargets.push(record));
      return publicSyncTarget(record);
    },

    deleteSyncTarget({ id }, context) {
      const corporationId = corporationOf(context);
      syncTarget(corporationId, id);
      saved((s) => {
        s.syncTargets = s.syncTargets.filter((t) => t.id !== id);
      });
      return { success: true };
    },

    async runSync({ syncTargetId }, context) {
      const corporationId = corporationOf(context);
      const target = { ...syncTarget(corporationId, syncTargetId) };

      let wanted;
      let failure = null;
      try {
        wanted = contractsFromSchema(await readServiceSchema(target, sync));
      } catch (err) {
        if (!(err instanceof ServiceError)) throw err;
        failure = err.message;
      }

      // The target may have been deleted while its service was being read.
      const t = now();
      return saved((s) => {
        const current = s.syncTargets.find((x) => x.id === syncTargetId);
        if (!current) throw new UserError(MESSAGES.syncTargetNotFound);
        current.lastSyncedAt = isoSeconds(t);
        if (failure !== null) {
          current.lastSyncStatus = 'FAILED';
          current.lastSyncError = failure;
          return { created: 0, updated: 0, deactivated: 0, status: 'FAILED', error: failure };
        }
        const counts = applySync(s, current, wanted, { newId: randomUUID, now: t });
        current.lastSyncStatus = 'SUCCESS';
        current.lastSyncError = null;
        return { ...counts, status: 'SUCCESS', error: null };
      });
    },
  };
}
