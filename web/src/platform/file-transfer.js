// Raw bytes between the page and the native file commands over the
// "oxa-file" scheme. Large bytes go up in parts sent at the same time: the
// web view carries several requests up at once several times faster than
// one large one (64 MiB: about 70 ms in eight parts, 300-400 ms in one).

import { createLimit } from './limit.js';
import { frameBudgetTurn } from './frame-budget.js';

export const TRANSFER_URL = 'oxa-file://localhost';
// Bytes below this go up in one request.
const PARTS_FROM = 4 << 20;
const PARTS = 8;
const PART_BYTES_MAX = 16 << 20;
// What the user reads when bytes on their way to or from the native side are lost.
export const NOT_ARRIVED = 'The image data did not arrive. Try again.';

export async function transferRequest(route, body) {
  let response;
  try {
    response = await fetch(`${TRANSFER_URL}${route}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/octet-stream' },
      body,
    });
  } catch {
    throw new Error('The image data could not be transferred.');
  }
  if (response.status === 413) throw new Error('The exported image is too large.');
  if (!response.ok) throw new Error(NOT_ARRIVED);
  return response;
}

const viewOf = (bytes) => (bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength));

// Parts under way, over every transfer: at most PARTS at once. Handing a
// part to fetch copies it on the page's thread (about 1.5 ms per MiB), so
// parts start within a frame budget and frames are drawn in between.
const partLimit = createLimit(PARTS);

function sendPart(route, part) {
  return partLimit(async () => {
    await frameBudgetTurn();
    await transferRequest(route, part);
  });
}

// Sends view into a reserved transfer at offset, in parts of at most partBytes.
function sendParts(token, view, offset, partBytes) {
  const parts = [];
  for (let start = 0; start < view.byteLength; start += partBytes) {
    const part = view.subarray(start, Math.min(view.byteLength, start + partBytes));
    parts.push(sendPart(`/part/${token}/${offset + start}`, part));
  }
  return Promise.all(parts);
}

const partBytesFor = (size) => Math.min(PART_BYTES_MAX, Math.ceil(size / PARTS));

/**
 * A transfer of size bytes that are handed over piece by piece, as they
 * become ready: send(bytes, offset) starts sending a piece (pieces must not
 * overlap); done() resolves with the token once every piece has arrived.
 */
export async function reserveTransfer(size) {
  const token = await (await transferRequest(`/reserve/${size}`)).text();
  const sending = [];
  return {
    send(bytes, offset) {
      const sent = sendParts(token, viewOf(bytes), offset, partBytesFor(size));
      sending.push(sent);
      sent.catch(() => {});
    },
    async done() {
      await Promise.all(sending);
      return token;
    },
  };
}

/** Tokens for transfers of the given sizes, reserved at the same time. */
export function reserveTokens(sizes) {
  return Promise.all(sizes.map(async (size) => (await transferRequest(`/reserve/${size}`)).text()));
}

/**
 * Sends the whole of a reserved transfer in one request, started at once:
 * the bytes are copied during this call and may be reused after it.
 */
export function sendReserved(token, bytes) {
  return transferRequest(`/part/${token}/0`, viewOf(bytes));
}

/** Lets the bytes under token go; a command waiting for them gives up. */
export function dropTransfer(token) {
  return transferRequest(`/drop/${token}`).then(() => {}, () => {});
}

/**
 * Hands bytes (a Uint8Array, any typed array or an ArrayBuffer) to the
 * native side; resolves with the transfer token a command takes them by.
 * The fetch copies each part when it is sent, so the caller may reuse the
 * bytes as soon as this resolves.
 */
export async function sendBytes(bytes) {
  const view = viewOf(bytes);
  if (view.byteLength < PARTS_FROM) return (await transferRequest('/put', view)).text();
  const transfer = await reserveTransfer(view.byteLength);
  transfer.send(view, 0);
  return transfer.done();
}

/**
 * The bytes held natively under token, once, as a Uint8Array. Given their
 * size, they are copied into one buffer of that size as they stream in:
 * taking a large answer whole (arrayBuffer) holds the page's thread for
 * seconds while the web view joins its pieces. Another byte count is an
 * error then.
 */
export async function takeBytes(token, size) {
  const response = await transferRequest(`/take/${token}`);
  if (size === undefined) return new Uint8Array(await response.arrayBuffer());
  const bytes = new Uint8Array(size);
  const reader = response.body.getReader();
  let received = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    if (value.length > size - received) {
      reader.cancel();
      throw new Error(NOT_ARRIVED);
    }
    bytes.set(value, received);
    received += value.length;
  }
  if (received !== size) throw new Error(NOT_ARRIVED);
  return bytes;
}
