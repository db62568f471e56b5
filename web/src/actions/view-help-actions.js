// The View and Help menus' actions: zoom steps and fitting; the dialogs,
// the update check, the donation page and the AI-help panel.
const ZOOM_STEP = 1.25;

export function viewActions({ app, operation }) {
  const zoomTo = (zoom) => operation('zoomAtCenter')(zoom);
  return {
    'zoom-in': () => zoomTo(app.zoom * ZOOM_STEP),
    'zoom-out': () => zoomTo(app.zoom / ZOOM_STEP),
    'zoom-100': () => zoomTo(1),
    'zoom-fit': () => operation('zoomToFit')(),
  };
}

export function helpActions({ operation, openDialog }) {
  return {
    about: () => openDialog('about-dialog', 'About'),
    'revision-history': () => openDialog('revision-history-dialog', 'Revision History'),
    'check-updates': () => operation('checkForUpdates')(),
    'tip-brindle': () => operation('openDonationPage')(),
    'ai-help': () => operation('showAIHelp')(),
  };
}
