// Semi-transparent pixels across the X clipboard: what other programs read
// after a copy is exactly the selection's straight pixels, the editor's own
// copy pastes back as its internal clip (mask and position), and a PNG that
// another program offers is decoded exactly and wins over that copy.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { useEditor } from './editor-program.mjs';
import { waitFor } from './harness/app.mjs';
import { startRealWindow } from './harness/real-window.mjs';

const editor = useEditor();
const page = (body) => editor.page(`${PRELUDE}\n${body}`);

// Every premultiplied pair (c, a) with 1 <= a <= 255 and c <= a: 32,895
// pixels, 256 to a row. The red channel carries c, green a - c and blue
// another value below a, so each channel sees many pairs.
const PAIRS_WIDTH = 256;
const PAIRS_HEIGHT = 129;
function premultipliedPairs() {
  const pixels = new Uint8Array(PAIRS_WIDTH * PAIRS_HEIGHT * 4);
  let i = 0;
  for (let a = 1; a <= 255; a++) {
    for (let c = 0; c <= a; c++, i++) pixels.set([c, a - c, (c * 7) % (a + 1), a], i * 4);
  }
  assert.equal(i, 32_895);
  return pixels;
}

// c × 255 / a to the nearest integer, halves to even; 0 where a is 0.
function straightChannel(c, a) {
  if (a === 0) return 0;
  const base = Math.floor((c * 255) / a);
  const twice = 2 * (c * 255 - base * a);
  const rounded = twice > a || (twice === a && base % 2 === 1) ? base + 1 : base;
  return Math.min(255, rounded);
}

function straightOf(premultiplied) {
  const out = new Uint8Array(premultiplied.length);
  for (let i = 0; i < premultiplied.length; i += 4) {
    const a = premultiplied[i + 3];
    for (let k = 0; k < 3; k++) out[i + k] = straightChannel(premultiplied[i + k], a);
    out[i + 3] = a;
  }
  return out;
}

// Page helpers: the pairs written raw (premultiplied, bottom row first) into
// the bottom layer at a position, and a summary of the pasted result.
const PRELUDE = `
function putPairs(pairs, x0, y0, w, h) {
  app.newDocument(1024, 704, { background: 'none' });
  app.clipboard = null;
  app.lastPointer = null;
  const layer = app.activeLayer();
  const W = app.compositor.width, H = app.compositor.height;
  const raw = new Uint8Array(W * H * 4);
  for (let y = 0; y < h; y++) {
    raw.set(pairs.subarray(y * w * 4, (y + 1) * w * 4), ((H - 1 - (y0 + y)) * W + x0) * 4);
  }
  app.compositor.writePixels(layer.target, raw);
  return layer;
}
function pairsFrom(base64) {
  return Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
}
function pasteSummary() {
  const s = app.selection;
  return {
    layers: app.layers.map((l) => l.name),
    selection: s && { x: s.x, y: s.y, w: s.w, h: s.h, masked: s.mask ? s.mask.filter((m) => !m).length : null },
  };
}
`;

// The pairs at (100, 50) of a fresh document, copied through a lasso-like
// mask (a diagonal band of the rectangle stays outside), then deselected.
async function copyPairsWithLasso(run) {
  const pairs = premultipliedPairs();
  return run(`${PRELUDE}
    const pairs = pairsFrom(${JSON.stringify(Buffer.from(pairs).toString('base64'))});
    putPairs(pairs, 100, 50, ${PAIRS_WIDTH}, ${PAIRS_HEIGHT});
    const w = ${PAIRS_WIDTH}, h = ${PAIRS_HEIGHT};
    const mask = new Uint8Array(w * h);
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) mask[y * w + x] = Math.abs(x - 2 * y) > 20 ? 1 : 0;
    app.setSelection({ x: 100, y: 50, w, h, mask, source: 'lasso' });
    app.copySelection();
    await app.systemClipboard.baseline;
    app.setSelection(null);
    return { masked: mask.filter((m) => !m).length };`);
}

// Whether the top layer holds the bottom layer's pixels inside the
// selection's mask and nothing outside it, with the selection.
const PASTED_CHECK = `const top = app.layers.at(-1);
    const s = app.selection;
    if (!s?.mask) return { ...pasteSummary(), differing: null };
    const a = app.compositor.readPixels(app.layers[0].target);
    const b = app.compositor.readPixels(top.target);
    let differing = 0;
    const W = app.compositor.width, H = app.compositor.height;
    for (let y = 0; y < s.h; y++) for (let x = 0; x < s.w; x++) {
      const at = ((H - 1 - (s.y + y)) * W + s.x + x) * 4;
      const inside = s.mask[y * s.w + x] !== 0;
      for (let k = 0; k < 4; k++) if ((inside ? a[at + k] : 0) !== b[at + k]) { differing++; break; }
    }
    return { ...pasteSummary(), differing };`;

function xclipRead(type) {
  const read = spawnSync('xclip', ['-selection', 'clipboard', '-t', type, '-o'], { maxBuffer: 1 << 28 });
  assert.equal(read.status, 0, `xclip -o failed: ${read.stderr}`);
  return read.stdout;
}

// The PNG's pixels as PIL decodes them: mode, size and raw RGBA.
function decodeWithPil(png) {
  const script = `import sys, json
from PIL import Image
import io
im = Image.open(io.BytesIO(sys.stdin.buffer.read()))
mode = im.mode
im.load()
sys.stderr.write(json.dumps({"mode": mode, "size": im.size}))
sys.stdout.buffer.write(im.convert("RGBA").tobytes())`;
  const run = spawnSync('/usr/bin/python3', ['-c', script], { input: png, maxBuffer: 1 << 28 });
  assert.equal(run.status, 0, `PIL could not decode the clipboard PNG: ${run.stderr}`);
  return { ...JSON.parse(run.stderr.toString()), rgba: new Uint8Array(run.stdout) };
}

function mismatches(actual, expected) {
  const wrong = [];
  for (let i = 0; i < expected.length; i += 4) {
    const got = actual.subarray(i, i + 4);
    if (got.some((v, k) => v !== expected[i + k])) wrong.push({ pixel: i / 4, got: [...got], want: [...expected.subarray(i, i + 4)] });
  }
  return wrong;
}

test('a copy offers other programs a PNG of exactly the selection\'s straight pixels', async () => {
  const pairs = premultipliedPairs();
  const copied = await page(`const pairs = pairsFrom(${JSON.stringify(Buffer.from(pairs).toString('base64'))});
    putPairs(pairs, 0, 0, ${PAIRS_WIDTH}, ${PAIRS_HEIGHT});
    app.setSelection({ x: 0, y: 0, w: ${PAIRS_WIDTH}, h: ${PAIRS_HEIGHT}, mask: null, source: 'rect' });
    const copied = app.copySelection();
    return { copied, baseline: await app.systemClipboard.baseline };`);
  assert.equal(copied.copied, true);
  assert.match(copied.baseline, /^256x129:[0-9a-f]{64}$/);

  const decoded = decodeWithPil(xclipRead('image/png'));
  assert.deepEqual({ mode: decoded.mode, size: decoded.size }, { mode: 'RGBA', size: [PAIRS_WIDTH, PAIRS_HEIGHT] });
  const wrong = mismatches(decoded.rgba, straightOf(pairs));
  assert.equal(wrong.length, 0, `${wrong.length} pixels differ, e.g. ${JSON.stringify(wrong.slice(0, 3))}`);
});

test('the editor\'s own copy pastes back with its mask and position; a later xclip image wins at (0, 0)', async (t) => {
  const copied = await copyPairsWithLasso(editor.page);
  const pasted = await editor.tool('clipboard', { action: 'paste', source: 'system' });
  assert.equal(pasted.pasted, true);
  const own = await page(PASTED_CHECK);
  assert.deepEqual(own.layers, ['Background', 'Pasted']);
  assert.deepEqual(own.selection, { x: 100, y: 50, w: PAIRS_WIDTH, h: PAIRS_HEIGHT, masked: copied.masked });
  assert.equal(own.differing, 0);

  // Another program's semi-transparent PNG: pasted at (0, 0) without mask,
  // with exactly its own straight pixels.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'oxapaint-exact-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const file = path.join(folder, 'other.png');
  const other = [[200, 101, 51, 128], [7, 9, 3, 1], [255, 0, 128, 77], [12, 250, 99, 254], [0, 0, 0, 0], [90, 91, 92, 3]];
  const made = spawnSync('/usr/bin/python3', ['-c', `import sys, json
from PIL import Image
im = Image.new('RGBA', (3, 2))
im.putdata([tuple(p) for p in json.loads(sys.argv[2])])
im.save(sys.argv[1])`, file, JSON.stringify(other)], { encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  const owner = spawn('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-i', file], { stdio: 'ignore' });
  t.after(() => owner.kill());
  await new Promise((resolve) => setTimeout(resolve, 300));

  const read = await page(`const clip = await app.systemClipboard.readClip();
    return clip && { w: clip.w, h: clip.h, straight: Array.from(clip.straight) };`);
  assert.deepEqual(read, { w: 3, h: 2, straight: other.flat() });
  assert.equal((await editor.tool('clipboard', { action: 'paste', source: 'system' })).pasted, true);
  const theirs = await page(`return pasteSummary();`);
  assert.deepEqual(theirs.layers, ['Background', 'Pasted', 'Pasted']);
  assert.deepEqual(theirs.selection, { x: 0, y: 0, w: 3, h: 2, masked: null });
});

test('Ctrl+V in the real window pastes the editor\'s own copy with its mask and position', async (t) => {
  const { desktop, page: realPage } = await startRealWindow(t, 'exact-paste-e2e');
  const copied = await copyPairsWithLasso(realPage);
  await desktop.xdotool('key', 'ctrl+v');
  await waitFor(() => realPage(`return app.layers.length === 2 && !app._pastePending;`), { what: 'the paste' });
  const own = await realPage(`${PRELUDE}\n${PASTED_CHECK}`);
  assert.deepEqual(own.selection, { x: 100, y: 50, w: PAIRS_WIDTH, h: PAIRS_HEIGHT, masked: copied.masked });
  assert.equal(own.differing, 0);
});
