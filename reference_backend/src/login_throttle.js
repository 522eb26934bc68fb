// Slows down password guessing: after too many failed sign-ins for one e-mail,
// or from one address, within a window of time, further attempts for that
// e-mail or from that address are refused (HTTP 429) until the oldest of those
// failures is older than the window. A refused attempt checks no password and
// counts as no failure.

/** A sign-in refused for too many recent failures; `retryAfterSeconds` tells when to try again. */
export class TooManyAttempts extends Error {
  constructor(retryAfterSeconds) {
    super(`Too many failed sign-ins: try again in ${retryAfterSeconds} s`);
    this.retryAfterSeconds = retryAfterSeconds;
  }
}

// Failure times per key (a normalised e-mail or an address), oldest first.
class FailureLog {
  constructor(limit, windowMs) {
    this._limit = limit;
    this._windowMs = windowMs;
    this._byKey = new Map();
    this._writesSinceSweep = 0;
  }

  _recent(key, now) {
    const times = this._byKey.get(key);
    if (!times) return [];
    while (times.length > 0 && times[0] <= now - this._windowMs) times.shift();
    if (times.length === 0) this._byKey.delete(key);
    return times;
  }

  /** How many failures of this key are in the window. */
  count(key, now) {
    return this._recent(key, now).length;
  }

  /** Milliseconds until this key may try again; 0 when it may now. */
  waitMs(key, now) {
    const times = this._recent(key, now);
    if (times.length < this._limit) return 0;
    return times[times.length - this._limit] + this._windowMs - now;
  }

  add(key, now) {
    const times = this._byKey.get(key);
    if (times) times.push(now);
    else this._byKey.set(key, [now]);
    // Keys that stopped failing are dropped now and then, so that many
    // different e-mails tried once each do not pile up.
    if (++this._writesSinceSweep >= 1000) {
      this._writesSinceSweep = 0;
      for (const k of [...this._byKey.keys()]) this._recent(k, now);
    }
  }

  clear(key) {
    this._byKey.delete(key);
  }

  get size() {
    return this._byKey.size;
  }
}

/**
 * @param perEmail    failures of one e-mail allowed within the window (default 5)
 * @param perAddress  failures from one address allowed within the window (default 20)
 * @param windowSeconds  length of the window (default 300)
 * @param now         clock in milliseconds
 */
export class LoginThrottle {
  constructor({ perEmail = 5, perAddress = 20, windowSeconds = 300, now = () => Date.now() } = {}) {
    this._limits = { email: perEmail, address: perAddress };
    this._emails = new FailureLog(perEmail, windowSeconds * 1000);
    this._addresses = new FailureLog(perAddress, windowSeconds * 1000);
    this._pending = { email: new Map(), address: new Map() };
    this._waiting = [];
    this._now = now;
  }

  /**
   * Starts one sign-in attempt of `email` (as the user sent it) from `address`.
   * Fails with TooManyAttempts when either has failed too often. Attempts
   * still being checked count against the limit too, so that attempts sent
   * side by side cannot pass it together: one that would exceed it waits
   * until an earlier one ends. Resolves with a function to call with whether
   * the password was right: a wrong one is a failure of the e-mail and of the
   * address; a right one clears the e-mail's failures.
   */
  async begin(email, address) {
    const emailKey = (email ?? '').trim().toLowerCase();
    const addressKey = address ?? '';
    for (;;) {
      const now = this._now();
      const wait = Math.max(this._emails.waitMs(emailKey, now), this._addresses.waitMs(addressKey, now));
      if (wait > 0) throw new TooManyAttempts(Math.max(1, Math.ceil(wait / 1000)));
      const room = (kind, log, key) =>
        log.count(key, now) + (this._pending[kind].get(key) ?? 0) < this._limits[kind];
      if (room('email', this._emails, emailKey) && room('address', this._addresses, addressKey)) break;
      await new Promise((resolve) => this._waiting.push(resolve));
    }
    this._count('email', emailKey, 1);
    this._count('address', addressKey, 1);
    let ended = false;
    return (succeeded) => {
      if (ended) return;
      ended = true;
      this._count('email', emailKey, -1);
      this._count('address', addressKey, -1);
      const now = this._now();
      if (succeeded) {
        this._emails.clear(emailKey);
      } else {
        this._emails.add(emailKey, now);
        this._addresses.add(addressKey, now);
      }
      const waiting = this._waiting;
      this._waiting = [];
      for (const resume of waiting) resume();
    };
  }

  _count(kind, key, step) {
    const map = this._pending[kind];
    const n = (map.get(key) ?? 0) + step;
    if (n === 0) map.delete(key);
    else map.set(key, n);
  }

  /** How many e-mails and addresses have recent failures (for tests). */
  get tracked() {
    return { emails: this._emails.size, addresses: this._addresses.size };
  }
}
