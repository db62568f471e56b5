import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeCore } from './support/fake-core-xhr.mjs';

// The tools reach the native core; the manager's routing never calls it here.
const core = installFakeCore();
const { ToolManager } = await import('../../web/src/tools/tool-manager.js');

// The document is 1024 × 704, shown at half size with its top-left corner
// at client (100, 50).
const RECT = { left: 100, top: 50, width: 512, height: 352 };
const client = (x, y) => ({ clientX: RECT.left + x / 2, clientY: RECT.top + y / 2 });

function pointer(type, x, y, extra = {}) {
  return Object.assign(new Event(type), { button: 0, pointerId: 1, shiftKey: false, ...client(x, y), ...extra });
}

function recordingContext(log) {
  return new Proxy({}, {
    get: (target, key) => (key in target ? target[key] : (...args) => log.push([key, ...args])),
    set: (target, key, value) => { target[key] = value; return true; },
  });
}

function setup({ layers = [{ name: 'Background' }] } = {}) {
  const calls = [];
  const overlayLog = [];
  const holds = new Set();
  const overlay = Object.assign(new EventTarget(), {
    width: 512, height: 352, style: {},
    getContext: () => recordingContext(overlayLog),
    setPointerCapture: (id) => calls.push(['capture', id]),
  });
  const win = Object.assign(new EventTarget(), { devicePixelRatio: 2 });
  const layerObjects = layers.map((l) => ({ ...l, cancelPreview: () => calls.push(['cancelPreview', l.name]) }));
  const app = {
    layers: layerObjects,
    activeIndex: 0,
    selection: null,
    state: { size: 24, brushStyle: 'smooth' },
    compositor: { width: 1024, height: 704 },
    activeLayer: () => app.layers[app.activeIndex] ?? null,
    brushParams: () => ({ size: app.state.size, hardness: 0.7, flow: 1, style: app.state.brushStyle, chalk: app.state.brushStyle === 'chalk' }),
    color: () => ({ r: 1, g: 0, b: 0, a: 1 }),
    getZoom: () => 0.5,
    setStatusPos: (p) => { app.lastPointer = p; },
    requestRender: () => calls.push(['render']),
    history: {
      push: (layer, label) => calls.push(['push', layer.name, label]),
      beginLiveEdit: () => {
        const hold = {};
        holds.add(hold);
        return () => holds.delete(hold);
      },
    },
    brushEngine: {
      beginStroke: () => calls.push(['beginStroke']),
      setActiveSelectionMask: (s) => calls.push(['mask', s]),
      strokeSegment: (x0, y0, x1, y1, o) => calls.push(['segment', [x0, y0, x1, y1], { size: o.size, erase: o.erase, chalk: o.chalk }]),
      updateStrokePreview: (layer, erase) => calls.push(['preview', layer.name, erase]),
      endStroke: (layer, erase) => calls.push(['endStroke', layer.name, erase]),
      clearActiveSelectionMask: () => calls.push(['clearMask']),
    },
    stage: { scrollLeft: 0, scrollTop: 0 },
  };
  const glCanvas = { getBoundingClientRect: () => RECT };
  const manager = new ToolManager(app, overlay, { glCanvas, win });
  app.toolManager = manager;
  const take = () => calls.splice(0).filter(([name]) => name !== 'render');
  return { app, manager, overlay, win, calls, take, holds, overlayLog };
}

test('a stroke: one history entry at the press, one segment per move, committed at the release', () => {
  const { manager, overlay, win, take, holds } = setup();
  assert.equal(manager.current, manager.tools.brush);
  overlay.dispatchEvent(pointer('pointerdown', 10, 20));
  assert.equal(holds.size, 1, 'undo is held off while the stroke is live');
  overlay.dispatchEvent(pointer('pointermove', 30, 20));
  overlay.dispatchEvent(pointer('pointermove', 30, 60));
  win.dispatchEvent(pointer('pointerup', 30, 60));
  assert.equal(holds.size, 0);
  const brush = { size: 24, erase: false, chalk: false };
  assert.deepEqual(take(), [
    ['capture', 1],
    ['push', 'Background', 'Brush stroke'],
    ['beginStroke'],
    ['mask', null],
    ['segment', [10, 20, 10, 20], brush],
    ['preview', 'Background', false],
    ['segment', [10, 20, 30, 20], brush],
    ['preview', 'Background', false],
    ['segment', [30, 20, 30, 60], brush],
    ['preview', 'Background', false],
    ['endStroke', 'Background', false],
  ]);
  assert.equal(manager.pointerDown, false);
});

test('erase and chalk come from the tool, chalk also from the brush style', () => {
  const cases = [
    ['brush', 'smooth', 'Brush stroke', false, false],
    ['chalk', 'smooth', 'Brush stroke', false, true],
    ['eraser', 'smooth', 'Erase', true, false],
    ['eraser', 'chalk', 'Erase', true, true],
    ['brush', 'chalk', 'Brush stroke', false, true],
  ];
  for (const [tool, style, label, erase, chalk] of cases) {
    const { app, manager, overlay, win, take } = setup();
    app.state.brushStyle = style;
    manager.select(tool);
    overlay.dispatchEvent(pointer('pointerdown', 0, 0));
    win.dispatchEvent(pointer('pointerup', 0, 0));
    const calls = take();
    assert.deepEqual(calls.find((c) => c[0] === 'push'), ['push', 'Background', label], tool);
    assert.deepEqual(calls.find((c) => c[0] === 'segment')[2], { size: 24, erase, chalk }, `${tool} ${style}`);
    assert.deepEqual(calls.at(-1), ['endStroke', 'Background', erase], tool);
  }
});

test('options are read afresh for every segment', () => {
  const { app, overlay, win, take } = setup();
  overlay.dispatchEvent(pointer('pointerdown', 0, 0));
  app.state.size = 80;
  overlay.dispatchEvent(pointer('pointermove', 4, 0));
  win.dispatchEvent(pointer('pointerup', 4, 0));
  assert.deepEqual(take().filter((c) => c[0] === 'segment').map((c) => c[2].size), [24, 80]);
});

test('only the primary button presses; releases and hover moves without a press paint nothing', () => {
  const { app, overlay, win, take, holds } = setup();
  overlay.dispatchEvent(pointer('pointerdown', 5, 5, { button: 2 }));
  overlay.dispatchEvent(pointer('pointerdown', 5, 5, { button: 1 }));
  overlay.dispatchEvent(pointer('pointermove', 200, 100));
  win.dispatchEvent(pointer('pointerup', 200, 100));
  assert.deepEqual(take(), []);
  assert.equal(holds.size, 0);
  // The hover move still updated the status position in document pixels.
  assert.deepEqual(app.lastPointer, { x: 200, y: 100 });
});

test('without an active layer a press does nothing', () => {
  const { app, overlay, win, take, holds } = setup();
  app.activeIndex = -1;
  overlay.dispatchEvent(pointer('pointerdown', 5, 5));
  overlay.dispatchEvent(pointer('pointermove', 6, 5));
  win.dispatchEvent(pointer('pointerup', 6, 5));
  assert.deepEqual(take(), [['capture', 1]]);
  assert.equal(holds.size, 0);
});

test('switching tools mid-stroke drops the preview and the new tool gets the release', () => {
  const { manager, overlay, win, take, holds } = setup();
  overlay.dispatchEvent(pointer('pointerdown', 5, 5));
  take();
  manager.select('eraser');
  assert.equal(holds.size, 0);
  overlay.dispatchEvent(pointer('pointermove', 9, 5));
  win.dispatchEvent(pointer('pointerup', 9, 5));
  // The eraser has no stroke of its own running: nothing is drawn or committed.
  assert.deepEqual(take(), [['cancelPreview', 'Background']]);
  assert.equal(manager.pointerDown, false);
});

test('cancel drops the stroke and forgets the press; its history entry stays', () => {
  const { manager, overlay, win, take, holds } = setup();
  overlay.dispatchEvent(pointer('pointerdown', 5, 5));
  manager.current.cancel();
  assert.equal(manager.pointerDown, false);
  assert.equal(holds.size, 0);
  win.dispatchEvent(pointer('pointerup', 5, 5));
  const calls = take();
  assert.ok(calls.some((c) => c[0] === 'push'));
  assert.deepEqual(calls.at(-1), ['cancelPreview', 'Background']);
  assert.ok(!calls.some((c) => c[0] === 'endStroke'));
});

test('a stroke whose layer left the document is dropped, not committed into it', () => {
  const { app, overlay, win, take, holds } = setup();
  overlay.dispatchEvent(pointer('pointerdown', 5, 5));
  take();
  app.layers = [{ name: 'New document', cancelPreview() {} }];
  overlay.dispatchEvent(pointer('pointermove', 9, 5));
  win.dispatchEvent(pointer('pointerup', 9, 5));
  assert.deepEqual(take(), [['cancelPreview', 'Background']]);
  assert.equal(holds.size, 0);
});

test('a failing stroke start releases the history hold and passes the error on', () => {
  const { app, take, holds } = setup();
  app.selection = { x: 0, y: 0, w: 4, h: 4 };
  app.brushEngine.setActiveSelectionMask = () => { throw new Error('core unreachable'); };
  assert.throws(() => app.toolManager.onPointerDown(pointer('pointerdown', 1, 1)), /core unreachable/);
  assert.equal(holds.size, 0);
  assert.deepEqual(take().map((c) => c[0]), ['capture', 'push', 'beginStroke', 'cancelPreview']);
});

test('a cancelled pointer ends the press like a release', () => {
  const { overlay, win, take, holds } = setup();
  overlay.dispatchEvent(pointer('pointerdown', 5, 5));
  win.dispatchEvent(pointer('pointercancel', 5, 5));
  assert.equal(holds.size, 0);
  assert.deepEqual(take().at(-1), ['endStroke', 'Background', false]);
});

test('the overlay maps document pixels to its bitmap and the brush cursor keeps its screen width', () => {
  const { manager, overlay, overlayLog } = setup();
  overlay.style.left = '30px';
  overlay.style.top = '8px';
  manager.clearOverlay();
  // Half size on screen, device pixel ratio 2: one document pixel is one
  // bitmap pixel; the overlay's offset inside the document moves it back.
  assert.deepEqual(overlayLog.filter((c) => c[0] === 'setTransform'), [
    ['setTransform', 1, 0, 0, 1, 0, 0],
    ['setTransform', 1, 0, 0, 1, -60, -16],
  ]);
  overlayLog.length = 0;
  manager.drawBrushCursor(50, 40);
  assert.deepEqual(overlayLog.filter((c) => c[0] === 'arc').map((c) => c.slice(1, 4)), [[50, 40, 12], [50, 40, 14]]);
});

test('the manager builds the fourteen tools in order and refuses other ids', () => {
  const { manager } = setup();
  assert.deepEqual(Object.keys(manager.tools), [
    'brush', 'chalk', 'eraser', 'line', 'curve', 'rect', 'ellipse', 'fill', 'eyedropper', 'move', 'pan', 'select', 'lasso', 'wand',
  ]);
  assert.throws(() => manager.select('smudge'), /no tool "smudge"/);
  assert.equal(manager.current, manager.tools.brush);
});

test('a tool selected in mid-press ignores the moves and the release of that press', () => {
  for (const id of ['line', 'curve', 'rect', 'ellipse', 'fill', 'eyedropper', 'move', 'pan', 'select', 'lasso', 'wand']) {
    const { app, manager, overlay, win, take } = setup();
    app.setSelection = () => assert.fail(`${id} changed the selection`);
    overlay.dispatchEvent(pointer('pointerdown', 10, 10));
    manager.select(id);
    take();
    overlay.dispatchEvent(pointer('pointermove', 40, 30, { shiftKey: true }));
    overlay.dispatchEvent(pointer('pointermove', 80, 50));
    win.dispatchEvent(pointer('pointerup', 90, 60));
    assert.deepEqual(take().filter(([name]) => name !== 'cancelPreview'), [], id);
    assert.equal(manager.pointerDown, false, id);
    assert.equal(app.stage.scrollLeft, 0, id);
  }
});

test('losing the pointer capture ends the press like a release', () => {
  const { manager, overlay, win, take } = setup();
  overlay.dispatchEvent(pointer('pointerdown', 10, 20));
  overlay.dispatchEvent(Object.assign(new Event('lostpointercapture'), { pointerId: 1, clientX: 0, clientY: 0 }));
  assert.equal(manager.pointerDown, false);
  assert.deepEqual(take().at(-1), ['endStroke', 'Background', false]);
  // The release that follows reaches no tool.
  win.dispatchEvent(pointer('pointerup', 10, 20));
  assert.deepEqual(take(), []);
});

test('line clicks and drags: which releases place points and which draw', () => {
  // Each step: [press x, y, release x, y, time in ms]; the result is the
  // placed points afterwards and the segments drawn, if any.
  const cases = [
    ['a drag longer than 3 pixels draws at once', [[0, 0, 4, 0, 0]], [], [[0, 0, 4, 0]]],
    ['a drag of 3 pixels places the press point', [[0, 0, 3, 0, 0]], [[0, 0]], null],
    ['two clicks place two points', [[0, 0, 0, 0, 0], [10, 0, 10, 0, 1000]], [[0, 0], [10, 0]], null],
    ['a click near the last point draws', [[0, 0, 0, 0, 0], [10, 0, 10, 0, 1000], [14, 0, 14, 0, 2000]], [],
      [[0, 0, 10, 0]]],
    ['a quick second click near the last tap draws', [[0, 0, 0, 0, 0], [20, 0, 20, 0, 1000], [40, 0, 40, 0, 2000],
      [45, 0, 45, 0, 2300]], [], [[0, 0, 20, 0], [20, 0, 40, 0]]],
    ['a slow second click near the last tap places a point', [[0, 0, 0, 0, 0], [20, 0, 20, 0, 1000], [40, 0, 40, 0, 2000],
      [45, 0, 45, 0, 2500]], [[0, 0], [20, 0], [40, 0], [45, 0]], null],
    ['a quick click 6 pixels from the tap places a point', [[0, 0, 0, 0, 0], [20, 0, 20, 0, 100], [26, 0, 26, 0, 200]],
      [[0, 0], [20, 0], [26, 0]], null],
  ];
  for (const [name, steps, placed, segments] of cases) {
    const { manager, take } = setup();
    const tool = manager.tools.line;
    let clock = 0;
    tool.now = () => clock;
    for (const [dx, dy, ux, uy, t] of steps) {
      clock = t;
      tool.onDown({ x: dx, y: dy });
      tool.onUp({ x: ux, y: uy });
    }
    assert.deepEqual(tool.points.map((p) => [p.x, p.y]), placed, name);
    const calls = take();
    const drawn = calls.filter(([n]) => n === 'segment').map(([, s]) => s);
    assert.deepEqual(drawn, segments ?? [], name);
    if (segments) {
      assert.deepEqual(calls.find(([n]) => n === 'push'), ['push', 'Background', 'Line'], name);
      assert.deepEqual(calls.at(-1), ['clearMask'], name);
    }
  }
});

test('Escape drops the placed points, a tool switch draws them', () => {
  const { manager, take } = setup();
  const tool = manager.tools.line;
  manager.select('line');
  tool.points = [{ x: 0, y: 0 }, { x: 10, y: 0 }];
  tool.cancel();
  manager.select('brush');
  assert.deepEqual(take().filter(([n]) => n === 'segment'), []);
  manager.select('line');
  tool.points = [{ x: 0, y: 0 }, { x: 10, y: 0 }];
  manager.select('brush');
  assert.deepEqual(take().filter(([n]) => n === 'segment').map(([, s]) => s), [[0, 0, 10, 0]]);
});

test('a curve the core refuses to sample leaves no history entry and no mask behind', () => {
  const { manager, take } = setup();
  const refuse = ({ op }) => (op === 'catmull_rom'
    ? { status: 400, body: new TextEncoder().encode('Too many curve points') }
    : { status: 200, body: new Uint8Array(0) });
  const answer = core.respond;
  core.respond = refuse;
  try {
    const tool = manager.tools.curve;
    tool.points = [{ x: 0, y: 0 }, { x: 10, y: 5 }, { x: 20, y: 0 }];
    assert.throws(() => tool.commitNow(), /Too many curve points/);
  } finally {
    core.respond = answer;
  }
  assert.deepEqual(take(), []);
});
