// The agent manual as readers get it: the stored file opens with a comment
// for its maintainers, which the printed manual, the guide tool and the
// AI-help panel leave out. The native side strips it the same way.
export function manualText(stored) {
  const match = /^<!--[\s\S]*?-->\r?\n/.exec(stored);
  return match ? stored.slice(match[0].length) : stored;
}
