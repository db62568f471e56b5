// Finds the operation an action starts by the name its part of the editor
// gives it: first among the operations wired at start-up (functions of their
// own modules), then among the application object's methods. An operation
// that is neither fails with one sentence, which the menus show as the
// action's failure.
export function createOperationFinder(app, wired) {
  return function operation(name) {
    const own = wired[name];
    if (typeof own === 'function') return own;
    const method = app[name];
    if (typeof method === 'function') return method.bind(app);
    throw new Error(`This part of the editor is not available yet (${name})`);
  };
}

// Opens one of the page's modal dialogs by id, first writing the given
// values into its fields.
export function createDialogOpener(doc) {
  return function openDialog(id, title, fields = {}) {
    const dialog = doc.getElementById(id);
    if (!dialog || typeof dialog.showModal !== 'function') {
      throw new Error(`The ${title} dialog is not available yet`);
    }
    for (const [fieldId, value] of Object.entries(fields)) {
      const field = doc.getElementById(fieldId);
      if (field) field.value = String(value);
    }
    dialog.showModal();
  };
}
