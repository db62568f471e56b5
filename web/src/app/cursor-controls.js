// The pan tool's hand cursors at the stored cursor size, and the View
// menu's "Cursor size" entries that change it.
import { CURSOR_SIZES, isCursorScale, loadCursorScale, makePanCursor, storeCursorScale } from './cursor-scale.js';

// overlay: the tool overlay canvas; menu: the "cursor-size-menu" element or
// null; storage: the web view's local storage (or null when it cannot be had);
// reselectTool: runs selectTool with the current tool.
export function createCursorControls({ app, doc, overlay, menu, storage, reselectTool }) {
  let scale = loadCursorScale(storage);
  let hands = null;
  const buildHands = () => {
    hands = { open: makePanCursor(false, scale), grabbing: makePanCursor(true, scale) };
  };
  buildHands();

  function setPanCursor(grabbing) {
    overlay.style.cursor = grabbing ? hands.grabbing : hands.open;
  }

  // The menu's three entries: made here when the menu holds none yet.
  function menuEntries() {
    if (!menu) return [];
    if (!menu.querySelector('[data-cursor-scale]')) {
      for (const size of CURSOR_SIZES) {
        const entry = doc.createElement('button');
        entry.type = 'button';
        entry.className = 'cursor-size-entry';
        entry.dataset.cursorScale = String(size.scale);
        menu.append(entry);
      }
    }
    return [...menu.querySelectorAll('[data-cursor-scale]')];
  }

  function renderCursorSizeMenu() {
    for (const entry of menuEntries()) {
      const size = CURSOR_SIZES.find((s) => String(s.scale) === entry.dataset.cursorScale);
      if (size) entry.textContent = `${size.scale === scale ? '✓ ' : ' '}${size.name}`;
    }
  }

  function setCursorScale(next) {
    const value = Number(next);
    if (!isCursorScale(value)) throw new Error(`The cursor size must be 1, 2 or 3, not ${next}`);
    scale = value;
    storeCursorScale(storage, scale);
    buildHands();
    // Selecting the current tool again puts the new hand on the overlay.
    reselectTool();
    renderCursorSizeMenu();
  }

  function installMenu() {
    menuEntries();
    menu?.addEventListener('click', (event) => {
      const entry = event.target.closest?.('[data-cursor-scale]');
      if (!entry || !menu.contains(entry)) return;
      const size = CURSOR_SIZES.find((s) => String(s.scale) === entry.dataset.cursorScale);
      if (!size) return;
      setCursorScale(size.scale);
      app.toast(`Cursor size: ${size.word}`);
    });
    renderCursorSizeMenu();
  }

  return {
    setPanCursor,
    setCursorScale,
    cursorScale: () => scale,
    openHand: () => hands.open,
    renderCursorSizeMenu,
    installMenu,
  };
}
