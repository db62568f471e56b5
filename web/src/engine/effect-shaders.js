// Each effect's shader by effect id, with the uniforms it needs beyond its
// parameters and the step that derives them from the parameter values.
import { gaussianTaps, blurReach } from './gaussian-kernel.js';
import { brightnessContrastFragment } from './shaders/brightness-contrast.frag.js';
import { hueSaturationFragment } from './shaders/hue-saturation.frag.js';
import { gaussianBlurFragment } from './shaders/gaussian-blur.frag.js';
import { pixelateFragment } from './shaders/pixelate.frag.js';
import { invertFragment } from './shaders/invert.frag.js';
import { grayscaleFragment } from './shaders/grayscale.frag.js';
import { sepiaFragment } from './shaders/sepia.frag.js';

function blurUniforms() {
  const taps = gaussianTaps(0);
  return {
    uCentreWeight: { value: taps.centre },
    uPairCount: { value: taps.count },
    uPairOffsets: { value: taps.offsets },
    uPairWeights: { value: taps.weights },
  };
}

// Rewrites the tap arrays in place for the radius now set.
function prepareBlur(u) {
  const taps = gaussianTaps(u.uRadius.value, {
    offsets: u.uPairOffsets.value,
    weights: u.uPairWeights.value,
  });
  u.uCentreWeight.value = taps.centre;
  u.uPairCount.value = taps.count;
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
