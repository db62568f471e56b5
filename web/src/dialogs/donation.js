// "Tip Brindle a coffee": the donation page's address comes from the
// update feed and opens in the user's browser.
import { FEED_REQUEST, FEED_TIMEOUT_MS, UPDATE_FEED_URL } from '../data/update-feed.js';

export const DONATION_FAILED = 'Could not open the donation page. Check your internet connection and try again.';
const MAX_URL_UNITS = 2048;

// The donation address of a feed in normalised form; throws when the feed
// does not name a plain https address.
export function parseDonationUrl(feed) {
  if (feed?.schema_version !== 1) throw new Error('The update feed has an unknown schema.');
  const text = feed.donation_url;
  if (typeof text !== 'string' || text.length > MAX_URL_UNITS) throw new Error('The donation address is missing or too long.');
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    if (unit <= 32 || unit === 127) throw new Error('The donation address contains a space or a control character.');
  }
  let url;
  try {
    url = new URL(text);
  } catch {
    throw new Error('The donation address is not a web address.');
  }
  if (url.protocol !== 'https:' || url.hostname === '' || url.username !== '' || url.password !== '') {
    throw new Error('The donation address must be a plain https address.');
  }
  return url.href;
}

// deps: {notice(text), invoke(command, args), fetch, timers}.
export function makeDonationOpener({ notice, invoke, fetch = globalThis.fetch, timers = globalThis }) {
  let running = false;
  return async function openDonationPage() {
    if (running) return;
    running = true;
    const abort = new AbortController();
    const timer = timers.setTimeout(() => abort.abort(), FEED_TIMEOUT_MS);
    try {
      const response = await fetch(UPDATE_FEED_URL, { ...FEED_REQUEST, signal: abort.signal });
      if (!response.ok) throw new Error(`The update feed answered ${response.status}.`);
      const url = parseDonationUrl(await response.json());
      await invoke('open_donation_url', { url });
    } catch {
      notice(DONATION_FAILED);
    } finally {
      timers.clearTimeout(timer);
      running = false;
    }
  };
}
