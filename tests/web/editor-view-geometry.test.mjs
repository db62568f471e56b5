import test from 'node:test';
import assert from 'node:assert/strict';
import { clampZoom, fitZoom, overlayPlacement, wheelZoom, zoomLayout } from '../../web/src/app/view-geometry.js';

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

test('one wheel event is one zoom step of 1.1 whatever its size; a horizontal wheel gives none', () => {
  const cases = [
    [1, -1, 1.1], [1, -500, 1.1], [2, 3, 2 / 1.1], [2, 0.01, 2 / 1.1],
    [1, 0, null], [1, NaN, null],
  ];
  for (const [zoom, deltaY, expected] of cases) assert.equal(wheelZoom(zoom, deltaY), expected, `delta ${deltaY}`);
});

test('wheel steps keep the document point under the pointer, also once the document is smaller than the stage', () => {
  const docW = 1024;
  const docH = 704;
  let zoom = 1;
  // The canvas on screen, as the page measures it after each layout.
  let rect = { left: STAGE.innerLeft + 40, top: STAGE.innerTop + 40, width: docW, height: docH };
  const pointer = { clientX: 700, clientY: 260 };
  const docPoint = (r) => [((pointer.clientX - r.left) * docW) / r.width, ((pointer.clientY - r.top) * docH) / r.height];
  const start = docPoint(rect);
  // In to the upper limit, then out past the point where the document no longer fills the stage.
  const deltas = [...Array(40).fill(-1), ...Array(70).fill(1)];
  for (const deltaY of deltas) {
    zoom = clampZoom(wheelZoom(zoom, deltaY));
    const anchor = { ...pointer, fx: (pointer.clientX - rect.left) / rect.width, fy: (pointer.clientY - rect.top) / rect.height };
    const layout = zoomLayout(docW, docH, zoom, STAGE, anchor);
    assert.ok(layout.scrollLeft >= 0 && layout.scrollTop >= 0, 'the content holds the scroll offsets');
    assert.ok(Number.isInteger(layout.scrollLeft) && Number.isInteger(layout.scrollTop), 'whole scroll offsets');
    assert.ok(layout.left >= 40 && layout.top >= 40);
    assert.ok(layout.contentWidth - layout.left - layout.width >= 40, 'a margin on the right');
    // The web view drops the fraction of a scroll offset it is given.
    rect = {
      left: STAGE.innerLeft + layout.left - Math.trunc(layout.scrollLeft),
      top: STAGE.innerTop + layout.top - Math.trunc(layout.scrollTop),
      width: layout.width,
      height: layout.height,
    };
    const [x, y] = docPoint(rect);
    // The canvas size is rounded to whole CSS pixels; the point drifts by less than one of them.
    assert.ok(Math.abs(x - start[0]) * zoom < 1 && Math.abs(y - start[1]) * zoom < 1, `zoom ${zoom}: (${x}, ${y})`);
  }
  assert.equal(zoom, 0.05, 'seventy steps out from 16 end at the lower limit');
  // Not re-centred: the small document sits where the pointer held it.
  const centred = zoomLayout(docW, docH, zoom, STAGE, null);
  assert.notEqual(rect.left, STAGE.innerLeft + centred.left - centred.scrollLeft);
});
