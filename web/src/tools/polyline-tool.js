// Line and curve: points placed by clicks (or one drag) are drawn as one
// brush stroke when committed; the curve runs a Catmull-Rom spline through
// three or more points.
import { catmullRom } from '../core/client.js';
import { strokeEdit } from './stroke-edit.js';

const DRAG_MIN = 3;
const CLOSE_TO_LAST = 5;
const DOUBLE_TAP_MS = 400;
const DOUBLE_TAP_DISTANCE = 6;
const CURVE_SAMPLES = 16;
const DOT_COLOUR = 'rgba(76,194,255,0.95)';

const distance = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);

export class PolylineTool {
  constructor(app, manager, { curved, now = () => performance.now() }) {
    this.app = app;
    this.manager = manager;
    this.curved = curved;
    this.points = [];
    this.lastTap = null;
    this.downPos = null;
    this.now = now;
  }

  // The drawn path of a list of points.
  path(points) {
    return this.curved && points.length >= 3 ? catmullRom(points, CURVE_SAMPLES) : points;
  }

  onDown(point) {
    this.downPos = point;
  }

  onMove(point, event, pressed) {
    const { manager } = this;
    manager.clearOverlay();
    const dragging = pressed && this.downPos;
    if (this.points.length === 0 && !dragging) {
      manager.drawBrushCursor(point.x, point.y);
      return;
    }
    const placed = this.points.length ? this.points : [this.downPos];
    this.drawPreview(this.path([...placed, point]));
    manager.drawBrushCursor(point.x, point.y);
    this.drawDots();
  }

  drawPreview(path) {
    const { ctx } = this.manager;
    const { size, flow } = this.app.brushParams();
    const c = this.app.color();
    const channel = (v) => Math.round(v * 255);
    ctx.save();
    ctx.strokeStyle = `rgba(${channel(c.r)},${channel(c.g)},${channel(c.b)},${c.a * flow})`;
    ctx.lineWidth = size;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.beginPath();
    path.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
    ctx.stroke();
    ctx.restore();
  }

  drawDots() {
    const { ctx } = this.manager;
    const radius = 2.5 / this.app.getZoom();
    ctx.fillStyle = DOT_COLOUR;
    for (const p of this.points) {
      ctx.beginPath();
      ctx.arc(p.x, p.y, radius, 0, Math.PI * 2);
      ctx.fill();
    }
  }

  onUp(point) {
    const down = this.downPos;
    if (!down) return;
    this.downPos = null;
    const now = this.now();
    if (this.points.length === 0) {
      if (distance(point, down) > DRAG_MIN) {
        this.points = [down, point];
        this.commitNow();
      } else {
        this.points = [down];
        this.lastTap = { p: point, t: now };
      }
      return;
    }
    const last = this.points[this.points.length - 1];
    const tap = this.lastTap;
    const doubleTap = tap && now - tap.t < DOUBLE_TAP_MS && distance(point, tap.p) < DOUBLE_TAP_DISTANCE;
    if (distance(point, last) < CLOSE_TO_LAST || doubleTap) {
      this.commitNow();
      return;
    }
    this.points.push(point);
    this.lastTap = { p: point, t: now };
  }

  commitNow() {
    const points = this.points;
    this.points = [];
    this.lastTap = null;
    this.manager.clearOverlay();
    const layer = this.app.activeLayer();
    if (points.length < 2 || !layer) return;
    // The path is sampled before anything is recorded: a curve the core
    // refuses leaves no empty undo entry behind.
    const path = this.path(points);
    const params = this.app.brushParams();
    const options = {
      size: params.size, hardness: params.hardness, flow: params.flow,
      color: this.app.color(), erase: false, chalk: params.chalk,
    };
    strokeEdit(this.app, layer, this.curved ? 'Curve' : 'Line', (engine) => {
      for (let i = 1; i < path.length; i++) {
        engine.strokeSegment(path[i - 1].x, path[i - 1].y, path[i].x, path[i].y, options);
      }
    });
  }

  cancel() {
    this.points = [];
    this.lastTap = null;
    this.downPos = null;
    this.manager.clearOverlay();
  }

  deactivate() {
    this.downPos = null;
    this.commitNow();
  }
}
