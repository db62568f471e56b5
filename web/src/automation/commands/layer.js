// layer: one structural change of the layer list, then the active layer's
// properties. A failing property check leaves the structural change done.
import { layerArgument, requireActiveLayer, requireNumber, requireOneOf } from '../argument-checks.js';
import { blendModeArgument } from '../blend-mode-argument.js';
import { fail } from '../errors.js';

const ACTIONS = ['add', 'duplicate', 'delete', 'merge_down', 'move_up', 'move_down', 'select', 'update', 'clear'];

async function structuralChange(app, hooks, action) {
  const i = app.activeIndex;
  const last = app.layers.length - 1;
  switch (action) {
    case 'duplicate':
      return app.layerAction('dup');
    case 'delete':
      if (app.layers.length === 1) fail('Cannot delete the only layer');
      return app.layerAction('delete');
    case 'merge_down':
      if (i === 0) fail('The bottom layer has nothing to merge into');
      return app.layerAction('merge');
    case 'move_up':
      if (i === last) fail('The layer is already at the top');
      return app.layerAction('up');
    case 'move_down':
      if (i === 0) fail('The layer is already at the bottom');
      return app.layerAction('down');
    case 'clear':
      return hooks.actions['clear-layer']();
    default:
      return undefined;
  }
}

function readProperties(args, action, blendModes) {
  const properties = {};
  if (args.name !== undefined && action !== 'add') properties.name = String(args.name);
  if (args.visible !== undefined) properties.visible = Boolean(args.visible);
  if (args.opacity !== undefined) properties.opacity = requireNumber(args.opacity, 'opacity', 0, 1);
  if (args.blend_mode !== undefined) properties.blendMode = blendModeArgument(args.blend_mode, blendModes);
  return properties;
}

export function layerCommand({ app, hooks, readers, blendModes }) {
  return async (args) => {
    const action = requireOneOf(args.action, 'action', ACTIONS);
    if (args.index !== undefined) app.setActiveLayer(layerArgument(app, args.index, 'index').layer);
    else if (action === 'select') fail('select needs an index');
    if (action === 'add') {
      const named = args.name !== undefined && args.name !== null && args.name !== '';
      app.addLayer(named ? String(args.name) : undefined);
    } else {
      await structuralChange(app, hooks, action);
    }
    const properties = readProperties(args, action, blendModes);
    if (Object.keys(properties).length > 0) app.updateLayer(requireActiveLayer(app), properties);
    app.layersPanel?.render();
    app.requestRender();
    return { layers: readers.describeLayers() };
  };
}
