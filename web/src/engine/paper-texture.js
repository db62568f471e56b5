// The chalk paper: the native core's tileable height field as a repeating
// texture. Its first row is texture row 0, so document pixel (X, Y), Y from
// the top, reads paper texel (X mod S, Y mod S).
import { RepeatWrapping, LinearFilter } from 'three';
import { byteTexture } from './byte-texture.js';
import { paperSize, paperTextureBytes } from '../core/client.js';

export function paperSide() {
  return typeof paperSize === 'function' ? paperSize() : paperSize;
}

export function makePaperTexture(bytes = paperTextureBytes(), side = paperSide()) {
  if (bytes.length !== side * side * 4) {
    throw new RangeError(`the paper texture needs ${side * side * 4} bytes, got ${bytes.length}`);
  }
  const texture = byteTexture(bytes, side, side, LinearFilter);
  texture.wrapS = RepeatWrapping;
  texture.wrapT = RepeatWrapping;
  return texture;
}
