// Shortcut labels are written "Ctrl+" in the page; on macOS they are shown
// with the Command and Shift symbols instead.
export function isMacPlatform(platform) {
  return typeof platform === 'string' && platform.startsWith('Mac');
}

export function macShortcutLabel(text) {
  return text.replaceAll('Ctrl+Shift+', '⇧⌘').replaceAll('Ctrl+', '⌘');
}

const LABELLED_ATTRIBUTES = ['data-tip', 'title', 'aria-label'];

// Rewrites every shortcut label of the page once, on macOS only.
export function rewriteShortcutLabels(root, mac) {
  if (!mac) return;
  for (const element of root.querySelectorAll('kbd, [data-shortcut-label]')) {
    element.textContent = macShortcutLabel(element.textContent);
  }
  for (const name of LABELLED_ATTRIBUTES) {
    for (const element of root.querySelectorAll(`[${name}*="Ctrl+"]`)) {
      element.setAttribute(name, macShortcutLabel(element.getAttribute(name)));
    }
  }
}
