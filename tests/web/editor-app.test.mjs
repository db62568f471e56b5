import test from 'node:test';
import assert from 'node:assert/strict';
import { createApp } from '../../web/src/app/create-app.js';
import { createRenderScheduler } from '../../web/src/app/render-scheduler.js';
import { createStatusMessages } from '../../web/src/app/status-bar.js';

function fakeElement() {
  return { value: '', textContent: '', style: {} };
}

function fakePage() {
  const elements = Object.fromEntries(
    ['color-input', 'color-swatch', 'readout-hex', 'alpha-input', 'status-pos', 'status-msg'].map((id) => [id, fakeElement()]),
  );
  const frames = [];
  return {
    elements,
    frames,
    page: {
      byId: (id) => elements[id] ?? null,
      stage: fakeElement(),
      statusMsg: elements['status-msg'],
      statusPos: elements['status-pos'],
      requestFrame: (callback) => frames.push(callback),
      win: globalThis,
    },
  };
}

test('the application object starts with the documented members and tool options', () => {
  const { page } = fakePage();
  const { app } = createApp(page, { Layer: class {} });
  assert.deepEqual(Object.keys(app).slice(0, 8),
    ['layers', 'activeIndex', 'zoom', 'stage', 'state', 'selection', 'clipboard', 'systemClipboard']);
  assert.deepEqual(app.state, {
    color: { r: 0.227, g: 0.627, b: 1, a: 1 }, size: 24, hardness: 0.7, flow: 1, wandTolerance: 32,
    wandSampleMerged: true, fillTolerance: 32, fillMode: 'contiguous', brushStyle: 'smooth',
  });
  assert.equal(app.stage, page.stage);
  assert.equal(app.color(), app.state.color, 'color() gives the record itself');
});

test('setColor writes the hex, RGB and alpha controls; missing ones are skipped', () => {
  const { page, elements } = fakePage();
  const { app } = createApp(page, { Layer: class {} });
  const colour = { r: 1, g: 0.5, b: 0, a: 0.25 };
  app.setColor(colour);
  assert.equal(app.color(), colour);
  assert.equal(elements['color-input'].value, '#ff8000');
  assert.equal(elements['color-swatch'].style.background, '#ff8000');
  assert.equal(elements['readout-hex'].textContent, '#ff8000');
  assert.equal(elements['alpha-input'].value, '0.25');
  // No "readout-rgb" element in this page: nothing fails.
  delete elements['color-input'];
  elements['readout-rgb'] = fakeElement();
  app.setColor({ r: 0.227, g: 0.627, b: 1, a: 1 });
  assert.equal(elements['readout-rgb'].textContent, '58, 160, 255');
});

test('active layer, brush parameters and status position', () => {
  const { page, elements } = fakePage();
  const { app } = createApp(page, { Layer: class {} });
  const [a, b] = [{ name: 'a' }, { name: 'b' }];
  app.layers = [a, b];
  app.setActiveLayer(b);
  assert.equal(app.activeLayer(), b);
  app.setActiveLayer({ name: 'elsewhere' });
  assert.equal(app.activeIndex, -1);
  assert.equal(app.activeLayer(), null);

  assert.deepEqual(app.brushParams(), { size: 24, hardness: 0.7, flow: 1, style: 'smooth', chalk: false });
  app.state.brushStyle = 'chalk';
  assert.deepEqual(app.brushParams(), { size: 24, hardness: 0.7, flow: 1, style: 'chalk', chalk: true });

  app.setStatusPos({ x: 10.9, y: -0.5 });
  assert.deepEqual(app.lastPointer, { x: 10.9, y: -0.5 });
  assert.equal(elements['status-pos'].textContent, 'x 10  y -1');
});

test('ten redraw requests before a frame give one composite of the state at frame time', () => {
  const { page, frames } = fakePage();
  const { app } = createApp(page, { Layer: class {} });
  const drawn = [];
  app.compositor = { compositeToScreen: (layers) => drawn.push(layers.map((l) => l.name)) };
  for (let i = 0; i < 10; i++) app.requestRender();
  assert.equal(frames.length, 1);
  app.layers = [{ name: 'late' }];
  frames.shift()();
  assert.deepEqual(drawn, [['late']]);
  // A request made while drawing (or after) asks for the next frame.
  app.requestRender();
  assert.equal(frames.length, 1);
});

test('a redraw requested from inside the draw is not lost', () => {
  const frames = [];
  let draws = 0;
  const request = createRenderScheduler((cb) => frames.push(cb), () => {
    draws++;
    if (draws === 1) request();
  });
  request();
  frames.shift()();
  assert.equal(frames.length, 1);
  frames.shift()();
  assert.equal(draws, 2);
});

test('a notice shows for 2.5 s, then the hint; a hint set meanwhile waits for the notice', () => {
  const field = { textContent: '' };
  const timers = [];
  const fakeTimers = {
    setTimeout: (fn, ms) => { timers.push({ fn, ms, live: true }); return timers.length - 1; },
    clearTimeout: (id) => { timers[id].live = false; },
  };
  const status = createStatusMessages(field, fakeTimers);
  status.setToolHint('Drag to paint on the active layer');
  assert.equal(field.textContent, 'Drag to paint on the active layer');
  status.toast('first');
  status.toast('second');
  assert.equal(field.textContent, 'second');
  assert.deepEqual(timers.map((t) => [t.ms, t.live]), [[2500, false], [2500, true]]);
  status.setToolHint('Drag to erase on the active layer');
  assert.equal(field.textContent, 'second');
  timers[1].fn();
  assert.equal(field.textContent, 'Drag to erase on the active layer');
  status.setToolHint('Drag to paint with a grainy stroke');
  assert.equal(field.textContent, 'Drag to paint with a grainy stroke');
});
