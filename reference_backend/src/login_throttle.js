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

  /** Takes back one failure recorded at `time` (an attempt that turned out right). */
  remove(key, time) {
    const times = this._byKey.get(key);
    if (!times) return;
    const i = times.lastIndexOf(time);
    if (i >= 0) times.splice(i, 1);
    if (times.length === 0) this._byKey.delete(key);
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
    this._emails = new FailureLog(perEmail, windowSeconds * 1000);
    this._addresses = new FailureLog(perAddress, windowSeconds * 1000);
    this._now = now;
  }

  /**
   * Starts one sign-in attempt of `email` (as the user sent it) from `address`.
   * Throws TooManyAttempts when either has failed too often. Otherwise the
   * attempt counts as a failure at once (so that attempts running side by side
   * cannot pass the limit together) and the returned function is called with
   * true when the password was right: that takes it back and clears the
   * e-mail's failures.
   */
  begin(email, address) {
    const now = this._now();
    const emailKey = (email ?? '').trim().toLowerCase();
    const addressKey = address ?? '';
    const wait = Math.max(this._emails.waitMs(emailKey, now), this._addresses.waitMs(addressKey, now));
    if (wait > 0) throw new TooManyAttempts(Math.max(1, Math.ceil(wait / 1000)));
    this._emails.add(emailKey, now);
    this._addresses.add(addressKey, now);
    return (succeeded) => {
      if (!succeeded) return;
      this._emails.clear(emailKey);
      this._addresses.remove(addressKey, now);
    };
  }

  /** How many e-mails and addresses have recent failures (for tests). */
  get tracked() {
    return { emails: this._emails.size, addresses: this._addresses.size };
  }
}
