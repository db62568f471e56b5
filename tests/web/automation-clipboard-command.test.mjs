import assert from 'node:assert/strict';
import test from 'node:test';

import { clipboardCommand } from '../../web/src/automation/commands/clipboard.js';

// An application that records where and from what each paste happened.
function fakeApp() {
  const app = {
    compositor: { width: 1024, height: 704 },
    layers: [{}],
    lastPointer: { x: 7, y: 8 },
    pastes: [],
    copies: [],
    copySelection(options) {
      app.copies.push(options ?? {});
      return true;
    },
    cutSelection() {
      app.copies.push('cut');
    },
    async pasteClipboard(blob) {
      app.pastes.push({ blob, pointer: app.lastPointer });
      app.layers.push({});
    },
  };
  return app;
}

test('paste centres on the given point, a missing coordinate on the canvas centre', async () => {
  const cases = [
    [{ center_x: 50 }, { x: 50, y: 352 }],
    [{ center_y: 10 }, { x: 512, y: 10 }],
    [{ center_x: 3, center_y: 4 }, { x: 3, y: 4 }],
    [{}, null],
  ];
  for (const [centre, pointer] of cases) {
    const app = fakeApp();
    const run = clipboardCommand({ app });
    assert.deepEqual(await run({ action: 'paste', ...centre }), { pasted: true });
    assert.deepEqual(app.pastes, [{ blob: null, pointer }], JSON.stringify(centre));
    assert.deepEqual(app.lastPointer, { x: 7, y: 8 }, 'the pointer is restored');
  }
});

test('source system reads the desktop clipboard; internal reads nothing', async () => {
  const app = fakeApp();
  const run = clipboardCommand({ app });
  await run({ action: 'paste', source: 'system' });
  await run({ action: 'paste', source: 'internal' });
  assert.deepEqual(app.pastes.map((p) => p.blob), [undefined, null]);
  await assert.rejects(run({ action: 'paste', source: 'web' }), /source must be one of/);
  await assert.rejects(run({ action: 'paste', center_x: 'left' }), /center_x/);
});

test('copy, copy_merged and cut reach the editor', async () => {
  const app = fakeApp();
  const run = clipboardCommand({ app });
  assert.deepEqual(await run({ action: 'copy' }), { copied: true });
  assert.deepEqual(await run({ action: 'copy_merged' }), { copied: true });
  assert.deepEqual(await run({ action: 'cut' }), {});
  assert.deepEqual(app.copies, [{}, { merged: true }, 'cut']);
  await assert.rejects(run({ action: 'paste_special' }), /action must be one of/);
});
