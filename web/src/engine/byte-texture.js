// An RGBA8 texture of raw bytes, uploaded exactly as given: no flip, no
// premultiplication, no colour-space conversion, no mipmaps.
import { DataTexture, NoColorSpace, RGBAFormat, UnsignedByteType } from 'three';

export function byteTexture(bytes, width, height, filter) {
  const texture = new DataTexture(bytes, width, height, RGBAFormat, UnsignedByteType);
  texture.minFilter = filter;
  texture.magFilter = filter;
  texture.generateMipmaps = false;
  texture.flipY = false;
  texture.premultiplyAlpha = false;
  texture.colorSpace = NoColorSpace;
  texture.needsUpdate = true;
  return texture;
}
