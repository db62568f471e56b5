// The magic wand in the running editor: the outline under the overlay,
// drawn as the canvas draws the closed paths.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { POINTER_PRELUDE, useEditor } from './editor-program.mjs';

const editor = useEditor();

const PRELUDE = `${POINTER_PRELUDE}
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
`;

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
