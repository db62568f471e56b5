// What kind of element holds the keyboard focus, as the key handlers see it.
const TEXT_INPUT_TYPES = new Set(['text', 'number', 'search', 'email', 'url', 'tel', 'password']);

// Text is typed here: Ctrl+A selects the field's text, not the canvas.
export function isTextField(element) {
  if (!element) return false;
  if (element.isContentEditable || element.tagName === 'TEXTAREA') return true;
  return element.tagName === 'INPUT' && TEXT_INPUT_TYPES.has(element.type);
}

// Any form control: the page's own keys leave these alone.
export function isFormControl(element) {
  if (!element) return false;
  return element.isContentEditable || ['INPUT', 'SELECT', 'TEXTAREA'].includes(element.tagName);
}

export function anyDialogOpen(doc) {
  return doc.querySelector('dialog[open]') !== null;
}

// The topmost modal dialog: the last open one in document order.
export function lastModalDialog(doc) {
  const open = [...doc.querySelectorAll('dialog[open]')].filter((dialog) => {
    try {
      return dialog.matches(':modal');
    } catch {
      return true;
    }
  });
  return open.at(-1) ?? null;
}

// The event is already handled, or part of a text composition.
export function isSettled(event) {
  return event.defaultPrevented || event.isComposing;
}

// Takes the key: no default action, no further handler.
export function consume(event) {
  event.preventDefault();
  event.stopImmediatePropagation();
}
