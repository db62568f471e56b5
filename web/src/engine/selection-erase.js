// Makes the selected pixels of a layer transparent: the selection's erase
// texture (its rectangle, or its mask) applied at the selection's place.
import { DataTexture, NearestFilter, RGBAFormat, UnsignedByteType } from 'three';
import { alphaBytes } from '../core/client.js';

export function eraseSelection(brushEngine, layer, selection) {
  const { x, y, w, h } = selection;
  const texture = new DataTexture(alphaBytes(selection), w, h, RGBAFormat, UnsignedByteType);
  texture.minFilter = NearestFilter;
  texture.magFilter = NearestFilter;
  texture.generateMipmaps = false;
  texture.needsUpdate = true;
  try {
    brushEngine.eraseByTexture(layer, texture, x, y, w, h);
  } finally {
    texture.dispose();
  }
}
