// Installing a whole document: a new one, an opened one, and what follows
// every change of the canvas size.
export const TITLE_SUFFIX = ' — Oxa Paint';
const WHITE = Object.freeze({ r: 1, g: 1, b: 1, a: 1 });

// page: {glCanvas, statusDoc, setTitle(text)}.
export function replaceDocument(app, page, width, height, layers, activeIndex = 0, name = 'Untitled', file = null) {
  // A press in progress belongs to the document that is going away.
  const tools = app.toolManager;
  if (tools?.pointerDown) {
    tools.current.cancel?.();
    tools.abortPointer();
  }
  app.compositor.resize(width, height);
  for (const layer of app.layers) {
    if (!layers.includes(layer)) layer.dispose();
  }
  app.history.clear();
  app.layers = layers;
  app.activeIndex = activeIndex;
  app.documentSession = { file, name };
  page.setTitle(`${name}${TITLE_SUFFIX}`);
  onDocumentResized(app, page);
  app.zoomToFit();
  app.layersPanel?.render();
}

// background "white" fills the layer with opaque white after the history
// was cleared, so the new document is clean; anything else leaves it clear.
// layer: an empty layer of that size made beforehand, to use instead of a
// new one.
export function newDocument(app, page, Layer, width, height, { background = 'white', layer: made = null } = {}) {
  const layer = made ?? new Layer(app.compositor, 'Background', width, height);
  replaceDocument(app, page, width, height, [layer], 0, 'Untitled', null);
  if (background === 'white') app.brushEngine.fillRect(layer, 0, 0, width, height, WHITE);
  app.requestRender();
}

export function onDocumentResized(app, page) {
  if (app.setSelection) app.setSelection(null);
  else app.selection = null;
  const { width, height } = app.compositor;
  const canvas = page.glCanvas;
  // Reassigning a canvas size reallocates its drawing buffer; only on change.
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
  if (page.statusDoc) page.statusDoc.textContent = `${width} × ${height} px · RGBA8`;
  app.setZoom(app.zoom);
  app.requestRender();
}
