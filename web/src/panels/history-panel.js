// The side panel's "History" box: the list of undo steps with the present
// one marked, jumps to any of them, and the undo and redo buttons' states.
import './history-panel.css';

export class HistoryPanel {
  constructor(app, doc = document) {
    this.app = app;
    this.doc = doc;
    this.list = doc.getElementById('history-list');
    this.undoButton = doc.getElementById('history-undo');
    this.redoButton = doc.getElementById('history-redo');
    this.undoButton?.addEventListener('click', () => {
      if (app.history.undo()) app.requestRender();
    });
    this.redoButton?.addEventListener('click', () => {
      if (app.history.redo()) app.requestRender();
    });
    this.list?.addEventListener('click', (event) => {
      const item = event.target.closest?.('[data-index]');
      if (!item || !this.list.contains(item)) return;
      app.history.jumpTo(Number(item.dataset.index));
      app.requestRender();
    });
    app.history.onChange = () => this.render();
    this.render();
  }

  render() {
    const { history } = this.app;
    const { entries, cursor } = history.timeline();
    if (this.list) {
      const items = ['New document', ...entries].map((label, i) => {
        const index = i - 1;
        const item = this.doc.createElement('li');
        item.className = 'history-item';
        item.textContent = label;
        item.dataset.index = String(index);
        if (index === cursor) item.classList.add('current');
        if (index > cursor) item.classList.add('future');
        return item;
      });
      this.list.replaceChildren(...items);
      items[cursor + 1]?.scrollIntoView?.({ block: 'nearest' });
    }
    const noUndo = !history.canUndo();
    const noRedo = !history.canRedo();
    for (const [id, disabled] of [
      ['history-undo', noUndo],
      ['menubar-undo', noUndo],
      ['history-redo', noRedo],
      ['menubar-redo', noRedo],
    ]) {
      const button = this.doc.getElementById(id);
      if (button) button.disabled = disabled;
    }
  }
}
