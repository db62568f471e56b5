// Brush, chalk and eraser: one stroke per press, painted into the brush
// engine's stroke buffer and shown through the layer's preview until the
// release commits it. The history entry is taken at the press, and undo and
// redo are held off until the stroke has ended.
export class StrokeTool {
  constructor(app, manager, { erase, chalk }) {
    this.app = app;
    this.manager = manager;
    this.erase = erase;
    this.chalk = chalk;
    this.active = null;
    this.releaseLiveEdit = null;
  }

  strokeOptions() {
    const params = this.app.brushParams();
    return {
      size: params.size,
      hardness: params.hardness,
      flow: params.flow,
      color: this.app.color(),
      erase: this.erase,
      chalk: this.chalk || params.chalk,
    };
  }

  onDown(point) {
    const { app } = this;
    const layer = app.activeLayer();
    if (!layer) return;
    this.active = layer;
    app.history.push(layer, this.erase ? 'Erase' : 'Brush stroke');
    this.holdHistory();
    const engine = app.brushEngine;
    try {
      engine.beginStroke();
      engine.setActiveSelectionMask(app.selection ?? null);
      engine.strokeSegment(point.x, point.y, point.x, point.y, this.strokeOptions());
      engine.updateStrokePreview(layer, this.erase);
    } catch (error) {
      // A failing core call (the selection mask) ends the stroke; the entry
      // already recorded stays and restores the layer as it was.
      this.dropStroke();
      throw error;
    }
    app.requestRender();
  }

  onMove(point, event, pressed, previous) {
    this.manager.clearOverlay();
    this.manager.drawBrushCursor(point.x, point.y);
    if (!pressed || !this.strokeLayer()) return;
    const engine = this.app.brushEngine;
    engine.strokeSegment(previous.x, previous.y, point.x, point.y, this.strokeOptions());
    engine.updateStrokePreview(this.active, this.erase);
    this.app.requestRender();
  }

  onUp() {
    const layer = this.strokeLayer();
    if (!layer) return;
    this.active = null;
    this.releaseHistory();
    this.app.brushEngine.endStroke(layer, this.erase);
    this.app.requestRender();
  }

  cancel() {
    this.dropStroke();
    this.manager.abortPointer();
    this.app.requestRender();
  }

  deactivate() {
    this.dropStroke();
  }

  // The layer being painted, while it is still part of the document; a
  // stroke whose layer left the document (a new or opened document, a
  // deleted layer) is dropped instead of being drawn into a freed target.
  strokeLayer() {
    if (this.active && !this.app.layers.includes(this.active)) this.dropStroke();
    return this.active;
  }

  dropStroke() {
    this.active?.cancelPreview();
    this.active = null;
    this.releaseHistory();
  }

  holdHistory() {
    this.releaseHistory();
    this.releaseLiveEdit = this.app.history.beginLiveEdit();
  }

  releaseHistory() {
    this.releaseLiveEdit?.();
    this.releaseLiveEdit = null;
  }
}
