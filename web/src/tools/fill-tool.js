// The paint bucket: fills the layer from the clicked pixel, within the
// selection, contiguous or global by the fill mode. The GPU tests every
// pixel (FillPasses); for a contiguous fill the core finds the seed's
// region of that bit mask; the GPU paints it. Only bit masks cross to the
// native side, and the page goes on drawing while they travel.
import { connectedBitsAsync } from '../core/client.js';
import { FillPasses } from '../engine/fill-passes.js';
import { pointInSelection } from '../selection/selection-geometry.js';

export const colourBytes = (c) => [c.r, c.g, c.b, c.a].map((v) => Math.round(v * 255));

// A fill whose layer was changed by another edit while it was under way is
// worked out again on the new pixels; after this many tries it lands as it is.
const ATTEMPTS = 4;
const PRESS_POLL_MS = 30;

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class FillTool {
  constructor(app) {
    this.app = app;
    this.passes = null;
    // Fills run one after another, in the order of the clicks.
    this.queue = Promise.resolve();
  }

  // Answers the promise of the fill: it settles once the layer is filled,
  // or the fill was dropped because its document or layer went away.
  onDown(point) {
    const { app } = this;
    const layer = app.activeLayer();
    if (!layer) return undefined;
    const { width, height } = app.compositor;
    const x = Math.floor(point.x);
    const y = Math.floor(point.y);
    if (x < 0 || y < 0 || x >= width || y >= height) return undefined;
    const selection = app.selection;
    if (selection && !pointInSelection(selection, x, y)) {
      app.toast('Click point is outside the selection');
      return undefined;
    }
    const global = app.state.fillMode === 'global';
    const job = {
      layer,
      session: app.documentSession,
      width,
      height,
      x,
      y,
      colour: colourBytes(app.color()),
      tolerance: app.state.fillTolerance,
      global,
      selection,
      label: global ? 'Fill (global)' : 'Fill',
    };
    const run = this.queue.then(() => this.#fill(job));
    this.queue = run.catch(() => undefined);
    return run;
  }

  // A stroke or a move is being dragged on the layer: it ends before the
  // fill reads the pixels, or its commit would drop the fill.
  #pressEditing(layer) {
    return this.app.toolManager.pointerDown && layer.previewLive;
  }

  // The layer is still in the document the click was made on, at its size.
  #current(job) {
    const { app } = this;
    return app.documentSession === job.session && app.layers.includes(job.layer)
      && app.compositor.width === job.width && app.compositor.height === job.height
      && job.layer.target.width === job.width && job.layer.target.height === job.height;
  }

  async #fill(job) {
    const { app } = this;
    const { compositor } = app;
    const { layer } = job;
    this.passes ??= new FillPasses(compositor);
    for (let attempt = 1; ; attempt++) {
      while (this.#current(job) && this.#pressEditing(layer)) await delay(PRESS_POLL_MS);
      if (!this.#current(job)) return;
      const target = layer.target;
      const generation = compositor.writes.generation(target.texture);
      // The history's copy of the pixels comes back while the region is found.
      const before = compositor.readPixelsAsync(target);
      const accepted = this.passes.acceptedBits(target, job);
      try {
        const region = job.global
          ? accepted
          : await connectedBitsAsync(await compositor.readPixelsAsync(accepted), job.width, job.height, job.x, job.y);
        // A layer that went away with its document answers no pixels.
        const pixels = await before.catch((error) => {
          if (this.#current(job)) throw error;
          return null;
        });
        if (!this.#current(job)) return;
        const live = this.#pressEditing(layer);
        const unchanged = !live && layer.target === target && compositor.writes.generation(target.texture) === generation;
        if (!unchanged && (live || attempt < ATTEMPTS)) continue;
        // Recorded once the region is known and before the layer changes.
        app.history.push(layer, job.label, unchanged ? pixels : undefined);
        this.passes.paint(layer.target, job, region);
        app.requestRender();
        return;
      } finally {
        accepted.dispose();
        // Settled either way, so a refused region leaves no read behind.
        await before.catch(() => undefined);
      }
    }
  }
}
