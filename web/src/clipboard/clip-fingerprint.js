// A clip's identity for the paste rule: "WxH:" and the SHA-256 of its
// straight pixels in lower-case hex; the empty text for no clip.
export async function clipFingerprint(clip) {
  if (!clip) return '';
  const digest = await crypto.subtle.digest('SHA-256', clip.straight);
  const hex = [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${clip.w}x${clip.h}:${hex}`;
}
