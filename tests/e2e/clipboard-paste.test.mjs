// Paste in the real page: the desktop's image (xclip owns the X clipboard)
// or the editor's own clip lands on a new top layer, placed and clamped,
// with the question before a blank canvas is enlarged.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { useEditor } from './editor-program.mjs';

const editor = useEditor();

// Page helpers: a fresh document, a solid clip of any size, a layer's pixel,
// and the paste-size dialog once it is open.
const PRELUDE = `
function freshDocument(background = 'white') {
  app.newDocument(1024, 704, { background });
  app.clipboard = null;
  app.lastPointer = null;
}
function solidClip(w, h, x = 0, y = 0, rgba = [200, 40, 90, 255]) {
  const straight = new Uint8ClampedArray(w * h * 4);
  for (let i = 0; i < straight.length; i += 4) straight.set(rgba, i);
  return { x, y, w, h, mask: null, straight };
}
function pixel(layer, x, y) {
  return Array.from(app.compositor.readRegionStraight(layer.target, x, y, 1, 1));
}
const pasteDialog = () => document.getElementById('paste-size-dialog');
async function dialogOpened() {
  for (let i = 0; i < 200 && !pasteDialog().open; i++) await new Promise((r) => setTimeout(r, 10));
  return pasteDialog().open;
}
function summary() {
  const s = app.selection;
  const top = app.layers.at(-1);
  return {
    canvas: [app.compositor.width, app.compositor.height],
    layers: app.layers.map((l) => l.name),
    active: app.activeLayer() === top,
    selection: s && { x: s.x, y: s.y, w: s.w, h: s.h, mask: s.mask ? Array.from(s.mask, (m) => (m ? 1 : 0)) : null },
    history: app.history.timeline().entries,
  };
}
`;

const page = (body) => editor.page(`${PRELUDE}\n${body}`);

test('an image another program put on the clipboard pastes at (0, 0) without a mask', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'oxapaint-paste-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const file = path.join(folder, 'three.png');
  const made = spawnSync('/usr/bin/python3', ['-c', `import sys
from PIL import Image
im = Image.new('RGBA', (3, 2), (0, 128, 255, 255))
im.putpixel((2, 1), (250, 10, 20, 255))
im.save(sys.argv[1])`, file], { encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  // The editor's own copy loses once another program puts an image there.
  await page(`freshDocument();
    app.setSelection({ x: 40, y: 40, w: 5, h: 5, mask: null, source: 'rect' });
    app.copySelection();
    await app.systemClipboard.baseline;
    app.setSelection(null);
    return true;`);
  const owner = spawn('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-i', file], { stdio: 'ignore' });
  t.after(() => owner.kill());
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal((await editor.tool('clipboard', { action: 'paste', source: 'system' })).pasted, true);
  const result = await page(`const top = app.layers.at(-1);
    return { ...summary(), corner: pixel(top, 2, 1), first: pixel(top, 0, 0), outside: pixel(top, 3, 0) };`);
  assert.deepEqual(result.selection, { x: 0, y: 0, w: 3, h: 2, mask: null });
  assert.deepEqual(result.layers, ['Background', 'Pasted']);
  assert.equal(result.active, true);
  assert.deepEqual(result.corner, [250, 10, 20, 255]);
  assert.deepEqual(result.first, [0, 128, 255, 255]);
  assert.deepEqual(result.outside, [0, 0, 0, 0]);
  assert.equal(await page(`return app.toolManager.current === app.toolManager.tools.move;`), true);
});

test('a copy inside the editor pastes back with its mask and position; undo empties the layer', async () => {
  const result = await page(`freshDocument();
    const layer = app.activeLayer();
    app.brushEngine.fillRect(layer, 20, 30, 4, 3, { r: 0, g: 1, b: 0, a: 1 });
    const mask = new Uint8Array([0, 255, 255, 0, 255, 255, 255, 255, 0, 0, 255, 0]);
    app.setSelection({ x: 20, y: 30, w: 4, h: 3, mask, source: 'lasso' });
    app.copySelection();
    await app.systemClipboard.baseline;
    app.setSelection(null);
    await app.pasteClipboard();
    const top = app.layers.at(-1);
    const placed = { ...summary(), inside: pixel(top, 21, 30), masked: pixel(top, 20, 30) };
    app.history.undo();
    return { placed, afterUndo: { layers: app.layers.length, inside: pixel(app.layers.at(-1), 21, 30) } };`);
  assert.deepEqual(result.placed.selection, {
    x: 20, y: 30, w: 4, h: 3, mask: [0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 0],
  });
  assert.deepEqual(result.placed.inside, [0, 255, 0, 255]);
  assert.deepEqual(result.placed.masked, [0, 0, 0, 0]);
  assert.equal(result.placed.history.at(-1), 'Paste');
  assert.deepEqual(result.afterUndo, { layers: 2, inside: [0, 0, 0, 0] });
});

test('the pasted image is centred on the pointer and kept on the canvas', async () => {
  const cases = [
    { name: 'near the top-left corner', clip: [100, 80, 300, 300], center: { center_x: 10, center_y: 10 }, at: [0, 0] },
    { name: 'near the bottom-right corner', clip: [100, 80, 0, 0], center: { center_x: 1020, center_y: 700 }, at: [924, 624] },
    { name: 'only center_x given', clip: [20, 10, 0, 0], center: { center_x: 50 }, at: [40, 347] },
    { name: 'a half pixel rounds upwards', clip: [5, 3, 0, 0], center: { center_x: 100, center_y: 100 }, at: [98, 99] },
    { name: 'no pointer: where it was copied', clip: [30, 20, 300, 200], center: {}, at: [300, 200] },
    { name: 'wider than the canvas on a painted one', clip: [1100, 20, 500, 50], center: { center_x: 600, center_y: 60 }, at: [0, 50] },
  ];
  for (const { name, clip, center, at } of cases) {
    await page(`freshDocument();
      app.brushEngine.fillRect(app.activeLayer(), 0, 0, 1, 1, { r: 1, g: 0, b: 0, a: 1 });
      app.clipboard = solidClip(${clip.join(', ')}); return true;`);
    const reply = await editor.tool('clipboard', { action: 'paste', ...center });
    assert.equal(reply.pasted, true, name);
    const placed = await page(`return summary();`);
    assert.deepEqual([placed.selection.x, placed.selection.y], at, name);
    assert.equal(await page(`return pasteDialog().open;`), false, name);
  }
});

test('a paste larger than a blank canvas asks; each answer does what it says', async () => {
  const cases = [
    { answer: 'resize', background: 'white', canvas: [2000, 1000], pasted: true, bottom: [255, 255, 255, 255] },
    { answer: 'resize', background: 'none', canvas: [2000, 1000], pasted: true, bottom: [0, 0, 0, 0] },
    { answer: 'crop', background: 'white', canvas: [1024, 704], pasted: true },
    { answer: 'cancel', background: 'white', canvas: [1024, 704], pasted: false },
  ];
  for (const { answer, background, canvas, pasted, bottom } of cases) {
    const label = `${answer} on ${background}`;
    const result = await page(`freshDocument('${background}');
      app.clipboard = solidClip(2000, 1000, 0, 0);
      const first = app.pasteClipboard(null);
      const opened = await dialogOpened();
      const message = pasteDialog().querySelector('p').textContent;
      const pending = app._pastePending;
      // A second paste while the question waits does nothing.
      await app.pasteClipboard(null);
      const layersWhileAsking = app.layers.length;
      const enlarge = pasteDialog().querySelector('button[value="resize"]');
      const enlargeShown = !enlarge.hidden && document.activeElement === enlarge;
      if ('${answer}' === 'cancel') pasteDialog().close();
      else pasteDialog().querySelector('button[value="${answer}"]').click();
      await first;
      const top = app.layers.at(-1);
      return { opened, message, pending, layersWhileAsking, enlargeShown, pendingAfter: app._pastePending,
        ...summary(), image: app.compositor.width === 2000 ? pixel(top, 1500, 900) : null,
        bottom: pixel(app.layers[0], app.compositor.width - 1, app.compositor.height - 1) };`);
    assert.equal(result.opened, true, label);
    assert.equal(result.message, 'The clipboard image is 2000 × 1000 px; this blank canvas is 1024 × 704 px. Enlarge it to 2000 × 1000 px to keep the whole image?');
    assert.equal(result.pending, true, label);
    assert.equal(result.layersWhileAsking, 1, label);
    assert.equal(result.enlargeShown, true, label);
    assert.equal(result.pendingAfter, false, label);
    assert.deepEqual(result.canvas, canvas, label);
    assert.deepEqual(result.layers, pasted ? ['Background', 'Pasted'] : ['Background'], label);
    if (!pasted) continue;
    // The selection is clipped to the canvas.
    assert.deepEqual(result.selection, { x: 0, y: 0, w: canvas[0], h: canvas[1], mask: null }, label);
    if (answer === 'resize') {
      assert.deepEqual(result.image, [200, 40, 90, 255], label);
      assert.deepEqual(result.bottom, bottom, label);
      assert.deepEqual(result.history, ['Canvas size 2000×1000', 'Paste'], label);
    } else {
      assert.deepEqual(result.history, ['Paste'], label);
    }
  }
});

test('an enlarge that fails takes its empty Pasted layer back and records nothing', async () => {
  // A second layer, the lower one active, and a clean document: all of it
  // must be as it was after the failure.
  const result = await page(`freshDocument('none');
    app.addLayer('Upper');
    app.setActiveLayer(app.layers[0]);
    app.history.markSaved();
    const before = { ...summary(), activeIndex: app.activeIndex, dirty: app.history.dirty };
    app.clipboard = solidClip(2000, 1000, 0, 0);
    const blitInto = app.brushEngine.blitInto;
    app.brushEngine.blitInto = () => { throw new Error('no room for the larger canvas'); };
    let error = null;
    try {
      const done = app.pasteClipboard(null);
      await dialogOpened();
      pasteDialog().querySelector('button[value="resize"]').click();
      await done;
    } catch (e) {
      error = e.message;
    } finally {
      app.brushEngine.blitInto = blitInto;
    }
    const rows = [...document.querySelectorAll('#layer-list .layer-row .name')].map((n) => n.textContent);
    return { error, before, after: { ...summary(), activeIndex: app.activeIndex, dirty: app.history.dirty },
      rows, pending: app._pastePending };`);
  assert.equal(result.error, 'no room for the larger canvas');
  assert.deepEqual(result.after, result.before);
  assert.deepEqual(result.before.layers, ['Background', 'Upper']);
  assert.deepEqual(result.rows, ['Upper', 'Background']);
  assert.equal(result.pending, false);
});

test('the canvas is never enlarged past the editor limits: only the cropped paste is offered', async () => {
  const result = await page(`freshDocument();
    app.clipboard = solidClip(9000, 100, 0, 0);
    const done = app.pasteClipboard(null);
    const opened = await dialogOpened();
    const enlarge = pasteDialog().querySelector('button[value="resize"]');
    const crop = pasteDialog().querySelector('button[value="crop"]');
    const offered = { enlargeHidden: enlarge.hidden, enlargeDisabled: enlarge.disabled, cropFocused: document.activeElement === crop };
    crop.click();
    await done;
    return { opened, offered, ...summary(), right: pixel(app.layers.at(-1), 1023, 50) };`);
  assert.equal(result.opened, true);
  assert.deepEqual(result.offered, { enlargeHidden: true, enlargeDisabled: true, cropFocused: true });
  assert.deepEqual(result.canvas, [1024, 704]);
  assert.deepEqual(result.layers, ['Background', 'Pasted']);
  assert.deepEqual(result.right, [200, 40, 90, 255]);
});

test('the paste event pastes its image, and is left alone in text fields and dialogs', async () => {
  const result = await page(`freshDocument();
    app.clipboard = solidClip(4, 4, 10, 10);
    const fire = (target) => {
      const event = new ClipboardEvent('paste', { bubbles: true, cancelable: true, clipboardData: new DataTransfer() });
      target.dispatchEvent(event);
      return event.defaultPrevented;
    };
    const field = document.createElement('input');
    document.body.append(field);
    const inField = fire(field);
    field.remove();
    await new Promise((r) => setTimeout(r, 50));
    const about = document.getElementById('about-dialog');
    about.showModal();
    const inDialog = fire(document.body);
    about.close();
    await new Promise((r) => setTimeout(r, 50));
    const afterField = app.layers.length;
    const taken = fire(document.body);
    for (let i = 0; i < 100 && app._pastePending; i++) await new Promise((r) => setTimeout(r, 10));
    return { inField, inDialog, afterField, taken, ...summary() };`);
  assert.equal(result.inField, false);
  assert.equal(result.inDialog, false);
  assert.equal(result.afterField, 1);
  assert.equal(result.taken, true);
  assert.deepEqual(result.selection, { x: 10, y: 10, w: 4, h: 4, mask: null });
});
