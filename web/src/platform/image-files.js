// The page's side of the native file commands. Each answers the record of
// one file, {path, name, format} and, for reads, `data`: here always the
// file's bytes as a Uint8Array. The bytes travel raw over the "oxa-file"
// scheme (a Base64 text in a command costs about 45 ms per MiB); the
// commands with Base64 in their JSON (pick_image_file, read_image_file,
// write_image_file) stay available to callers that want them.
import { invoke } from './shell.js';
import { sendBytes, takeBytes } from './file-transfer.js';

// A record that names a transfer token becomes one with the bytes in data.
async function withBytes(record) {
  if (record === null) return null;
  const data = await takeBytes(record.transfer);
  return { path: record.path, name: record.name, format: record.format, data };
}

// The open dialog, then a read of the chosen file; null when cancelled.
export async function pickImageFile(projects) {
  return withBytes(await invoke('pick_image_file_bytes', { projects: Boolean(projects) }));
}

// A file the page already knows: a recent file, one given at launch or dropped.
export async function readImageFile(path) {
  return withBytes(await invoke('read_image_file_bytes', { path }));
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
