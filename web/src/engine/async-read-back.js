// Reading a render target back without holding the page's thread: the
// pixels go into pixel-pack buffers on the GPU side, a fence tells when
// the GPU is done, and only then are they copied out, so the page goes on
// drawing frames meanwhile. The bytes are those a synchronous readPixels
// of the same rectangle gives at the call: raw, premultiplied, bottom row
// first.
//
// Large rectangles move in bands of about BAND_BYTES, because this
// platform's GL copies a band while the call is made (and makes its buffer
// then, tens of milliseconds for one band), and come out of the buffers in
// slices of COPY_BYTES. Each band and each slice waits for its turn in the
// page's frame budget, shared with the other pieces of work under way, so
// frames are drawn in between: tasks alone would not do, as the web view
// runs all due timers before it draws. Bands are read after other passes
// may have drawn into the target: just before the first such write, the
// rectangle is copied on the GPU and the bands still to come are read from
// that copy.
import { frameBudgetTurn } from '../platform/frame-budget.js';

export const BAND_BYTES = 16 << 20;
const COPY_BYTES = 4 << 20;
const POLL_MS = 4;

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
 * bottom row), as a new Uint8Array of w × h × 4 bytes. The target must not
 * be disposed before the answer arrives.
 * Services: makeTarget(w, h) makes a target; copyTexels(source,
 * destination, x, y) draws the source's texels from (x, y) on over the
 * whole destination and leaves the renderer bound as it was;
 * guardNextWrite(target, fn) runs fn just before the next write into the
 * target and answers a function that takes the guard back.
 */
export async function readTargetAsync(renderer, target, x, y, w, h, services, bandBytes = BAND_BYTES) {
  const { makeTarget, copyTexels, guardNextWrite } = services;
  const gl = renderer.getContext();
  const out = new Uint8Array(w * h * 4);
  if (out.length === 0) return out;
  const rowBytes = w * 4;
  const bandRows = Math.max(1, Math.floor(bandBytes / rowBytes));
  let source = { target, left: x, bottom: y };
  let copy = null;
  let disposed = false;
  const onDispose = () => {
    disposed = true;
  };
  target.addEventListener('dispose', onDispose);
  const unguard = guardNextWrite(target, () => {
    copy = makeTarget(w, h);
    copyTexels(target, copy, x, y);
    source = { target: copy, left: 0, bottom: 0 };
  });
  const bands = [];
  try {
    // A read waits for the passes that draw what it reads; waiting here on
    // the fence keeps that wait off the page's thread.
    await gpuDone(gl);
    for (let row = 0; row < h; row += bandRows) {
      await frameBudgetTurn();
      if (gl.isContextLost()) throw lostContext();
      if (disposed && !copy) throw new Error('The render target was disposed while it was being read back.');
      const rows = Math.min(bandRows, h - row);
      const buffer = gl.createBuffer();
      bands.push({ buffer, row, rows });
      gl.bindBuffer(gl.PIXEL_PACK_BUFFER, buffer);
      gl.bufferData(gl.PIXEL_PACK_BUFFER, rows * rowBytes, gl.STREAM_READ);
      const previous = renderer.getRenderTarget();
      renderer.setRenderTarget(source.target);
      gl.readPixels(source.left, source.bottom + row, w, rows, gl.RGBA, gl.UNSIGNED_BYTE, 0);
      renderer.setRenderTarget(previous);
      gl.bindBuffer(gl.PIXEL_PACK_BUFFER, null);
    }
    // Every band is queued: later writes come after them on the GPU.
    unguard();
    copy?.dispose();
    copy = null;
    await gpuDone(gl);
    for (const band of bands) {
      const bandLength = band.rows * rowBytes;
      for (let offset = 0; offset < bandLength; offset += COPY_BYTES) {
        await frameBudgetTurn();
        if (gl.isContextLost()) throw lostContext();
        gl.bindBuffer(gl.PIXEL_PACK_BUFFER, band.buffer);
        gl.getBufferSubData(gl.PIXEL_PACK_BUFFER, offset, out, band.row * rowBytes + offset,
          Math.min(COPY_BYTES, bandLength - offset));
        gl.bindBuffer(gl.PIXEL_PACK_BUFFER, null);
      }
    }
    return out;
  } finally {
    unguard();
    target.removeEventListener('dispose', onDispose);
    for (const band of bands) gl.deleteBuffer(band.buffer);
    copy?.dispose();
  }
}
