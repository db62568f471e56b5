// clipboard: copy, copy_merged, cut or paste. A paste lands on a new top
// layer, centred on center_x, center_y when either is given (the other
// defaults to the canvas centre), else where the clip was copied from.
import { requireNumber, requireOneOf } from '../argument-checks.js';

export function clipboardCommand({ app }) {
  return async (args) => {
    const action = requireOneOf(args.action, 'action', ['copy', 'copy_merged', 'cut', 'paste']);
    if (action === 'copy') return { copied: Boolean(app.copySelection()) };
    if (action === 'copy_merged') return { copied: Boolean(app.copySelection({ merged: true })) };
    if (action === 'cut') {
      app.cutSelection();
      return {};
    }
    if (typeof app.pasteClipboard !== 'function') throw new Error('Pasting is not available in this editor yet.');
    const source = requireOneOf(args.source ?? 'internal', 'source', ['internal', 'system']);
    let pointer = null;
    if (args.center_x !== undefined || args.center_y !== undefined) {
      pointer = {
        x: args.center_x === undefined ? app.compositor.width / 2 : requireNumber(args.center_x, 'center_x'),
        y: args.center_y === undefined ? app.compositor.height / 2 : requireNumber(args.center_y, 'center_y'),
      };
    }
    const layersBefore = app.layers.length;
    const savedPointer = app.lastPointer;
    app.lastPointer = pointer;
    try {
      // "system" reads and reconciles the desktop clipboard; "internal" takes
      // only the editor's own clip.
      await app.pasteClipboard(source === 'system' ? undefined : null);
    } finally {
      app.lastPointer = savedPointer;
    }
    return { pasted: app.layers.length > layersBefore };
  };
}
