// The status bar's message field: a notice stays for 2.5 seconds, then the
// current tool hint shows again.
const NOTICE_MS = 2500;

export function createStatusMessages(field, timers = globalThis) {
  let hint = '';
  let timer = null;
  const show = (text) => {
    if (field) field.textContent = text;
  };
  return {
    toast(text) {
      show(text);
      if (timer !== null) timers.clearTimeout(timer);
      timer = timers.setTimeout(() => {
        timer = null;
        show(hint);
      }, NOTICE_MS);
    },
    setToolHint(text) {
      hint = text;
      if (timer === null) show(text);
    },
  };
}

export function statusPositionText({ x, y }) {
  return `x ${Math.floor(x)}  y ${Math.floor(y)}`;
}
