// The image an automation command was handed: Base64 text, or bytes the
// native side holds under a blob id, which come over the file-transfer
// scheme (and a PNG is decoded while they arrive).
import { base64ToBytesFast } from '../files/native-files.js';
import { loadTransferredFile } from '../files/file-loading.js';
import { mimeTypeOfName } from '../files/file-names.js';
import { fail } from './errors.js';

// platform: {invoke, desktop}.
export async function imageFromArguments(args, { invoke, desktop }) {
  const name = args.name == null ? 'image.png' : String(args.name);
  let bytes;
  if (typeof args.base64 === 'string' && args.base64 !== '') {
    try {
      bytes = await base64ToBytesFast(args.base64);
    } catch {
      fail('base64 is not valid Base64 text');
    }
  } else if (args.blob_id != null && desktop) {
    const { transfer, size } = await invoke('automation_take_blob_transfer', { id: args.blob_id });
    return loadTransferredFile({ token: transfer, size, name, fileType: mimeTypeOfName(name) });
  } else {
    fail('Provide the image as base64 (or a path, through the MCP server)');
  }
  return new File([bytes], name, { type: mimeTypeOfName(name) });
}
