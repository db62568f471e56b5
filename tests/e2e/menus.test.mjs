// The menu bar in the real page: its menus and entries, that every entry
// runs its action, the access letters, opening, hover switching, the
// blend-mode and effect lists, failure notices, the menu-bar undo and redo
// buttons and the menu keys.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useEditor } from './editor-program.mjs';

const editor = useEditor();

// Every action replaced by a spy for the body's run; the spies' calls are
// in `calls`.
const WITH_SPIES = (body) => `
const calls = [];
const saved = { ...hooks.actions };
for (const id of Object.keys(hooks.actions)) hooks.actions[id] = () => { calls.push(id); };
try {
  ${body}
} finally {
  Object.assign(hooks.actions, saved);
  document.body.click();
}`;

// [title, access letter, entries]; an entry is [text, shortcut label,
// action, access letter], "—" a separator, or a caption / list id.
const MENUS = [
  ['File', 'f', [
    ['New…', null, 'new', 'n'],
    ['Open image as document… (JPG/PNG/WebP/EXR)', null, 'open', 'o'],
    ['Import image as layer…', null, 'import', 'i'],
    '—', ['Recent›', null, null, 'r'], '—',
    ['Save', 'Ctrl+S', 'save', 's'],
    ['Save As…', 'Ctrl+Shift+S', 'save-as', 'a'],
    ['Export PNG…', null, 'export-png', 'p'],
    ['Export JPEG…', null, 'export-jpg', 'j'],
    ['Export WebP…', null, 'export-webp', 'w'],
    '—', ['Exit', null, 'exit', 'x'],
  ]],
  ['Edit', 'e', [
    ['Undo', 'Ctrl+Z', 'undo', null], ['Redo', 'Ctrl+Y', 'redo', null], '—',
    ['Cut', 'Ctrl+X', 'cut', null], ['Copy', 'Ctrl+C', 'copy', null],
    ['Copy merged (all layers)', 'Ctrl+Shift+C', 'copy-merged', null], ['Paste', 'Ctrl+V', 'paste', null],
    ['Select all', 'Ctrl+A', 'select-all', null], ['Deselect', 'Ctrl+D', 'deselect', null],
    ['Crop to Selection', 'Ctrl+Shift+X', 'crop-to-selection', null], '—',
    ['Clear layer', null, 'clear-layer', null],
  ]],
  ['Layers', 'l', [
    ['New layer', null, 'layer-add', null], ['Duplicate layer', null, 'layer-dup', null],
    ['Delete layer', null, 'layer-delete', null], ['Merge down', null, 'layer-merge', null], '—',
    'caption Blend mode (active layer)', 'list blend-menu',
  ]],
  ['Image', 'i', [
    ['Crop to Selection', 'Ctrl+Shift+X', 'crop-to-selection', null], ['Resize image…', null, 'resize', null],
    ['Canvas size…', null, 'canvas-size', null], '—',
    ['Flip horizontal', null, 'flip-h', null], ['Flip vertical', null, 'flip-v', null],
    ['Rotate 90° clockwise', null, 'rot-cw', null], ['Rotate 90° anticlockwise', null, 'rot-ccw', null],
  ]],
  ['Adjust', 'a', [
    ['Brightness / Contrast…', null, null, null], ['Hue / Saturation…', null, null, null],
    ['Invert colours', null, null, null], ['Black and white', null, null, null], ['Sepia', null, null, null],
  ]],
  ['Effects', 't', [['Gaussian Blur…', null, null, null], ['Pixelate…', null, null, null]]],
  ['View', 'v', [
    ['Zoom in', '+', 'zoom-in', null], ['Zoom out', '-', 'zoom-out', null],
    ['Actual size', '1', 'zoom-100', null], ['Fit to window', '0', 'zoom-fit', null], '—',
    'caption Cursor size', 'list cursor-size-menu',
  ]],
  ['Help', 'h', [
    ['Connect an AI agent…', null, 'ai-help', 'i'], ['Check for Updates…', null, 'check-updates', null],
    ['Tip Brindle a coffee', null, 'tip-brindle', null], ['Revision History…', null, 'revision-history', null],
    ['About Oxa Paint…', null, 'about', null],
  ]],
];

const READ_MENUS = `
const entryOf = (node) => {
  if (node.matches('hr, .sep')) return '—';
  if (node.matches('.menu-caption')) return 'caption ' + node.textContent;
  if (node.matches('.menu-list')) return 'list ' + node.id;
  const button = node.matches('button') ? node : node.querySelector('button');
  const kbd = button.querySelector('kbd');
  const text = [...button.childNodes].filter((n) => n !== kbd).map((n) => n.textContent).join('');
  return [text, kbd ? kbd.textContent : null, button.dataset.action ?? null, button.dataset.mnemonic ?? null];
};
return [...document.querySelectorAll('#menubar > .menu')].map((menu) => {
  const button = menu.querySelector('.menu-btn');
  return [button.textContent, button.dataset.mnemonic,
    [...menu.querySelector('.dropdown').children].map(entryOf)];
});`;

test('the eight menus hold their entries, shortcut labels and letters in order', async () => {
  assert.deepEqual(await editor.page(READ_MENUS), MENUS);
  const bar = await editor.page(`
    return [...document.getElementById('menubar').children].map((e) => e.id || e.querySelector('.menu-btn')?.textContent);`);
  assert.deepEqual(bar.slice(0, 4), ['menu-file', 'menu-edit', 'menubar-undo', 'menubar-redo']);
  const dataActions = await editor.page(`
    const all = [...document.querySelectorAll('[data-action]')].map((e) => e.dataset.action);
    return { count: all.length, ids: [...new Set(all)].sort(), table: Object.keys(hooks.actions).sort() };`);
  assert.equal(dataActions.count, 39);
  assert.equal(dataActions.table.length, 38);
  assert.deepEqual(dataActions.ids, dataActions.table);
});

test('access letters are unique per menu and underlined where they are shown', async () => {
  const letters = await editor.page(`
    const underlined = (e) => [...e.querySelectorAll('u')].map((u) => u.textContent.toLowerCase());
    const titles = [...document.querySelectorAll('.menu-btn')];
    return {
      titles: titles.map((b) => [b.dataset.mnemonic, underlined(b), b.getAttribute('aria-keyshortcuts'), b.getAttribute('aria-haspopup')]),
      menus: [...document.querySelectorAll('#menubar > .menu')].map((menu) =>
        [...menu.querySelectorAll('.dropdown [data-mnemonic]')].map((e) => [e.dataset.mnemonic, underlined(e)])),
    };`);
  const titleLetters = letters.titles.map(([letter]) => letter);
  assert.equal(new Set(titleLetters).size, 8);
  for (const [letter, underlined, shortcut, popup] of letters.titles) {
    assert.deepEqual(underlined, [letter]);
    assert.equal(shortcut, `Alt+${letter.toUpperCase()}`);
    assert.equal(popup, 'menu');
  }
  for (const entries of letters.menus) {
    assert.equal(new Set(entries.map(([letter]) => letter)).size, entries.length);
    for (const [letter, underlined] of entries) assert.deepEqual(underlined, [letter]);
  }
});

test('every entry runs its action and closes its menu', async () => {
  const results = await editor.page(WITH_SPIES(`
    const results = [];
    for (const entry of document.querySelectorAll('.dropdown [data-action]')) {
      const menu = entry.closest('.menu');
      const wasDisabled = entry.disabled;
      const wasHidden = entry.hidden;
      entry.disabled = false;
      entry.hidden = false;
      calls.length = 0;
      menu.querySelector('.menu-btn').click();
      const opened = menu.classList.contains('open');
      entry.click();
      results.push({ action: entry.dataset.action, opened, calls: [...calls], open: document.querySelectorAll('.menu.open').length });
      entry.disabled = wasDisabled;
      entry.hidden = wasHidden;
    }
    return results;`));
  assert.equal(results.length, 39);
  for (const { action, ...rest } of results) assert.deepEqual(rest, { opened: true, calls: [action], open: 0 }, action);
});

test('a click toggles a menu, hovering switches only while one is open, any other click closes', async () => {
  const steps = await editor.page(`
    const menu = (id) => document.getElementById(id);
    const open = () => [...document.querySelectorAll('.menu.open')].map((m) => m.id);
    const hover = (id) => menu(id).dispatchEvent(new PointerEvent('pointerenter'));
    const title = (id) => menu(id).querySelector('.menu-btn');
    const steps = [];
    hover('menu-edit'); steps.push(open());
    title('menu-layers').click(); steps.push(open());
    title('menu-layers').click(); steps.push(open());
    title('menu-file').click(); steps.push(open());
    hover('menu-edit'); steps.push(open());
    hover('menu-edit'); steps.push(open());
    document.getElementById('stage').click(); steps.push(open());
    hover('menu-view'); steps.push(open());
    return steps;`);
  assert.deepEqual(steps, [[], ['menu-layers'], [], ['menu-file'], ['menu-edit'], ['menu-edit'], [], []]);
});

test('the blend-mode list is rebuilt when a click opens a menu, not on hover', async () => {
  const lists = await editor.page(`
    const list = () => [...document.querySelectorAll('#blend-menu button')].map((b) => b.textContent);
    const layer = app.activeLayer();
    const before = layer.blendMode;
    const seen = [list()];
    try {
      layer.blendMode = 2;
      document.querySelector('#menu-file .menu-btn').click();
      layer.blendMode = 3;
      document.getElementById('menu-layers').dispatchEvent(new PointerEvent('pointerenter'));
      seen.push(list());
      document.body.click();
      document.querySelector('#menu-layers .menu-btn').click();
      seen.push(list());
    } finally {
      layer.blendMode = before;
      document.body.click();
    }
    return seen;`);
  const names = ['Normal', 'Multiply', 'Screen', 'Overlay', 'Darken', 'Lighten', 'Difference', 'Additive',
    'Color Burn', 'Color Dodge', 'Exclusion', 'Negation'];
  const marked = (index) => names.map((name, i) => (i === index ? `✓ ${name}` : ` ${name}`));
  assert.deepEqual(lists, [marked(0), marked(2), marked(3)]);
});

test('a blend-mode entry sets the mode of the layer active at the click', async (t) => {
  const built = await editor.page(`return typeof app.updateLayer === 'function';`);
  if (!built) {
    t.skip('layer properties are not built yet');
    return;
  }
  const mode = await editor.page(`
    const layer = app.activeLayer();
    document.querySelector('#menu-layers .menu-btn').click();
    document.querySelectorAll('#blend-menu button')[1].click();
    const mode = layer.blendMode;
    app.updateLayer(layer, { blendMode: 0 });
    return mode;`);
  assert.equal(mode, 1);
});

test('Adjust and Effects entries open the effect dialog for their effect', async () => {
  const opened = await editor.page(`
    const saved = app.effectsDialog;
    const opened = [];
    app.effectsDialog = { open: (effect) => opened.push(effect.id) };
    try {
      for (const id of ['menu-adjust', 'menu-effects']) {
        for (const entry of document.querySelectorAll('#' + id + ' .dropdown button')) {
          document.querySelector('#' + id + ' .menu-btn').click();
          entry.click();
        }
      }
      await new Promise((resolve) => setTimeout(resolve, 0));
    } finally {
      app.effectsDialog = saved;
    }
    return opened;`);
  assert.deepEqual(opened, ['brightness-contrast', 'hue-saturation', 'invert', 'grayscale', 'sepia', 'gaussian-blur', 'pixelate']);
});

test('a failing entry shows the action notice; keys and the menu-bar buttons do not', async () => {
  const notices = await editor.page(`
    const status = document.getElementById('status-msg');
    const saved = { ...hooks.actions };
    const seen = [];
    const settle = () => new Promise((resolve) => setTimeout(resolve, 20));
    const key = (init) => window.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
    try {
      hooks.actions.save = () => { throw new Error('disk full'); };
      hooks.actions['zoom-fit'] = async () => { throw 'plain value'; };
      hooks.actions.undo = () => { throw new Error('undo broke'); };
      hooks.actions['crop-to-selection'] = async () => { throw new Error('crop broke'); };
      for (const run of [
        () => document.querySelector('[data-action="save"]').click(),
        () => document.querySelector('[data-action="zoom-fit"]').click(),
        () => key({ key: 's', ctrlKey: true }),
        () => { const b = document.getElementById('menubar-undo'); b.disabled = false; b.click(); },
        () => key({ key: 'X', ctrlKey: true, shiftKey: true }),
      ]) {
        app.toast('-');
        run();
        await settle();
        seen.push(status.textContent);
      }
    } finally {
      Object.assign(hooks.actions, saved);
      app.historyPanel.render();
    }
    return seen;`);
  assert.deepEqual(notices, [
    'Could not complete action: disk full',
    'Could not complete action: plain value',
    '-',
    '-',
    'Could not complete action: crop broke',
  ]);
});

test('Crop to Selection without a selection asks for one; Clear layer makes an undo entry', async () => {
  const outcome = await editor.page(`
    const status = document.getElementById('status-msg');
    const entry = document.querySelector('#menu-image [data-action="crop-to-selection"]');
    entry.disabled = false;
    entry.click();
    await new Promise((resolve) => setTimeout(resolve, 20));
    entry.disabled = true;
    const notice = status.textContent;
    const layer = app.activeLayer();
    app.brushEngine.fillRect(layer, 0, 0, 4, 4, { r: 1, g: 0, b: 0, a: 1 });
    await hooks.actions['clear-layer']();
    const pixel = Array.from(app.compositor.readRegionStraight(layer.target, 1, 1, 1, 1));
    const { entries } = app.history.timeline();
    app.history.undo();
    const restored = Array.from(app.compositor.readRegionStraight(layer.target, 1, 1, 1, 1));
    return { notice, pixel, last: entries.at(-1), restored };`);
  assert.deepEqual(outcome, {
    notice: 'Make a selection before cropping', pixel: [0, 0, 0, 0], last: 'Clear layer', restored: [255, 0, 0, 255],
  });
});

test('both Crop to Selection entries follow the selection', async (t) => {
  const states = await editor.page(`
    const crops = () => [...document.querySelectorAll('[data-action="crop-to-selection"]')].map((e) => e.disabled);
    if (typeof app.setSelection !== 'function') return null;
    const seen = [crops()];
    app.selectAll();
    seen.push(crops());
    app.setSelection(null);
    seen.push(crops());
    return seen;`);
  if (states === null) {
    t.skip('selections are not built yet');
    return;
  }
  assert.deepEqual(states, [[true, true], [false, false], [true, true]]);
});

test('the menu-bar undo and redo buttons follow the history and run its steps', async () => {
  const states = await editor.page(`
    const buttons = () => ['menubar-undo', 'menubar-redo'].map((id) => document.getElementById(id).disabled);
    const settle = () => new Promise((resolve) => setTimeout(resolve, 20));
    const layer = app.activeLayer();
    app.history.clear();
    app.historyPanel.render();
    const seen = [buttons()];
    app.history.push(layer, 'Mark');
    seen.push(buttons());
    document.getElementById('menubar-undo').click();
    await settle();
    seen.push(buttons());
    document.getElementById('menubar-redo').click();
    await settle();
    seen.push(buttons(), app.history.timeline().cursor);
    return seen;`);
  assert.deepEqual(states, [[true, true], [false, true], [true, false], [false, true], 0]);
});

test('menu keys: Alt and a letter opens a menu, letters choose entries, arrows move with wrap-around', async () => {
  const focusText = `const e = document.activeElement;
    return { open: [...document.querySelectorAll('.menu.open')].map((m) => m.id),
      focus: e.dataset.action || e.dataset.effect || e.id || e.tagName };`;
  const press = async (args) => {
    await editor.tool('press_key', args);
    return editor.page(focusText);
  };
  const lastFileEntry = await editor.page(`
    return document.getElementById('exit-entry').disabled ? 'export-webp' : 'exit';`);
  assert.deepEqual(await press({ key: 'f', alt: true }), { open: ['menu-file'], focus: 'new' });
  assert.deepEqual(await press({ key: 'ArrowUp' }), { open: ['menu-file'], focus: lastFileEntry });
  assert.deepEqual(await press({ key: 'ArrowDown' }), { open: ['menu-file'], focus: 'new' });
  assert.deepEqual(await press({ key: 'ArrowDown' }), { open: ['menu-file'], focus: 'open' });
  assert.deepEqual(await press({ key: 'End' }), { open: ['menu-file'], focus: lastFileEntry });
  assert.deepEqual(await press({ key: 'Home' }), { open: ['menu-file'], focus: 'new' });
  // Alt and another menu's letter switches menus.
  assert.deepEqual(await press({ key: 'T', alt: true, shift: true }), { open: ['menu-effects'], focus: 'gaussian-blur' });
  // From the menu's own button ArrowUp lands on the last entry but one.
  const fromButton = await editor.page(`
    document.querySelector('#menu-view .menu-btn').click();
    document.querySelector('#menu-view .menu-btn').focus();
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowUp', bubbles: true, cancelable: true }));
    const text = document.activeElement.dataset.action;
    document.body.click();
    return text;`);
  assert.equal(fromButton, 'zoom-100');
  // With Ctrl held, or a dialog open, Alt+F does nothing.
  assert.deepEqual((await press({ key: 'f', alt: true, ctrl: true })).open, []);

  const chosen = await editor.page(WITH_SPIES(`
    const key = (init) => { const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }); window.dispatchEvent(e); return e.defaultPrevented; };
    const seen = [];
    key({ key: 'f', altKey: true });
    seen.push(key({ key: 's' }), [...calls], document.querySelectorAll('.menu.open').length);
    key({ key: 'f', altKey: true });
    seen.push(key({ key: 'p', altKey: true }), [...calls]);
    key({ key: 'h', altKey: true });
    seen.push(key({ key: 'I', shiftKey: true }), [...calls]);
    key({ key: 'e', altKey: true });
    seen.push(key({ key: 'ArrowDown' }), document.activeElement.dataset.action);
    return seen;`));
  assert.deepEqual(chosen, [true, ['save'], 0, true, ['save', 'export-png'], true, ['save', 'export-png', 'ai-help'], true, 'redo']);
});

test('dialog access letters: underlined once, announced, and Alt with the letter operates the control', async () => {
  const outcome = await editor.page(`
    const dialog = document.createElement('dialog');
    dialog.innerHTML = '<label data-mnemonic="w">Width <input id="m-w" type="number" value="640"></label>'
      + '<label data-mnemonic="h" for="m-h">Height</label><input id="m-h" type="text" value="480">'
      + '<button type="button" data-mnemonic="s" hidden>Hidden save</button>'
      + '<button type="button" data-mnemonic="s" id="m-save">Save it</button>'
      + '<button type="button" data-mnemonic="c" id="m-cancel" disabled>Cancel</button>'
      + '<label data-mnemonic="k"><input id="m-lock" type="checkbox"> Keep ratio</label>';
    document.body.append(dialog);
    const { applyMnemonic } = window.__oxapaintPage;
    for (const element of dialog.querySelectorAll('[data-mnemonic]')) applyMnemonic(element);
    applyMnemonic(dialog.querySelector('#m-save'));
    let saves = 0;
    dialog.querySelector('#m-save').addEventListener('click', () => { saves += 1; });
    dialog.showModal();
    const key = (k) => { const e = new KeyboardEvent('keydown', { key: k, altKey: true, bubbles: true, cancelable: true }); window.dispatchEvent(e); return e.defaultPrevented; };
    const out = {
      markup: [...dialog.querySelectorAll('[data-mnemonic]')].map((e) => e.innerHTML.replace(/<input[^>]*>/, '[input]')),
      shortcuts: ['m-w', 'm-h', 'm-save', 'm-lock'].map((id) => document.getElementById(id).getAttribute('aria-keyshortcuts')),
      keys: [],
    };
    out.keys.push([key('w'), document.activeElement.id]);
    out.keys.push([key('H'), document.activeElement.id, document.activeElement.selectionStart, document.activeElement.selectionEnd]);
    out.keys.push([key('s'), document.activeElement.id, saves]);
    out.keys.push([key('c'), document.activeElement.id]);
    out.keys.push([key('k'), document.activeElement.id, document.getElementById('m-lock').checked]);
    const plain = new KeyboardEvent('keydown', { key: 's', bubbles: true, cancelable: true });
    window.dispatchEvent(plain);
    out.keys.push([plain.defaultPrevented, saves]);
    dialog.close();
    dialog.remove();
    return out;`);
  assert.deepEqual(outcome, {
    markup: [
      '<span class="dialog-caption"><u>W</u>idth </span>[input]',
      '<span class="dialog-caption"><u>H</u>eight</span>',
      'Hidden <u>s</u>ave',
      '<u>S</u>ave it',
      '<u>C</u>ancel',
      '[input]<span class="dialog-caption"> <u>K</u>eep ratio</span>',
    ],
    shortcuts: ['Alt+W', 'Alt+H', 'Alt+S', 'Alt+K'],
    keys: [[true, 'm-w'], [true, 'm-h', 0, 3], [true, 'm-save', 1], [false, 'm-save'], [true, 'm-lock', true], [false, 1]],
  });
});
