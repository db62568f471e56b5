// Paste: the clip the paste rule picks lands on a new top layer "Pasted",
// centred on the pointer or where it was copied, becomes the selection and
// is handed to the move tool. An image larger than a blank canvas may
// enlarge the canvas first.
import { detectBlankCanvas } from './blank-canvas.js';
import { askPasteSize } from './paste-size-dialog.js';
import { drawClip } from '../selection/selection-pixels.js';
import { largestTextureSide } from '../files/project-file.js';
import { MAX_IMAGE_SIDE } from '../files/image-size.js';

const NOTHING_TO_PASTE = 'No clipboard image available — copy an image, or allow clipboard access and try again';
const PASTED = 'Pasted — drag to position, merge down when placed';
const WHITE = Object.freeze({ r: 1, g: 1, b: 1, a: 1 });

// The left or top edge on one axis: the image fits inside the canvas, or
// starts at 0 when it is at least as large.
function clampEdge(edge, size, canvasSize) {
  if (size >= canvasSize) return 0;
  return Math.min(Math.max(edge, 0), canvasSize - size);
}

export function pastePosition(clip, pointer, canvas) {
  let { x, y } = clip;
  if (pointer) {
    x = Math.round(pointer.x - clip.w / 2);
    y = Math.round(pointer.y - clip.h / 2);
  }
  return { x: clampEdge(x, clip.w, canvas.width), y: clampEdge(y, clip.h, canvas.height) };
}

// The part of the clip that lies on the canvas when placed at x, y (both
// inside the canvas): an image wider or taller than the canvas is never
// uploaded whole.
function visiblePart(clip, x, y, canvas) {
  const w = Math.min(clip.w, canvas.width - x);
  const h = Math.min(clip.h, canvas.height - y);
  if (w === clip.w && h === clip.h) return clip;
  const straight = new Uint8ClampedArray(w * h * 4);
  for (let row = 0; row < h; row++) {
    straight.set(clip.straight.subarray(row * clip.w * 4, (row * clip.w + w) * 4), row * w * 4);
  }
  return { x, y, w, h, mask: null, straight };
}

// Takes back a "Pasted" layer that never received its image: the layer
// list, the active layer and the document's changed state are as they were.
function removeEmptyLayer(app, layer, before) {
  app.layers.splice(app.layers.indexOf(layer), 1);
  layer.dispose();
  app.activeIndex = before.activeIndex;
  app.history.untracked = before.untracked;
  app.layersPanel?.render();
  app.requestRender();
}

// doc: the page with the paste-size dialog; blankKind(target): a promise
// of a layer's blank kind as the core's blank_rgba classifies pixels
// (tested on the GPU unless given).
export function installPaste(app, { doc, blankKind = (target) => app.compositor.blankKindAsync(target) }) {
  const canvasSize = () => ({ width: app.compositor.width, height: app.compositor.height });
  const largestSide = () => Math.min(MAX_IMAGE_SIDE, largestTextureSide(app.compositor));

  app.blankCanvasBackground = () => detectBlankCanvas(app.layers, blankKind, app.compositor.writes);

  app.pasteClipboard = async (blob) => {
    if (app._pastePending) return;
    app._pastePending = true;
    try {
      await app.pasteClipboardImage(blob);
    } finally {
      app._pastePending = false;
    }
  };

  app.pasteClipboardImage = async (blob) => {
    const layers = app.layers;
    const internal = app.clipboard;
    const clip = await app.systemClipboard.resolve(internal, blob);
    const unchanged = () => app.layers === layers && app.clipboard === internal;
    if (!unchanged()) return;
    if (!clip) {
      app.toast(NOTHING_TO_PASTE);
      return;
    }

    let enlarge = false;
    let background = null;
    const canvas = canvasSize();
    const sameCanvas = () => {
      const now = canvasSize();
      return unchanged() && now.width === canvas.width && now.height === canvas.height;
    };
    if (clip.w > canvas.width || clip.h > canvas.height) {
      background = await app.blankCanvasBackground();
      if (!sameCanvas()) return;
      if (background === 'none' || background === 'white') {
        const answer = await askPasteSize(doc, clip, canvas, largestSide());
        if (answer !== 'resize' && answer !== 'crop') return;
        if (!sameCanvas()) return;
        enlarge = answer === 'resize';
      }
    }

    const before = { activeIndex: app.activeIndex, untracked: app.history.untracked };
    app.activeIndex = app.layers.length - 1;
    const layer = app.addLayer('Pasted');
    if (enlarge) {
      const width = Math.max(clip.w, canvas.width);
      const height = Math.max(clip.h, canvas.height);
      try {
        app.resizeCanvas(width, height, 0, 0);
      } catch (error) {
        removeEmptyLayer(app, layer, before);
        throw error;
      }
      if (background === 'white') app.brushEngine.fillRect(app.layers[0], 0, 0, width, height, WHITE);
      app.zoomToFit();
    }

    const placed = canvasSize();
    const { x, y } = pastePosition(clip, app.lastPointer, placed);
    app.history.push(layer, 'Paste');
    drawClip(app.brushEngine, layer, visiblePart(clip, x, y, placed), x, y);
    app.setSelection({ x, y, w: clip.w, h: clip.h, mask: clip.mask ? new Uint8Array(clip.mask) : null });

    app.layersPanel?.render();
    app.requestRender();
    app.toast(PASTED);
    app.afterPaste?.();
  };
}
