// Whole-document operations: flips, quarter turns, resizing, canvas size and
// crop. Each is one GPU pass per layer; the history's document snapshot is
// the only read-back. Layers keep their identity, only their targets change.
import { IDENTITY, canvasOffset, cropMatrix, swapsSize, transformLabels, uvTransforms } from './canvas-geometry.js';
import { maskBounds } from '../selection/selection-geometry.js';

const GL_OUT_OF_MEMORY = 0x0505;

// Draws one new width × height target per layer. When making or drawing one
// fails, the targets made so far are freed and the error passed on, so the
// document is left as it was.
function drawLayerTargets(app, width, height, draw) {
  const { compositor } = app;
  const targets = [];
  try {
    for (const layer of app.layers) {
      const target = compositor.makeTarget(width, height);
      targets.push(target);
      draw(layer, target);
    }
    // A texture the GPU could not allocate throws nothing by itself.
    const gl = compositor.renderer.getContext?.();
    if (gl && gl.getError() === GL_OUT_OF_MEMORY) {
      throw new Error('There is not enough GPU memory for an image of this size');
    }
  } catch (error) {
    for (const target of targets) target.dispose();
    throw error;
  }
  return targets;
}

/** The common last step of the size-changing operations. */
export function installLayerTargets(app, targets, width, height) {
  app.compositor.resize(width, height);
  app.layers.forEach((layer, i) => {
    layer.target.dispose();
    layer.previewTarget?.dispose();
    layer.previewTarget = null;
    layer.cancelPreview();
    layer.target = targets[i];
  });
  app.onDocumentResized();
}

function clearSelection(app) {
  if (app.setSelection) app.setSelection(null);
  else app.selection = null;
}

/** One of the uvTransforms: flipH, flipV, rotCW, rotCCW. */
export function transformDocument(app, key) {
  const matrix = uvTransforms[key];
  if (!matrix) throw new Error(`Unknown transform "${key}"`);
  const { compositor } = app;
  app.history.pushDocument(app.layers, transformLabels[key]);
  if (!swapsSize(key)) {
    for (const layer of app.layers) {
      compositor.blitTransform(layer.target.texture, layer.ensurePreviewTarget(), matrix);
      layer.commitPreview();
      layer.cancelPreview();
    }
    clearSelection(app);
    app.requestRender();
    return;
  }
  const width = compositor.height;
  const height = compositor.width;
  const targets = drawLayerTargets(app, width, height, (layer, target) =>
    compositor.blitTransform(layer.target.texture, target, matrix));
  installLayerTargets(app, targets, width, height);
}

/** Scales every layer to width × height, sampling bilinearly. */
export function resizeDocument(app, width, height) {
  const { compositor } = app;
  app.history.pushDocument(app.layers, `Resize to ${width}×${height}`);
  const targets = drawLayerTargets(app, width, height, (layer, target) =>
    compositor.blitTransform(layer.target.texture, target, IDENTITY));
  installLayerTargets(app, targets, width, height);
}

/** Changes the canvas to width × height, the image unscaled at the anchor fractions. */
export function resizeCanvas(app, width, height, ax, ay) {
  const { compositor } = app;
  const oldWidth = compositor.width;
  const oldHeight = compositor.height;
  app.history.pushDocument(app.layers, `Canvas size ${width}×${height}`);
  const { dx, dy } = canvasOffset(oldWidth, oldHeight, width, height, ax, ay);
  const targets = drawLayerTargets(app, width, height, (layer, target) =>
    app.brushEngine.blitInto(target, layer.target.texture, dx, dy, oldWidth, oldHeight));
  installLayerTargets(app, targets, width, height);
}

/**
 * Cuts the document down to the selected pixels' bounds; unselected pixels
 * become transparent. Answers whether anything was cropped. The history
 * records the layers only once every new target is drawn, so a failure
 * leaves both the document and the history as they were.
 * maskTextureFor (size, selection) makes the selection's mask texture of
 * that size (the core's mask_texture).
 */
export function cropToSelection(app, maskTextureFor) {
  const { selection, compositor } = app;
  if (!selection) return false;
  const rect = maskBounds(selection);
  if (!rect) return false;
  const { width, height } = compositor;
  if (!selection.mask && rect.x === 0 && rect.y === 0 && rect.w === width && rect.h === height) return false;
  const matrix = cropMatrix(rect, width, height);
  let maskTexture = null;
  let targets;
  try {
    if (selection.mask) {
      const placed = { ...selection, x: selection.x - rect.x, y: selection.y - rect.y };
      maskTexture = maskTextureFor({ width: rect.w, height: rect.h }, placed);
    }
    targets = drawLayerTargets(app, rect.w, rect.h, (layer, target) =>
      compositor.blitTransform(layer.target.texture, target, matrix, maskTexture));
    try {
      app.history.pushDocument(app.layers, 'Crop to Selection');
    } catch (error) {
      for (const target of targets) target.dispose();
      throw error;
    }
  } finally {
    maskTexture?.dispose();
  }
  installLayerTargets(app, targets, rect.w, rect.h);
  return true;
}
