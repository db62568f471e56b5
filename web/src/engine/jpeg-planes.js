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

// Bands are sent and encoded one after another while the next is read:
// about this many of them, each of whole MCU rows.
const BANDS = 8;
const SMALLEST_BAND_ROWS = 256;
/** Image rows of a band: a multiple of 16. */
export const jpegBandRows = (height) => Math.max(SMALLEST_BAND_ROWS, Math.ceil(height / BANDS / 16) * 16);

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
// costs about as much as the pass. A target being read is not kept.
let kept = null;
function takePlanesTarget(texelsWide, rows) {
  const found = kept;
  kept = null;
  if (found && found.width === texelsWide && found.height === rows) return found;
  found?.dispose();
  return new WebGLRenderTarget(texelsWide, rows, {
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
}

function keepPlanesTarget(target) {
  if (kept) target.dispose();
  else kept = target;
}

/**
 * Draws the planes of the source as it is now and answers them, to be read
 * back in bands of bandRows image rows (the last band the rest) while the
 * GPU may still be drawing: {width, height, bandRows, bandSizes (bytes of
 * each band), readBand(band) (a new byte array: the band's rows of the
 * three planes, one plane after another), release()}. Later writes to the
 * source do not change them. The quad's material and the bound target are
 * put back.
 */
export function renderJpegPlanes(compositor, source) {
  const { width, height } = source;
  const texelsWide = jpegPlaneRowBytes(width) / 4;
  const rows = jpegPlaneRows(height);
  const bandRows = jpegBandRows(height);
  const bandCount = Math.ceil(height / bandRows);
  const rowsOfBand = (band) => Math.min(bandRows / 2, rows - (band * bandRows) / 2);
  const { renderer, quad } = compositor;
  const gl = renderer.getContext();
  const pass = planesMaterial();
  const boundTarget = renderer.getRenderTarget();
  const quadMaterial = quad.material;
  let target = takePlanesTarget(texelsWide, rows);
  try {
    pass.uniforms.uSource.value = source.texture;
    pass.uniforms.uSize.value = [width, height];
    compositor.renderQuad(pass, target);
    // The software renderer starts drawing now, not at the first read.
    gl.flush();
  } finally {
    pass.uniforms.uSource.value = null;
    quad.material = quadMaterial;
    renderer.setRenderTarget(boundTarget);
  }

  function readBand(band) {
    if (!target) throw new Error('The JPEG planes were released.');
    const bandRowsRead = rowsOfBand(band);
    const planeBytes = texelsWide * 4 * bandRowsRead;
    const bytes = new Uint8Array(PLANES * planeBytes);
    const bound = renderer.getRenderTarget();
    renderer.setRenderTarget(target);
    try {
      for (let plane = 0; plane < PLANES; plane++) {
        gl.readBuffer(gl.COLOR_ATTACHMENT0 + plane);
        gl.readPixels(0, (band * bandRows) / 2, texelsWide, bandRowsRead, gl.RGBA, gl.UNSIGNED_BYTE,
          bytes.subarray(plane * planeBytes, (plane + 1) * planeBytes));
      }
    } finally {
      gl.readBuffer(gl.COLOR_ATTACHMENT0);
      renderer.setRenderTarget(bound);
    }
    return bytes;
  }

  return {
    width,
    height,
    bandRows,
    bandSizes: Array.from({ length: bandCount }, (_, band) => PLANES * texelsWide * 4 * rowsOfBand(band)),
    readBand,
    release() {
      if (target) keepPlanesTarget(target);
      target = null;
    },
  };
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
    const planes = renderJpegPlanes(compositor, source);
    planes.readBand(0);
    planes.release();
  } finally {
    source.dispose();
  }
  return Promise.resolve();
}
