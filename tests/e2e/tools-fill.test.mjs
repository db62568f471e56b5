// The paint bucket in the running editor (its test on the GPU, the core's
// connected_bits, the GPU painting the region) against the core's own
// bucket_fill of the same pixels: byte-identical layers on a table of
// cases, on random images and on one large image; its history entry and
// notice; and fills that meet other edits while they are under way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { POINTER_PRELUDE, useEditor } from './editor-program.mjs';
import { loadCoreClient } from './harness/core-client.mjs';

const editor = useEditor();
// The core client goes into the page once the editor runs.
let clientLoaded = null;
async function page(code) {
  clientLoaded ??= loadCoreClient(editor.page);
  await clientLoaded;
  return editor.page(code);
}

// Page-side helpers: documents from pictures, the expected layer from the
// core's bucket_fill and the fill through the tool or the command.
const PRELUDE = `
const core = await import(window.__coreClientUrl);
const { compositor } = app;
const PALETTE = {
  A: [10, 20, 30, 255], a: [11, 20, 30, 255], B: [200, 0, 0, 255], T: [0, 0, 0, 0], t: [7, 3, 9, 0],
  H: [60, 30, 90, 128], h: [1, 1, 1, 2], W: [255, 255, 255, 255],
  // Straight 42.5 rounds to the even 42 (43 would accept n at tolerance 30);
  // n is straight 73 (72.86).
  s: [1, 1, 1, 6], n: [2, 2, 2, 7],
  // Channels above alpha: red caps at 255 in both, the rest is 26 in both.
  c: [200, 10, 10, 100], K: [150, 10, 10, 100],
};
// Rows of palette letters, top row first, as raw bytes bottom row first.
function picture(rows) {
  const w = rows[0].length;
  const h = rows.length;
  const bytes = new Uint8Array(w * h * 4);
  rows.forEach((row, y) => [...row].forEach((c, x) => bytes.set(PALETTE[c], ((h - 1 - y) * w + x) * 4)));
  return { w, h, bytes };
}
function random(seed) {
  let s = seed >>> 0;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 4294967296);
}
const pick = (next, n) => Math.floor(next() * n);
function differing(a, b) {
  let n = 0;
  let first = -1;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) {
      if (first < 0) first = i / 4;
      n++;
    }
  }
  return { n, first, got: first < 0 ? null : [...a.subarray(first * 4, first * 4 + 4)],
    want: first < 0 ? null : [...b.subarray(first * 4, first * 4 + 4)] };
}
// One fill: answers how the layer differs from bucket_fill's answer, the
// history entries it added with the last label, and the notices.
async function fillCase({ w, h, bytes, x, y, colour, tolerance = 0, global = false, selection = null, command = false }) {
  app.newDocument(w, h, { background: 'transparent' });
  const layer = app.activeLayer();
  compositor.writePixels(layer.target, bytes);
  app.history.clear();
  app.setSelection(selection);
  app.state.fillMode = global ? 'global' : 'contiguous';
  app.state.fillTolerance = tolerance;
  app.setColor({ r: colour[0] / 255, g: colour[1] / 255, b: colour[2] / 255, a: colour[3] / 255 });
  hooks.selectTool('fill');
  const expected = core.bucketFilled(bytes, w, h, x, y, colour, tolerance, global, app.selection);
  let messages = [];
  if (command) {
    const reply = await call('fill', { x, y });
    if (!reply.ok) throw new Error(reply.error);
    messages = reply.messages;
  } else {
    await app.toolManager.tools.fill.onDown({ x: x + 0.5, y: y + 0.5 });
  }
  const after = compositor.readPixels(layer.target);
  const timeline = app.history.timeline();
  const result = { diff: differing(after, expected), entries: timeline.entries.length, label: timeline.entries.at(-1) ?? null,
    messages, unchanged: differing(after, bytes).n === 0 };
  app.setSelection(null);
  return result;
}
`;

const rect = (x, y, w, h, mask = null) => ({ x, y, w, h, mask, source: mask ? 'lasso' : 'rect' });
const RED = [255, 0, 0, 255];

// name, picture rows (top first), fill arguments, and whether the layer
// changes at all.
const CASES = [
  ['tolerance 0 stops at a channel 1 apart', ['AAa', 'AAa'], { x: 0, y: 0, colour: RED }],
  ['tolerance 1 crosses it', ['AAa', 'AAa'], { x: 0, y: 1, colour: RED, tolerance: 1 }],
  ['a fractional tolerance below 1 does not', ['AAa', 'AAa'], { x: 1, y: 0, colour: RED, tolerance: 0.99 }],
  ['a fractional tolerance counts its whole part', ['AAB', 'aAB'], { x: 0, y: 0, colour: RED, tolerance: 1.5 }],
  ['tolerance 255 takes everything', ['ABT', 'tHh'], { x: 2, y: 0, colour: RED, tolerance: 255 }],
  ['contiguous leaves diagonal neighbours', ['ABA', 'BAB', 'ABB'], { x: 0, y: 0, colour: RED }],
  ['global recolours matches that are not connected', ['ABA', 'BAB', 'ABB'], { x: 0, y: 0, colour: RED, global: true }],
  ['transparent pixels match whatever their colour bytes', ['TtA', 'tTt', 'AAT'], { x: 0, y: 0, colour: RED }],
  ['a transparent seed in global mode', ['TtA', 'HTt', 'AAT'], { x: 2, y: 2, colour: RED, global: true }],
  ['straight colour rounds half to even', ['snn', 'nsn'], { x: 0, y: 0, colour: RED, tolerance: 30, global: true }],
  ['straight colour caps at 255', ['cKA', 'KcA'], { x: 0, y: 0, colour: [1, 2, 3, 255] }],
  ['an exact half of 127.5 and opaque white', ['hhH', 'HhW'], { x: 0, y: 0, colour: [1, 2, 3, 255], tolerance: 2 }],
  ['a half-transparent fill is premultiplied with halves away from zero', ['AAB', 'ABB'],
    { x: 0, y: 0, colour: [255, 1, 0, 128] }],
  ['a fill with alpha 0 writes transparent black', ['AAB', 'ABB'], { x: 2, y: 0, colour: [40, 50, 60, 0] }],
  ['filling with the seed colour itself', ['BBA', 'ABB'], { x: 0, y: 0, colour: [200, 0, 0, 255] }],
  ['inside a selection rectangle', ['AAAAAA', 'AAAAAA', 'AAAAAA', 'AAAAAA'],
    { x: 2, y: 2, colour: RED, selection: rect(1, 1, 3, 2) }],
  ['inside a selection mask with a hole', ['AAAAAA', 'AAAAAA', 'AAAAAA', 'AAAAAA'],
    { x: 1, y: 1, colour: RED, selection: rect(1, 1, 4, 3, [1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1]) }],
  ['a selection cut by the canvas edge', ['AAAAAA', 'ABAAAA', 'AAAAAA'],
    { x: 0, y: 2, colour: RED, selection: rect(-2, 1, 5, 9) }],
  ['global inside a selection mask', ['ABAB', 'BABA', 'ABAB'],
    { x: 0, y: 0, colour: RED, global: true, selection: rect(0, 0, 3, 3, [1, 0, 1, 0, 1, 1, 1, 0, 0]) }],
  ['an odd width over several words', [`${'A'.repeat(31)}B${'A'.repeat(37)}`, `${'A'.repeat(40)}B${'A'.repeat(28)}`],
    { x: 68, y: 1, colour: RED }],
];

test('the fill gives bucket_fill\'s layer on a table of cases, through the tool and the command', async () => {
  const results = await page(`${PRELUDE}
    const cases = ${JSON.stringify(CASES)};
    const out = [];
    for (const [name, rows, args] of cases) {
      for (const command of [false, true]) {
        const { w, h, bytes } = picture(rows);
        const selection = args.selection ? { ...args.selection, mask: args.selection.mask && Uint8Array.from(args.selection.mask) } : null;
        out.push({ name, command, ...(await fillCase({ ...args, w, h, bytes, selection, command })) });
      }
    }
    return out;
  `);
  assert.equal(results.length, CASES.length * 2);
  for (const r of results) {
    const name = `${r.name} (${r.command ? 'command' : 'tool'})`;
    assert.deepEqual(r.diff, { n: 0, first: -1, got: null, want: null }, name);
    assert.equal(r.entries, 1, `${name}: one history entry`);
    assert.equal(r.label, CASES.find(([n]) => n === r.name)[2].global ? 'Fill (global)' : 'Fill', name);
    assert.deepEqual(r.messages, [], name);
  }
  // The fixtures do fill something.
  assert.ok(results.filter((r) => !r.unchanged).length >= CASES.length * 2 - 2, JSON.stringify(results.map((r) => r.unchanged)));
});

test('a seed outside the selection shows the notice, changes nothing and records nothing', async () => {
  const results = await page(`${PRELUDE}
    const { w, h, bytes } = picture(['AAAA', 'AAAA', 'AAAA']);
    const hole = { x: 1, y: 0, w: 3, h: 2, mask: Uint8Array.of(1, 0, 1, 1, 1, 1), source: 'lasso' };
    return [
      await fillCase({ w, h, bytes, x: 0, y: 2, colour: [255, 0, 0, 255], selection: { ...hole, mask: null, source: 'rect' }, command: true }),
      await fillCase({ w, h, bytes, x: 2, y: 0, colour: [255, 0, 0, 255], selection: hole, command: true }),
      await fillCase({ w, h, bytes, x: 2, y: 0, colour: [255, 0, 0, 255], global: true, selection: hole, command: true }),
    ];
  `);
  for (const r of results) {
    assert.deepEqual([r.unchanged, r.entries, r.diff.n], [true, 0, 0]);
    assert.deepEqual(r.messages, ['Click point is outside the selection']);
  }
});

test('random images, modes, tolerances and selections, and one large image, give bucket_fill\'s layer', async () => {
  const results = await page(`${PRELUDE}
    const next = random(2024);
    const out = [];
    for (let round = 0; round < 40; round++) {
      const w = 1 + pick(next, 70);
      const h = 1 + pick(next, 45);
      const palette = Array.from({ length: 1 + pick(next, 4) }, () => {
        const a = pick(next, 4) === 0 ? 0 : pick(next, 2) ? 255 : 1 + pick(next, 254);
        // Mostly valid premultiplied colours, sometimes channels above alpha.
        const top = pick(next, 6) ? a : 255;
        return [pick(next, top + 1), pick(next, top + 1), pick(next, top + 1), a];
      });
      const bytes = new Uint8Array(w * h * 4);
      for (let i = 0; i < w * h; i++) bytes.set(palette[pick(next, palette.length)], i * 4);
      const x = pick(next, w);
      const y = pick(next, h);
      const colour = [pick(next, 256), pick(next, 256), pick(next, 256), pick(next, 256)];
      const tolerance = pick(next, 2) ? 0 : Math.min(255, pick(next, 600) / 4);
      let selection = null;
      if (pick(next, 2)) {
        const sw = 1 + pick(next, w + 3);
        const sh = 1 + pick(next, h + 3);
        const mask = pick(next, 2) ? Uint8Array.from({ length: sw * sh }, () => (pick(next, 4) ? 1 : 0)) : null;
        selection = { x: pick(next, w + 3) - 3, y: pick(next, h + 3) - 3, w: sw, h: sh, mask, source: mask ? 'lasso' : 'rect' };
        // A seed outside is the notice's case; keep it inside.
        app.setSelection(selection);
        const s = app.selection;
        if (!s) selection = null;
        else if (!(x >= s.x && y >= s.y && x < s.x + s.w && y < s.y + s.h && (!s.mask || s.mask[(y - s.y) * s.w + x - s.x] === 1))) {
          selection = { x, y, w: 1, h: 1, mask: null, source: 'rect' };
        }
      }
      const r = await fillCase({ w, h, bytes, x, y, colour, tolerance, global: pick(next, 3) === 0, selection, command: round % 2 === 1 });
      out.push({ round, w, h, ...r });
    }
    // Large: noise of two colours 2 apart, about as connected as not, with
    // a masked selection over most of it; contiguous and global.
    const w = 2053, h = 1537;
    const bytes = new Uint8Array(w * h * 4);
    for (let i = 0; i < w * h; i++) bytes.set(next() < 0.6 ? [120, 130, 140, 255] : [122, 40, 140, 255], i * 4);
    const mask = new Uint8Array(1900 * 1400);
    for (let i = 0; i < mask.length; i++) mask[i] = (i % 1900) % 97 < 90 ? 1 : 0;
    bytes.set([120, 130, 140, 255], ((h - 1 - 700) * w + 1000) * 4);
    for (const global of [false, true]) {
      const r = await fillCase({ w, h, bytes, x: 1000, y: 700, colour: [0, 90, 255, 230], tolerance: 1, global,
        selection: { x: 30, y: 20, w: 1900, h: 1400, mask, source: 'lasso' } });
      out.push({ round: global ? 'large global' : 'large', w, h, ...r });
    }
    app.newDocument(1024, 704);
    return out;
  `);
  assert.equal(results.length, 42);
  for (const r of results) {
    assert.equal(r.diff.n, 0, `round ${r.round} (${r.w} × ${r.h}): ${JSON.stringify(r.diff)}`);
    assert.equal(r.entries, 1, `round ${r.round}`);
  }
  const large = results.filter((r) => String(r.round).startsWith('large'));
  assert.ok(large.every((r) => !r.unchanged), 'the large fills paint');
});

test('fills queue in click order; one whose layer changes meanwhile is worked out on the new pixels, one asked for during a stroke lands after it', async () => {
  const r = await page(`${PRELUDE}${POINTER_PRELUDE}
    const { w, h, bytes } = picture(['AAAB', 'AABB', 'ABBB']);
    app.newDocument(w, h, { background: 'transparent' });
    const layer = app.activeLayer();
    compositor.writePixels(layer.target, bytes);
    app.history.clear();
    app.state.fillMode = 'contiguous';
    app.state.fillTolerance = 0;
    hooks.selectTool('fill');
    const tool = app.toolManager.tools.fill;
    // Two clicks at once: red over the A region, then blue over the same
    // (now red) region.
    app.setColor({ r: 1, g: 0, b: 0, a: 1 });
    const first = tool.onDown({ x: 0.5, y: 0.5 });
    app.setColor({ r: 0, g: 0, b: 1, a: 1 });
    const second = tool.onDown({ x: 0.5, y: 0.5 });
    await Promise.all([first, second]);
    const red = core.bucketFilled(bytes, w, h, 0, 0, [255, 0, 0, 255], 0, false, null);
    const queued = differing(compositor.readPixels(layer.target), core.bucketFilled(red, w, h, 0, 0, [0, 0, 255, 255], 0, false, null));
    const labels = app.history.timeline().entries;

    // The layer is rewritten while a fill is under way: the fill lands on the new pixels.
    const other = picture(['BBBA', 'BAAA', 'AAAA']).bytes;
    compositor.writePixels(layer.target, bytes);
    app.history.clear();
    app.setColor({ r: 0, g: 1, b: 0, a: 1 });
    const pending = tool.onDown({ x: 3.5, y: 2.5 });
    // One task later the fill has read the layer and waits for the GPU.
    await new Promise((resolve) => setTimeout(resolve, 0));
    compositor.writePixels(layer.target, other);
    await pending;
    const retried = differing(compositor.readPixels(layer.target), core.bucketFilled(other, w, h, 3, 2, [0, 255, 0, 255], 0, false, null));
    await call('history', { action: 'undo' });
    const undone = differing(compositor.readPixels(layer.target), other);

    // A fill asked for while a stroke is being dragged on the layer lands
    // after the stroke, on its pixels.
    compositor.writePixels(layer.target, bytes);
    app.history.clear();
    app.state.size = 2;
    hooks.selectTool('brush');
    app.setColor({ r: 0, g: 0, b: 0, a: 1 });
    firePointer(overlay, 'pointerdown', 0.5, 2.5);
    firePointer(overlay, 'pointermove', 3.5, 2.5);
    app.setColor({ r: 1, g: 1, b: 0, a: 1 });
    const duringStroke = tool.onDown({ x: 0.5, y: 0.5 });
    await new Promise((resolve) => setTimeout(resolve, 80));
    const heldBack = differing(compositor.readPixels(layer.target), bytes).n === 0;
    firePointer(window, 'pointerup', 3.5, 2.5);
    const stroked = compositor.readPixels(layer.target);
    await duringStroke;
    const afterStroke = differing(compositor.readPixels(layer.target), core.bucketFilled(stroked, w, h, 0, 0, [255, 255, 0, 255], 0, false, null));
    const strokeLabels = app.history.timeline().entries;
    hooks.selectTool('fill');

    // The document is replaced while a fill is under way: the fill is dropped.
    const dropped = tool.onDown({ x: 0.5, y: 0.5 });
    await new Promise((resolve) => setTimeout(resolve, 0));
    app.newDocument(5, 4, { background: 'transparent' });
    await dropped;
    const fresh = compositor.readPixels(app.activeLayer().target).every((v) => v === 0);
    const entries = app.history.timeline().entries.length;
    app.newDocument(1024, 704);
    return { queued, labels, retried, undone, heldBack, afterStroke, strokeLabels, fresh, entries };
  `);
  assert.equal(r.queued.n, 0, `queued fills: ${JSON.stringify(r.queued)}`);
  assert.deepEqual(r.labels, ['Fill', 'Fill']);
  assert.equal(r.retried.n, 0, `fill over changed pixels: ${JSON.stringify(r.retried)}`);
  assert.equal(r.undone.n, 0, 'undo gives back the pixels the fill found');
  assert.equal(r.heldBack, true, 'nothing lands while the stroke is dragged');
  assert.equal(r.afterStroke.n, 0, `fill after the stroke: ${JSON.stringify(r.afterStroke)}`);
  assert.deepEqual(r.strokeLabels, ['Brush stroke', 'Fill']);
  assert.deepEqual([r.fresh, r.entries], [true, 0]);
});
