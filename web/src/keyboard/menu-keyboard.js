// Keyboard use of the menu bar: Alt and a menu's letter opens it with its
// first entry focused; while a menu is open an entry's letter chooses it and
// the arrows, Home and End move among its entries. Runs in the capture
// phase before every other key handler.
import { rewriteShortcutLabels } from '../menus/shortcut-labels.js';
import { anyDialogOpen, consume, isSettled } from './focus-kinds.js';

const MOVES = new Set(['ArrowDown', 'ArrowUp', 'Home', 'End']);
// Keys on the Recent entry that its flyout handles itself.
const FLYOUT_KEYS = new Set(['ArrowDown', 'ArrowRight', 'Enter', ' ']);

const letterOf = (element) => element?.dataset.mnemonic?.toLowerCase() ?? null;

// The entries of a menu for the keyboard: its enabled, shown buttons that
// are direct children of its drop-down, and the Recent entry. The blend-mode
// and cursor-size lists are not among them.
export function menuEntries(menu) {
  const dropdown = menu.querySelector(':scope > .dropdown');
  if (!dropdown) return [];
  return [...dropdown.querySelectorAll(':scope > button, :scope > .recent-submenu > #recent-trigger')]
    .filter((button) => !button.disabled && !button.hidden);
}

// The focus position after a move key; current is -1 when the focus is on
// none of the count entries. From nothing, ArrowUp lands on the last but one.
export function movedIndex(key, current, count) {
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  const step = key === 'ArrowDown' ? 1 : -1;
  return (((current + step + count) % count) + count) % count;
}

export function installMenuKeyboard({ doc, win, menuBar, mac }) {
  rewriteShortcutLabels(doc, mac);
  const menus = menuBar.menus.map((menu) => ({ menu, button: menu.querySelector(':scope > .menu-btn') }));
  for (const { button } of menus) {
    if (!button) continue;
    button.setAttribute('aria-haspopup', 'menu');
    if (letterOf(button)) button.setAttribute('aria-keyshortcuts', `Alt+${letterOf(button).toUpperCase()}`);
  }

  win.addEventListener('keydown', (event) => {
    if (isSettled(event) || event.ctrlKey || event.metaKey || anyDialogOpen(doc)) return;
    const char = String(event.key ?? '').toLowerCase();

    if (event.altKey) {
      const hit = menus.find(({ button }) => button && letterOf(button) === char);
      if (hit) {
        consume(event);
        menuBar.closeMenus();
        hit.button.focus();
        hit.button.click();
        menuEntries(hit.menu)[0]?.focus();
        return;
      }
    }

    const open = menuBar.openMenu();
    if (!open) return;
    const focused = doc.activeElement;
    if (doc.getElementById('recent-list')?.contains(focused)) return;
    if (focused?.id === 'recent-trigger' && FLYOUT_KEYS.has(event.key)) return;

    const entries = menuEntries(open);
    const chosen = entries.find((entry) => letterOf(entry) === char);
    if (chosen) {
      consume(event);
      chosen.focus();
      chosen.click();
      return;
    }
    if (MOVES.has(event.key) && entries.length > 0) {
      consume(event);
      entries[movedIndex(event.key, entries.indexOf(focused), entries.length)].focus();
    }
  }, true);
}
