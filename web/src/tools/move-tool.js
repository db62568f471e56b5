// Move: with a selection the selected pixels of the active layer are lifted
// and dragged, otherwise the whole layer is shifted. Offsets keep their
// fractions; a fractional move resamples with linear filtering.
import { clipIsEmpty, clipTexture, eraseSelection, readLayerSelection } from '../selection/selection-pixels.js';

const LIFT_DISTANCE = 0.5;

// The part of a document rectangle a draw may touch, as a target-pixel
// scissor rectangle (rows from the bottom), with a pixel of margin for the
// linear filter.
function documentRectInTarget(x, y, w, h, target) {
  const left = Math.max(0, Math.floor(x) - 1);
  const top = Math.max(0, Math.floor(y) - 1);
  const right = Math.min(target.width, Math.ceil(x + w) + 1);
  const bottom = Math.min(target.height, Math.ceil(y + h) + 1);
  return { left, top, right, bottom };
}

function unionRect(a, b) {
  if (!a) return b;
  return {
    left: Math.min(a.left, b.left), top: Math.min(a.top, b.top),
    right: Math.max(a.right, b.right), bottom: Math.max(a.bottom, b.bottom),
  };
}

export class MoveTool {
  constructor(app, manager) {
    this.app = app;
    this.manager = manager;
    this.pressed = false;
    this.reset();
  }

  reset() {
    this.pressed = false;
    this.start = null;
    this.startPointer = null;
    this.layer = null;
    this.content = null;
    this.contentTex?.dispose();
    this.contentTex = null;
    this.selSnapshot = null;
    this.blocked = false;
    this.lifted = false;
    this.drawnRect = null;
    this.releaseLiveEdit?.();
    this.releaseLiveEdit = null;
  }

  onDown(point, event, rect) {
    const { app } = this;
    this.abandon();
    this.pressed = true;
    this.start = point;
    if (rect && rect.width > 0 && rect.height > 0) {
      const { width, height } = app.compositor;
      this.startPointer = { x: event.clientX, y: event.clientY, scaleX: width / rect.width, scaleY: height / rect.height };
    }
    this.layer = app.activeLayer();
    if (!this.layer || !app.selection) return;
    const content = readLayerSelection(app.compositor, this.layer, app.selection);
    if (!content || clipIsEmpty(content)) {
      this.blocked = true;
      app.toast('Nothing to move — the selection is empty on this layer');
      return;
    }
    this.content = content;
    this.selSnapshot = app.selection;
  }

  offset(point, event) {
    const sp = this.startPointer;
    if (sp) return { dx: (event.clientX - sp.x) * sp.scaleX, dy: (event.clientY - sp.y) * sp.scaleY };
    return { dx: point.x - this.start.x, dy: point.y - this.start.y };
  }

  // The layer of the press, while it is still part of the document.
  liveLayer() {
    if (this.layer && !this.app.layers.includes(this.layer)) {
      this.contentTex?.dispose();
      this.contentTex = null;
      this.lifted = false;
      this.layer = null;
    }
    return this.layer;
  }

  lift() {
    const { app, layer } = this;
    app.history.push(layer, 'Move selection');
    this.releaseLiveEdit = app.history.beginLiveEdit();
    eraseSelection(app.brushEngine, layer, this.selSnapshot);
    this.contentTex = clipTexture(this.content);
    this.lifted = true;
  }

  onMove(point, event, pressed) {
    if (!pressed || !this.pressed || this.blocked || !this.liveLayer()) return;
    const { app, layer } = this;
    const { dx, dy } = this.offset(point, event);
    if (this.selSnapshot) {
      if (!this.lifted) {
        if (Math.hypot(dx, dy) <= LIFT_DISTANCE) return;
        this.lift();
      }
      this.drawLifted(dx, dy);
      app.selectionDragOffset = { x: dx, y: dy };
    } else {
      layer.previewOffset = { x: dx, y: dy };
    }
    this.manager.clearOverlay();
    app.requestRender();
  }

  // The layer's pixels with the lifted content over them, in the preview
  // target. After the first move only the area the content left and the
  // area it covers now are redrawn.
  drawLifted(dx, dy) {
    const { app, layer, content } = this;
    const preview = layer.ensurePreviewTarget();
    const x = content.x + dx;
    const y = content.y + dy;
    const now = documentRectInTarget(x, y, content.w, content.h, preview);
    const dirty = this.drawnRect && layer.previewTexture === preview.texture ? unionRect(this.drawnRect, now) : null;
    if (dirty) {
      preview.scissor.set(dirty.left, preview.height - dirty.bottom, dirty.right - dirty.left, dirty.bottom - dirty.top);
      preview.scissorTest = true;
    }
    try {
      app.compositor.blit(layer.target.texture, preview);
    } finally {
      preview.scissorTest = false;
    }
    app.brushEngine.drawTextureToTarget(preview, this.contentTex, x, y, content.w, content.h);
    layer.previewTexture = preview.texture;
    this.drawnRect = now;
  }

  onUp(point, event) {
    if (!this.pressed) return;
    const { app } = this;
    try {
      const layer = this.liveLayer();
      if (!layer || this.blocked) return;
      const { dx, dy } = this.offset(point, event);
      if (this.selSnapshot) this.dropSelection(layer, dx, dy);
      else this.moveLayer(layer, dx, dy);
    } finally {
      this.reset();
      app.selectionDragOffset = null;
      app.requestRender();
    }
  }

  dropSelection(layer, dx, dy) {
    const { app, content } = this;
    if (!this.lifted && Math.hypot(dx, dy) > LIFT_DISTANCE) this.lift();
    if (!this.lifted) return;
    app.brushEngine.drawTexture(layer, this.contentTex, content.x + dx, content.y + dy, content.w, content.h);
    layer.cancelPreview();
    app.selectionDragOffset = null;
    const snapshot = this.selSnapshot;
    app.setSelection({
      x: Math.round(content.x + dx), y: Math.round(content.y + dy), w: content.w, h: content.h,
      mask: snapshot.mask, source: snapshot.source,
    });
  }

  moveLayer(layer, dx, dy) {
    const { app } = this;
    if (dx === 0 && dy === 0) {
      layer.cancelPreview();
      return;
    }
    const { width, height } = app.compositor;
    app.history.push(layer, 'Move layer');
    const preview = layer.ensurePreviewTarget();
    app.compositor.blitTransform(layer.target.texture, preview, [[1, 0, -dx / width], [0, 1, dy / height], [0, 0, 1]]);
    layer.previewOffset = { x: 0, y: 0 };
    layer.commitPreview();
  }

  // Ends a press without dropping it: lifted pixels go back where they
  // were, so no hole is left for Undo to mend.
  abandon() {
    const layer = this.liveLayer();
    if (layer) {
      if (this.lifted) {
        const { content } = this;
        this.app.brushEngine.drawTexture(layer, this.contentTex, content.x, content.y, content.w, content.h);
      }
      if (this.pressed) layer.cancelPreview();
    }
    const wasPressed = this.pressed;
    this.reset();
    this.app.selectionDragOffset = null;
    if (wasPressed) this.app.requestRender();
  }

  cancel() {
    const wasPressed = this.pressed;
    this.abandon();
    if (wasPressed) this.manager.abortPointer();
    this.manager.clearOverlay();
  }

  deactivate() {
    this.abandon();
  }
}
