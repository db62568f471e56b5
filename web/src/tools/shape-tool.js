// Rectangle and ellipse: a drag from corner to corner, Shift for a square
// or circle, filled with the current colour at its alpha on release.
import { constrainDrag } from '../selection/selection-geometry.js';
import { strokeEdit } from './stroke-edit.js';

const BOX_COLOUR = 'rgba(76,194,255,0.9)';
const SHAPE_COLOUR = 'rgba(255,255,255,0.85)';

export class ShapeTool {
  constructor(app, manager, { shape }) {
    this.app = app;
    this.manager = manager;
    this.shape = shape;
    this.start = null;
  }

  onDown(point) {
    this.start = point;
  }

  onMove(point, event, pressed) {
    this.manager.clearOverlay();
    if (!pressed || !this.start) return;
    this.drawGuide(this.start, constrainDrag(this.start, point, event.shiftKey));
  }

  drawGuide(start, end) {
    const { ctx } = this.manager;
    const zoom = this.app.getZoom();
    const x = Math.min(start.x, end.x);
    const y = Math.min(start.y, end.y);
    const w = Math.abs(end.x - start.x);
    const h = Math.abs(end.y - start.y);
    ctx.save();
    ctx.lineWidth = Math.max(0.5, 1 / zoom);
    ctx.setLineDash([2 / zoom, 3 / zoom]);
    ctx.strokeStyle = BOX_COLOUR;
    ctx.strokeRect(x, y, w, h);
    ctx.setLineDash([6 / zoom, 4 / zoom]);
    ctx.strokeStyle = SHAPE_COLOUR;
    ctx.beginPath();
    if (this.shape === 'ellipse') ctx.ellipse(x + w / 2, y + h / 2, w / 2, h / 2, 0, 0, Math.PI * 2);
    else ctx.rect(x, y, w, h);
    ctx.stroke();
    ctx.setLineDash([]);
    ctx.font = `${12 / zoom}px system-ui, sans-serif`;
    ctx.textBaseline = 'bottom';
    const label = `${Math.round(w)} × ${Math.round(h)}`;
    ctx.lineWidth = 3 / zoom;
    ctx.strokeStyle = 'rgba(0,0,0,0.7)';
    ctx.strokeText(label, x, y - 4 / zoom);
    ctx.fillStyle = 'rgba(255,255,255,0.95)';
    ctx.fillText(label, x, y - 4 / zoom);
    ctx.restore();
  }

  onUp(point, event) {
    const start = this.start;
    if (!start) return;
    this.start = null;
    this.manager.clearOverlay();
    const layer = this.app.activeLayer();
    if (!layer) return;
    const end = constrainDrag(start, point, event.shiftKey);
    const x = Math.min(start.x, end.x);
    const y = Math.min(start.y, end.y);
    const w = Math.abs(end.x - start.x);
    const h = Math.abs(end.y - start.y);
    if (!(w >= 1 && h >= 1)) return;
    const color = this.app.color();
    strokeEdit(this.app, layer, this.shape === 'ellipse' ? 'Ellipse' : 'Rectangle', (engine) => {
      if (this.shape === 'ellipse') engine.stampEllipse(x + w / 2, y + h / 2, w / 2, h / 2, color);
      else engine.stampRect(x, y, w, h, color);
    });
  }

  cancel() {
    this.start = null;
    this.manager.abortPointer();
    this.manager.clearOverlay();
  }

  deactivate() {
    this.start = null;
  }
}
