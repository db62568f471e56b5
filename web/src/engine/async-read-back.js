// Reading a render target back without holding the page's thread: the
// pixels go into pixel-pack buffers on the GPU side, a fence tells when
// the GPU is done, and only then are they copied out, so the page goes on
// drawing frames meanwhile. The bytes are those a synchronous readPixels
// of the same rectangle gives: raw, premultiplied, bottom row first.
//
// Large rectangles move in bands of about BAND_BYTES, one band a task,
// because this platform's GL copies a band while the call is made. Bands
// are read in later tasks, after other passes may have drawn into the
// target, so a large read first takes a private copy of the rectangle on
// the GPU: every band then comes from the pixels as they were at the call.

export const BAND_BYTES = 16 << 20;
const POLL_MS = 4;

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

function lostContext() {
  return new Error('The GPU context was lost while pixels were being read back.');
}

// Resolves once the GPU has run every command issued so far.
async function gpuDone(gl) {
  const sync = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (!sync) throw lostContext();
  gl.flush();
  try {
    for (;;) {
      await new Promise((resolve) => setTimeout(resolve, POLL_MS));
      if (gl.isContextLost()) throw lostContext();
      if (gl.getSyncParameter(sync, gl.SYNC_STATUS) === gl.SIGNALED) return;
    }
  } finally {
    gl.deleteSync(sync);
  }
}

/**
 * The w × h rectangle at (x, y) of the target, in target rows (row 0 is the
 * bottom row), as a new Uint8Array of w × h × 4 bytes.
 * copyTexels(source, destination, x, y) draws the source's texels from
 * (x, y) on into the whole destination; makeTarget(w, h) makes a target.
 */
export async function readTargetAsync(renderer, target, x, y, w, h, { copyTexels, makeTarget, bandBytes = BAND_BYTES }) {
  const gl = renderer.getContext();
  const out = new Uint8Array(w * h * 4);
  if (out.length === 0) return out;
  const rowBytes = w * 4;
  const bandRows = Math.max(1, Math.floor(bandBytes / rowBytes));
  let source = target;
  let left = x;
  let bottom = y;
  let copy = null;
  const bands = [];
  try {
    if (h > bandRows) {
      copy = makeTarget(w, h);
      copyTexels(target, copy, x, y);
      source = copy;
      left = 0;
      bottom = 0;
      // Done before the first band, so that no band waits for the copy.
      await gpuDone(gl);
    }
    for (let row = 0; row < h; row += bandRows) {
      if (row > 0) await nextTask();
      if (gl.isContextLost()) throw lostContext();
      const rows = Math.min(bandRows, h - row);
      const buffer = gl.createBuffer();
      bands.push({ buffer, row, rows });
      gl.bindBuffer(gl.PIXEL_PACK_BUFFER, buffer);
      gl.bufferData(gl.PIXEL_PACK_BUFFER, rows * rowBytes, gl.STREAM_READ);
      const previous = renderer.getRenderTarget();
      renderer.setRenderTarget(source);
      gl.readPixels(left, bottom + row, w, rows, gl.RGBA, gl.UNSIGNED_BYTE, 0);
      renderer.setRenderTarget(previous);
      gl.bindBuffer(gl.PIXEL_PACK_BUFFER, null);
    }
    copy?.dispose();
    copy = null;
    await gpuDone(gl);
    for (const [index, band] of bands.entries()) {
      if (index > 0) await nextTask();
      if (gl.isContextLost()) throw lostContext();
      gl.bindBuffer(gl.PIXEL_PACK_BUFFER, band.buffer);
      gl.getBufferSubData(gl.PIXEL_PACK_BUFFER, 0, out, band.row * rowBytes, band.rows * rowBytes);
      gl.bindBuffer(gl.PIXEL_PACK_BUFFER, null);
    }
    return out;
  } finally {
    for (const band of bands) gl.deleteBuffer(band.buffer);
    copy?.dispose();
  }
}
