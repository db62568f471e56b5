// Where a file's bytes come from, as one async sequence of pieces: the
// file-transfer scheme (bytes a native command holds under a token), a
// Blob, or bytes already in memory. Usable in the page and in workers.
import { NOT_ARRIVED, TRANSFER_URL } from '../platform/file-transfer.js';

/** The bytes could not be fetched from the native side. */
export class TransferError extends Error {
  constructor() {
    super(NOT_ARRIVED);
  }
}

async function* streamPieces(stream) {
  const reader = stream.getReader();
  try {
    for (;;) {
      let read;
      try {
        read = await reader.read();
      } catch {
        throw new TransferError();
      }
      if (read.done) return;
      yield read.value;
    }
  } finally {
    reader.releaseLock();
  }
}

/**
 * source: {token} | {blob} | {bytes} | {pieces} (an async iterable already
 * open). Resolves with {size, pieces}: the byte count when known beforehand
 * (else null) and the async iterable of Uint8Array pieces, read once.
 */
export async function openByteSource(source) {
  if (source.pieces !== undefined) return { size: null, pieces: source.pieces };
  if (source.token !== undefined) {
    let response;
    try {
      response = await fetch(`${TRANSFER_URL}/take/${source.token}`, { method: 'POST' });
    } catch {
      throw new TransferError();
    }
    if (!response.ok || !response.body) throw new TransferError();
    // The scheme's answer shows no length: the command that made the token tells it.
    return { size: null, pieces: streamPieces(response.body) };
  }
  if (source.blob !== undefined) return { size: source.blob.size, pieces: streamPieces(source.blob.stream()) };
  const bytes = source.bytes instanceof Uint8Array ? source.bytes : new Uint8Array(source.bytes);
  return {
    size: bytes.byteLength,
    pieces: (async function* once() {
      yield bytes;
    })(),
  };
}
