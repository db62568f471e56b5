// The maker's update feed: one JSON document that names the current
// donation page (and, for other editions, their releases).
export const UPDATE_FEED_URL = 'https://brindle.software/api/updates/';
export const PRODUCT_ID = 'OxaPaint';
export const PRODUCT_NAME = 'Oxa Paint';
// The feed is never cached, carries no credentials and may not redirect.
export const FEED_REQUEST = { cache: 'no-store', credentials: 'omit', redirect: 'error' };
export const FEED_TIMEOUT_MS = 15000;
