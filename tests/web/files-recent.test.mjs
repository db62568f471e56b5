import { test } from 'node:test';
import assert from 'node:assert/strict';

import { createRecentFiles, sameRecentFile } from '../../web/src/files/recent-files.js';
import { recentPanelLimits, recentPanelPosition, relativeTimeLabel } from '../../web/src/files/recent-labels.js';

test('relative time labels', () => {
  const now = 10_000_000_000;
  const cases = [
    [59, 'now'], [60, '1m ago'], [3599, '59m ago'], [3600, '1h ago'], [86399, '23h ago'],
    [86400, '1d ago'], [-500, 'now'], [0, 'now'], [86400 * 40, '40d ago'],
  ];
  for (const [secondsAgo, label] of cases) assert.equal(relativeTimeLabel(now - secondsAgo * 1000, now), label, String(secondsAgo));
});

test('the panel opens to the side with room, within its width limits', () => {
  const trigger = (left, right, top = 100) => ({ left, right, top });
  // 300 px from the right edge and 900 from the left: to the left, 560 … 720.
  const wide = recentPanelLimits(trigger(900, 1100), 1400, 900);
  assert.deepEqual(wide, { toLeft: true, minWidth: 560, maxWidth: 720, maxHeight: 876 });
  // Each edge 100 px from the nearer window edge: to the right, both 88.
  const narrow = recentPanelLimits(trigger(100, 200), 300, 600);
  assert.deepEqual(narrow, { toLeft: false, minWidth: 88, maxWidth: 88, maxHeight: 576 });
  // Placement: one pixel over the trigger, 4 above it, 12 clear of the edges.
  assert.deepEqual(recentPanelPosition(trigger(900, 1100, 100), { width: 600, height: 200 }, true, 900), { left: 301, top: 96 });
  assert.deepEqual(recentPanelPosition(trigger(100, 200, 500), { width: 88, height: 300 }, false, 600), { left: 199, top: 288 });
  assert.deepEqual(recentPanelPosition(trigger(100, 200, 5), { width: 88, height: 900 }, false, 600), { left: 199, top: 12 });
});

const file = (name, size, nativePath) => {
  const made = new File([new Uint8Array(size)], name);
  if (nativePath !== undefined) made.nativePath = nativePath;
  return made;
};

test('one file is one entry: by native path when both have one, else by name and size', () => {
  const entry = (name, size, nativePath = null) => ({ name, nativePath, blob: file(name, size) });
  assert.equal(sameRecentFile(entry('a.png', 3, '/x/a.png'), file('b.png', 9, '/x/a.png')), true);
  assert.equal(sameRecentFile(entry('a.png', 3, '/x/a.png'), file('a.png', 3, '/y/a.png')), false);
  assert.equal(sameRecentFile(entry('a.png', 3), file('a.png', 3)), true);
  assert.equal(sameRecentFile(entry('a.png', 3), file('a.png', 4)), false);
  assert.equal(sameRecentFile(entry('a.png', 3, '/x/a.png'), file('a.png', 3)), true);
  assert.equal(sameRecentFile(entry('a.png', 3), file('a.png', 3, '')), true);
});

test('without a database the list is the files used since the page loaded, newest first, at most 8', async () => {
  let clock = 1000;
  const throwing = { open: () => { throw new Error('denied'); } };
  for (const indexedDB of [undefined, throwing]) {
    const recent = createRecentFiles({ indexedDB, now: () => (clock += 10) });
    assert.deepEqual(await recent.listRecentFiles(), []);
    for (let i = 0; i < 9; i += 1) await recent.addRecentFile(file(`f${i}.png`, i + 1));
    await recent.addRecentFile(file('f3.png', 4));
    await recent.addRecentFile(file('f3.png', 99));
    const names = (await recent.listRecentFiles()).map((entry) => entry.name);
    assert.deepEqual(names, ['f3.png', 'f3.png', 'f8.png', 'f7.png', 'f6.png', 'f5.png', 'f4.png', 'f2.png']);
  }
});

test('a file whose File is still being made is listed once it is, in the place of the time it was added', async () => {
  let clock = 1000;
  const recent = createRecentFiles({ indexedDB: undefined, now: () => (clock += 10) });
  let arrive;
  const coming = new Promise((resolve) => { arrive = resolve; });
  const adding = recent.addRecentFile(coming);
  await recent.addRecentFile(file('later.png', 2));
  const listing = recent.listRecentFiles();
  arrive(file('early.png', 5, '/p/early.png'));
  await adding;
  const listed = await listing;
  assert.deepEqual(listed.map((entry) => [entry.name, entry.nativePath, entry.blob.size]), [['later.png', null, 2], ['early.png', '/p/early.png', 5]]);
});
