// The one kind of render target every pass uses: RGBA8, premultiplied,
// linear filtering, clamped edges, no mipmaps, no depth or stencil buffer and
// no colour-space conversion.
import {
  WebGLRenderTarget,
  RGBAFormat,
  UnsignedByteType,
  LinearFilter,
  ClampToEdgeWrapping,
  NoColorSpace,
} from 'three';

export function createRenderTarget(width, height) {
  return new WebGLRenderTarget(width, height, {
    format: RGBAFormat,
    type: UnsignedByteType,
    minFilter: LinearFilter,
    magFilter: LinearFilter,
    wrapS: ClampToEdgeWrapping,
    wrapT: ClampToEdgeWrapping,
    generateMipmaps: false,
    depthBuffer: false,
    stencilBuffer: false,
    colorSpace: NoColorSpace,
    samples: 0,
  });
}
