// Lasso: a free-hand polygon, closed on release; a click keeps the
// selection as it is.
import { lassoSelection } from '../selection/selection-masks.js';

const MIN_STEP = 2;

export class LassoTool {
  constructor(app, manager) {
    this.app = app;
    this.manager = manager;
    this.points = [];
  }

  onDown(point) {
    this.points = [point];
  }

  onMove(point, event, pressed) {
    const { points } = this;
    if (!pressed || points.length === 0) return;
    const last = points[points.length - 1];
    if (Math.hypot(point.x - last.x, point.y - last.y) < MIN_STEP) return;
    points.push(point);
    this.manager.clearOverlay();
    const { ctx } = this.manager;
    ctx.save();
    ctx.strokeStyle = 'rgba(255,255,255,0.9)';
    ctx.lineWidth = Math.max(0.5, 1.5 / this.app.getZoom());
    ctx.beginPath();
    points.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
    ctx.stroke();
    ctx.restore();
  }

  onUp() {
    const { points } = this;
    if (points.length === 0) return;
    this.points = [];
    try {
      if (points.length >= 3) {
        const { width, height } = this.app.compositor;
        const lasso = lassoSelection(points, width, height);
        this.app.setSelection(lasso ? { ...lasso, source: 'lasso' } : null);
      }
    } finally {
      this.manager.clearOverlay();
    }
  }

  cancel() {
    this.points = [];
    this.manager.clearOverlay();
  }

  deactivate() {
    this.points = [];
  }
}
