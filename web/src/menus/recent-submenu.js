// The File menu's Recent flyout: the list of recent files beside its
// trigger, opened by hover, focus, click or keys, and placed so that it fits
// the window.
import { recentPanelLimits, recentPanelPosition, relativeTimeLabel } from '../files/recent-labels.js';
import { menuEntries } from '../keyboard/menu-keyboard.js';

const HOVER_CLOSE_MS = 150;

// deps: {doc, win, listRecentFiles, reopenRecentFile(entry), openFile(file),
// closeMenus(), reportError(error)}. Answers renderRecentList.
export function createRecentList({ doc, listRecentFiles, reopenRecentFile, openFile, closeMenus, reportError }) {
  return async function renderRecentList() {
    const entries = await listRecentFiles();
    const panel = doc.getElementById('recent-list');
    panel.replaceChildren();
    if (entries.length === 0) {
      const empty = doc.createElement('div');
      empty.className = 'empty';
      empty.textContent = 'No recent files';
      panel.append(empty);
      return;
    }
    for (const entry of entries) {
      const button = doc.createElement('button');
      button.type = 'button';
      button.setAttribute('role', 'menuitem');
      button.title = entry.name;
      const name = doc.createElement('span');
      name.className = 'recent-name';
      name.textContent = entry.name;
      const when = doc.createElement('span');
      when.className = 'when';
      when.textContent = relativeTimeLabel(entry.time);
      button.append(name, when);
      button.addEventListener('click', async (event) => {
        event.stopPropagation();
        closeMenus();
        try {
          await openFile(await reopenRecentFile(entry));
        } catch (error) {
          reportError(error);
        }
      });
      panel.append(button);
    }
  };
}

const enabledButtons = (panel) => [...panel.querySelectorAll('button:not(:disabled)')];

// The flyout's behaviour. Answers {close(focusTrigger)}.
export function recentSubmenu(render, closeMenus, { doc = globalThis.document, win = globalThis.window } = {}) {
  const trigger = doc.getElementById('recent-trigger');
  const container = trigger.closest('.recent-submenu');
  const panel = doc.getElementById('recent-list');
  const fileMenu = container.closest('.menu');
  let hoverTimer = null;
  let refocusing = false;
  let rendering = Promise.resolve();

  const isOpen = () => container.classList.contains('open');
  const menuOpen = () => fileMenu.classList.contains('open');
  const cancelHoverClose = () => {
    if (hoverTimer !== null) win.clearTimeout(hoverTimer);
    hoverTimer = null;
  };

  function place() {
    const rect = trigger.getBoundingClientRect();
    const limits = recentPanelLimits(rect, win.innerWidth, win.innerHeight);
    Object.assign(panel.style, {
      minWidth: `${limits.minWidth}px`,
      maxWidth: `${limits.maxWidth}px`,
      maxHeight: `${limits.maxHeight}px`,
    });
    const size = panel.getBoundingClientRect();
    const { left, top } = recentPanelPosition(rect, size, limits.toLeft, win.innerHeight);
    panel.style.left = `${left}px`;
    panel.style.top = `${top}px`;
  }

  function open() {
    cancelHoverClose();
    if (menuOpen()) {
      if (!isOpen()) {
        container.classList.add('open');
        trigger.setAttribute('aria-expanded', 'true');
        rendering = Promise.resolve(render()).catch(() => {}).then(() => {
          if (isOpen()) place();
        });
      }
      place();
    }
    return rendering;
  }

  function close(focusTrigger = false) {
    cancelHoverClose();
    container.classList.remove('open');
    trigger.setAttribute('aria-expanded', 'false');
    if (focusTrigger) {
      refocusing = true;
      trigger.focus();
      refocusing = false;
    }
  }

  async function openAndFocusFirst() {
    await open();
    enabledButtons(panel)[0]?.focus();
  }

  container.addEventListener('pointerenter', () => open());
  container.addEventListener('pointerleave', () => {
    cancelHoverClose();
    hoverTimer = win.setTimeout(() => {
      hoverTimer = null;
      close();
    }, HOVER_CLOSE_MS);
  });
  trigger.addEventListener('focus', () => {
    if (!refocusing) open();
  });
  trigger.addEventListener('click', (event) => {
    event.stopPropagation();
    open();
  });

  const consume = (event) => {
    event.preventDefault();
    event.stopPropagation();
  };

  container.addEventListener('keydown', (event) => {
    const inPanel = panel.contains(event.target);
    const onTrigger = event.target === trigger;
    const { key } = event;
    if (key === 'ArrowRight' || (onTrigger && (key === 'ArrowDown' || key === 'Enter' || key === ' '))) {
      consume(event);
      openAndFocusFirst();
      return;
    }
    if ((key === 'ArrowLeft' || key === 'Escape') && isOpen()) {
      consume(event);
      close(true);
      return;
    }
    if (!inPanel) return;
    if (key === 'Enter' || key === ' ') {
      consume(event);
      if (doc.activeElement && panel.contains(doc.activeElement)) doc.activeElement.click();
      return;
    }
    const buttons = enabledButtons(panel);
    if (buttons.length === 0) return;
    const at = buttons.indexOf(doc.activeElement);
    const target = {
      ArrowDown: buttons[(at + 1) % buttons.length],
      ArrowUp: buttons[(at - 1 + buttons.length) % buttons.length],
      Home: buttons[0],
      End: buttons[buttons.length - 1],
    }[key];
    if (target) {
      consume(event);
      target.focus();
    }
  });

  // Keys that reach the File menu unhandled: Escape in the open menu gives
  // the focus back to its button (a second Escape is the window's again);
  // ArrowDown and ArrowUp open it and move the focus, wrapping around.
  const fileButton = fileMenu.querySelector(':scope > .menu-btn');
  fileMenu.addEventListener('keydown', (event) => {
    if (event.defaultPrevented || event.isComposing) return;
    const { key } = event;
    if (key === 'Escape' && menuOpen()) {
      consume(event);
      closeMenus();
      fileButton?.focus();
      return;
    }
    if (key !== 'ArrowDown' && key !== 'ArrowUp') return;
    consume(event);
    if (!menuOpen()) fileButton?.click();
    const entries = menuEntries(fileMenu);
    if (entries.length === 0) return;
    const at = entries.indexOf(doc.activeElement);
    const down = key === 'ArrowDown';
    const next = at < 0 ? (down ? 0 : entries.length - 1) : (at + (down ? 1 : -1) + entries.length) % entries.length;
    close();
    entries[next].focus();
  });

  // Arrow keys in the open menu are the menu bar's; focus that leaves the
  // File menu closes every menu.
  fileMenu.addEventListener('focusout', (event) => {
    if (!event.relatedTarget || !fileMenu.contains(event.relatedTarget)) closeMenus();
  });
  win.addEventListener('resize', () => {
    if (isOpen()) place();
  });

  return { close };
}
