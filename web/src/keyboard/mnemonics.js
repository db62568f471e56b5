// Access letters of dialog controls: the letter is kept in data-mnemonic
// (never the accesskey attribute: the web view would run such a control on
// Alt by itself as well), announced in aria-keyshortcuts and underlined
// where it first occurs in the element's text. Alt and the letter operate
// the control while its dialog is open.
import { anyDialogOpen, consume, isSettled, lastModalDialog } from './focus-kinds.js';

const NO_CAPTION_TEXT = new Set(['SELECT', 'OPTION', 'TEXTAREA', 'SCRIPT', 'STYLE']);

function captionTextNodes(element) {
  const doc = element.ownerDocument;
  const view = doc.defaultView;
  const walker = doc.createTreeWalker(element, view.NodeFilter.SHOW_TEXT, {
    acceptNode(node) {
      for (let up = node.parentNode; up && up !== element; up = up.parentNode) {
        if (NO_CAPTION_TEXT.has(up.tagName)) return view.NodeFilter.FILTER_REJECT;
      }
      return view.NodeFilter.FILTER_ACCEPT;
    },
  });
  const nodes = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node);
  return nodes;
}

export function applyMnemonic(element, letter = element.dataset.mnemonic) {
  if (!letter) return;
  element.dataset.mnemonic = letter;
  const isLabel = element.tagName === 'LABEL';
  const target = (isLabel && element.control) || element;
  target.setAttribute('aria-keyshortcuts', `Alt+${letter.toUpperCase()}`);

  // Applied twice, the letter stays marked once.
  const wanted = letter.toLowerCase();
  if ([...element.querySelectorAll('u')].some((u) => u.textContent.toLowerCase() === wanted)) return;

  const doc = element.ownerDocument;
  for (const node of captionTextNodes(element)) {
    const at = node.data.toLowerCase().indexOf(wanted);
    if (at < 0) continue;
    const mark = doc.createElement('u');
    mark.textContent = node.data.slice(at, at + 1);
    const pieces = [doc.createTextNode(node.data.slice(0, at)), mark, doc.createTextNode(node.data.slice(at + 1))];
    if (isLabel && node.parentNode === element) {
      const caption = doc.createElement('span');
      caption.className = 'dialog-caption';
      caption.append(...pieces);
      node.replaceWith(caption);
    } else {
      node.replaceWith(...pieces);
    }
    return;
  }
}

function controlOf(element) {
  return element.tagName === 'LABEL' ? element.control : element;
}

function operate(control) {
  control.focus();
  const type = control.type;
  if (control.tagName === 'BUTTON' || (control.tagName === 'INPUT' && ['checkbox', 'radio', 'button', 'submit'].includes(type))) {
    control.click();
  } else if (control.tagName === 'INPUT' && ['number', 'text'].includes(type)) {
    control.select();
  }
}

// Marks every access letter inside a dialog and installs the key handler
// that operates them (capture phase, after the menu key handler).
export function installDialogMnemonics(doc, win) {
  for (const element of doc.querySelectorAll('dialog [data-mnemonic]')) applyMnemonic(element);

  win.addEventListener('keydown', (event) => {
    if (!event.altKey || event.ctrlKey || event.metaKey || isSettled(event)) return;
    if (!anyDialogOpen(doc)) return;
    const dialog = lastModalDialog(doc);
    if (!dialog) return;
    const char = String(event.key ?? '').toLowerCase();
    for (const element of dialog.querySelectorAll('[data-mnemonic]')) {
      if (element.dataset.mnemonic.toLowerCase() !== char) continue;
      if (element.getClientRects().length === 0) continue;
      const control = controlOf(element);
      if (!control || control.disabled) continue;
      consume(event);
      operate(control);
      return;
    }
  }, true);
}
