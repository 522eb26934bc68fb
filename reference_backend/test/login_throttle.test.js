// Failed sign-ins are slowed per e-mail and per address: HTTP 429.
import test from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { LoginThrottle, TooManyAttempts } from '../src/login_throttle.js';
import { MESSAGES } from '../src/resolvers.js';
import { ANA, BRUNO, DOCS, KEY, PASSWORD, startBackend, testClock } from '../test_support/backend.js';

const WINDOW_SECONDS = 300;

/** One login POST from `localAddress` (127.0.0.1 unless given): { status, text, retryAfter }. */
function login(url, email, password, localAddress) {
  const body = JSON.stringify({ query: DOCS.login, variables: { email, password } });
  return new Promise((resolve, reject) => {
    const req = http.request(
      `${url}/graphql`,
      {
        method: 'POST',
        localAddress,
        agent: false,
        headers: { 'Content-Type': 'application/json', 'X-Quorvane-Key': KEY, 'Content-Length': Buffer.byteLength(body) },
      },
      (res) => {
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (d) => (text += d));
        res.on('end', () => resolve({ status: res.statusCode, text, retryAfter: res.headers['retry-after'] }));
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

// What a login answer says, in short: "ok", "bad" (wrong e-mail or password) or "429".
function outcome(res) {
  if (res.status === 429) return '429';
  assert.equal(res.status, 200, res.text);
  const answer = JSON.parse(res.text);
  if (answer.data?.login?.token) return 'ok';
  assert.equal(answer.errors[0].message, MESSAGES.badLogin);
  return 'bad';
}

async function outcomes(url, attempts) {
  const result = [];
  for (const [email, password, address] of attempts) result.push(outcome(await login(url, email, password, address)));
  return result;
}

const wrong = 'not the password';

test('after 5 failures an e-mail gets HTTP 429 with a short text, even with the right password, until the window moves on', async () => {
  const clock = testClock();
  const backend = await startBackend({ now: clock.now });
  try {
    assert.deepEqual(await outcomes(backend.url, Array(5).fill([ANA, wrong])), Array(5).fill('bad'));
    const refused = await login(backend.url, ANA, PASSWORD);
    assert.equal(refused.status, 429);
    assert.equal(refused.text, `Too many failed sign-ins: try again in ${WINDOW_SECONDS} s`);
    assert.equal(refused.retryAfter, String(WINDOW_SECONDS));
    // A differently written e-mail is the same e-mail; another one is not held up.
    assert.equal((await login(backend.url, `  ${ANA.toUpperCase()}`, PASSWORD)).status, 429);
    assert.equal(outcome(await login(backend.url, BRUNO, PASSWORD)), 'ok');

    clock.advance(WINDOW_SECONDS * 1000 - 1000);
    const later = await login(backend.url, ANA, PASSWORD);
    assert.equal(later.status, 429);
    assert.equal(later.retryAfter, '1');
    clock.advance(1000);
    assert.equal(outcome(await login(backend.url, ANA, PASSWORD)), 'ok');
  } finally {
    await backend.close();
  }
});

test('a successful sign-in clears the failures of its e-mail', async () => {
  const backend = await startBackend();
  try {
    const attempts = [...Array(4).fill([ANA, wrong]), [ANA, PASSWORD], ...Array(4).fill([ANA, wrong]), [ANA, PASSWORD]];
    assert.deepEqual(await outcomes(backend.url, attempts), [...Array(4).fill('bad'), 'ok', ...Array(4).fill('bad'), 'ok']);
  } finally {
    await backend.close();
  }
});

test('failures spread over many e-mails hold up their address, and only it', async () => {
  const backend = await startBackend({ loginLimits: { perAddress: 6 } });
  try {
    const guesses = Array.from({ length: 6 }, (_, i) => [`nobody${i}@demo.example`, wrong]);
    assert.deepEqual(await outcomes(backend.url, guesses), Array(6).fill('bad'));
    // That address is held up whatever e-mail it tries; another address is not.
    assert.equal((await login(backend.url, BRUNO, PASSWORD)).status, 429);
    assert.equal(outcome(await login(backend.url, BRUNO, PASSWORD, '127.0.0.2')), 'ok');
  } finally {
    await backend.close();
  }
});

test('attempts sent side by side cannot pass the limit together', async () => {
  const backend = await startBackend();
  try {
    const answers = await Promise.all(Array.from({ length: 12 }, () => login(backend.url, ANA, wrong)));
    const counts = { bad: 0, 429: 0 };
    for (const a of answers) counts[outcome(a)]++;
    assert.deepEqual(counts, { bad: 5, 429: 7 });
  } finally {
    await backend.close();
  }
});

test('the client sees the short text of a 429 as the failure of its request', async () => {
  // The transport turns any status other than 200 into an error carrying the
  // status and the body, which the sign-in forms show.
  const backend = await startBackend({ loginLimits: { perEmail: 1 } });
  try {
    await login(backend.url, ANA, wrong);
    const res = await backend.post({ query: DOCS.login, variables: { email: ANA, password: PASSWORD } });
    assert.equal(res.status, 429);
    assert.match(res.contentType, /^text\/plain; charset=utf-8$/);
    assert.match(res.text, /^Too many failed sign-ins: try again in \d+ s$/);
  } finally {
    await backend.close();
  }
});

test('many right sign-ins of one e-mail side by side all get in', async () => {
  const backend = await startBackend();
  try {
    const answers = await Promise.all(Array.from({ length: 30 }, () => login(backend.url, ANA, PASSWORD)));
    assert.deepEqual(answers.map(outcome), Array(30).fill('ok'));
  } finally {
    await backend.close();
  }
});

test('the throttle forgets keys whose failures left the window', async () => {
  const clock = testClock();
  const throttle = new LoginThrottle({ perEmail: 2, perAddress: 5000, windowSeconds: 10, now: clock.now });
  for (let i = 0; i < 999; i++) (await throttle.begin(`user${i}@x`, 'a'))(false);
  assert.deepEqual(throttle.tracked, { emails: 999, addresses: 1 });
  clock.advance(10_000);
  // The thousandth failure sweeps the old ones away.
  (await throttle.begin('last@x', 'b'))(false);
  assert.deepEqual(throttle.tracked, { emails: 1, addresses: 1 });

  (await throttle.begin('last@x', 'b'))(false);
  await assert.rejects(throttle.begin(' LAST@x ', 'c'), TooManyAttempts);
  // A right password leaves no failure behind.
  (await throttle.begin('other@x', 'b'))(true);
  assert.deepEqual(throttle.tracked, { emails: 1, addresses: 1 });
});

test('an attempt beyond the limit waits for those being checked, then goes on or is refused', async () => {
  const throttle = new LoginThrottle({ perEmail: 2, perAddress: 100, windowSeconds: 10, now: testClock().now });
  const first = await throttle.begin('a@x', 'h');
  const second = await throttle.begin('a@x', 'h');
  let third;
  const waiting = throttle.begin('a@x', 'h').then((f) => (third = f));
  await new Promise((r) => setImmediate(r));
  assert.equal(third, undefined);
  // The first was right: the third may go on.
  first(true);
  await waiting;
  assert.equal(typeof third, 'function');
  second(false);
  third(false);
  await assert.rejects(throttle.begin('a@x', 'h'), /^Error: Too many failed sign-ins: try again in 10 s$/);
});
