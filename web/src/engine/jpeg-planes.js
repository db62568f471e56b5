// The flat image of a render target as the planes a JPEG encoder at 4:2:0
// encodes (see shaders/jpeg-planes.frag.js), made on the GPU in one pass so
// that the page reads back and sends 1.5 bytes a pixel instead of 4.
//
// Three planes of the same size, each jpegPlaneRowBytes(width) bytes a row
// and jpegPlaneRows(height) rows, top first, one after another: the Y
// samples of the image's even rows (0, 2, ...), those of its odd rows (the
// last one repeating the bottom row when the height is odd), and the (Cb,
// Cr) pairs of the chroma rows. Rows hold whole 16-pixel MCUs; columns past
// the image repeat its last one.
import { GLSL3, NearestFilter, RGBAFormat, UnsignedByteType, WebGLRenderTarget } from 'three';
import { byteTexture } from './byte-texture.js';
import { passMaterial } from './materials.js';
import { unpremultiplyTable } from './straight-pixels.js';
import { jpegPlanesFragment } from './shaders/jpeg-planes.frag.js';

const PLANES = 3;

/** Bytes of one plane row: the width rounded up to whole MCUs of 16 pixels. */
export const jpegPlaneRowBytes = (width) => Math.ceil(width / 16) * 16;
/** Rows of each plane: one for every two image rows. */
export const jpegPlaneRows = (height) => Math.ceil(height / 2);

/** Bytes of the three planes of a width × height image. */
export function jpegPlanesBytes(width, height) {
  return PLANES * jpegPlaneRowBytes(width) * jpegPlaneRows(height);
}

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

let material = null;
function planesMaterial() {
  material ??= passMaterial(jpegPlanesFragment, {
    uSource: { value: null }, uFlat: { value: flatChannelTexture() }, uSize: { value: [1, 1] },
  }, { glslVersion: GLSL3 });
  return material;
}

// Kept for the next export of the same size: making the three targets
// costs about as much as the pass.
let kept = null;
function planesTarget(texelsWide, rows) {
  if (kept && kept.width === texelsWide && kept.height === rows) return kept;
  kept?.dispose();
  kept = new WebGLRenderTarget(texelsWide, rows, {
    count: PLANES,
    format: RGBAFormat,
    type: UnsignedByteType,
    minFilter: NearestFilter,
    magFilter: NearestFilter,
    generateMipmaps: false,
    depthBuffer: false,
    stencilBuffer: false,
    samples: 0,
  });
  return kept;
}

/**
 * Runs the pass once on a tiny image, so that a later export does not
 * wait for the GPU's compiler: it finishes its part of this integer-heavy
 * shader only when it first draws from a real texture and is read back,
 * a few hundred milliseconds on the software renderer.
 */
export function prepareJpegPlanes(compositor) {
  // Cleared, so that it has storage: an empty target samples as no texture.
  const source = compositor.makeTarget(16, 16);
  try {
    readJpegPlanes(compositor, source);
  } finally {
    source.dispose();
  }
  return Promise.resolve();
}

/**
 * The planes of the source as it is now, in one new byte array (see the
 * head of this file). onPlane(bytes, offset), when given, receives each
 * plane as soon as it is read back, so that it can start on its way while
 * the next one is read. The quad's material and the bound target are put
 * back afterwards.
 */
export function readJpegPlanes(compositor, source, onPlane = () => {}) {
  const { width, height } = source;
  const texelsWide = jpegPlaneRowBytes(width) / 4;
  const rows = jpegPlaneRows(height);
  const planeBytes = texelsWide * 4 * rows;
  const bytes = new Uint8Array(PLANES * planeBytes);
  const { renderer, quad } = compositor;
  const gl = renderer.getContext();
  const pass = planesMaterial();
  const boundTarget = renderer.getRenderTarget();
  const quadMaterial = quad.material;
  const target = planesTarget(texelsWide, rows);
  try {
    pass.uniforms.uSource.value = source.texture;
    pass.uniforms.uSize.value = [width, height];
    compositor.renderQuad(pass, target);
    renderer.setRenderTarget(target);
    for (let plane = 0; plane < PLANES; plane++) {
      const into = bytes.subarray(plane * planeBytes, (plane + 1) * planeBytes);
      gl.readBuffer(gl.COLOR_ATTACHMENT0 + plane);
      gl.readPixels(0, 0, texelsWide, rows, gl.RGBA, gl.UNSIGNED_BYTE, into);
      onPlane(into, plane * planeBytes);
    }
  } finally {
    gl.readBuffer(gl.COLOR_ATTACHMENT0);
    pass.uniforms.uSource.value = null;
    quad.material = quadMaterial;
    renderer.setRenderTarget(boundTarget);
  }
  return bytes;
}
