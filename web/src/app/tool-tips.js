// The tool bar's floating tip: shown 150 ms after the pointer enters an
// element with a data-tip, beside that element; hidden when the pointer
// leaves it or the tool bar scrolls.
const TIP_DELAY_MS = 150;
const TIP_GAP = 10;

export function installToolTips(toolbar, tip, win = window) {
  if (!toolbar || !tip) return;
  let timer = null;
  const cancel = () => {
    if (timer !== null) win.clearTimeout(timer);
    timer = null;
  };
  const hide = () => {
    cancel();
    tip.hidden = true;
  };
  const tipped = (node) => {
    const element = node?.closest?.('[data-tip]');
    return element && toolbar.contains(element) ? element : null;
  };

  toolbar.addEventListener('mouseover', (event) => {
    const element = tipped(event.target);
    // Moving between the parts of one button is not an entry.
    if (!element || element.contains(event.relatedTarget)) return;
    cancel();
    timer = win.setTimeout(() => {
      timer = null;
      const rect = element.getBoundingClientRect();
      tip.textContent = element.dataset.tip;
      tip.style.left = `${rect.right + TIP_GAP}px`;
      tip.style.top = `${rect.top}px`;
      tip.hidden = false;
    }, TIP_DELAY_MS);
  });
  toolbar.addEventListener('mouseout', (event) => {
    const element = tipped(event.target);
    if (!element || element.contains(event.relatedTarget)) return;
    hide();
  });
  toolbar.addEventListener('scroll', hide, { passive: true });
}
