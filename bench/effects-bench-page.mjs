// The page-side halves of the effects benchmark: async function bodies run
// in the editor page (app in scope).

// Blur passes at each radius against one full-size copy pass on the same
// compositor, and the blur inside a selection against the whole layer.
export function blurPassBody({ size, radii, repeat }) {
  return `
const size = ${size};
const radii = ${JSON.stringify(radii)};
const repeat = ${repeat};
const Compositor = app.compositor.constructor;
const Runner = app.effects.constructor;
const Layer = app.layers[0].constructor;
const c = new Compositor(document.createElement('canvas'), size, size);
const runner = new Runner(c);
const gl = c.renderer.getContext();
const renderer = gl.getParameter(gl.VERSION) + ' / ' + gl.getParameter(gl.RENDERER);
const blur = runner.effect('gaussian-blur');
const layer = new Layer(c, 'source');
new app.brushEngine.constructor(c).fillRect(layer, size / 4, size / 4, size / 2, size / 2, { r: 0.9, g: 0.3, b: 0.1, a: 1 });
const out = c.makeTarget(size, size);
const probe = new Uint8Array(4);
// A read of the written target waits until the draws into it have finished
// (a read of another target need not).
const sync = () => c.renderer.readRenderTargetPixels(out, 0, 0, 1, 1, probe);
// The fastest of repeat runs of fn, in milliseconds.
function time(fn) {
  let best = Infinity;
  fn(); sync();
  for (let i = 0; i < repeat; i++) {
    const t0 = performance.now();
    fn(); sync();
    best = Math.min(best, performance.now() - t0);
  }
  return best;
}
try {
  // The copy pass is timed next to each radius: on a busy machine the two
  // figures of one row share the same conditions.
  const rows = [];
  for (const radius of radii) {
    const copyMs = time(() => c.blit(layer.target.texture, out));
    const wholeMs = time(() => runner.run(layer, blur, { uRadius: radius }, out, null));
    const pairedTaps = Math.ceil(Math.ceil(radius) / 2) + 1;
    const selection = { x: size / 2 - 256, y: size / 2 - 256, w: 512, h: 512, mask: null, source: 'rect' };
    const rectMs = time(() => runner.run(layer, blur, { uRadius: radius }, out, selection));
    const mask = new Uint8Array(512 * 512);
    for (let i = 0; i < mask.length; i++) mask[i] = ((i >> 9) + (i & 511)) % 3 === 0 ? 1 : 0;
    const masked = { ...selection, mask, source: 'lasso' };
    const maskedMs = time(() => runner.run(layer, blur, { uRadius: radius }, out, masked));
    rows.push({ radius, copyMs, pairedTaps, reads: 2 * pairedTaps - 1, passMs: wholeMs / 2, wholeMs, rectMs, maskedMs });
  }
  return { size, renderer, materials: runner.materials.size, rows };
} finally {
  out.dispose();
  layer.dispose();
  runner.dispose();
  c.dispose();
  c.renderer.forceContextLoss();
}
`;
}

// A scripted drag of the dialog's radius slider: one input event every
// few milliseconds, counting frames and previews.
export function sliderDragBody({ size, changes, intervalMs }) {
  return `
const size = ${size};
const changes = ${changes};
app.newDocument(size, size);
const layer = app.activeLayer();
app.brushEngine.fillRect(layer, size / 4, size / 4, size / 2, size / 2, { r: 0.1, g: 0.4, b: 0.9, a: 1 });
const nextFrame = () => new Promise((done) => requestAnimationFrame(done));
let frame = 0;
let running = true;
const tick = () => { frame++; if (running) requestAnimationFrame(tick); };
requestAnimationFrame(tick);
const perFrame = new Map();
let lastRadius = null;
const preview = app.effects.preview;
app.effects.preview = (l, effect, values, selection) => {
  perFrame.set(frame, (perFrame.get(frame) ?? 0) + 1);
  lastRadius = values.uRadius;
  return preview.call(app.effects, l, effect, values, selection);
};
try {
  app.effectsDialog.openEffect('gaussian-blur');
  const slider = document.querySelector('#effect-params input[type=range]');
  const values = Array.from({ length: changes }, (_, i) => 64 - (changes - 1 - i) * 0.5);
  const t0 = performance.now();
  const startFrame = frame;
  for (const value of values) {
    slider.value = String(value);
    slider.dispatchEvent(new Event('input', { bubbles: true }));
    await new Promise((done) => setTimeout(done, ${intervalMs}));
  }
  for (let i = 0; i < 3; i++) await nextFrame();
  const ms = performance.now() - t0;
  // Less the dialog's first preview, made when it opened.
  const previews = [...perFrame.values()].reduce((a, b) => a + b, 0) - 1;
  const shown = app.compositor.readPixels(layer.previewTarget);
  const check = app.compositor.makeTarget(size, size);
  app.effects.run(layer, app.effects.effect('gaussian-blur'), { uRadius: 64 }, check, null);
  const want = app.compositor.readPixels(check);
  check.dispose();
  let same = shown.length === want.length;
  for (let i = 0; same && i < want.length; i++) same = shown[i] === want[i];
  document.getElementById('effect-cancel').click();
  return {
    size, changes, frames: frame - startFrame, previews, maxPerFrame: Math.max(...perFrame.values()),
    lastRadius, finalShown: same, ms: Math.round(ms),
  };
} finally {
  running = false;
  app.effects.preview = preview;
  app.newDocument(1024, 704);
}
`;
}
