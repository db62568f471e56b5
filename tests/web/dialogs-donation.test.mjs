import { test } from 'node:test';
import assert from 'node:assert/strict';

import { DONATION_FAILED, makeDonationOpener, parseDonationUrl } from '../../web/src/dialogs/donation.js';
import { FEED_REQUEST, UPDATE_FEED_URL } from '../../web/src/data/update-feed.js';

const feed = (donation_url, schema_version = 1) => ({ schema_version, donation_url, releases: {} });

test('parseDonationUrl accepts only plain https addresses and normalises them', () => {
  const base = 'https://example.com/tip/';
  const long = (units) => base + 'a'.repeat(units - base.length);
  const cases = [
    [feed('HTTPS://EXAMPLE.com'), 'https://example.com/'],
    [feed(base), base],
    [feed(long(2048)), long(2048)],
    [feed(long(2049)), null],
    [feed('http://example.com/'), null],
    [feed('https://example.com/a b'), null],
    [feed('https://example.com/\u007f'), null],
    [feed('https://user@example.com/'), null],
    [feed('https://:secret@example.com/'), null],
    [feed('not a url'), null],
    [feed('example.com/tip'), null],
    [feed('https:///path'), 'https://path/'],
    [feed(base, '1'), null],
    [feed(42), null],
    [null, null],
  ];
  for (const [input, expected] of cases) {
    const label = JSON.stringify(input)?.slice(0, 80);
    if (expected === null) assert.throws(() => parseDonationUrl(input), Error, label);
    else assert.equal(parseDonationUrl(input), expected, label);
  }
});

// A fake clock whose timers run only when the test says so.
function fakeTimers() {
  const pending = new Map();
  let next = 1;
  return {
    setTimeout: (fn, ms) => { pending.set(next, { fn, ms }); return next++; },
    clearTimeout: (id) => pending.delete(id),
    fire: () => { for (const [id, { fn }] of pending) { pending.delete(id); fn(); } },
    count: () => pending.size,
  };
}

function harness(fetchImpl) {
  const notices = [];
  const opened = [];
  const requests = [];
  const timers = fakeTimers();
  const open = makeDonationOpener({
    notice: (text) => notices.push(text),
    invoke: async (command, args) => { opened.push([command, args]); },
    fetch: (url, init) => { requests.push([url, init]); return fetchImpl(init); },
    timers,
  });
  return { open, notices, opened, requests, timers };
}

const reply = (status, body) => ({ ok: status >= 200 && status < 300, status, json: async () => (typeof body === 'string' ? JSON.parse(body) : body) });

test('a good feed opens the normalised address with the feed fetched uncached, without credentials or redirects', async () => {
  const h = harness(async () => reply(200, feed('https://EXAMPLE.com/Tip')));
  await h.open();
  assert.deepEqual(h.opened, [['open_donation_url', { url: 'https://example.com/Tip' }]]);
  assert.deepEqual(h.notices, []);
  const [url, init] = h.requests[0];
  assert.equal(url, UPDATE_FEED_URL);
  for (const [key, value] of Object.entries(FEED_REQUEST)) assert.equal(init[key], value);
  assert.ok(init.signal instanceof AbortSignal);
  assert.equal(h.timers.count(), 0, 'the timer is stopped');
});

test('every failure gives the one notice and opens nothing', async () => {
  const failures = {
    'status 500': async () => reply(500, feed('https://example.com/')),
    'a body that is not JSON': async () => reply(200, '<html>'),
    'a rejected fetch': async () => { throw new TypeError('Load failed'); },
    'a redirect (refused by the fetch)': async () => { throw new TypeError('redirect mode is set to error'); },
    'an http address': async () => reply(200, feed('http://example.com/')),
  };
  for (const [what, fetchImpl] of Object.entries(failures)) {
    const h = harness(fetchImpl);
    await h.open();
    assert.deepEqual(h.notices, [DONATION_FAILED], what);
    assert.deepEqual(h.opened, [], what);
    assert.equal(h.timers.count(), 0, what);
  }
  const refused = harness(async () => reply(200, feed('https://example.com/')));
  const open = makeDonationOpener({
    notice: (text) => refused.notices.push(text),
    invoke: async () => { throw new Error('No opener'); },
    fetch: async () => reply(200, feed('https://example.com/')),
    timers: refused.timers,
  });
  await open();
  assert.deepEqual(refused.notices, [DONATION_FAILED]);
});

test('a hanging feed is aborted by the timer, and a second click meanwhile is ignored', async () => {
  const h = harness((init) => new Promise((_, reject) => {
    init.signal.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
  }));
  const first = h.open();
  await h.open();
  assert.equal(h.requests.length, 1, 'one run at a time');
  assert.deepEqual(h.notices, []);
  h.timers.fire();
  await first;
  assert.deepEqual(h.notices, [DONATION_FAILED]);
  // The run is over: a new click fetches again.
  const again = h.open();
  assert.equal(h.requests.length, 2);
  h.timers.fire();
  await again;
});
