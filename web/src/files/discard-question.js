// The modal "discard changes?" question asked before a changed document is
// replaced. Resolves true only for "Open image".
export function askDiscardChanges(doc = document) {
  return new Promise((resolve) => {
    const dialog = doc.createElement('dialog');
    dialog.className = 'discard-dialog';
    const form = doc.createElement('form');
    form.method = 'dialog';
    const question = doc.createElement('p');
    question.textContent = 'Open this image and discard changes to the current image?';
    const row = doc.createElement('div');
    row.className = 'dialog-actions';
    const button = (label, value) => {
      const element = doc.createElement('button');
      element.value = value;
      element.textContent = label;
      row.append(element);
      return element;
    };
    const cancel = button('Cancel', 'cancel');
    button('Open image', 'open');
    form.append(question, row);
    dialog.append(form);
    dialog.addEventListener('close', () => {
      const answer = dialog.returnValue === 'open';
      dialog.remove();
      resolve(answer);
    });
    doc.body.append(dialog);
    dialog.showModal();
    cancel.focus();
  });
}
