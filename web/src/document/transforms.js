// Whole-document operations: flips, quarter turns, resizing, canvas size and
// crop. Each is one GPU pass per layer; the history's document snapshot is
// the only read-back. Layers keep their identity, only their targets change.
// Each records its history entry only once all its drawing has succeeded.
import { IDENTITY, canvasOffset, cropMatrix, swapsSize, transformLabels, uvTransforms } from './canvas-geometry.js';
import { maskBounds } from '../selection/selection-geometry.js';

const GL_OUT_OF_MEMORY = 0x0505;

// A texture the GPU could not allocate throws nothing by itself.
function checkGpuMemory(compositor) {
  const gl = compositor.renderer.getContext?.();
  if (gl && gl.getError() === GL_OUT_OF_MEMORY) {
    throw new Error('There is not enough GPU memory for an image of this size');
  }
}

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
    checkGpuMemory(compositor);
  } catch (error) {
    for (const target of targets) target.dispose();
    throw error;
  }
  return targets;
}

// The size-changing operations: every new target is drawn before the
// history records the layers as they are, and installed only after that,
// so a failure on the way leaves the document and the history untouched.
function replaceLayerTargets(app, width, height, label, draw) {
  const targets = drawLayerTargets(app, width, height, draw);
  try {
    app.history.pushDocument(app.layers, label);
  } catch (error) {
    for (const target of targets) target.dispose();
    throw error;
  }
  installLayerTargets(app, targets, width, height);
}

// A flip draws every layer into its preview first; the history records the
// layers and the previews are committed only once all of them are drawn.
function flipLayers(app, matrix, label) {
  const { compositor, layers } = app;
  try {
    for (const layer of layers) compositor.blitTransform(layer.target.texture, layer.ensurePreviewTarget(), matrix);
    checkGpuMemory(compositor);
    app.history.pushDocument(layers, label);
  } catch (error) {
    for (const layer of layers) layer.cancelPreview();
    throw error;
  }
  for (const layer of layers) {
    layer.commitPreview();
    layer.cancelPreview();
  }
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
  if (!swapsSize(key)) {
    flipLayers(app, matrix, transformLabels[key]);
    clearSelection(app);
    app.requestRender();
    return;
  }
  replaceLayerTargets(app, compositor.height, compositor.width, transformLabels[key], (layer, target) =>
    compositor.blitTransform(layer.target.texture, target, matrix));
}

/** Scales every layer to width × height, sampling bilinearly. */
export function resizeDocument(app, width, height) {
  const { compositor } = app;
  replaceLayerTargets(app, width, height, `Resize to ${width}×${height}`, (layer, target) =>
    compositor.blitTransform(layer.target.texture, target, IDENTITY));
}

/** Changes the canvas to width × height, the image unscaled at the anchor fractions. */
export function resizeCanvas(app, width, height, ax, ay) {
  const { compositor } = app;
  const oldWidth = compositor.width;
  const oldHeight = compositor.height;
  const { dx, dy } = canvasOffset(oldWidth, oldHeight, width, height, ax, ay);
  replaceLayerTargets(app, width, height, `Canvas size ${width}×${height}`, (layer, target) =>
    app.brushEngine.blitInto(target, layer.target.texture, dx, dy, oldWidth, oldHeight));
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
  try {
    if (selection.mask) {
      const placed = { ...selection, x: selection.x - rect.x, y: selection.y - rect.y };
      maskTexture = maskTextureFor({ width: rect.w, height: rect.h }, placed);
    }
    replaceLayerTargets(app, rect.w, rect.h, 'Crop to Selection', (layer, target) =>
      compositor.blitTransform(layer.target.texture, target, matrix, maskTexture));
  } finally {
    maskTexture?.dispose();
  }
  return true;
}
