// The update dialog. This edition has no update platform, so a check only
// says where update checks are available; the generation counter keeps a
// slow check from writing after a newer one or after the dialog closed.
import { FEED_TIMEOUT_MS } from '../data/update-feed.js';
import { openModal } from './modal.js';

export const TEXTS = {
  checking: 'Checking Brindle for updates…',
  unsupported: 'Update checks are available in the Windows desktop app.',
  failed: 'Could not check for updates.',
  failedDetails: 'Check your internet connection and try again.',
};

// deps: {doc, invoke, timers}. Answers checkForUpdates.
export function setupUpdatesDialog(productId, productName, version, revision, { doc = globalThis.document, invoke, timers = globalThis }) {
  const byId = (id) => doc.getElementById(id);
  const dialog = byId('updates-dialog');
  const status = byId('updates-status');
  const details = byId('updates-details');
  const retry = byId('updates-retry');
  const download = byId('updates-download');
  byId('updates-current').textContent = `Installed: ${productName} ${version} (${revision})`;

  // Releases are published per product id and platform; with no update
  // platform none is ever looked up, so productId is not read here.
  let generation = 0;
  let running = null;

  async function checkForUpdates() {
    running?.abort();
    generation += 1;
    const mine = generation;
    const abort = new AbortController();
    running = abort;
    download.hidden = true;
    download.disabled = false;
    retry.hidden = true;
    details.textContent = '';
    status.textContent = TEXTS.checking;
    dialog.setAttribute('aria-busy', 'true');
    openModal(dialog);
    const timer = timers.setTimeout(() => abort.abort(), FEED_TIMEOUT_MS);
    try {
      const platform = await invoke('update_platform');
      if (generation !== mine) return;
      if (platform === 'unsupported') {
        status.textContent = TEXTS.unsupported;
        return;
      }
      throw new Error(`There are no releases for ${platform}.`);
    } catch {
      if (generation === mine) {
        status.textContent = TEXTS.failed;
        details.textContent = TEXTS.failedDetails;
        retry.hidden = false;
      }
    } finally {
      timers.clearTimeout(timer);
      if (generation === mine) {
        dialog.setAttribute('aria-busy', 'false');
        running = null;
      }
    }
  }

  retry.addEventListener('click', () => checkForUpdates());
  byId('updates-close').addEventListener('click', () => dialog.close());
  dialog.addEventListener('close', () => {
    generation += 1;
    running?.abort();
    running = null;
    dialog.setAttribute('aria-busy', 'false');
  });
  return checkForUpdates;
}
