// All data of the backend, in memory, optionally kept in a JSON file.

import fs from 'node:fs';
import path from 'node:path';
import { randomBytes } from 'node:crypto';

const FORMAT_VERSION = 1;
const COLLECTIONS = ['corporations', 'users', 'projects', 'contracts', 'examples', 'syncTargets'];

export function emptyState() {
  const state = { version: FORMAT_VERSION };
  for (const c of COLLECTIONS) state[c] = [];
  return state;
}

function checkState(state, origin) {
  if (!state || typeof state !== 'object' || state.version !== FORMAT_VERSION) {
    throw new Error(`${origin}: not a data file of this backend (format version ${FORMAT_VERSION})`);
  }
  for (const c of COLLECTIONS) {
    if (!Array.isArray(state[c])) throw new Error(`${origin}: "${c}" is not a list`);
  }
  return state;
}

/**
 * Replaces `file` by `text` atomically: a temporary file in the same folder is
 * written, flushed to disk and renamed over the target, so a crash or a full
 * disk leaves either the old or the new file, never half of one. The file is
 * readable by its owner only: it holds password hashes and the sync targets'
 * authentication header values.
 */
export function writeFileAtomic(file, text) {
  const dir = path.dirname(file);
  const tmp = path.join(dir, `.${path.basename(file)}.${process.pid}.${randomBytes(6).toString('hex')}.tmp`);
  let fd;
  try {
    fd = fs.openSync(tmp, 'wx', 0o600);
    fs.writeFileSync(fd, text, 'utf8');
    fs.fsyncSync(fd);
    fs.closeSync(fd);
    fd = undefined;
    fs.renameSync(tmp, file);
  } catch (err) {
    if (fd !== undefined) fs.closeSync(fd);
    fs.rmSync(tmp, { force: true });
    throw err;
  }
}

export class Store {
  /**
   * @param state the data (see emptyState)
   * @param file  JSON file that keeps the data, or null to keep it in memory
   */
  constructor(state, file = null) {
    this.state = checkState(state, 'data');
    this.file = file;
  }

  /** Opens `file`; null when it does not exist yet. */
  static open(file) {
    let text;
    try {
      text = fs.readFileSync(file, 'utf8');
    } catch (err) {
      if (err.code === 'ENOENT') return null;
      throw err;
    }
    let state;
    try {
      state = JSON.parse(text);
    } catch (err) {
      throw new Error(`${file}: not valid JSON (${err.message})`);
    }
    return new Store(checkState(state, file), file);
  }

  /**
   * Runs `change(state)` as one unit: when it throws, or the data cannot be
   * saved, the data is put back as it was and the error passes on. `change`
   * must not wait (it runs synchronously), so no other request sees half of it,
   * and must change records by setting their fields, not by changing a nested
   * object or list inside one.
   */
  mutate(change) {
    // A copy of each list and each record, enough to undo: changes replace
    // records' values (or whole lists), they never change a nested value in
    // place. Far cheaper than a deep copy when there are many large texts.
    const before = { ...this.state };
    for (const c of COLLECTIONS) before[c] = this.state[c].map((record) => ({ ...record }));
    try {
      const result = change(this.state);
      this.save();
      return result;
    } catch (err) {
      this.state = before;
      throw err;
    }
  }

  save() {
    if (this.file) writeFileAtomic(this.file, `${JSON.stringify(this.state, null, 2)}\n`);
  }
}
