// Rectangle select: the selection follows the drag; Shift makes it a
// square, and a click without a drag clears it.
import { constrainDrag, rectFromPoints } from '../selection/selection-geometry.js';

export class RectSelectTool {
  constructor(app) {
    this.app = app;
    this.start = null;
  }

  onDown(point) {
    this.start = point;
  }

  select(point, event) {
    const { start } = this;
    const end = constrainDrag(start, point, event.shiftKey);
    const rect = rectFromPoints(start.x, start.y, end.x, end.y);
    this.app.setSelection(rect ? { ...rect, source: 'rect' } : null);
  }

  onMove(point, event, pressed) {
    if (pressed && this.start) this.select(point, event);
  }

  onUp(point, event) {
    if (!this.start) return;
    this.select(point, event);
    this.start = null;
  }

  cancel() {
    this.start = null;
  }

  deactivate() {
    this.start = null;
  }
}
