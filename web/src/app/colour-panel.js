// The colour panel: the palette grid (normal or chalk, following the brush
// style), the pop-over that holds it, and the HEX and RGB rows that copy
// the current colour's text.
import './colour-panel.css';
import { chalkPalette, normalPalette } from '../data/palettes.js';
import { colourFromHex } from './colour-text.js';
import { copyText } from './copy-text.js';

const COPIED_MS = 1200;
export const COPY_FAILED_NOTICE = 'Could not copy to the clipboard';

const BRUSH_STYLE_NOTICES = {
  chalk: 'Chalk — grainy strokes; palette restricted to chalk colours',
  smooth: 'Smooth brush',
};

// clipboard: the web view's asynchronous clipboard (navigator.clipboard).
export function installColourPanel(app, doc, win, { clipboard }) {
  const byId = (id) => doc.getElementById(id);
  const popover = byId('color-popover');
  const palette = byId('palette');
  const swatch = byId('color-swatch');

  const hidePopover = () => {
    if (popover) popover.hidden = true;
  };

  function renderPalette(colours) {
    if (!palette) return;
    palette.replaceChildren(...colours.map((hex) => {
      const button = doc.createElement('button');
      button.type = 'button';
      button.className = 'palette-colour';
      button.style.background = hex;
      button.title = hex;
      button.dataset.colour = hex;
      return button;
    }));
  }
  renderPalette(normalPalette);

  palette?.addEventListener('click', (event) => {
    const button = event.target.closest?.('[data-colour]');
    if (!button) return;
    const colour = colourFromHex(button.dataset.colour, app.color().a);
    if (colour) app.setColor(colour);
    hidePopover();
  });

  swatch?.addEventListener('click', (event) => {
    // The window's click handler below would hide it again at once.
    event.stopPropagation();
    if (popover) popover.hidden = !popover.hidden;
  });
  popover?.addEventListener('click', (event) => event.stopPropagation());
  win.addEventListener('click', hidePopover);

  const style = byId('brush-style');
  style?.addEventListener('change', () => {
    const chalk = style.value === 'chalk';
    app.state.brushStyle = chalk ? 'chalk' : 'smooth';
    renderPalette(chalk ? chalkPalette : normalPalette);
    app.toast(BRUSH_STYLE_NOTICES[app.state.brushStyle]);
  });

  for (const [rowId, valueId] of [['copy-hex', 'readout-hex'], ['copy-rgb', 'readout-rgb']]) {
    const row = byId(rowId);
    if (!row) continue;
    let timer = null;
    row.addEventListener('click', async () => {
      const text = byId(valueId)?.textContent ?? '';
      const copied = await copyText(text, { clipboard, doc });
      if (!copied) {
        app.toast(COPY_FAILED_NOTICE);
        return;
      }
      row.classList.add('copied');
      if (timer !== null) win.clearTimeout(timer);
      timer = win.setTimeout(() => {
        timer = null;
        row.classList.remove('copied');
      }, COPIED_MS);
    });
  }

  return { hidePopover, renderPalette };
}
