// The hand: dragging scrolls the stage so that the document follows the
// pointer.
export class PanTool {
  constructor(app) {
    this.app = app;
    this.startClient = null;
    this.startScroll = null;
  }

  onDown(point, event) {
    const { stage } = this.app;
    this.startClient = { x: event.clientX, y: event.clientY };
    this.startScroll = { left: stage.scrollLeft, top: stage.scrollTop };
    this.app.setPanCursor?.(true);
  }

  onMove(point, event, pressed) {
    if (!pressed || !this.startClient) return;
    const { stage } = this.app;
    stage.scrollLeft = this.startScroll.left - (event.clientX - this.startClient.x);
    stage.scrollTop = this.startScroll.top - (event.clientY - this.startClient.y);
  }

  onUp() {
    if (!this.startClient) return;
    this.end();
  }

  end() {
    this.startClient = null;
    this.startScroll = null;
    this.app.setPanCursor?.(false);
  }

  cancel() {
    if (this.startClient) this.end();
  }

  deactivate() {
    if (this.startClient) this.end();
  }
}
