// Changes of the layer list and of layer properties: add, duplicate, delete,
// reorder and merge, run by the layers panel, the Layers menu and automation.
import { mergeDown } from './merge-down.js';
import { noticeProjectLimit } from './project-size.js';

/** A new layer of the canvas size directly above the active one, made active. */
export function addLayer(app, Layer, name) {
  const layer = new Layer(app.compositor, name);
  const at = Math.max(0, Math.min(app.activeIndex + 1, app.layers.length));
  app.layers.splice(at, 0, layer);
  app.history.markDirty();
  app.activeIndex = at;
  noticeProjectLimit(app);
  app.layersPanel?.render();
  app.requestRender();
  return layer;
}

/** Assigns the properties when one of them differs; then the document is changed. */
export function updateLayer(app, layer, properties) {
  const changes = Object.entries(properties);
  if (!changes.some(([key, value]) => layer[key] !== value)) return false;
  Object.assign(layer, properties);
  app.history.markDirty();
  return true;
}

function duplicateLayer(app, Layer, source) {
  const copy = addLayer(app, Layer, `${source.name} copy`);
  copy.opacity = source.opacity;
  copy.blendMode = source.blendMode;
  app.compositor.blit(source.target.texture, copy.target);
}

function deleteLayer(app, layer, i) {
  app.history.forgetLayer(layer);
  layer.dispose();
  app.layers.splice(i, 1);
  app.history.markDirty();
  app.activeIndex = Math.max(0, i - 1);
}

function swapLayers(app, i, j) {
  const { layers } = app;
  [layers[i], layers[j]] = [layers[j], layers[i]];
  app.history.markDirty();
  app.activeIndex = j;
}

/** Runs a layer action on the active layer; a failing condition does nothing. */
export function layerAction(app, Layer, id) {
  const layer = app.activeLayer();
  const i = app.activeIndex;
  const last = app.layers.length - 1;
  if (id === 'add') addLayer(app, Layer);
  else if (id === 'dup' && layer) duplicateLayer(app, Layer, layer);
  else if (id === 'delete' && layer && app.layers.length > 1) deleteLayer(app, layer, i);
  else if (id === 'up' && layer && i < last) swapLayers(app, i, i + 1);
  else if (id === 'down' && layer && i > 0) swapLayers(app, i, i - 1);
  else if (id === 'merge' && layer && i > 0) mergeDown(app);
  app.layersPanel?.render();
  app.requestRender();
}
