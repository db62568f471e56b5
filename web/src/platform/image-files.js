// The page's side of the native file commands. Each answers the record of
// one file, {path, name, format} and, for reads, `transfer`: the token
// under which the "oxa-file" scheme hands out the file's bytes, raw (a
// Base64 text in a command costs about 45 ms per MiB). The commands with
// Base64 in their JSON (pick_image_file, read_image_file, write_image_file)
// stay available to callers that want them.
import { invoke } from './shell.js';
import { sendBytes } from './file-transfer.js';

export { TRANSFER_URL } from './file-transfer.js';

// The open dialog, then a read of the chosen file; null when cancelled.
export function pickImageFile(projects) {
  return invoke('pick_image_file_bytes', { projects: Boolean(projects) });
}

// A file the page already knows: a recent file, one given at launch or dropped.
export function readImageFile(path) {
  return invoke('read_image_file_bytes', { path });
}

// The save dialog; records the target without writing. Null when cancelled.
export function chooseImageFile(suggestedName, format) {
  return invoke('choose_image_file', { suggestedName, format });
}

// Writes bytes (Uint8Array, ArrayBuffer or Blob) to a path that was read
// or chosen in this run. Resolves with null.
export async function writeImageFile(path, bytes) {
  // A Blob body reaches the scheme handler as a reference to blob storage,
  // which WebKitGTK's request-body accessor crashes on: send its bytes.
  const body = bytes instanceof Blob ? new Uint8Array(await bytes.arrayBuffer()) : bytes;
  const transfer = await sendBytes(body);
  return invoke('write_image_file_bytes', { path, transfer });
}
