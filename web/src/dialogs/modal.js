// Small helpers shared by the page's modal dialogs.

// True while any modal dialog of the page is open.
export function anyDialogOpen(doc = globalThis.document) {
  return doc.querySelector('dialog[open]') !== null;
}

// Opens a dialog modally unless it is open already.
export function openModal(dialog) {
  if (!dialog.open) dialog.showModal();
}

// Resolves with the dialog's return value once it closes.
export function whenClosed(dialog) {
  return new Promise((resolve) => {
    dialog.addEventListener('close', () => resolve(dialog.returnValue), { once: true });
  });
}

// Brings the user's attention back to the open dialog: its focused control
// keeps the focus, otherwise its first control gets it, and it flashes once.
export function drawAttentionToOpenDialog(doc = globalThis.document) {
  const dialog = doc.querySelector('dialog[open]');
  if (!dialog) return false;
  if (!dialog.contains(doc.activeElement)) {
    dialog.querySelector('[autofocus], button, input, select, textarea')?.focus();
  }
  dialog.classList.remove('attention');
  // Reading the layout restarts the animation when the class comes back.
  void dialog.offsetWidth;
  dialog.classList.add('attention');
  return true;
}

// Asks a yes-or-cancel question in a modal dialog made for it and removed
// after it closes; resolves true only for the confirming answer. Escape and
// "Cancel" answer false.
export async function askToConfirm(doc, { message, confirmLabel, confirmValue }) {
  const dialog = doc.createElement('dialog');
  dialog.className = 'question-dialog';
  const form = doc.createElement('form');
  form.method = 'dialog';
  const text = doc.createElement('p');
  text.textContent = message;
  const row = doc.createElement('div');
  row.className = 'dialog-actions';
  const cancel = doc.createElement('button');
  cancel.value = 'cancel';
  cancel.textContent = 'Cancel';
  const confirm = doc.createElement('button');
  confirm.value = confirmValue;
  confirm.textContent = confirmLabel;
  confirm.className = 'primary';
  row.append(cancel, confirm);
  form.append(text, row);
  dialog.append(form);
  doc.body.append(dialog);
  dialog.returnValue = 'cancel';
  const closed = whenClosed(dialog);
  dialog.showModal();
  cancel.focus();
  const answer = await closed;
  dialog.remove();
  return answer === confirmValue;
}
