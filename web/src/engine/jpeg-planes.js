// The flat image of a render target as the planes a JPEG encoder at 4:2:0
// encodes (see shaders/jpeg-planes.frag.js), made on the GPU so that the
// page reads back and sends 1.5 bytes a pixel instead of 4.
import { NearestFilter } from 'three';
import { byteTexture } from './byte-texture.js';
import { createRenderTarget } from './render-target.js';
import { passMaterial } from './materials.js';
import { readInTurns } from './reads-in-turns.js';
import { unpremultiplyTable } from './straight-pixels.js';
import { jpegChromaFragment, jpegLumaFragment } from './shaders/jpeg-planes.frag.js';

/** Luma samples a row: the width rounded up to whole 8-sample blocks. */
export const jpegLumaWidth = (width) => Math.ceil(width / 8) * 8;
/** Chroma pairs a row: half the width, rounded up to whole 8-sample blocks. */
export const jpegChromaWidth = (width) => Math.ceil(width / 16) * 8;

// The flat channel of premultiplied c under alpha a, at texel (c, a), red:
// straight with halves to even, then s × a / 255 to the nearest integer
// plus 255 − a, as the canvas composes white behind it.
function flatChannelTexture() {
  const straight = unpremultiplyTable();
  const texels = new Uint8Array(256 * 256 * 4);
  for (let a = 0; a < 256; a++) {
    for (let c = 0; c < 256; c++) {
      const s = straight[a * 256 + c];
      texels[(a * 256 + c) * 4] = Math.floor((2 * s * a + 255) / 510) + 255 - a;
    }
  }
  return byteTexture(texels, 256, 256, NearestFilter);
}

let materials = null;
function planeMaterials() {
  if (!materials) {
    const flat = flatChannelTexture();
    materials = [jpegLumaFragment, jpegChromaFragment].map((fragment) =>
      passMaterial(fragment, { uSource: { value: null }, uFlat: { value: flat }, uSize: { value: [1, 1] } }));
  }
  return materials;
}

/**
 * Runs the planes once on a tiny image, so that a later export does not
 * wait for the GPU's compiler: it finishes its part of these integer-heavy
 * shaders only when they first draw from a real texture and are read back,
 * a few hundred milliseconds on the software renderer.
 */
export async function prepareJpegPlanes(compositor) {
  // Cleared, so that it has storage: an empty target samples as no texture.
  const source = compositor.makeTarget(16, 16);
  try {
    await readJpegPlanes(compositor, source);
  } finally {
    source.dispose();
  }
}

// May run inside another pass's draw call (a write to the source comes
// next), so the quad's material and the bound target are put back.
function renderPlane(compositor, material, source, texelsWide, rows, into) {
  const { renderer, quad } = compositor;
  const boundTarget = renderer.getRenderTarget();
  const quadMaterial = quad.material;
  const target = createRenderTarget(texelsWide, rows);
  target.texture.minFilter = NearestFilter;
  target.texture.magFilter = NearestFilter;
  try {
    material.uniforms.uSource.value = source.texture;
    material.uniforms.uSize.value = [source.width, source.height];
    compositor.renderQuad(material, target);
    renderer.readRenderTargetPixels(target, 0, 0, texelsWide, rows, into);
  } finally {
    material.uniforms.uSource.value = null;
    quad.material = quadMaterial;
    renderer.setRenderTarget(boundTarget);
    target.dispose();
  }
}

/** Bytes of both planes of a width × height image. */
export function jpegPlanesBytes(width, height) {
  return jpegLumaWidth(width) * height + jpegChromaWidth(width) * 2 * Math.ceil(height / 2);
}

/**
 * Resolves with the luma plane (jpegLumaWidth(width) × height), then the
 * chroma pairs (jpegChromaWidth(width) × 2 × ⌈height / 2⌉), rows top
 * first, in one byte array, both of the source as it was at the call; the
 * chroma pass runs a frame later. onPlane(bytes, offset), when given,
 * receives each plane as soon as it is read back, so that it can travel
 * while the next one renders.
 */
export async function readJpegPlanes(compositor, source, onPlane = () => {}) {
  const { width, height } = source;
  const lumaBytes = jpegLumaWidth(width) * height;
  const bytes = new Uint8Array(jpegPlanesBytes(width, height));
  const [luma, chroma] = planeMaterials();
  const plane = (material, texelsWide, rows, offset, end) => ({
    target: source,
    read: () => {
      const into = bytes.subarray(offset, end);
      renderPlane(compositor, material, source, texelsWide, rows, into);
      onPlane(into, offset);
    },
  });
  await readInTurns(compositor.writes, [
    plane(luma, jpegLumaWidth(width) / 4, height, 0, lumaBytes),
    plane(chroma, jpegChromaWidth(width) / 2, Math.ceil(height / 2), lumaBytes, bytes.length),
  ]);
  return bytes;
}
