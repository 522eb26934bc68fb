// Passwords, access keys and session tokens.

import { createHash, randomBytes, scrypt, timingSafeEqual } from 'node:crypto';

const SCRYPT = { N: 16384, r: 8, p: 1, keyLength: 64 };

function scryptAsync(password, salt, { N, r, p, keyLength }) {
  return new Promise((resolve, reject) => {
    scrypt(password, salt, keyLength, { N, r, p, maxmem: 64 * 1024 * 1024 }, (err, key) =>
      err ? reject(err) : resolve(key),
    );
  });
}

/** A stored password: salted scrypt hash with its parameters, all base64. */
export async function hashPassword(password) {
  const salt = randomBytes(16);
  const hash = await scryptAsync(password, salt, SCRYPT);
  return {
    algorithm: 'scrypt',
    N: SCRYPT.N,
    r: SCRYPT.r,
    p: SCRYPT.p,
    salt: salt.toString('base64'),
    hash: hash.toString('base64'),
  };
}

// Checked when the e-mail is unknown, so that an unknown e-mail costs the same
// time as a wrong password.
let dummyRecord;

export async function verifyPassword(password, record) {
  if (typeof password !== 'string') return false;
  if (!record) {
    dummyRecord ??= await hashPassword(randomBytes(16).toString('hex'));
    await verifyPassword(password, dummyRecord);
    return false;
  }
  const expected = Buffer.from(record.hash, 'base64');
  const actual = await scryptAsync(password, Buffer.from(record.salt, 'base64'), {
    N: record.N,
    r: record.r,
    p: record.p,
    keyLength: expected.length,
  });
  return timingSafeEqual(actual, expected);
}

function sha256(text) {
  return createHash('sha256').update(text, 'utf8').digest();
}

/** Random secret text with `bytes` bytes of entropy, URL-safe. */
export function randomSecret(bytes = 32) {
  return randomBytes(bytes).toString('base64url');
}

/** The configured access keys; compares in constant time per key. */
export class AccessKeys {
  constructor(keys) {
    this._digests = keys.map(sha256);
  }

  accepts(key) {
    if (typeof key !== 'string' || key === '') return false;
    const digest = sha256(key);
    let found = false;
    for (const d of this._digests) found = timingSafeEqual(d, digest) || found;
    return found;
  }
}

/**
 * Session tokens, kept in memory only (a restart signs everyone out). Only a
 * hash of each token is held, so a memory dump yields no usable token.
 */
export class Sessions {
  constructor({ ttlSeconds, now = () => Date.now() }) {
    this._ttlMs = ttlSeconds * 1000;
    this._now = now;
    this._byDigest = new Map();
  }

  /** Starts a session for the user; returns the token (256 random bits). */
  create(user) {
    this._purge();
    const token = randomSecret(32);
    this._byDigest.set(sha256(token).toString('hex'), {
      userId: user.id,
      corporationId: user.corporationId,
      expiresAt: this._now() + this._ttlMs,
    });
    return token;
  }

  /** The live session of a token, or null when unknown or expired. */
  resolve(token) {
    if (typeof token !== 'string' || token === '') return null;
    const key = sha256(token).toString('hex');
    const session = this._byDigest.get(key);
    if (!session) return null;
    if (session.expiresAt <= this._now()) {
      this._byDigest.delete(key);
      return null;
    }
    return session;
  }

  _purge() {
    const now = this._now();
    for (const [key, s] of this._byDigest) if (s.expiresAt <= now) this._byDigest.delete(key);
  }
}
