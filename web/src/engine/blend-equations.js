// The GL blend settings of the brush materials. Colour and alpha use the
// same equation; CustomBlending applies whether or not a material is
// marked transparent.
import {
  CustomBlending,
  NoBlending,
  AddEquation,
  MaxEquation,
  OneFactor,
  ZeroFactor,
  OneMinusSrcAlphaFactor,
} from 'three';

const custom = (equation, src, dst) => ({
  blending: CustomBlending,
  blendEquation: equation,
  blendSrc: src,
  blendDst: dst,
  blendEquationAlpha: equation,
  blendSrcAlpha: src,
  blendDstAlpha: dst,
});

/** result = max(source, destination) per channel */
export const maximumBlend = custom(MaxEquation, OneFactor, OneFactor);
/** result = source + destination · (1 − source alpha) */
export const overBlend = custom(AddEquation, OneFactor, OneMinusSrcAlphaFactor);
/** result = destination · (1 − source alpha) */
export const eraseBlend = custom(AddEquation, ZeroFactor, OneMinusSrcAlphaFactor);
/** the fragment replaces the destination */
export const replaceBlend = { blending: NoBlending };
