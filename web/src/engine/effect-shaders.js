// Each effect's shader by effect id, with the uniforms it needs beyond its
// parameters and the step that derives them from the parameter values.
import { gaussianTaps, blurReach, MAX_BLUR_PAIRS } from './gaussian-kernel.js';
import { brightnessContrastFragment } from './shaders/brightness-contrast.frag.js';
import { hueSaturationFragment } from './shaders/hue-saturation.frag.js';
import { gaussianBlurFragment } from './shaders/gaussian-blur.frag.js';
import { pixelateFragment } from './shaders/pixelate.frag.js';
import { invertFragment } from './shaders/invert.frag.js';
import { grayscaleFragment } from './shaders/grayscale.frag.js';
import { sepiaFragment } from './shaders/sepia.frag.js';

function blurUniforms() {
  return {
    uCentreWeight: { value: 1 },
    uQuadCount: { value: 0 },
    uPairs: { value: new Float32Array(MAX_BLUR_PAIRS * 2) },
  };
}

// Packs the taps for the radius now set, two pairs a vec4; a pair left
// over in the last vec4 has weight 0.
function prepareBlur(u) {
  const taps = gaussianTaps(u.uRadius.value);
  const packed = u.uPairs.value;
  packed.fill(0);
  for (let i = 0; i < taps.count; i++) {
    packed[i * 2] = taps.offsets[i];
    packed[i * 2 + 1] = taps.weights[i];
  }
  u.uCentreWeight.value = taps.centre;
  u.uQuadCount.value = Math.ceil(taps.count / 2);
}

export const effectShaders = Object.freeze({
  'brightness-contrast': { fragment: brightnessContrastFragment },
  'hue-saturation': { fragment: hueSaturationFragment },
  'gaussian-blur': {
    fragment: gaussianBlurFragment,
    uniforms: blurUniforms,
    prepare: prepareBlur,
    // Rows of the first pass that the second pass reads around a pixel,
    // with one more for the filtered reads.
    reach: (u) => blurReach(u.uRadius.value) + 1,
  },
  pixelate: { fragment: pixelateFragment },
  invert: { fragment: invertFragment },
  grayscale: { fragment: grayscaleFragment },
  sepia: { fragment: sepiaFragment },
});
