// The layer and document entries of the action table, by action id; the
// menus, the panel buttons, keys and automation run them.
import { eraseSelection } from '../engine/selection-erase.js';

export const CROP_NEEDS_SELECTION = 'Make a selection before cropping';

function cropAction(app) {
  const tools = app.toolManager;
  if (tools?.pointerDown) return;
  if (!app.selection) {
    app.toast(CROP_NEEDS_SELECTION);
    return;
  }
  tools?.current?.commitNow?.();
  app.cropToSelection();
}

function clearLayerAction(app) {
  const layer = app.activeLayer();
  if (!layer) return;
  if (app.selection) {
    app.history.push(layer, 'Clear selection');
    eraseSelection(app.brushEngine, layer, app.selection);
  } else {
    app.history.push(layer, 'Clear layer');
    layer.clear();
  }
  app.requestRender();
}

export function documentActions(app) {
  return {
    'layer-add': () => app.layerAction('add'),
    'layer-dup': () => app.layerAction('dup'),
    'layer-delete': () => app.layerAction('delete'),
    'layer-merge': () => app.layerAction('merge'),
    'crop-to-selection': () => cropAction(app),
    'clear-layer': () => clearLayerAction(app),
    'flip-h': () => app.transformDocument('flipH'),
    'flip-v': () => app.transformDocument('flipV'),
    'rot-cw': () => app.transformDocument('rotCW'),
    'rot-ccw': () => app.transformDocument('rotCCW'),
  };
}
