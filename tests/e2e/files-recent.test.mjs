// The recent files in the real page: what File → Recent lists after opens,
// how many it keeps, and that the list outlives a reload of the page. The
// editor runs as a normal instance: isolated ones (--mcp, --new-window)
// have private web data, where the web view stores no files in its
// database, so their list lives in memory only.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { freePort, startApp } from './harness/app.mjs';
import { connect, inPage } from './harness/window-page.mjs';

const editor = {};
// A 1 × 1 opaque red PNG.
const RED_PIXEL = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';

const recentNames = async () => (await editor.tool('recent_files', {})).files.map((entry) => entry.name);

test('the recent list keeps the eight newest files, newest first, across a reload', async (t) => {
  const port = await freePort();
  const app = startApp({ args: [`--mcp-http=${port}`], t });
  await app.waitForWindow();
  const client = await connect(t, port);
  editor.page = (code) => inPage(client, code);
  editor.tool = async (name, args) => {
    const reply = await client.callTool({ name, arguments: args }, undefined, { timeout: 60000 });
    const text = reply.content?.[0]?.text ?? '';
    return reply.isError ? { error: text } : JSON.parse(text);
  };
  assert.deepEqual(await recentNames(), []);
  const panelText = await editor.page(`
    document.querySelector('#menu-file .menu-btn').click();
    document.getElementById('recent-trigger').click();
    await new Promise((resolve) => setTimeout(resolve, 100));
    const text = document.getElementById('recent-list').textContent;
    document.body.click();
    return text;`);
  assert.equal(panelText, 'No recent files');

  for (let i = 1; i <= 9; i += 1) {
    const reply = await editor.tool('open_image', { base64: RED_PIXEL, name: `photo-${i}.png` });
    assert.equal(reply.error, undefined, reply.error);
  }
  // The same file again moves to the top instead of adding an entry.
  await editor.tool('open_image', { base64: RED_PIXEL, name: 'photo-5.png' });
  const expected = ['photo-5.png', 'photo-9.png', 'photo-8.png', 'photo-7.png', 'photo-6.png', 'photo-4.png', 'photo-3.png', 'photo-2.png'];
  assert.deepEqual(await recentNames(), expected);

  const listed = await editor.tool('recent_files', { action: 'list' });
  assert.match(listed.files[0].opened, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.deepEqual(listed.files.map((entry) => entry.index), [0, 1, 2, 3, 4, 5, 6, 7]);

  // After a reload only the database remembers them. A command sent while
  // the page reloads would be lost, so the new page gets time to start.
  await editor.page('setTimeout(() => location.reload(), 50); return true;');
  await new Promise((resolve) => setTimeout(resolve, 4000));
  assert.deepEqual(await recentNames(), expected);

  // The flyout shows them with their times.
  const rows = await editor.page(`
    document.querySelector('#menu-file .menu-btn').click();
    document.getElementById('recent-trigger').click();
    await new Promise((resolve) => setTimeout(resolve, 200));
    const rows = [...document.querySelectorAll('#recent-list button')]
      .map((row) => [row.querySelector('.recent-name').textContent, row.querySelector('.when').textContent]);
    document.body.click();
    return rows;`);
  assert.deepEqual(rows, expected.map((name) => [name, 'now']));

  // Opening an entry through automation uses its stored bytes: no save target.
  assert.equal((await editor.tool('recent_files', { action: 'open', index: 2 })).opened, 'photo-8.png');
  assert.equal(await editor.page('return app.documentSession.file'), null);
  assert.equal(await editor.page('return app.documentSession.name'), 'photo-8.png');
  const past = await editor.tool('recent_files', { action: 'open', index: 8 });
  assert.match(past.error, /index/);
});
