// The render target whose raw read-back is the document's flat image.

/**
 * The one shown layer itself when drawing it over nothing would change no
 * pixel (full opacity, no edit being previewed; over no backdrop every
 * blend mode gives the layer), else the composite of the visible layers
 * over a transparent background. Saves a full compositing pass, which at
 * photo sizes costs as much as the read-back.
 */
export function flatSource(compositor, layers) {
  const shown = layers.filter((layer) => layer.visible && layer.opacity > 0);
  if (shown.length === 1) {
    const [layer] = shown;
    const moved = Boolean(layer.previewOffset?.x || layer.previewOffset?.y);
    if (layer.opacity === 1 && layer.previewTexture == null && !moved) return layer.target;
  }
  return compositor.composite(layers, { background: 'none' });
}
