// The adjustments and effects on the real web view's GPU, compared inside
// the page with a JavaScript reference of their formulas; the effect dialog
// and apply_effect as a user and an MCP client reach them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useEditor } from './editor-program.mjs';
import { FILTER_PRELUDE } from './filters-effects-cases.mjs';

const editor = useEditor();
const inPage = (body) => editor.page(`${FILTER_PRELUDE}\ntry {\n${body}\n} finally { release(); }`);

function assertMatches(result, what) {
  assert.deepEqual(result.mismatches, [], `${what}: pixels differing from the reference`);
  assert.ok(result.checked > 0, `${what} compared nothing`);
}

test('the five adjustments on opaque, half-transparent and transparent pixels follow their formulas', async () => {
  const result = await inPage(`
    const colours = [[0.2, 0.4, 0.6], [1, 0, 0], [0.9, 0.1, 0.5], [0.5, 0.5, 0.5], [0.05, 0.8, 0.3], [0, 0, 1]];
    const alphas = [255, 128, 0];
    const w = colours.length * alphas.length;
    const strip = new Uint8Array(w * 4);
    colours.forEach((c, i) => alphas.forEach((a, j) => {
      const p = (i * alphas.length + j) * 4;
      for (let k = 0; k < 3; k++) strip[p + k] = Math.round(c[k] * a);
      strip[p + 3] = a;
    }));
    const cases = [
      ['brightness-contrast', { uBrightness: 0, uContrast: 1 }],
      ['brightness-contrast', { uBrightness: 0.2, uContrast: 1.5 }],
      ['brightness-contrast', { uBrightness: -0.3, uContrast: 0 }],
      ['hue-saturation', { uHue: 180, uSaturation: 1, uValue: 1 }],
      ['hue-saturation', { uHue: -45, uSaturation: 0.5, uValue: 1.3 }],
      ['hue-saturation', { uHue: 0, uSaturation: 0, uValue: 1 }],
      ['invert', {}], ['grayscale', {}], ['sepia', {}],
    ];
    const b = bench(w, 1);
    const named = {};
    for (const [id, values] of cases) {
      const got = b.apply(id, values, strip);
      compareBytes(id + ' ' + JSON.stringify(values), got, adjustRef(id, values, strip), 1);
      if (id === 'invert') named.invert = Array.from(got.slice(0, 4));
      if (id === 'grayscale') named.grayRed = Array.from(got.slice(12, 16));
      if (id === 'hue-saturation' && values.uHue === 180) named.cyan = Array.from(got.slice(12, 16));
    }
    return report(named);
  `);
  assertMatches(result, 'adjustments');
  assert.deepEqual(result.invert, [204, 153, 102, 255], '(0.2, 0.4, 0.6) inverts to (0.8, 0.6, 0.4)');
  assert.deepEqual(result.grayRed, [54, 54, 54, 255], 'pure red in black and white');
  assert.deepEqual(result.cyan, [0, 255, 255, 255], 'hue 180 turns red into cyan');
});

test('the blur spreads an impulse symmetrically, repeats edge pixels and leaves radius 0 unchanged', async () => {
  const result = await inPage(`
    const w = 41, h = 37, cx = 22, cy = 18;
    const image = new Uint8Array(w * h * 4);
    image.set([255, 255, 255, 255], (cy * w + cx) * 4);
    for (let y = 0; y < h; y++) image.set([200, 0, 0, 200], (y * w) * 4); // the left edge column
    const b = bench(w, h);
    let asymmetry = 0;
    for (const R of [0, 0.5, 8, 8.5]) {
      const got = b.apply('gaussian-blur', { uRadius: R }, image);
      compareBytes('radius ' + R, got, blurRef(image, w, h, R), R === 0 ? 0 : 2);
      for (let d = 1; d <= 10; d++) for (let c = 0; c < 4; c++) {
        const px = (x, y) => got[(y * w + x) * 4 + c];
        asymmetry = Math.max(asymmetry, Math.abs(px(cx + d, cy) - px(cx - d, cy)), Math.abs(px(cx, cy + d) - px(cx, cy - d)));
      }
    }
    return report({ asymmetry });
  `);
  assertMatches(result, 'blur');
  assert.ok(result.asymmetry <= 1, `impulse response asymmetric by ${result.asymmetry}`);
});

test('pixelate samples each cell at its centre, odd and even cells, partial cells clamped', async () => {
  const result = await inPage(`
    const w = 7, h = 5;
    const image = randomPixels(w * h, 7);
    const b = bench(w, h);
    for (const cell of [2, 3, 4]) {
      compareBytes('cell ' + cell, b.apply('pixelate', { uCell: cell }, image), pixelateRef(image, w, h, cell), 1);
    }
    const narrow = bench(3, 1);
    const row = new Uint8Array([10, 20, 30, 255, 50, 60, 70, 255, 90, 100, 110, 255]);
    compareBytes('cell 2 on 3 pixels', narrow.apply('pixelate', { uCell: 2 }, row), [30, 40, 50, 255, 30, 40, 50, 255, 90, 100, 110, 255], 1);
    return report();
  `);
  assertMatches(result, 'pixelate');
});

// A 48 × 40 document of random pixels with the given selection; answers the
// layer's bytes before and the whole-layer result of the effect.
const selectionSetup = (selection, id, values) => `
  app.newDocument(48, 40);
  const layer = app.activeLayer();
  const before = randomPixels(48 * 40, 11);
  app.compositor.writePixels(layer.target, before);
  const scratch = app.compositor.makeTarget(48, 40);
  app.effects.run(layer, app.effects.effect(${JSON.stringify(id)}), ${JSON.stringify(values)}, scratch, null);
  window.__filterCase = { before, whole: app.compositor.readPixels(scratch) };
  scratch.dispose();
  const selection = ${JSON.stringify(selection)};
  if (selection.mask) selection.mask = new Uint8Array(selection.mask);
  app.setSelection(selection);
  return app.selection !== null;
`;
const selectionCheck = `
  const { before, whole } = window.__filterCase;
  const s = app.selection;
  const after = app.compositor.readPixels(app.activeLayer().target);
  let outsideChanged = 0, insideWrong = 0, inside = 0;
  for (let y = 0; y < 40; y++) for (let x = 0; x < 48; x++) {
    const i = ((39 - y) * 48 + x) * 4;
    const inRect = x >= s.x && x < s.x + s.w && y >= s.y && y < s.y + s.h;
    const selected = inRect && (!s.mask || s.mask[(y - s.y) * s.w + (x - s.x)] === 1);
    for (let c = 0; c < 4; c++) {
      if (selected) { inside++; if (after[i + c] !== whole[i + c]) insideWrong++; }
      else if (after[i + c] !== before[i + c]) outsideChanged++;
    }
  }
  return { outsideChanged, insideWrong, inside, entries: app.history.timeline().entries };
`;

test('inside a selection only the selected pixels change, exactly as the whole-layer effect would', async () => {
  const mask = [];
  for (let y = 0; y < 17; y++) for (let x = 0; x < 23; x++) mask.push((x * 7 + y * 3) % 5 < 2 ? 1 : 0);
  const cases = [
    [{ x: 5, y: 7, w: 20, h: 14, mask: null, source: 'rect' }, 'gaussian-blur', { radius: 6 }, { uRadius: 6 }],
    [{ x: 20, y: 3, w: 23, h: 17, mask, source: 'lasso' }, 'gaussian-blur', { radius: 3.5 }, { uRadius: 3.5 }],
    [{ x: 20, y: 3, w: 23, h: 17, mask, source: 'lasso' }, 'pixelate', { cell: 4 }, { uCell: 4 }],
    [{ x: 0, y: 30, w: 48, h: 10, mask: null, source: 'rect' }, 'hue-saturation', { hue: 90 }, { uHue: 90, uSaturation: 1, uValue: 1 }],
  ];
  for (const [selection, id, params, values] of cases) {
    await editor.page(FILTER_PRELUDE + selectionSetup(selection, id, values));
    const reply = await editor.tool('apply_effect', { effect: id, params });
    assert.deepEqual([reply.effect, reply.applied_to], [id, 'selection']);
    const check = await editor.page(selectionCheck);
    const what = `${id} in ${selection.source} ${selection.w}×${selection.h}`;
    assert.equal(check.outsideChanged, 0, `${what}: pixels outside the selection changed`);
    assert.equal(check.insideWrong, 0, `${what}: selected pixels differ from the whole-layer effect`);
    assert.ok(check.inside > 0);
    const name = (await editor.tool('get_state')).effects.find((e) => e.id === id).name;
    assert.deepEqual(check.entries, [`${name}… (selection)`]);
  }
});

test('apply_effect finds effects and parameters by id, name and label, and reports each bad argument', async () => {
  await editor.tool('new_document', { width: 16, height: 16 });
  const steps = [
    [{ effect: 'Gaussian Blur', params: { radius: 2 } }, { effect: 'gaussian-blur', applied_to: 'layer' }],
    [{ effect: 'gaussian blur', params: { 'radius (px)': '1.5' } }, { effect: 'gaussian-blur', applied_to: 'layer' }],
    [{ effect: 'PIXELATE', params: { uCell: 3, Cell: 4 } }, { effect: 'pixelate', applied_to: 'layer' }],
    [{ effect: 'Black and white' }, { effect: 'grayscale', applied_to: 'layer' }],
    [{ effect: 'blur' }, { error: 'Unknown effect "blur". Effects: brightness-contrast, hue-saturation, gaussian-blur, pixelate, invert, grayscale, sepia' }],
    [{ effect: 'invert', params: { amount: 1 } }, { error: 'invert has no parameter "amount". Parameters: none' }],
    [{ effect: 'hue-saturation', params: { lightness: 1.2 } }, { effect: 'hue-saturation', applied_to: 'layer' }],
    [{ effect: 'hue-saturation', params: { shift: 1 } }, { error: 'hue-saturation has no parameter "shift". Parameters: hue, saturation, value' }],
    [{ effect: 'pixelate', params: { cell: 1 } }, { error: 'cell must be between 2 and 64 (got 1)' }],
    [{ effect: 'brightness-contrast', params: { Contrast: 'much' } }, { error: 'Contrast must be a number' }],
  ];
  let entries = 0;
  for (const [args, expected] of steps) {
    const { state, ...reply } = await editor.tool('apply_effect', args);
    assert.deepEqual(reply, expected, JSON.stringify(args));
    if (!expected.error) entries++;
    const { history } = await editor.tool('get_state');
    assert.equal(history.entries.length, entries, `${JSON.stringify(args)}: one entry for each effect applied`);
  }
  const names = (await editor.tool('get_state')).history.entries;
  assert.deepEqual(names, ['Gaussian Blur…', 'Gaussian Blur…', 'Pixelate…', 'Black and white', 'Hue / Saturation…']);
  await editor.page('app.activeIndex = -1; return true;');
  assert.deepEqual(await editor.tool('apply_effect', { effect: 'invert' }), { error: 'There is no active layer' });
  await editor.page('app.activeIndex = 0; return true;');
});

// A 40 × 32 document of random pixels under a second layer; the dialog's
// Apply and Cancel are clicked as a user would.
const dialogSetup = `
  app.newDocument(40, 32);
  const base = app.activeLayer();
  window.__dialogCase = { original: randomPixels(40 * 32, 5) };
  app.compositor.writePixels(base.target, window.__dialogCase.original);
  const top = new Layer(app.compositor, 'Top');
  app.layers.push(top);
  app.activeIndex = 0;
  app.setSelection(null);
  window.__effectOf = (radius, source = window.__dialogCase.original) => {
    const probe = new Layer(app.compositor, 'probe', 40, 32);
    app.compositor.writePixels(probe.target, source);
    const out = app.compositor.makeTarget(40, 32);
    app.effects.run(probe, app.effects.effect('gaussian-blur'), { uRadius: radius }, out, null);
    const bytes = app.compositor.readPixels(out);
    out.dispose();
    probe.dispose();
    return bytes;
  };
  window.__same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
  window.__slide = (value) => {
    const slider = document.querySelector('#effect-params input[type=range]');
    slider.value = String(value);
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  };
  window.__click = (id) => document.getElementById(id).click();
  return true;
`;
const layerState = `
  const [base, top] = app.layers;
  const pixels = (layer) => app.compositor.readPixels(layer.target);
  const { original } = window.__dialogCase;
  return {
    open: document.getElementById('effect-dialog').open,
    entries: app.history.timeline().entries,
    basePreview: base.previewTexture !== null,
    topPreview: top?.previewTexture != null,
    baseUnchanged: window.__same(pixels(base), original),
    baseIs: (r, source) => window.__same(pixels(base), window.__effectOf(r, source)),
  };
`;
const state = (extra = '') => editor.page(`${FILTER_PRELUDE}
  const s = (() => { ${layerState} })();
  const { baseIs, ...rest } = s;
  ${extra}
  return rest;`);

test('the dialog previews in the layer; Cancel leaves layer and history alone, Apply adds one entry', async () => {
  await editor.page(`${FILTER_PRELUDE}${dialogSetup}`);
  await editor.page(`app.effectsDialog.openEffect('gaussian-blur'); return true;`);
  const opened = await state(`
    rest.title = document.getElementById('effect-title').textContent;
    rest.rows = [...document.querySelectorAll('#effect-params .effect-row')].map((row) =>
      [row.querySelector('.effect-caption').textContent, row.dataset.mnemonic, row.querySelector('u')?.textContent, row.querySelector('output').textContent]);
    rest.previewIsDefault = window.__same(app.compositor.readPixels(app.layers[0].previewTarget), window.__effectOf(8));`);
  assert.deepEqual([opened.open, opened.basePreview, opened.previewIsDefault], [true, true, true]);
  assert.equal(opened.title, 'Gaussian Blur');
  assert.deepEqual(opened.rows, [['Radius (px)', 'r', 'R', '8']]);

  await editor.page(`window.__slide(3); window.__click('effect-cancel'); return true;`);
  const cancelled = await state();
  assert.deepEqual(cancelled, { open: false, entries: [], basePreview: false, topPreview: false, baseUnchanged: true });

  // Apply right after the slider moved, before its preview's frame came.
  await editor.page(`app.effectsDialog.openEffect('gaussian-blur'); window.__slide(2.5); window.__click('effect-apply'); return true;`);
  const applied = await state(`rest.blurred = baseIs(2.5);`);
  assert.deepEqual(applied, { open: false, entries: ['Gaussian Blur…'], basePreview: false, topPreview: false, baseUnchanged: false, blurred: true });

  // Alt with the access letters: e focuses the cell slider, a applies.
  await editor.page(`app.effectsDialog.openEffect('pixelate'); return true;`);
  await editor.tool('press_key', { key: 'e', alt: true });
  const focused = await editor.page(`return document.activeElement?.dataset?.key ?? null;`);
  assert.equal(focused, 'uCell');
  await editor.tool('press_key', { key: 'a', alt: true });
  assert.deepEqual((await state()).entries, ['Gaussian Blur…', 'Pixelate…']);
});

test('slider input is previewed once a frame with the latest value', async () => {
  await editor.page(`${FILTER_PRELUDE}${dialogSetup}`);
  const result = await editor.page(`${FILTER_PRELUDE}
    let previews = 0;
    const preview = app.effects.preview;
    app.effects.preview = (...args) => { previews++; return preview.apply(app.effects, args); };
    try {
      app.effectsDialog.openEffect('gaussian-blur');
      const afterOpen = previews;
      for (let r = 1; r <= 10; r++) window.__slide(r);
      const beforeFrame = previews;
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      const latest = window.__same(app.compositor.readPixels(app.layers[0].previewTarget), window.__effectOf(10));
      window.__click('effect-cancel');
      return { afterOpen, beforeFrame, afterFrames: previews, latest };
    } finally {
      app.effects.preview = preview;
    }`);
  assert.deepEqual(result, { afterOpen: 1, beforeFrame: 1, afterFrames: 2, latest: true });
});

test('Apply and Cancel act on the previewed layer even when automation changed the editor meanwhile', async () => {
  // The active layer changes while the dialog is open.
  await editor.page(`${FILTER_PRELUDE}${dialogSetup}`);
  await editor.page(`app.effectsDialog.openEffect('gaussian-blur'); window.__slide(4); return true;`);
  assert.equal((await editor.tool('layer', { action: 'select', index: 1 })).layers[1].active, true);
  await editor.page(`window.__click('effect-apply'); return true;`);
  const switched = await state(`rest.blurred = baseIs(4); rest.topClear = app.compositor.readPixels(app.layers[1].target).every((v) => v === 0);`);
  assert.deepEqual(switched, {
    open: false, entries: ['Gaussian Blur…'], basePreview: false, topPreview: false, baseUnchanged: false, blurred: true, topClear: true,
  });
  await editor.page('app.history.undo(); return true;');
  assert.equal((await state()).baseUnchanged, true, 'the entry restores the previewed layer');

  await editor.page(`app.activeIndex = 0; app.effectsDialog.openEffect('gaussian-blur'); app.activeIndex = 1; window.__click('effect-cancel'); return true;`);
  const cancelled = await state();
  assert.equal(cancelled.basePreview, false, 'Cancel ends the preview of the layer it was shown on');
  assert.equal(cancelled.baseUnchanged, true);

  // Another effect is applied to the same layer while the dialog is open.
  await editor.page(`${FILTER_PRELUDE}${dialogSetup}`);
  await editor.page(`app.effectsDialog.openEffect('gaussian-blur'); window.__slide(3); return true;`);
  const { state: summary, ...inverted } = await editor.tool('apply_effect', { effect: 'invert' });
  assert.deepEqual(inverted, { effect: 'invert', applied_to: 'layer' });
  assert.equal(summary.last_edit, 'Invert colours');
  await editor.page(`window.__click('effect-apply'); return true;`);
  const stacked = await state(`
    const probe = new Layer(app.compositor, 'inverted', 40, 32);
    app.compositor.writePixels(probe.target, window.__dialogCase.original);
    const out = app.compositor.makeTarget(40, 32);
    app.effects.run(probe, app.effects.effect('invert'), {}, out, null);
    rest.blurredInverted = baseIs(3, app.compositor.readPixels(out));
    out.dispose(); probe.dispose();`);
  assert.equal(stacked.blurredInverted, true, 'Apply blurs the layer as it is now, inverted');
  assert.deepEqual(stacked.entries, ['Invert colours', 'Gaussian Blur…']);

  // The document is replaced while the dialog is open.
  await editor.page(`${FILTER_PRELUDE}${dialogSetup}`);
  const replaced = await editor.page(`
    const toasts = [];
    const toast = app.toast;
    app.toast = (text) => { toasts.push(text); return toast(text); };
    try {
      app.effectsDialog.openEffect('gaussian-blur');
      await call('new_document', { width: 30, height: 20 });
      window.__click('effect-apply');
      return { toasts, entries: app.history.timeline().entries, open: document.getElementById('effect-dialog').open };
    } finally { app.toast = toast; }`);
  assert.deepEqual(replaced, {
    toasts: ['The effect was not applied because its layer is no longer in the document.'], entries: [], open: false,
  });
});

test('effects without parameters apply at once with their notice', async () => {
  const result = await editor.page(`
    app.newDocument(8, 8);
    const toasts = [];
    const toast = app.toast;
    app.toast = (text) => { toasts.push(text); return toast(text); };
    try {
      app.effectsDialog.openEffect('invert');
      const inverted = Array.from(app.compositor.readPixels(app.activeLayer().target).slice(0, 4));
      app.setSelection({ x: 2, y: 2, w: 3, h: 3, mask: null, source: 'rect' });
      app.effectsDialog.openEffect('sepia');
      return { toasts, inverted, entries: app.history.timeline().entries, open: document.getElementById('effect-dialog').open };
    } finally { app.toast = toast; app.setSelection(null); }`);
  assert.deepEqual(result, {
    toasts: ['Effect applied', 'Effect applied inside the selection'],
    inverted: [0, 0, 0, 255],
    entries: ['Invert colours', 'Sepia (selection)'],
    open: false,
  });
});
