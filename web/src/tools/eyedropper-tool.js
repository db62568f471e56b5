// The colour picker: the composite's colour under the pointer becomes the
// paint colour, at the press and while the press moves.
export class EyedropperTool {
  constructor(app) {
    this.app = app;
    this.pressed = false;
  }

  onDown(point) {
    this.pressed = true;
    this.pick(point);
  }

  onMove(point, event, pressed) {
    if (pressed && this.pressed) this.pick(point);
  }

  onUp() {
    this.pressed = false;
  }

  deactivate() {
    this.pressed = false;
  }

  cancel() {
    this.pressed = false;
  }

  pick(point) {
    const { app } = this;
    const { compositor } = app;
    const px = Math.floor(point.x);
    const py = Math.floor(point.y);
    if (px < 0 || py < 0 || px >= compositor.width || py >= compositor.height) return;
    const composite = compositor.composite(app.layers, { background: 'none' });
    const texel = new Uint8Array(4);
    compositor.renderer.readRenderTargetPixels(composite, px, compositor.height - 1 - py, 1, 1, texel);
    app.requestRender();
    const [R, G, B, A] = texel;
    if (A === 0) return;
    const straight = (v) => Math.min(255, (v * 255) / A) / 255;
    app.setColor({ r: straight(R), g: straight(G), b: straight(B), a: A / 255 });
  }
}
