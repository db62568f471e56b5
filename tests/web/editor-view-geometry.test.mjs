import test from 'node:test';
import assert from 'node:assert/strict';
import { clampZoom, fitZoom, overlayPlacement, zoomLayout } from '../../web/src/app/view-geometry.js';

const STAGE = { innerLeft: 60, innerTop: 30, innerWidth: 1000, innerHeight: 700, outerWidth: 1000, outerHeight: 700 };

test('zoom is limited to 0.05 .. 16 and fitting never enlarges', () => {
  assert.deepEqual([100, 0.01, 1.5].map(clampZoom), [16, 0.05, 1.5]);
  const fit = fitZoom(1024, 704, 1000, 700);
  assert.equal(fit, 620 / 704);
  const layout = zoomLayout(1024, 704, fit, STAGE, null);
  assert.deepEqual([layout.width, layout.height], [902, 620]);
  assert.equal(fitZoom(200, 100, 1000, 700), 1);
  assert.equal(fitZoom(200, 100, 60, 700), 0.05, 'a stage narrower than the margin gives the smallest zoom');
});

test('an unanchored zoom centres the document with at least 40 px around it', () => {
  const small = zoomLayout(200, 100, 1, STAGE, null);
  assert.deepEqual(small, {
    width: 200, height: 100, left: 400, top: 300,
    contentWidth: 1000, contentHeight: 700, scrollLeft: 0, scrollTop: 0,
  });
  // Larger than the stage: the content grows and the scroll centres it.
  const large = zoomLayout(2000, 1000, 1, STAGE, null);
  assert.deepEqual([large.left, large.top, large.contentWidth, large.contentHeight], [40, 40, 2080, 1080]);
  assert.deepEqual([large.scrollLeft, large.scrollTop], [540, 190]);
});

test('an anchored zoom keeps the document point under the anchor', () => {
  // The anchor is a quarter across and half down the canvas.
  const anchor = { clientX: 500, clientY: 400, fx: 0.25, fy: 0.5 };
  const layout = zoomLayout(1024, 704, 2, STAGE, anchor);
  const canvasLeftOnScreen = STAGE.innerLeft + layout.left - layout.scrollLeft;
  const canvasTopOnScreen = STAGE.innerTop + layout.top - layout.scrollTop;
  assert.equal(canvasLeftOnScreen + 0.25 * layout.width, 500);
  assert.equal(canvasTopOnScreen + 0.5 * layout.height, 400);
  assert.ok(layout.scrollLeft >= 0 && layout.scrollTop >= 0);
});

test('the overlay covers only the visible part of the canvas', () => {
  const cases = [
    // Canvas wholly inside the stage.
    [{ left: 100, top: 50, width: 400, height: 300 }, 1, { left: 0, top: 0, width: 400, height: 300, bitmapWidth: 400, bitmapHeight: 300 }],
    // Scrolled: canvas starts left of and above the stage and runs past its far edges.
    [{ left: -200, top: -100, width: 2000, height: 1200 }, 2, { left: 260, top: 130, width: 1000, height: 700, bitmapWidth: 2000, bitmapHeight: 1400 }],
    // Entirely scrolled away: nothing visible, a 1 × 1 bitmap.
    [{ left: 2000, top: 50, width: 100, height: 100 }, 1, { left: 0, top: 0, width: 0, height: 100, bitmapWidth: 1, bitmapHeight: 100 }],
  ];
  for (const [rect, ratio, expected] of cases) assert.deepEqual(overlayPlacement(rect, STAGE, ratio), expected);
});
