// The table of named actions that the menus, the menu-bar buttons, the keys
// and automation all run, and runAction, through which menu entries run
// them and have a failure shown.
import { errorText } from '../app/error-text.js';
import { documentActions } from './document-actions.js';
import { editActions } from './edit-actions.js';
import { fileActions } from './file-actions.js';
import { createDialogOpener, createOperationFinder } from './operations.js';
import { helpActions, viewActions } from './view-help-actions.js';

export const FAILURE_PREFIX = 'Could not complete action: ';

// operations: the wired operations by name (see wired-operations.js).
export function createActionTable({ app, doc, operations }) {
  const shared = {
    app,
    operation: createOperationFinder(app, operations),
    openDialog: createDialogOpener(doc),
  };
  return {
    ...fileActions(shared),
    ...editActions(shared),
    ...documentActions(shared),
    ...viewActions(shared),
    ...helpActions(shared),
  };
}

// Closes the menus, runs the action and waits for it; a failure becomes a
// notice. An id that is not in the table does nothing.
export function createActionRunner({ actions, closeMenus, toast }) {
  return async function runAction(id) {
    closeMenus();
    if (!Object.hasOwn(actions, id)) return;
    try {
      await actions[id]();
    } catch (error) {
      toast(FAILURE_PREFIX + errorText(error));
    }
  };
}
