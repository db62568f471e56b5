// Small pieces of the page around the document: the version texts and the
// collapsible panel boxes.
import { BUILD_INFO_TEXT, VERSION_LABEL } from '../data/version.js';

export function installVersionTexts(doc) {
  const badge = doc.getElementById('version-badge');
  if (badge) badge.textContent = `v${VERSION_LABEL}`;
  for (const element of doc.querySelectorAll('[data-build-info]')) element.textContent = BUILD_INFO_TEXT;
}

// A click on a panel box's header folds its body away or back.
export function installPanelHeaders(doc) {
  for (const header of doc.querySelectorAll('#panel .panel-box > .panel-header')) {
    header.addEventListener('click', () => header.parentElement.classList.toggle('collapsed'));
  }
}
