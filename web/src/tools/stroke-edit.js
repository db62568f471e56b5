// One edit drawn through the brush engine's stroke buffer: the selection
// mask is made first, then the history entry is recorded, the stroke drawn
// and committed into the layer, and the mask freed whatever happens.
export function strokeEdit(app, layer, label, draw) {
  const engine = app.brushEngine;
  engine.beginStroke();
  try {
    engine.setActiveSelectionMask(app.selection ?? null);
    app.history.push(layer, label);
    draw(engine);
    engine.endStroke(layer, false);
  } catch (error) {
    layer.cancelPreview();
    throw error;
  } finally {
    engine.clearActiveSelectionMask();
  }
  app.requestRender();
}
