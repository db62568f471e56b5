// Merge down: the active layer is blended into the layer below it and taken
// out of the document, as one undoable operation. The merged-away layer
// lives on in the history entry until the entry leaves the history.

// The compositor's blend pass of upper over lower, written into lower.
function blendInto(compositor, lower, upper, settings) {
  const u = compositor.blendMat.uniforms;
  const target = lower.ensurePreviewTarget();
  u.uDst.value = lower.target.texture;
  u.uSrc.value = upper.target.texture;
  u.uOpacity.value = settings.opacity;
  u.uMode.value = Number.isInteger(settings.blendMode) ? settings.blendMode : 0;
  u.uOffsetUv.value.set(0, 0);
  compositor.renderQuad(compositor.blendMat, target);
  u.uDst.value = null;
  u.uSrc.value = null;
  lower.commitPreview();
}

/** Merges the active layer into the one below; false when there is none below. */
export function mergeDown(app) {
  const upper = app.activeLayer();
  const i = app.activeIndex;
  if (!upper || i <= 0) return false;
  const lower = app.layers[i - 1];
  const { compositor } = app;
  const kept = compositor.readPixels(lower.target);
  const keptSize = { width: lower.target.width, height: lower.target.height };
  // The redo merges with the settings of the merge the user made, whatever
  // the upper layer was set to after the undo put it back.
  const settings = { opacity: upper.opacity, blendMode: upper.blendMode };

  const perform = () => {
    blendInto(compositor, lower, upper, settings);
    app.layers.splice(app.layers.indexOf(upper), 1);
    app.activeIndex = app.layers.indexOf(lower);
  };
  perform();

  app.history.pushOp('Merge down', {
    layers: [upper, lower],
    bytes: kept.byteLength * 2,
    undo() {
      const at = app.layers.indexOf(lower);
      const { width, height } = lower.target;
      if (at < 0 || width !== keptSize.width || height !== keptSize.height) return false;
      compositor.writePixels(lower.target, kept);
      app.layers.splice(at + 1, 0, upper);
      app.activeIndex = at + 1;
      app.layersPanel?.render();
      return true;
    },
    redo() {
      // Reorders after the undo keep the redo stack; merging layers that are
      // no longer neighbours would be another operation than the one undone.
      const at = app.layers.indexOf(lower);
      if (at < 0 || app.layers[at + 1] !== upper) return false;
      perform();
      app.layersPanel?.render();
      return true;
    },
    dispose() {
      if (!app.layers.includes(upper)) upper.dispose();
    },
  });
  return true;
}
