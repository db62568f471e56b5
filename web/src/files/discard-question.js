// The modal "discard changes?" question asked before a changed document is
// replaced. Resolves true only for "Open image".
import { askToConfirm } from '../dialogs/modal.js';

export function askDiscardChanges(doc = document) {
  return askToConfirm(doc, {
    message: 'Open this image and discard changes to the current image?',
    confirmLabel: 'Open image',
    confirmValue: 'open',
  });
}
