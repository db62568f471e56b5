// open_image: an image or project as the document, or an image as a new
// layer. Replaces the document without asking, as agents are told.
import { requireOneOf } from '../argument-checks.js';
import { imageFromArguments } from '../image-arguments.js';

export function openImageCommand({ hooks, platform }) {
  return async (args) => {
    const file = await imageFromArguments(args, platform);
    const as = requireOneOf(args.as ?? 'document', 'as', ['document', 'layer']);
    if (as === 'layer') await hooks.importFile(file);
    else await hooks.openFile(file);
    return {};
  };
}
