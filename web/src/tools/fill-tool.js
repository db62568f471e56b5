// The paint bucket: the core fills the layer's pixels from the clicked
// pixel, within the selection, contiguous or global by the fill mode.
import { bucketFilled } from '../core/client.js';
import { pointInSelection } from '../selection/selection-geometry.js';

export const colourBytes = (c) => [c.r, c.g, c.b, c.a].map((v) => Math.round(v * 255));

export class FillTool {
  constructor(app) {
    this.app = app;
  }

  onDown(point) {
    const { app } = this;
    const layer = app.activeLayer();
    if (!layer) return;
    const { compositor } = app;
    const { width, height } = compositor;
    const px = Math.floor(point.x);
    const py = Math.floor(point.y);
    if (px < 0 || py < 0 || px >= width || py >= height) return;
    const selection = app.selection;
    if (selection && !pointInSelection(selection, px, py)) {
      app.toast('Click point is outside the selection');
      return;
    }
    const global = app.state.fillMode === 'global';
    const pixels = compositor.readPixels(layer.target);
    const filled = bucketFilled(pixels, width, height, px, py, colourBytes(app.color()), app.state.fillTolerance, global, selection);
    // Recorded once the core has answered and before the layer changes.
    app.history.push(layer, global ? 'Fill (global)' : 'Fill');
    compositor.writePixels(layer.target, filled);
    app.requestRender();
  }
}
