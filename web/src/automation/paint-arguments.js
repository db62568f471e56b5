// The colour, tool-option and layer arguments that several commands take.
// They change the editor's settings for good, as the controls would.
import { layerArgument, requireInteger, requireNumber, requireOneOf } from './argument-checks.js';
import { parseColour } from './colour.js';

// The largest fill and wand tolerance.
export const MAX_TOLERANCE = 128;

// Writes the value into the page control of that id and lets the control's
// own handler store it; answers false when the page has no such control.
export function setControl(root, id, value, type = 'input') {
  const control = root?.getElementById?.(id);
  if (!control) return false;
  control.value = String(value);
  control.dispatchEvent(new Event(type, { bubbles: true }));
  return true;
}

function setChecked(root, id, checked) {
  const control = root?.getElementById?.(id);
  if (!control) return false;
  control.checked = checked;
  control.dispatchEvent(new Event('change', { bubbles: true }));
  return true;
}

export function applyColour(app, args) {
  const colour = { ...app.color() };
  if (args.color !== undefined) {
    const parsed = parseColour(args.color);
    colour.r = parsed.r;
    colour.g = parsed.g;
    colour.b = parsed.b;
    if (parsed.a !== null) colour.a = parsed.a;
  }
  if (args.alpha !== undefined) colour.a = requireNumber(args.alpha, 'alpha', 0, 1);
  app.setColor(colour);
  return colour;
}

// Each option, when given, is applied at once, so a later failure leaves
// the earlier ones applied. Where the page has no control for an option the
// value goes straight into the tool options the tools read.
export function applyToolOptions(app, hooks, args, root = globalThis.document) {
  const state = app.state;
  if (args.size !== undefined) hooks.setBrushSize(requireInteger(args.size, 'size', 1, 250));
  if (args.hardness !== undefined) {
    const value = requireInteger(args.hardness, 'hardness', 0, 100);
    if (!setControl(root, 'hardness-input', value)) state.hardness = value / 100;
  }
  if (args.flow !== undefined) {
    const value = requireInteger(args.flow, 'flow', 1, 100);
    if (!setControl(root, 'flow-input', value)) state.flow = value / 100;
  }
  if (args.brush_style !== undefined) {
    const value = requireOneOf(args.brush_style, 'brush_style', ['smooth', 'chalk']);
    if (!setControl(root, 'brush-style', value, 'change')) state.brushStyle = value;
  }
  if (args.fill_mode !== undefined) {
    const value = requireOneOf(args.fill_mode, 'fill_mode', ['contiguous', 'global']);
    if (!setChecked(root, `fill-mode-${value}`, true)) state.fillMode = value;
  }
  if (args.fill_tolerance !== undefined) {
    const value = requireInteger(args.fill_tolerance, 'fill_tolerance', 0, MAX_TOLERANCE);
    if (!setControl(root, 'fill-tolerance', value)) state.fillTolerance = value;
  }
  if (args.wand_tolerance !== undefined) {
    const value = requireInteger(args.wand_tolerance, 'wand_tolerance', 0, MAX_TOLERANCE);
    if (!setControl(root, 'wand-tolerance', value)) state.wandTolerance = value;
  }
  if (args.wand_sample_merged !== undefined) {
    const value = Boolean(args.wand_sample_merged);
    if (!setChecked(root, 'wand-sample-merged', value)) state.wandSampleMerged = value;
  }
}

export function activateLayerArgument(app, args) {
  if (args.layer === undefined) return;
  const { layer } = layerArgument(app, args.layer);
  app.setActiveLayer(layer);
  app.layersPanel?.render();
}

export function applyPaintArguments(app, hooks, args) {
  if (args.color !== undefined || args.alpha !== undefined) applyColour(app, args);
  applyToolOptions(app, hooks, args);
  activateLayerArgument(app, args);
}
