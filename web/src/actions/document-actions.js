// The Layers and Image menus' actions: layer operations, resizing, the
// canvas size and the four fixed transforms.
export function documentActions({ app, operation, openDialog }) {
  const layer = (id) => () => operation('layerAction')(id);
  const transform = (key) => () => operation('transformDocument')(key);
  const canvasSize = (w, h) => ({ [w]: app.compositor.width, [h]: app.compositor.height });
  return {
    'layer-add': layer('add'),
    'layer-dup': layer('dup'),
    'layer-delete': layer('delete'),
    'layer-merge': layer('merge'),
    resize: () => openDialog('resize-dialog', 'Resize image', canvasSize('resize-w', 'resize-h')),
    'canvas-size': () => openDialog('canvas-dialog', 'Canvas size', canvasSize('canvas-w', 'canvas-h')),
    'flip-h': transform('flipH'),
    'flip-v': transform('flipV'),
    'rot-cw': transform('rotCW'),
    'rot-ccw': transform('rotCCW'),
  };
}
