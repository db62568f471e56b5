// Applying an effect, the same steps from the dialog's Apply, the immediate
// effects and automation: the layer is recorded on the history with the
// effect's menu name, the result in its preview target becomes its pixels,
// and the app redraws.
export function effectLabel(effect, selection) {
  return selection ? `${effect.name} (selection)` : effect.name;
}

/** Commits a result already rendered into the layer's preview target. */
export function commitEffect(app, layer, effect, selection) {
  app.history.push(layer, effectLabel(effect, selection));
  layer.commitPreview();
  app.requestRender();
}

/**
 * Runs the effect into the layer's preview target, then commits it. The run
 * comes first: when it fails (the selection's mask from the native core) the
 * layer and the history stay as they were.
 */
export function applyEffect(app, layer, effect, values, selection) {
  try {
    app.effects.run(layer, effect, values, layer.ensurePreviewTarget(), selection);
  } catch (error) {
    layer.cancelPreview();
    throw error;
  }
  commitEffect(app, layer, effect, selection);
}
