// The page's menu bar: menus open by a click on their title, switch by
// hovering over another title while one is open, and close on any other
// click; the blend-mode list is rebuilt whenever a click opens a menu.
import './menus.css';
import { createBlendMenu } from './blend-menu.js';
import { fillEffectMenus } from './effect-menus.js';

// reportFailure (error): shows the failure of a menu entry's work.
export function installMenuBar({ doc, win, app, blendModes, effectCatalog, reportFailure }) {
  const bar = doc.getElementById('menubar');
  const menus = bar ? [...bar.querySelectorAll('.menu')] : [];
  let recentFlyout = null;

  const openMenu = () => menus.find((menu) => menu.classList.contains('open')) ?? null;

  function closeMenus() {
    recentFlyout?.close();
    for (const menu of menus) menu.classList.remove('open');
  }

  const renderBlendMenu = createBlendMenu(app, doc.getElementById('blend-menu'), blendModes, reportFailure);

  for (const menu of menus) {
    const button = menu.querySelector(':scope > .menu-btn');
    button?.addEventListener('click', (event) => {
      event.stopPropagation();
      const wasOpen = menu.classList.contains('open');
      closeMenus();
      if (!wasOpen) {
        renderBlendMenu();
        menu.classList.add('open');
      }
    });
    menu.addEventListener('pointerenter', () => {
      const open = openMenu();
      if (open && open !== menu) {
        closeMenus();
        menu.classList.add('open');
      }
    });
  }
  win.addEventListener('click', closeMenus);

  fillEffectMenus(doc, effectCatalog, (effect) => {
    Promise.resolve()
      .then(() => {
        if (!app.effectsDialog) throw new Error('Adjustments and effects are not available yet');
        return app.effectsDialog.open(effect);
      })
      .catch(reportFailure);
  });
  renderBlendMenu();

  return {
    menus,
    closeMenus,
    renderBlendMenu,
    openMenu,
    // The File menu's recent-files flyout; closeMenus closes it first.
    setRecentFlyout(flyout) {
      recentFlyout = flyout;
    },
  };
}
