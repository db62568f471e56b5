// The document's one selection on the application object: installing it
// (clipped to the canvas, with its outline), the badge that names it and
// its outline under the tool overlay.
import { normalizeSelection } from '../selection/selection-masks.js';
import { selectionBadgeText } from '../selection/selection-geometry.js';
import { createSelectionAnts } from './selection-ants.js';
import './selection-badge.css';

// page: {byId, cropEntries, win}.
export function installSelection(app, page) {
  const ants = createSelectionAnts(page.win ?? globalThis);
  // Counts every setSelection, so that work begun under one selection can
  // tell that the selection was set again meanwhile.
  app.selectionVersion = 0;

  function setSelection(record) {
    const { width, height } = app.compositor;
    app.selectionVersion += 1;
    app.selection = record ? normalizeSelection(record, width, height) : null;
    for (const entry of page.cropEntries ?? []) entry.disabled = !app.selection;
    app.toolManager?.clearOverlay();
    app.updateSelectionBadge();
  }

  function selectAll() {
    setSelection({ x: 0, y: 0, w: app.compositor.width, h: app.compositor.height, mask: null, source: 'rect' });
    page.win?.getSelection?.()?.removeAllRanges();
  }

  function updateSelectionBadge() {
    const badge = page.byId('selection-badge');
    if (!badge) return;
    badge.classList.toggle('active', Boolean(app.selection));
    const label = badge.querySelector('.sel-label');
    if (label) label.textContent = selectionBadgeText(app.selection);
  }

  // Called whenever the overlay is redrawn; the outline itself is drawn
  // again only when the selection or the view changed.
  function drawSelectionAnts(ctx = app.toolManager?.ctx) {
    if (!ctx) return;
    const offset = app.selectionDragOffset ?? { x: 0, y: 0 };
    ants.draw(ctx, app.selection?.outline ?? null, app.getZoom(), offset);
  }

  // Settles when the selection's outline is completely drawn.
  function outlineDrawn() {
    return ants.drawn();
  }

  Object.assign(app, { setSelection, selectAll, updateSelectionBadge, drawSelectionAnts, outlineDrawn });
}

// The badge clears the selection when clicked while there is one.
export function installSelectionBadge(app, page) {
  page.byId('selection-badge')?.addEventListener('click', () => {
    if (app.selection) app.setSelection(null);
  });
  app.updateSelectionBadge();
}
