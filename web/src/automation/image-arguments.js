// The image an automation command was handed: Base64 text, or bytes the
// native side holds under a blob id.
import { base64ToBytesFast } from '../files/native-files.js';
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
    bytes = await invoke('automation_take_blob', { id: args.blob_id });
  } else {
    fail('Provide the image as base64 (or a path, through the MCP server)');
  }
  return new File([bytes], name, { type: mimeTypeOfName(name) });
}
