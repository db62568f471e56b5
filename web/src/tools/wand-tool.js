// Magic wand: the region of similar colour around the clicked pixel, of the
// active layer or of all visible layers; a rectangle, lasso or pasted
// selection limits it, a wand selection is replaced.
import { rememberOutline } from '../selection/selection-outline.js';
import { wandSelection } from '../selection/wand-selection.js';

export function mergedImage(compositor, layers) {
  const composite = compositor.composite(layers, { background: 'none' });
  return compositor.readRegionStraight(composite, 0, 0, compositor.width, compositor.height);
}

export class WandTool {
  constructor(app) {
    this.app = app;
  }

  sampledImage(layer, px, py) {
    const { app } = this;
    const { compositor } = app;
    const { width, height } = compositor;
    if (app.state.wandSampleMerged) return mergedImage(compositor, app.layers);
    const own = compositor.readRegionStraight(layer.target, 0, 0, width, height);
    if (own[(py * width + px) * 4 + 3] !== 0) return own;
    app.toast('Active layer is empty here — sampled all layers instead');
    return mergedImage(compositor, app.layers);
  }

  onDown(point) {
    const { app } = this;
    const layer = app.activeLayer();
    if (!layer) return;
    const { width, height } = app.compositor;
    const px = Math.floor(point.x);
    const py = Math.floor(point.y);
    if (px < 0 || py < 0 || px >= width || py >= height) return;
    const current = app.selection;
    const constraint = current && current.source !== 'wand' ? current : null;
    const data = this.sampledImage(layer, px, py);
    app.requestRender();
    const result = wandSelection({ data, width, height, px, py, tolerance: app.state.wandTolerance, constraint });
    if (result.empty === 'region') {
      app.setSelection(null);
      app.toast('Magic wand found nothing to select here');
      return;
    }
    if (result.empty === 'constraint') {
      app.toast('No matching pixels inside the selection area');
      return;
    }
    if (constraint) app.toast('Wand constrained to the selected area');
    const { selection, outline } = result;
    rememberOutline(selection.mask, selection.w, selection.h, outline);
    app.setSelection({ ...selection, source: 'wand' });
  }
}
