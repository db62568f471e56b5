import test from 'node:test';
import assert from 'node:assert/strict';
import { installFakeCore } from './support/fake-core-xhr.mjs';
import { COMMAND_NAMES } from '../../web/src/automation/command-names.js';

// The selection and painting commands reach the native core; these checks never call it.
installFakeCore();
const { installAutomation } = await import('../../web/src/automation/install-automation.js');

const BLEND_MODES = ['Normal', 'Multiply', 'Screen', 'Overlay', 'Darken', 'Lighten', 'Difference',
  'Additive', 'Color Burn', 'Color Dodge', 'Exclusion', 'Negation'];

// A history double with a cursor over fixed labels; `refuse` makes every
// restore fail the way a live edit does.
function fakeHistory(labels) {
  const h = {
    labels, cursor: labels.length - 1, refuse: false,
    timeline: () => ({ entries: [...h.labels], cursor: h.cursor }),
    undo: () => (h.refuse || h.cursor < 0 ? false : (h.cursor--, true)),
    redo: () => (h.refuse || h.cursor >= h.labels.length - 1 ? false : (h.cursor++, true)),
    jumpTo: (i) => {
      while (h.cursor > i && h.undo());
      while (h.cursor < i && h.redo());
    },
  };
  return h;
}

function fakeApp() {
  const toasts = [];
  const app = {
    layers: [{ name: 'Background', visible: true, opacity: 1, blendMode: 0 }],
    activeIndex: 0,
    activeLayer: () => app.layers[app.activeIndex] ?? null,
    compositor: { width: 1024, height: 704 },
    history: fakeHistory(['Brush stroke', 'Erase']),
    selection: null,
    clipboard: null,
    zoom: 1,
    state: { color: { r: 0.227, g: 0.627, b: 1, a: 1 }, size: 24, hardness: 0.7, flow: 1, wandTolerance: 32,
      wandSampleMerged: true, fillTolerance: 32, fillMode: 'contiguous', brushStyle: 'smooth' },
    color: () => app.state.color,
    renders: 0,
    requestRender: () => { app.renders++; },
    toast(text) { toasts.push(text); },
    toolManager: { tools: {} },
  };
  return { app, toasts };
}

function install({ desktop = true, invoke } = {}) {
  const { app, toasts } = fakeApp();
  const invoked = [];
  const logged = [];
  const global = {};
  const hooks = { currentTool: () => 'brush' };
  const registry = installAutomation(app, hooks, {
    desktop,
    blendModes: BLEND_MODES,
    global,
    log: (label, error) => logged.push([label, String(error?.message ?? error)]),
    invoke: invoke ?? (async (command, args) => { invoked.push([command, args]); return null; }),
  });
  return { app, toasts, invoked, logged, global, hooks, registry };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 5));

test('installing publishes both entry points and reports readiness once', async () => {
  const { global, invoked, registry } = install();
  await settle();
  assert.deepEqual(invoked, [['automation_ready', undefined]]);
  assert.deepEqual(global.__oxapaint.commands, [...COMMAND_NAMES]);
  assert.equal(global.__oxapaint.commands.length, 25);
  assert.equal(global.__oxapaint.call, registry.call);
  assert.equal(typeof global.__oxapaintAutomation.run, 'function');
});

test('outside the desktop shell only window.__oxapaint is set and nothing is invoked', async () => {
  const { global, invoked } = install({ desktop: false });
  await settle();
  assert.deepEqual(invoked, []);
  assert.equal(global.__oxapaintAutomation, undefined);
  assert.equal((await global.__oxapaint.call('get_state')).ok, true);
});

test('the native entry answers through automation_reply with the request id', async () => {
  const { global, invoked } = install();
  global.__oxapaintAutomation.run(7, 'history', { action: 'list' });
  global.__oxapaintAutomation.run(8, 'nope', {});
  await settle();
  assert.deepEqual(invoked.slice(1), [
    ['automation_reply', { id: 7, reply: {
      ok: true,
      value: { changed: false, entries: ['Brush stroke', 'Erase'], cursor: 1 },
      messages: [],
      summary: {
        document: { width: 1024, height: 704 }, active_layer: { index: 0, name: 'Background' },
        layer_count: 1, selection: null, last_edit: 'Erase',
      },
    } }],
    ['automation_reply', { id: 8, reply: { ok: false, error: 'Unknown command "nope"', messages: [] } }],
  ]);
});

test('failing shell calls are only logged', async () => {
  const { global, logged } = install({ invoke: (command) => { throw new Error(`${command} refused`); } });
  global.__oxapaintAutomation.run(1, 'get_state', {});
  await settle();
  assert.deepEqual(logged, [
    ['automation ready', 'automation_ready refused'],
    ['automation reply', 'automation_reply refused'],
  ]);
});

test('toasts shown during a command come back as its messages and still show', async () => {
  const { app, toasts, registry } = install();
  const reply = await registry.call('run_js', { code: 'app.toast("one"); app.toast("two"); return 3;' });
  assert.deepEqual(reply.value, { result: 3 });
  assert.deepEqual(reply.messages, ['one', 'two']);
  app.toast('outside');
  assert.deepEqual(toasts, ['one', 'two', 'outside']);
});

test('history moves the cursor, reports whether it moved and redraws only then', async () => {
  const { app, registry } = install();
  const call = async (args) => (await registry.call('history', args));
  const steps = [
    [{ action: 'undo' }, { changed: true, cursor: 0 }],
    [{ action: 'redo' }, { changed: true, cursor: 1 }],
    [{ action: 'redo' }, { changed: false, cursor: 1 }],
    [{ action: 'jump', index: -1 }, { changed: true, cursor: -1 }],
    [{ action: 'undo' }, { changed: false, cursor: -1 }],
    [{ action: 'jump', index: '1' }, { changed: true, cursor: 1 }],
    [{ action: 'list' }, { changed: false, cursor: 1 }],
  ];
  let renders = 0;
  for (const [args, expected] of steps) {
    const reply = await call(args);
    assert.equal(reply.ok, true, JSON.stringify(args));
    assert.deepEqual({ changed: reply.value.changed, cursor: reply.value.cursor }, expected, JSON.stringify(args));
    if (expected.changed) renders++;
    assert.equal(app.renders, renders, JSON.stringify(args));
  }
  app.history.refuse = true;
  assert.deepEqual((await call({ action: 'undo' })).value.changed, false);

  const errors = [
    [{}, 'action must be one of: list, undo, redo, jump'],
    [{ action: 'jump' }, 'index must be a number'],
    [{ action: 'jump', index: 2 }, 'index must be between -1 and 1 (got 2)'],
    [{ action: 'jump', index: -2 }, 'index must be between -1 and 1 (got -2)'],
  ];
  for (const [args, text] of errors) assert.equal((await call(args)).error, text, JSON.stringify(args));
});

test('run_js passes app, hooks and call and converts the result', async () => {
  const { app, registry, logged } = install();
  const run = async (code) => registry.call('run_js', { code });
  assert.deepEqual((await run('return 1 + 1')).value, { result: 2 });
  assert.deepEqual((await run('return [hooks.currentTool(), typeof call]')).value, { result: ['brush', 'function'] });
  assert.deepEqual((await run('return app.layers[0].name')).value, { result: 'Background' });
  assert.deepEqual((await run('')).value, { result: null });
  assert.deepEqual((await run('return new Uint8Array(300)')).value, { result: '[Uint8Array length 300]' });
  const nested = await run('const r = await call("history", {action: "undo"}); return [r.ok, r.value.cursor, app.history.cursor]');
  assert.deepEqual(nested.value, { result: [true, 0, 0] });

  const thrown = await run('throw new Error("bad body")');
  assert.deepEqual(thrown, { ok: false, error: 'bad body', messages: [] });
  const syntax = await run('return (');
  assert.equal(syntax.ok, false);
  assert.match(syntax.error, /./);
  assert.deepEqual((await registry.call('run_js', { code: 5 })).error,
    'code must be a string (an async function body; use return)');
  // Errors of the body are unexpected and logged; the argument check is not.
  assert.deepEqual(logged.map(([label]) => label), ['automation run_js', 'automation run_js']);
  assert.equal(app.renders, 1);
});
