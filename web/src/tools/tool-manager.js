// Turns pointer input on the overlay canvas into tool calls: routes every
// press, move and release to the current tool, maps pointer positions to
// document pixels and owns the overlay on which tools draw their guides.
import { errorText } from '../app/error-text.js';
import { documentPoint, overlayTransform } from '../app/view-geometry.js';
import { TOOL_IDS } from '../data/tool-ids.js';
import { toolTable } from './tool-table.js';

export class ToolManager {
  // glCanvas: the document canvas whose on-screen rectangle maps pointers.
  constructor(app, overlay, { glCanvas, win = window, table = toolTable } = {}) {
    this.app = app;
    this.overlay = overlay;
    this.ctx = overlay.getContext('2d');
    this.tools = {};
    for (const id of TOOL_IDS) {
      const entry = table.find((e) => e.id === id);
      if (entry) this.tools[id] = entry.make(app, this);
    }
    this.current = this.tools.brush;
    this.pointerDown = false;
    this.lastDoc = { x: 0, y: 0 };
    this.glCanvas = glCanvas;
    this.win = win;
    // Edits a tool goes on with after its handler has returned (the fill).
    this.work = new Set();
    this.installListeners();
  }

  /**
   * Keeps the promise a tool handler answered until it settles: settled()
   * waits for it, and its error is reported as a handler's would be.
   * Answers the value it was given.
   */
  track(result) {
    if (result && typeof result.then === 'function') {
      const work = Promise.resolve(result)
        .catch((error) => console.error('A tool edit failed:', error))
        .finally(() => this.work.delete(work));
      this.work.add(work);
    }
    return result;
  }

  /** Resolves once every edit that tools went on with in the background has ended. */
  async settled() {
    while (this.work.size > 0) await Promise.all([...this.work]);
  }

  installListeners() {
    const { overlay, win } = this;
    overlay.addEventListener('pointerdown', (e) => this.onPointerDown(e));
    overlay.addEventListener('pointermove', (e) => this.onPointerMove(e));
    overlay.addEventListener('pointerleave', () => this.clearOverlay());
    win.addEventListener('pointerup', (e) => this.onPointerUp(e));
    // A press the system takes away ends like a release, so no stroke stays live.
    win.addEventListener('pointercancel', (e) => this.onPointerUp(e));
    // So does losing the capture; after an ordinary release nothing is pressed any more.
    overlay.addEventListener('lostpointercapture', (e) => this.onPointerUp(e));
  }

  onPointerDown(e) {
    if (e.button !== 0) return;
    try {
      this.overlay.setPointerCapture(e.pointerId);
    } catch {
      // A pointer that is no longer active cannot be captured; the press still counts.
    }
    this.pointerDown = true;
    const rect = this.glCanvas.getBoundingClientRect();
    const point = this.docCoords(e, rect);
    this.lastDoc = point;
    const pressed = this.track(this.current.onDown?.(point, e, rect));
    // A tool that finishes its work later (the wand, the fill) reports its failure.
    pressed?.catch?.((error) => this.app.toast?.(errorText(error)));
  }

  onPointerMove(e) {
    const point = this.docCoords(e);
    this.app.setStatusPos(point);
    this.current.onMove?.(point, e, this.pointerDown, this.lastDoc);
    if (this.pointerDown) this.lastDoc = point;
  }

  onPointerUp(e) {
    if (!this.pointerDown) return;
    this.pointerDown = false;
    this.current.onUp?.(this.docCoords(e), e);
  }

  has(id) {
    return Object.hasOwn(this.tools, id);
  }

  // A press in progress goes on with the new tool, which ignores the moves
  // and the release of a press it did not see.
  select(id) {
    if (!this.has(id)) throw new Error(`There is no tool "${id}" in this editor`);
    this.current.deactivate?.();
    this.current = this.tools[id];
    this.clearOverlay();
  }

  abortPointer() {
    this.pointerDown = false;
  }

  docCoords(e, rect = this.glCanvas.getBoundingClientRect()) {
    const { width, height } = this.app.compositor;
    return documentPoint(e.clientX, e.clientY, rect, width, height);
  }

  clearOverlay() {
    const { ctx, overlay } = this;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, overlay.width, overlay.height);
    const { width, height } = this.app.compositor;
    const left = parseFloat(overlay.style.left) || 0;
    const top = parseFloat(overlay.style.top) || 0;
    const ratio = this.win.devicePixelRatio || 1;
    ctx.setTransform(...overlayTransform(this.glCanvas.getBoundingClientRect(), width, height, left, top, ratio));
    this.app.drawSelectionAnts?.();
  }

  drawBrushCursor(x, y) {
    const { ctx } = this;
    const radius = this.app.brushParams().size / 2;
    const lineWidth = Math.max(0.5, 1 / this.app.getZoom());
    ctx.lineWidth = lineWidth;
    ctx.strokeStyle = 'rgba(255,255,255,0.9)';
    ctx.beginPath();
    ctx.arc(x, y, radius, 0, Math.PI * 2);
    ctx.stroke();
    ctx.strokeStyle = 'rgba(0,0,0,0.6)';
    ctx.beginPath();
    ctx.arc(x, y, radius + lineWidth, 0, Math.PI * 2);
    ctx.stroke();
  }
}
