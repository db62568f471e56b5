// One editor under `--mcp` for a whole test file, reached through the real
// MCP client; page checks run as run_js bodies.
import { after, before } from 'node:test';
import { connectStdio } from './harness/mcp.mjs';

export function useEditor() {
  const cleanups = [];
  const editor = {};
  before(async () => {
    const { client } = await connectStdio({ after: (fn) => cleanups.push(fn) });
    editor.client = client;
  });
  after(async () => {
    for (const cleanup of cleanups.reverse()) await cleanup();
  });

  // A tool call's result: the parsed JSON text, or {error} for a tool error.
  editor.tool = async (name, args = {}) => {
    const reply = await editor.client.callTool({ name, arguments: args }, undefined, { timeout: 120_000 });
    const text = reply.content?.[0]?.text ?? '';
    return reply.isError ? { error: text } : JSON.parse(text);
  };

  // The JSON-safe value an async function body returned in the page.
  editor.page = async (code) => {
    const reply = await editor.tool('run_js', { code });
    if (reply.error) throw new Error(`run_js failed: ${reply.error}`);
    return reply.result;
  };
  return editor;
}

// Page-side helpers for bodies that drive the overlay like a mouse does.
export const POINTER_PRELUDE = `
const overlay = document.getElementById('overlay-canvas');
const canvasRect = () => document.getElementById('gl-canvas').getBoundingClientRect();
function firePointer(target, type, x, y) {
  const rect = canvasRect();
  target.dispatchEvent(new PointerEvent(type, {
    pointerId: 1, pointerType: 'mouse', isPrimary: true, button: 0, buttons: type === 'pointerup' ? 0 : 1,
    bubbles: true, cancelable: true,
    clientX: rect.left + x * rect.width / app.compositor.width,
    clientY: rect.top + y * rect.height / app.compositor.height,
  }));
}
function pixelAt(layer, x, y) {
  return Array.from(app.compositor.readRegionStraight(layer.target, x, y, 1, 1));
}
`;
