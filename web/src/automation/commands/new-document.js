// new_document: replaces the document, without asking, by a new one.
import { requireInteger, requireOneOf } from '../argument-checks.js';

export const MAX_SIDE = 8192;

export function newDocumentCommand({ app }) {
  return (args) => {
    const width = requireInteger(args.width, 'width', 1, MAX_SIDE);
    const height = requireInteger(args.height, 'height', 1, MAX_SIDE);
    const background = requireOneOf(args.background ?? 'white', 'background', ['white', 'transparent']);
    app.newDocument(width, height, { background: background === 'white' ? 'white' : 'none' });
    return {};
  };
}
