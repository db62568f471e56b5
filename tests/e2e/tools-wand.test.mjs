// The magic wand in the running editor: its pixel work on the page's
// worker, with the same selection as the first region fill and tracer
// (run here in the page); a click overtaken by another selection; the
// select command's notices; and the outline under the overlay, drawn as
// the canvas draws the closed paths and moved at once when dragged.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { POINTER_PRELUDE, useEditor } from './editor-program.mjs';
import { repoRoot } from './harness/mcp.mjs';

const editor = useEditor();

// The first fill and tracer as page code: floodFill, traceContours,
// simplifyContours and selectionOutline.
const REFERENCE = fs.readFileSync(path.join(repoRoot, 'tests/web/support/selection-reference.mjs'), 'utf8')
  .replaceAll(/^export /gm, '');

const PRELUDE = `${POINTER_PRELUDE}
// A click on the middle of pixel (x, y); pointer positions are whole
// screen pixels, so this hits the pixel at zooms of 1 and more.
function click(x, y) {
  firePointer(overlay, 'pointerdown', x + 0.5, y + 0.5);
  firePointer(window, 'pointerup', x + 0.5, y + 0.5);
}
const wand = app.toolManager.tools.wand;
// A picture of the document's size, opaque, written to the active layer
// (whose rows run bottom first).
function paint(pixelAt) {
  const { width, height } = app.compositor;
  const bytes = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) bytes.set([...pixelAt(x, y), 255], ((height - 1 - y) * width + x) * 4);
  }
  app.compositor.writePixels(app.activeLayer().target, bytes);
  app.history.clear();
}
let seed = 99;
const next = () => { seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0; return seed / 2 ** 32; };
`;

test('a wand click works off the page\'s thread and selects what the first fill and tracer give', async () => {
  const result = await editor.page(`${PRELUDE}
    ${REFERENCE}
    const size = 1024;
    await call('new_document', { width: size, height: size });
    // Uniform noise, clicked on a mid-grey pixel at tolerance 110: one large
    // region with many holes.
    paint((x, y) => (x === 400 && y === 300 ? [128, 128, 128] : [next() * 256, next() * 256, next() * 256]));
    await call('set_options', { wand_tolerance: 110, wand_sample_merged: false });
    hooks.selectTool('wand');
    app.setZoom(1);
    const image = app.compositor.readRegionStraight(app.activeLayer().target, 0, 0, size, size);
    let ticks = 0;
    const timer = setInterval(() => { ticks += 1; }, 5);
    click(400, 300);
    await wand.settled();
    clearInterval(timer);
    const s = app.selection;
    const region = floodFill({ data: image, width: size, height: size }, 400, 300, 110);
    const b = region.bounds;
    let sameMask = s.x === b.minX && s.y === b.minY && s.w === b.maxX - b.minX + 1 && s.h === b.maxY - b.minY + 1;
    for (let r = 0; sameMask && r < s.h; r++) {
      for (let c = 0; c < s.w; c++) {
        if (s.mask[r * s.w + c] !== region.data[(s.y + r) * size + s.x + c]) { sameMask = false; break; }
      }
    }
    const expected = selectionOutline(s);
    const got = s.outline.polylines();
    const sameOutline = got.length === expected.length
      && got.every((line, k) => line.length === expected[k].length
        && line.every((p, i) => p.x === expected[k][i].x && p.y === expected[k][i].y));
    return { source: s.source, sameMask, sameOutline, contours: got.length, ticks };
  `);
  assert.equal(result.source, 'wand');
  assert.ok(result.sameMask, 'the mask is the first fill\'s region');
  assert.ok(result.contours > 10000, `a fragmented outline (${result.contours} contours)`);
  assert.ok(result.sameOutline, 'the outline is the first tracer\'s');
  assert.ok(result.ticks >= 2, `the page ran timers while the wand worked (${result.ticks})`);
});

test('a click overtaken by Escape or another selection installs nothing', async () => {
  const result = await editor.page(`${PRELUDE}
    await call('new_document', { width: 300, height: 200 });
    hooks.selectTool('wand');
    const out = {};
    click(50, 50);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    await wand.settled();
    out.afterEscape = app.selection;
    hooks.selectTool('wand');
    click(50, 50);
    app.setSelection({ x: 10, y: 10, w: 20, h: 20, mask: null, source: 'rect' });
    await wand.settled();
    out.afterRect = [app.selection.x, app.selection.w, app.selection.source];
    click(50, 50);
    await wand.settled();
    out.constrained = [app.selection.x, app.selection.w, app.selection.source];
    return out;
  `);
  assert.deepEqual(result, { afterEscape: null, afterRect: [10, 20, 'rect'], constrained: [10, 20, 'wand'] });
});

test('select wand answers with the selection and the wand\'s notices', async () => {
  await editor.tool('new_document', { width: 200, height: 100 });
  await editor.tool('draw_shape', { shape: 'rect', x: 20, y: 20, width: 60, height: 40, color: '#ff0000', alpha: 1 });
  const steps = [
    [{ mode: 'wand', x: 30, y: 30, tolerance: 0, sample_merged: false }, { x: 20, y: 20, width: 60, height: 40, shape: 'wand' }, []],
    [{ mode: 'rect', x: 50, y: 0, width: 100, height: 100 }, { x: 50, y: 0, width: 100, height: 100, shape: 'rect' }, []],
    [{ mode: 'wand', x: 60, y: 30 }, { x: 50, y: 20, width: 30, height: 40, shape: 'wand' }, ['Wand constrained to the selected area']],
    [{ mode: 'rect', x: 100, y: 0, width: 100, height: 100 }, { x: 100, y: 0, width: 100, height: 100, shape: 'rect' }, []],
    [{ mode: 'wand', x: 30, y: 30 }, { x: 100, y: 0, width: 100, height: 100, shape: 'rect' }, ['No matching pixels inside the selection area']],
  ];
  for (const [args, selection, messages] of steps) {
    const reply = await editor.tool('select', args);
    assert.deepEqual(reply.selection, selection, JSON.stringify(args));
    assert.deepEqual(reply.messages ?? [], messages, JSON.stringify(args));
  }
});

test('the outline lies under the overlay and looks as the closed paths stroked on a canvas do', async () => {
  const result = await editor.page(`${PRELUDE}
    await call('new_document', { width: 400, height: 300 });
    // A disc with a square hole and a speck: outer and inner contours.
    paint((x, y) => {
      const inDisc = Math.hypot(x - 200, y - 150) < 100;
      const inHole = x >= 180 && x < 220 && y >= 130 && y < 170;
      return inDisc && !inHole && !(x === 150 && y === 150) ? [255, 255, 255] : [200, 0, 0];
    });
    await call('set_options', { wand_tolerance: 0, wand_sample_merged: false });
    hooks.selectTool('wand');
    const out = [];
    for (const zoom of [1, 2.5, 0.5]) {
      app.setSelection(null);
      app.setZoom(zoom);
      await wand.onDown({ x: 200.5, y: 70.5 });
      await app.outlineDrawn();
      const manager = app.toolManager;
      const ants = overlay.previousElementSibling;
      const antsPixels = ants.getContext('2d').getImageData(0, 0, ants.width, ants.height).data;
      // The closed paths stroked twice on a canvas like the overlay.
      const scratch = document.createElement('canvas');
      scratch.width = overlay.width;
      scratch.height = overlay.height;
      const ctx = scratch.getContext('2d');
      manager.clearOverlay();
      ctx.setTransform(manager.ctx.getTransform());
      ctx.beginPath();
      for (const line of app.selection.outline.polylines()) {
        ctx.moveTo(line[0].x, line[0].y);
        for (const p of line.slice(1)) ctx.lineTo(p.x, p.y);
        ctx.closePath();
      }
      ctx.lineWidth = Math.max(0.75, 1.5 / zoom);
      ctx.strokeStyle = 'rgba(0,0,0,0.55)';
      ctx.stroke();
      ctx.setLineDash([6 / zoom, 4 / zoom]);
      ctx.strokeStyle = 'rgba(255,255,255,0.95)';
      ctx.stroke();
      const expected = ctx.getImageData(0, 0, scratch.width, scratch.height).data;
      let inked = 0;
      let far = 0;
      let alphaGot = 0;
      let alphaExpected = 0;
      let whiteGot = 0;
      let whiteExpected = 0;
      for (let i = 0; i < expected.length; i += 4) {
        alphaGot += antsPixels[i + 3];
        alphaExpected += expected[i + 3];
        whiteGot += antsPixels[i] * antsPixels[i + 3];
        whiteExpected += expected[i] * expected[i + 3];
        if (expected[i + 3] > 0 || antsPixels[i + 3] > 0) inked += 1;
        // Anti-aliasing differs a little, most at the ends of dashes.
        const whiteApart = Math.abs(expected[i] * expected[i + 3] - antsPixels[i] * antsPixels[i + 3]) / 255;
        if (Math.abs(expected[i + 3] - antsPixels[i + 3]) > 64 || whiteApart > 128) far += 1;
      }
      out.push({
        zoom,
        placed: ants.style.left === overlay.style.left && ants.style.top === overlay.style.top
          && ants.style.width === overlay.style.width && ants.width === overlay.width && ants.height === overlay.height,
        under: ants.nextElementSibling === overlay && getComputedStyle(ants).pointerEvents === 'none',
        contours: app.selection.outline.count,
        inked, far, alpha: alphaGot / alphaExpected, white: whiteGot / whiteExpected,
      });
    }
    app.setZoom(1);
    return out;
  `);
  for (const r of result) {
    const name = `zoom ${r.zoom}`;
    assert.ok(r.placed && r.under, `${name}: the outline's canvas is under the overlay, over the same part of the view`);
    assert.equal(r.contours, 3, `${name}: the disc, its hole and the one-pixel hole`);
    assert.ok(r.inked > 500, `${name}: ${r.inked} pixels drawn`);
    assert.ok(r.far / r.inked < 0.03, `${name}: ${r.far} of ${r.inked} pixels far from the canvas's`);
    assert.ok(Math.abs(r.alpha - 1) < 0.1, `${name}: as much ink (${r.alpha})`);
    assert.ok(Math.abs(r.white - 1) < 0.15, `${name}: as much of it white (${r.white})`);
  }
});

test('an outline dragged or scrolled moves at once and is then drawn as at its new place', async () => {
  const result = await editor.page(`${PRELUDE}
    await call('new_document', { width: 1024, height: 1024 });
    // Noise in a black frame: an outline that takes many frames to draw,
    // clear of the canvas's edges.
    paint((x, y) => {
      if (x < 100 || y < 100 || x >= 900 || y >= 900) return [0, 0, 0];
      return x === 150 && y === 120 ? [128, 128, 128] : [next() * 256, next() * 256, next() * 256];
    });
    await call('set_options', { wand_tolerance: 110, wand_sample_merged: false });
    hooks.selectTool('wand');
    app.setZoom(1);
    await wand.onDown({ x: 150.5, y: 120.5 });
    await app.outlineDrawn();
    const ants = overlay.previousElementSibling;
    const pixels = () => Array.from(ants.getContext('2d').getImageData(0, 0, ants.width, ants.height).data);
    const before = pixels();
    // A drag of the selected pixels shifts the drawn outline.
    app.selectionDragOffset = { x: 7, y: 3 };
    app.toolManager.clearOverlay();
    const movedAtOnce = pixels();
    await app.outlineDrawn();
    const dragged = pixels();
    app.selectionDragOffset = null;
    // The same selection installed at the dragged place, drawn afresh.
    const { x, y, w, h, mask } = app.selection;
    app.setSelection(null);
    app.setSelection({ x: x + 7, y: y + 3, w, h, mask, source: 'wand' });
    await app.outlineDrawn();
    const fresh = pixels();
    const width = ants.width;
    const shifted = (list) => list.every((v, i) => {
      const p = i >> 2;
      const px = (p % width) - 7;
      const py = Math.floor(p / width) - 3;
      return px < 0 || py < 0 ? true : v === before[(py * width + px) * 4 + (i & 3)];
    });
    const same = (p, q) => p.every((v, i) => v === q[i]);
    return { inked: before.filter((v, i) => (i & 3) === 3 && v > 0).length,
      movedAtOnce: shifted(movedAtOnce), changed: !same(dragged, before), sameAsFresh: same(dragged, fresh) };
  `);
  assert.ok(result.inked > 100000, `the outline is drawn (${result.inked} pixels)`);
  assert.ok(result.movedAtOnce, 'the drawn outline moved by the drag at once');
  assert.ok(result.changed && result.sameAsFresh, 'and was then drawn as at the new place from the start');
});
