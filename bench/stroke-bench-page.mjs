// The page-side half of the stroke benchmark: an async function body run in
// the editor page (app in scope) that times one stroke of `segments`
// segments on a size × size document for each stack configuration, the way
// a pointer drag draws it: per segment one stroke segment, one preview
// update and one screen composite, then the commit and a final composite.
export function strokeBenchBody({ size = 4096, segments = 200, configs }) {
  return `
const size = ${JSON.stringify(size)};
const segments = ${JSON.stringify(segments)};
const configs = ${JSON.stringify(configs)};
const Compositor = app.compositor.constructor;
const BrushEngine = app.brushEngine.constructor;
const Layer = app.layers[0].constructor;
const c = new Compositor(document.createElement('canvas'), size, size);
const e = new BrushEngine(c);
const gl = c.renderer.getContext();
const renderer = gl.getParameter(gl.VERSION) + ' / ' + gl.getParameter(gl.RENDERER);
const probe = new Uint8Array(4);
// A read of one pixel waits until every earlier draw has finished.
const sync = () => c.renderer.readRenderTargetPixels(c.ping[0], 0, 0, 1, 1, probe);
const options = { size: 40, hardness: 0.7, flow: 1, color: { r: 0.2, g: 0.5, b: 0.9, a: 1 }, erase: false, chalk: false };
const results = [];
try {
  for (const { layers: count, active, plain = false } of configs) {
    const layers = [];
    for (let i = 0; i < count; i++) {
      const layer = new Layer(c, 'L' + i);
      if (i === 0) e.fillRect(layer, 0, 0, size, size, { r: 1, g: 1, b: 1, a: 1 });
      else e.fillRect(layer, (i * 397) % size, (i * 211) % size, size / 2, size / 3, { r: i / count, g: 0.3, b: 0.6, a: 0.5 });
      layer.blendMode = i % 4;
      layers.push(layer);
    }
    const target = layers[active < 0 ? count + active : active];
    // plain: every frame blends the whole stack, nothing kept between frames.
    const redraw = () => {
      if (plain) c.memory = { screen: null, below: null };
      c.compositeToScreen(layers);
    };
    redraw();
    sync();
    const t0 = performance.now();
    e.beginStroke();
    let x = size * 0.1, y = size * 0.1;
    e.strokeSegment(x, y, x, y, options);
    e.updateStrokePreview(target, false);
    redraw();
    for (let i = 1; i < segments; i++) {
      const nx = size * (0.1 + 0.8 * (i / segments));
      const ny = size * (0.5 + 0.35 * Math.sin(i / 9));
      e.strokeSegment(x, y, nx, ny, options);
      e.updateStrokePreview(target, false);
      redraw();
      x = nx;
      y = ny;
    }
    e.endStroke(target, false);
    redraw();
    sync();
    const strokeMs = performance.now() - t0;
    // One full composite of the same stack, for comparison.
    c.memory = { screen: null, below: null };
    const t1 = performance.now();
    c.compositeToScreen(layers);
    sync();
    const fullCompositeMs = performance.now() - t1;
    results.push({ layers: count, active: layers.indexOf(target), plain, strokeMs: Math.round(strokeMs), perSegmentMs: +(strokeMs / segments).toFixed(2), fullCompositeMs: Math.round(fullCompositeMs) });
    for (const layer of layers) layer.dispose();
  }
} finally {
  c.dispose();
  c.renderer.forceContextLoss();
}
return { size, segments, renderer, results };
`;
}
