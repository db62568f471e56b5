// Access letters for a list of captions: each gets the first letter a to z
// of its lower-cased text that no earlier caption took and that is not
// reserved, or null when every letter of it is taken.
export function accessLetters(captions, reserved = []) {
  const taken = new Set(reserved);
  return captions.map((caption) => {
    for (const ch of String(caption).toLowerCase()) {
      if (ch >= 'a' && ch <= 'z' && !taken.has(ch)) {
        taken.add(ch);
        return ch;
      }
    }
    return null;
  });
}
