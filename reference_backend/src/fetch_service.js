// One bounded HTTP POST to a service whose schema is read.

import http from 'node:http';
import https from 'node:https';

function sizeText(bytes) {
  const mb = bytes / (1024 * 1024);
  return mb >= 1 ? `${Math.round(mb * 10) / 10} MB` : `${Math.round(bytes / 1024)} KB`;
}

/** A failure whose message is fit to be shown as a sync run's error. */
export class ServiceError extends Error {}

/**
 * POSTs `body` (a JSON-serialisable value) to `url` and resolves with
 * { status, text } of the answer. Only http and https are fetched; redirects
 * are not followed (the authentication header must not travel to another
 * place); the whole exchange must end within `timeoutMs`, and an answer
 * larger than `maxBytes` is abandoned.
 */
export function postJson(url, body, { headers = {}, timeoutMs, maxBytes }) {
  let target;
  try {
    target = new URL(url);
  } catch {
    return Promise.reject(new ServiceError(`Not a valid URL: ${url}`));
  }
  if (target.protocol !== 'http:' && target.protocol !== 'https:') {
    return Promise.reject(new ServiceError('Only http and https URLs are read'));
  }
  const payload = Buffer.from(JSON.stringify(body), 'utf8');
  const transport = target.protocol === 'https:' ? https : http;

  return new Promise((resolve, reject) => {
    let settled = false;
    let timer;
    const finish = (err, value) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      if (err) reject(err);
      else resolve(value);
    };

    let req;
    try {
      req = transport.request(target, {
        method: 'POST',
        agent: false,
        headers: {
          ...headers,
          'Content-Type': 'application/json',
          Accept: 'application/json',
          'Content-Length': payload.length,
        },
      });
    } catch (err) {
      // An invalid header name or value, for instance.
      finish(new ServiceError(`Could not send the request: ${err.message}`));
      return;
    }

    timer = setTimeout(() => {
      finish(new ServiceError(`No answer within ${timeoutMs / 1000} s`));
      req.destroy();
    }, timeoutMs);

    req.on('error', (err) => finish(new ServiceError(`Could not reach the service: ${err.message}`)));
    req.on('response', (res) => {
      const status = res.statusCode;
      if (status >= 300 && status < 400) {
        res.resume();
        finish(new ServiceError(`The service answered with a redirect (HTTP ${status}); redirects are not followed`));
        req.destroy();
        return;
      }
      const chunks = [];
      let size = 0;
      res.on('data', (chunk) => {
        size += chunk.length;
        if (size > maxBytes) {
          finish(new ServiceError(`The answer is larger than ${sizeText(maxBytes)}`));
          req.destroy();
          return;
        }
        chunks.push(chunk);
      });
      res.on('end', () => finish(null, { status, text: Buffer.concat(chunks).toString('utf8') }));
      res.on('error', (err) => finish(new ServiceError(`The answer broke off: ${err.message}`)));
    });
    req.end(payload);
  });
}
