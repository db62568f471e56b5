// Magic wand: the region of similar colour around the clicked pixel, of the
// active layer or of all visible layers; a rectangle, lasso or pasted
// selection limits it, a wand selection is replaced.
//
// The pixels are read at the click; the region, its mask and its outline
// are worked out on a worker, and the selection is installed when they
// arrive. Clicks are worked through in order, each seeing the selection
// the one before it left; a click whose selection was replaced or cleared
// meanwhile (Escape, another tool, a new document) installs nothing.
import { rememberOutline } from '../selection/selection-outline.js';
import { runWandSelection } from '../selection/wand-jobs.js';

export function mergedImage(compositor, layers) {
  const composite = compositor.composite(layers, { background: 'none' });
  return compositor.readRegionStraight(composite, 0, 0, compositor.width, compositor.height);
}

export class WandTool {
  constructor(app) {
    this.app = app;
    this.queue = null;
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

  // Answers a promise that settles when this click's selection is in place
  // (or the click found it has nothing to do).
  onDown(point) {
    const run = this.queue ? this.queue.then(() => this.select(point)) : this.select(point);
    const done = run.then(() => undefined, () => undefined);
    this.queue = done;
    done.then(() => {
      if (this.queue === done) this.queue = null;
    });
    return run;
  }

  // Settles when every click so far has been worked through.
  settled() {
    return this.queue ?? Promise.resolve();
  }

  async select(point) {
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
    const version = app.selectionVersion;
    const result = await runWandSelection({
      data, width, height, px, py, tolerance: app.state.wandTolerance,
      constraint: constraint && { x: constraint.x, y: constraint.y, w: constraint.w, h: constraint.h, mask: constraint.mask },
    });
    if (app.selectionVersion !== version) return;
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
