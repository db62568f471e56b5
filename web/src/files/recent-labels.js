// The Recent flyout's texts and placement, free of the page so that they can
// be checked on their own.

// "now", "5m ago", "3h ago" or "2d ago" for a time in milliseconds.
export function relativeTimeLabel(time, now = Date.now()) {
  const s = Math.max(1, (now - time) / 1000);
  if (s < 60) return 'now';
  if (s < 3600) return `${Math.floor(s / 60)}m ago`;
  if (s < 86400) return `${Math.floor(s / 3600)}h ago`;
  return `${Math.floor(s / 86400)}d ago`;
}

// Where the panel may go beside its trigger (a rectangle in window
// coordinates) in a window of that inner size: the side, and the width and
// height limits.
export function recentPanelLimits(trigger, windowWidth, windowHeight) {
  const right = windowWidth - trigger.right - 12;
  const left = trigger.left - 12;
  const toLeft = right < 360 && left > right;
  const room = Math.max(0, toLeft ? left : right);
  return {
    toLeft,
    minWidth: Math.min(560, room),
    maxWidth: Math.min(720, room),
    maxHeight: Math.max(0, windowHeight - 24),
  };
}

// The panel's top-left corner once it has been measured at those limits.
export function recentPanelPosition(trigger, panel, toLeft, windowHeight) {
  return {
    left: toLeft ? trigger.left - panel.width + 1 : trigger.right - 1,
    top: Math.max(12, Math.min(trigger.top - 4, windowHeight - panel.height - 12)),
  };
}
