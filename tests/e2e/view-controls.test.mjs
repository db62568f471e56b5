// The document view, the tool bar and tool strip, the cursor size and the
// colour panel in the real page, and the view command through MCP.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { useEditor } from './editor-program.mjs';

const run = promisify(execFile);
const editor = useEditor();

// Page helpers: the stage's inner rectangle and the canvas and overlay as measured.
const VIEW_PRELUDE = `
const stage = document.getElementById('stage');
const glCanvas = document.getElementById('gl-canvas');
const overlay = document.getElementById('overlay-canvas');
const frames = (n = 2) => new Promise((resolve) => {
  const step = () => (n-- <= 0 ? resolve() : requestAnimationFrame(step));
  step();
});
function measure() {
  const s = stage.getBoundingClientRect();
  const inner = { left: s.left + stage.clientLeft, top: s.top + stage.clientTop, width: stage.clientWidth, height: stage.clientHeight };
  const c = glCanvas.getBoundingClientRect();
  const o = overlay.getBoundingClientRect();
  return {
    inner,
    canvas: { left: c.left, top: c.top, width: c.width, height: c.height },
    overlay: { left: o.left, top: o.top, width: o.width, height: o.height, bitmap: [overlay.width, overlay.height] },
    zoom: app.zoom,
    zoomText: document.getElementById('status-zoom').textContent,
  };
}
function docPointAt(clientX, clientY) {
  const c = glCanvas.getBoundingClientRect();
  return [(clientX - c.left) * app.compositor.width / c.width, (clientY - c.top) * app.compositor.height / c.height];
}
`;

// The visible part of the canvas inside the stage, which the overlay must cover.
function visiblePart({ inner, canvas }) {
  const left = Math.max(inner.left, canvas.left);
  const top = Math.max(inner.top, canvas.top);
  const right = Math.min(inner.left + inner.width, canvas.left + canvas.width);
  const bottom = Math.min(inner.top + inner.height, canvas.top + canvas.height);
  return { left, top, width: Math.max(0, right - left), height: Math.max(0, bottom - top) };
}

function assertOverlayCoversVisiblePart(view, label) {
  const visible = visiblePart(view);
  for (const key of ['left', 'top', 'width', 'height']) {
    assert.ok(Math.abs(view.overlay[key] - visible[key]) < 0.51, `${label}: overlay ${key} ${view.overlay[key]} vs ${visible[key]}`);
  }
  assert.deepEqual(view.overlay.bitmap, [Math.max(1, Math.round(visible.width)), Math.max(1, Math.round(visible.height))],
    `${label}: overlay bitmap at device resolution`);
}

test('fit to window in stages of measured sizes: zoom, size, centring and overlay', async () => {
  const cases = [
    // stage size, document size, expected zoom (null: from the stage size), canvas size
    [[1000, 700], [1024, 704], 620 / 704, [902, 620]],
    [[1000, 700], [200, 100], 1, [200, 100]],
    [[500, 900], [300, 2000], null, null],
    // Narrower than the fit margin: the smallest zoom, and the 40-pixel
    // margins make the content scroll.
    [[60, 60], [1024, 704], 0.05, [51, 35]],
  ];
  for (const [[sw, sh], [dw, dh], zoom, size] of cases) {
    const view = await editor.page(`${VIEW_PRELUDE}
      stage.style.width = '${sw}px';
      stage.style.height = '${sh}px';
      app.newDocument(${dw}, ${dh});
      await frames();
      return measure();
    `);
    const label = `${dw}×${dh} in ${sw}×${sh}`;
    if (sw > 80) assert.deepEqual([view.inner.width, view.inner.height], [sw, sh], `${label}: no scroll bars after fitting`);
    const expectedZoom = zoom ?? Math.max(0.05, Math.min(1, (sw - 80) / dw, (sh - 80) / dh));
    assert.ok(Math.abs(view.zoom - expectedZoom) < 1e-12, `${label}: zoom ${view.zoom}`);
    assert.equal(view.zoomText, `${Math.round(expectedZoom * 100)}%`);
    const [w, h] = size ?? [Math.max(1, Math.round(dw * expectedZoom)), Math.max(1, Math.round(dh * expectedZoom))];
    assert.deepEqual([view.canvas.width, view.canvas.height], [w, h], label);
    // Centred in the stage; scroll offsets are whole pixels.
    assert.ok(Math.abs(view.canvas.left - view.inner.left - (sw - w) / 2) <= 0.5, `${label}: left ${view.canvas.left}`);
    assert.ok(Math.abs(view.canvas.top - view.inner.top - (sh - h) / 2) <= 0.5, `${label}: top ${view.canvas.top}`);
    assertOverlayCoversVisiblePart(view, label);
  }
  await editor.page(`${VIEW_PRELUDE} stage.style.width = '1000px'; stage.style.height = '700px'; app.newDocument(1024, 704);`);
});

test('zoom limits, values that are not numbers, and the zoom about the stage centre', async () => {
  const result = await editor.page(`${VIEW_PRELUDE}
    const out = {};
    app.setZoom(100);
    out.high = [app.zoom, document.getElementById('status-zoom').textContent];
    app.setZoom(0.01);
    out.low = [app.zoom, document.getElementById('status-zoom').textContent];
    app.setZoom(1.5);
    const before = JSON.stringify(measure());
    out.ignored = [NaN, Infinity, -Infinity, undefined, '2', null].map((z) => {
      app.setZoom(z);
      return JSON.stringify(measure()) === before;
    });
    // zoomAtCenter keeps the document point at the stage's centre in place.
    const m = measure();
    const cx = m.inner.left + m.inner.width / 2;
    const cy = m.inner.top + m.inner.height / 2;
    const centre = docPointAt(cx, cy);
    app.zoomAtCenter(4);
    await frames();
    out.centreAfter = docPointAt(cx, cy);
    out.centre = centre;
    out.zoomed = measure();
    stage.scrollLeft += 137;
    stage.scrollTop -= 91;
    await frames();
    out.scrolled = measure();
    return out;
  `);
  assert.deepEqual(result.high, [16, '1600%']);
  assert.deepEqual(result.low, [0.05, '5%']);
  assert.deepEqual(result.ignored, [true, true, true, true, true, true]);
  assert.equal(result.zoomed.zoom, 4);
  for (const axis of [0, 1]) {
    assert.ok(Math.abs(result.centreAfter[axis] - result.centre[axis]) * 4 <= 1, `centre ${result.centre} → ${result.centreAfter}`);
  }
  assertOverlayCoversVisiblePart(result.zoomed, 'zoomed to 4');
  assertOverlayCoversVisiblePart(result.scrolled, 'scrolled');
  assert.notEqual(result.scrolled.canvas.left, result.zoomed.canvas.left, 'the scroll moved the canvas');
});

test('the wheel zooms one step per event about the pointer; a horizontal wheel scrolls', async () => {
  const result = await editor.page(`${VIEW_PRELUDE}
    app.zoomToFit();
    const m = measure();
    // A point in the canvas's right upper quarter; pointer events carry whole pixels.
    const pointer = { clientX: Math.round(m.canvas.left + m.canvas.width * 0.8), clientY: Math.round(m.canvas.top + m.canvas.height * 0.3) };
    const start = docPointAt(pointer.clientX, pointer.clientY);
    const wheel = (deltaX, deltaY) => {
      const event = new WheelEvent('wheel', { deltaX, deltaY, ...pointer, bubbles: true, cancelable: true });
      overlay.dispatchEvent(event);
      return event.defaultPrevented;
    };
    const steps = [];
    const deltas = [...Array(35).fill(-3), ...Array(70).fill(240)];
    for (const deltaY of deltas) {
      const zoom = app.zoom;
      const consumed = wheel(0, deltaY);
      const point = docPointAt(pointer.clientX, pointer.clientY);
      steps.push({ from: zoom, to: app.zoom, consumed, drift: Math.hypot(point[0] - start[0], point[1] - start[1]) * app.zoom });
    }
    const zoomBefore = app.zoom;
    const horizontalConsumed = wheel(40, 0);
    await frames();
    const end = measure();
    return { steps, horizontal: { consumed: horizontalConsumed, zoomSame: app.zoom === zoomBefore }, end };
  `);
  for (const [i, step] of result.steps.entries()) {
    const wanted = Math.min(16, Math.max(0.05, i < 35 ? step.from * 1.1 : step.from / 1.1));
    assert.ok(Math.abs(step.to - wanted) < 1e-12, `step ${i}: ${step.from} → ${step.to}`);
    assert.equal(step.consumed, true);
    // Layout places the canvas in 1/64-pixel units: the point stays within
    // a fraction of a pixel instead of creeping away step by step.
    assert.ok(step.drift < 0.5, `step ${i} at zoom ${step.to}: the point moved ${step.drift} CSS px`);
  }
  assert.equal(result.steps.at(34).to, 16, 'thirty-five steps in reach the upper limit');
  assert.equal(result.steps.at(-1).to, 0.05, 'seventy steps out reach the lower limit');
  assert.deepEqual(result.horizontal, { consumed: false, zoomSame: true });
  assertOverlayCoversVisiblePart(result.end, 'after wheeling');
});

test('each tool shows exactly its tool-strip groups, hint, button and cursor', async () => {
  const HINTS = {
    brush: 'Drag to paint on the active layer',
    fill: 'Click to fill matching pixels with the current colour',
    pan: 'Drag to pan · Mouse wheel to zoom',
    lasso: 'Drag around the area you want to select',
  };
  const BRUSH = ['size-input', 'hardness-input', 'flow-input', 'brush-style'];
  const FILL = ['fill-tolerance', 'fill-mode-contiguous', 'fill-mode-global'];
  const WAND = ['wand-tolerance', 'wand-sample-merged', 'deselect-btn'];
  const cases = [
    ['brush', BRUSH, 'crosshair'], ['chalk', [], 'crosshair'], ['eraser', BRUSH, 'crosshair'],
    ['line', BRUSH, 'crosshair'], ['curve', BRUSH, 'crosshair'], ['rect', [], 'crosshair'],
    ['ellipse', [], 'crosshair'], ['fill', FILL, 'crosshair'], ['eyedropper', [], 'copy'],
    ['move', [], 'move'], ['pan', [], 'hand'], ['select', WAND, 'crosshair'],
    ['lasso', WAND, 'crosshair'], ['wand', WAND, 'crosshair'],
  ];
  const seen = await editor.page(`
    // Tools that this build does not have yet get inert stand-ins, so the
    // strip is checked for every tool id.
    for (const id of ${JSON.stringify(cases.map(([id]) => id))}) app.toolManager.tools[id] ??= {};
    const controls = [...document.querySelectorAll('#toolstrip input, #toolstrip select, #toolstrip button')];
    const out = {};
    for (const id of Object.keys(app.toolManager.tools)) {
      hooks.selectTool(id);
      out[id] = {
        visible: controls.filter((c) => c.getClientRects().length > 0).map((c) => c.id),
        active: [...document.querySelectorAll('#toolbar .tool-btn.active')].map((b) => b.dataset.tool),
        cursor: document.getElementById('overlay-canvas').style.cursor,
        hint: document.getElementById('status-msg').textContent,
        current: hooks.currentTool(),
      };
    }
    hooks.selectTool('brush');
    return out;
  `);
  for (const [id, visible, cursor] of cases) {
    const got = seen[id];
    assert.deepEqual(got.visible, visible, `${id}: visible controls`);
    assert.deepEqual(got.active, [id], `${id}: the one active button`);
    assert.equal(got.current, id);
    if (cursor === 'hand') assert.match(got.cursor, /^url\("data:image\/svg\+xml,.*"\) 15 13, grab$/, `${id}: open hand`);
    else assert.equal(got.cursor, cursor, `${id}: cursor`);
    if (HINTS[id]) assert.equal(got.hint, HINTS[id]);
  }
});

test('the option controls write the tool options and show their values', async () => {
  const result = await editor.page(`
    const byId = (id) => document.getElementById(id);
    const set = (id, value, type = 'input') => {
      byId(id).value = String(value);
      byId(id).dispatchEvent(new Event(type, { bubbles: true }));
    };
    const out = {};
    const swatchBefore = byId('color-swatch').style.background;
    set('size-input', 40);
    set('hardness-input', 50);
    set('flow-input', 25);
    set('fill-tolerance', 64);
    set('wand-tolerance', 0);
    set('alpha-input', 0.4);
    out.outputs = ['size-out', 'hardness-out', 'flow-out', 'fill-tolerance-out', 'wand-tolerance-out'].map((id) => byId(id).textContent);
    out.afterSliders = structuredClone(app.state);
    out.swatchKept = byId('color-swatch').style.background === swatchBefore;
    const toggle = (id, checked) => {
      byId(id).checked = checked;
      byId(id).dispatchEvent(new Event('change', { bubbles: true }));
    };
    toggle('fill-mode-global', true);
    toggle('wand-sample-merged', false);
    out.choices = [app.state.fillMode, app.state.wandSampleMerged];
    toggle('fill-mode-contiguous', true);
    toggle('wand-sample-merged', true);
    out.choicesBack = [app.state.fillMode, app.state.wandSampleMerged];
    set('brush-style', 'chalk', 'change');
    out.chalk = [app.state.brushStyle, byId('palette').children.length, byId('status-msg').textContent, byId('palette').firstElementChild.title];
    set('brush-style', 'smooth', 'change');
    out.smooth = [app.state.brushStyle, byId('palette').children.length, byId('status-msg').textContent];
    set('color-input', '#ff0000');
    out.colour = [structuredClone(app.color()), byId('readout-hex').textContent, byId('readout-rgb').textContent];
    out.sizes = [300, 0, 249, 250.5, NaN].map((n) => { hooks.setBrushSize(n); return [app.state.size, byId('size-input').value, byId('size-out').textContent]; });
    // Put the defaults back for the later tests.
    hooks.setBrushSize(24);
    set('hardness-input', 70);
    set('flow-input', 100);
    set('fill-tolerance', 32);
    set('wand-tolerance', 32);
    app.setColor({ r: 0.227, g: 0.627, b: 1, a: 1 });
    return out;
  `);
  assert.deepEqual(result.outputs, ['40px', '50%', '25%', '64', '0']);
  assert.deepEqual(result.afterSliders, {
    color: { r: 0.227, g: 0.627, b: 1, a: 0.4 }, size: 40, hardness: 0.5, flow: 0.25, wandTolerance: 0,
    wandSampleMerged: true, fillTolerance: 64, fillMode: 'contiguous', brushStyle: 'smooth',
  });
  assert.equal(result.swatchKept, true, 'the alpha slider leaves the swatch alone');
  assert.deepEqual(result.choices, ['global', false]);
  assert.deepEqual(result.choicesBack, ['contiguous', true]);
  assert.deepEqual(result.chalk, ['chalk', 18, 'Chalk — grainy strokes; palette restricted to chalk colours', '#ffffff']);
  assert.deepEqual(result.smooth, ['smooth', 48, 'Smooth brush']);
  assert.deepEqual(result.colour, [{ r: 1, g: 0, b: 0, a: 0.4 }, '#ff0000', '255, 0, 0']);
  assert.deepEqual(result.sizes, [[250, '250', '250px'], [1, '1', '1px'], [249, '249', '249px'], [250, '250', '250px'], [250, '250', '250px']]);
});

test('the swatch opens the pop-over, a palette colour is taken, clicks elsewhere close it', async () => {
  const result = await editor.page(`
    const byId = (id) => document.getElementById(id);
    const popover = byId('color-popover');
    const shown = () => !popover.hidden && popover.getClientRects().length > 0;
    const out = { atStart: shown() };
    byId('color-swatch').click();
    out.opened = shown();
    popover.click();
    out.clickInside = shown();
    const red = [...byId('palette').children].find((b) => b.title === '#b91c1c');
    red.click();
    out.picked = [structuredClone(app.color()), byId('color-swatch').style.background, shown()];
    byId('color-swatch').click();
    document.body.click();
    out.clickOutside = shown();
    byId('color-swatch').click();
    byId('color-swatch').click();
    out.toggled = shown();
    app.setColor({ r: 0.227, g: 0.627, b: 1, a: 1 });
    return out;
  `);
  assert.equal(result.atStart, false);
  assert.equal(result.opened, true);
  assert.equal(result.clickInside, true);
  assert.deepEqual(result.picked, [{ r: 0xb9 / 255, g: 0x1c / 255, b: 0x1c / 255, a: 1 }, 'rgb(185, 28, 28)', false]);
  assert.equal(result.clickOutside, false);
  assert.equal(result.toggled, false);
});

async function systemClipboardText() {
  const { stdout } = await run('xclip', ['-selection', 'clipboard', '-o'], { timeout: 5000 });
  return stdout;
}

test('the HEX and RGB rows copy to the system clipboard; "Copied!" only when a copy happened', async () => {
  for (const [row, text] of [['copy-hex', '#3aa0ff'], ['copy-rgb', '58, 160, 255']]) {
    const marked = await editor.page(`
      const row = document.getElementById('${row}');
      row.click();
      await new Promise((resolve) => setTimeout(resolve, 100));
      return { copied: row.classList.contains('copied'), tip: getComputedStyle(row, '::after').content };
    `);
    assert.deepEqual(marked, { copied: true, tip: '"Copied!"' }, row);
    assert.equal(await systemClipboardText(), text, row);
  }
  const failed = await editor.page(`
    const row = document.getElementById('copy-hex');
    await new Promise((resolve) => setTimeout(resolve, 1300));
    const afterTime = row.classList.contains('copied');
    // Neither the clipboard call nor the copy command works.
    Object.defineProperty(navigator.clipboard, 'writeText', { configurable: true, value: () => Promise.reject(new Error('NotAllowedError')) });
    document.execCommand = () => false;
    try {
      row.click();
      await new Promise((resolve) => setTimeout(resolve, 100));
      return { afterTime, copied: row.classList.contains('copied'), notice: document.getElementById('status-msg').textContent };
    } finally {
      delete navigator.clipboard.writeText;
      delete document.execCommand;
    }
  `);
  assert.deepEqual(failed, { afterTime: false, copied: false, notice: 'Could not copy to the clipboard' });
});

test('tool-bar tips, group and panel headers, the version badge', async () => {
  const result = await editor.page(`
    const byId = (id) => document.getElementById(id);
    const tip = byId('tool-tooltip');
    const line = document.querySelector('#toolbar [data-tool="line"]');
    const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const out = {};
    line.dispatchEvent(new MouseEvent('mouseover', { bubbles: true, relatedTarget: document.body }));
    await wait(60);
    out.early = tip.hidden;
    await wait(200);
    const rect = line.getBoundingClientRect();
    out.shown = [tip.hidden, tip.textContent, parseFloat(tip.style.left) - rect.right, parseFloat(tip.style.top) - rect.top];
    line.dispatchEvent(new MouseEvent('mouseout', { bubbles: true, relatedTarget: document.body }));
    out.left = tip.hidden;
    line.dispatchEvent(new MouseEvent('mouseover', { bubbles: true, relatedTarget: document.body }));
    await wait(200);
    byId('toolbar').dispatchEvent(new Event('scroll'));
    out.scrolled = tip.hidden;

    const group = line.closest('.tool-group');
    group.querySelector('.tool-group-header').click();
    out.groupClosed = [group.classList.contains('open'), line.getClientRects().length];
    group.querySelector('.tool-group-header').click();
    out.groupOpen = [group.classList.contains('open'), line.getClientRects().length > 0];

    const box = byId('colour-box');
    box.querySelector('.panel-header').click();
    out.collapsed = [box.classList.contains('collapsed'), box.querySelector('.panel-body').getClientRects().length];
    box.querySelector('.panel-header').click();
    out.expanded = box.classList.contains('collapsed');
    out.groups = [...document.querySelectorAll('#toolbar .tool-group')].map((g) => [
      g.querySelector('.tool-group-header').textContent,
      g.classList.contains('open'),
      [...g.querySelectorAll('[data-tool]')].map((b) => b.dataset.tool + ': ' + b.dataset.tip),
    ]);
    out.badge = byId('version-badge').textContent;
    return out;
  `);
  assert.equal(result.early, true, 'no tip before 150 ms');
  assert.deepEqual(result.shown, [false, 'Line (L)', 10, 0]);
  assert.equal(result.left, true);
  assert.equal(result.scrolled, true);
  assert.deepEqual(result.groupClosed, [false, 0]);
  assert.deepEqual(result.groupOpen, [true, true]);
  assert.deepEqual(result.collapsed, [true, 0]);
  assert.equal(result.expanded, false);
  assert.deepEqual(result.groups, [
    ['Draw', true, ['brush: Brush (B)', 'chalk: Chalk (H) — dry, grainy strokes', 'eraser: Eraser (E)', 'line: Line (L)',
      'curve: Curve (C)', 'eyedropper: Colour picker (I)']],
    ['Shapes', true, ['rect: Rectangle (R) — Shift for square', 'ellipse: Ellipse (O) — Shift for circle', 'fill: Fill / paint bucket (G)']],
    ['Select', true, ['select: Rectangle select (S) — Shift for square', 'lasso: Lasso select (K)', 'wand: Magic wand (W)']],
    ['Move', true, ['move: Move layer (M)', 'pan: Pan view (Space)']],
  ]);
  assert.equal(result.badge, 'v1.0.12 (45)');
});

test('the view command zooms, fits and sets the cursor size, which is stored and shown', async () => {
  const fitZoom = await editor.page(`
    const stage = document.getElementById('stage');
    return Math.min(1, (stage.clientWidth - 80) / app.compositor.width, (stage.clientHeight - 80) / app.compositor.height);
  `);
  const cases = [
    [{ zoom: 2 }, { zoom: 2, cursor_size: 'normal' }],
    [{ zoom: '1.5' }, { zoom: 1.5, cursor_size: 'normal' }],
    [{ fit: true, zoom: 3 }, { zoom: fitZoom, cursor_size: 'normal' }],
    [{ zoom: 20 }, { error: 'zoom must be between 0.05 and 16 (got 20)' }],
    [{ zoom: 'big' }, { error: 'zoom must be a number' }],
    [{ cursor_size: 'extra-large' }, { zoom: fitZoom, cursor_size: 'extra-large' }],
    [{ cursor_size: 'huge' }, { error: 'cursor_size must be normal, large or extra-large' }],
    [{ cursor_size: 2 }, { error: 'cursor_size must be normal, large or extra-large' }],
    [{ zoom: 0.5, cursor_size: 'large' }, { zoom: 0.5, cursor_size: 'large' }],
  ];
  for (const [args, expected] of cases) {
    const reply = await editor.tool('view', args);
    if (expected.error) assert.deepEqual(reply, expected, JSON.stringify(args));
    else assert.deepEqual({ zoom: reply.zoom, cursor_size: reply.cursor_size }, expected, JSON.stringify(args));
  }
  const shown = await editor.page(`
    app.toolManager.tools.pan ??= {};
    hooks.selectTool('pan');
    const overlay = document.getElementById('overlay-canvas');
    const open = overlay.style.cursor;
    app.setPanCursor(true);
    const grabbing = overlay.style.cursor;
    const storedLarge = localStorage.getItem('oxapaint:cursor-scale');
    hooks.setCursorScale(1);
    const normal = overlay.style.cursor;
    const stored = localStorage.getItem('oxapaint:cursor-scale');
    hooks.selectTool('brush');
    return { open, grabbing, normal, stored: [storedLarge, stored], scale: hooks.cursorScale() };
  `);
  // Large: a 52-pixel hand with its hot spot at (30, 26); back to normal afterwards.
  assert.match(shown.open, /width%3D%2252%22.*\) 30 26, grab$/);
  assert.match(shown.grabbing, /width%3D%2252%22.*\) 30 26, grabbing$/);
  assert.match(shown.normal, /width%3D%2226%22.*\) 15 13, grab$/);
  assert.deepEqual(shown.stored, ['2', '1']);
  assert.equal(shown.scale, 1);
});

test('the Cursor size menu marks the current size and sets the one clicked, with its notice', async () => {
  const seen = await editor.page(`
    const entries = [...document.querySelectorAll('#cursor-size-menu [data-cursor-scale]')];
    const texts = () => entries.map((e) => e.textContent);
    const out = { start: texts() };
    for (const entry of [entries[2], entries[1], entries[0]]) {
      entry.click();
      out[entry.dataset.cursorScale] = [texts(), hooks.cursorScale(), localStorage.getItem('oxapaint:cursor-scale'),
        document.getElementById('status-msg').textContent];
    }
    out.buildInfo = [...document.querySelectorAll('[data-build-info]')].map((e) => e.textContent);
    return out;
  `);
  assert.deepEqual(seen.start, ['✓ Normal', ' Large', ' Extra large']);
  assert.deepEqual(seen['3'], [[' Normal', ' Large', '✓ Extra large'], 3, '3', 'Cursor size: extra large']);
  assert.deepEqual(seen['2'], [[' Normal', '✓ Large', ' Extra large'], 2, '2', 'Cursor size: large']);
  assert.deepEqual(seen['1'], [['✓ Normal', ' Large', ' Extra large'], 1, '1', 'Cursor size: normal']);
  assert.ok(seen.buildInfo.length >= 1);
  for (const text of seen.buildInfo) assert.equal(text, 'Version 1.0.12 (45). Built November 26, 2026 11:42am');
});
