// Whether the document is still an untouched canvas: "none" (every layer
// transparent), "white" (an opaque white bottom layer, the rest
// transparent) or null. blankRgba: the core's classifier (1 transparent,
// 2 opaque white, 0 neither).
export function detectBlankCanvas(compositor, layers, blankRgba) {
  let result = 'none';
  for (let index = 0; index < layers.length; index += 1) {
    const { target } = layers[index];
    const kind = blankRgba(compositor.readPixels(target), target.width, target.height);
    if (kind === 0 || (kind === 2 && index > 0)) return null;
    if (kind === 2) result = 'white';
  }
  return result;
}
