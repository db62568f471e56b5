// What automation reports about the editor: the short summary sent with
// every reply and the full snapshot of get_state. Both read the live
// application object at the moment they are called.
import { colourHex } from '../app/colour-text.js';
import { effectCatalog } from '../data/effect-catalog.js';
import { TOOL_IDS } from '../data/tool-ids.js';
import { VERSION_LABEL } from '../data/version.js';

export const CURSOR_SIZE_NAMES = Object.freeze({ 1: 'normal', 2: 'large', 3: 'extra-large' });

export function describeSelection(selection) {
  if (!selection) return null;
  const shape = selection.mask ? (selection.source ?? 'mask') : 'rect';
  return { x: selection.x, y: selection.y, width: selection.w, height: selection.h, shape };
}

// "uRadius" gives "radius".
export function effectParamName(key) {
  const rest = key.slice(1);
  return rest.charAt(0).toLowerCase() + rest.slice(1);
}

export function describeEffect(effect) {
  return {
    id: effect.id,
    name: effect.name.replace(/…$/, ''),
    category: effect.category,
    params: effect.params.map((p) => ({
      name: effectParamName(p.key),
      label: p.label,
      min: p.min,
      max: p.max,
      step: p.step,
      default: p.value,
    })),
  };
}

function pendingLinePoints(toolManager) {
  const count = (id) => toolManager?.tools?.[id]?.points?.length ?? 0;
  return count('line') || count('curve');
}

export function createStateReaders({ app, hooks, blendModes }) {
  const documentSize = () => ({ width: app.compositor.width, height: app.compositor.height });
  const timeline = () => {
    const { entries, cursor } = app.history.timeline();
    return { entries: [...entries], cursor };
  };

  function stateSummary() {
    const { entries, cursor } = timeline();
    const active = app.activeLayer();
    return {
      document: documentSize(),
      active_layer: active ? { index: app.activeIndex, name: active.name } : null,
      layer_count: app.layers.length,
      selection: describeSelection(app.selection),
      last_edit: cursor >= 0 ? entries[cursor] : null,
    };
  }

  function describeOptions() {
    const s = app.state;
    return {
      size: s.size,
      hardness: Math.round(s.hardness * 100),
      flow: Math.round(s.flow * 100),
      brush_style: s.brushStyle,
      fill_mode: s.fillMode,
      fill_tolerance: s.fillTolerance,
      wand_tolerance: s.wandTolerance,
      wand_sample_merged: s.wandSampleMerged,
    };
  }

  function describeLayers() {
    return app.layers.map((layer, index) => ({
      index,
      name: layer.name,
      visible: layer.visible,
      opacity: layer.opacity,
      // Stored values outside the list composite as the first mode.
      blend_mode: blendModes[layer.blendMode] ?? blendModes[0],
      active: index === app.activeIndex,
    }));
  }

  function describeView() {
    const scale = hooks.cursorScale ? hooks.cursorScale() : 1;
    return { zoom: app.zoom, cursor_size: CURSOR_SIZE_NAMES[scale] ?? CURSOR_SIZE_NAMES[1] };
  }

  function stateSnapshot() {
    const colour = app.color();
    const clip = app.clipboard;
    return {
      version: VERSION_LABEL,
      document: documentSize(),
      layers: describeLayers(),
      active_layer: app.activeIndex,
      tool: hooks.currentTool(),
      color: { hex: colourHex(colour), alpha: colour.a },
      options: describeOptions(),
      selection: describeSelection(app.selection),
      clipboard: clip ? { width: clip.w, height: clip.h } : null,
      history: timeline(),
      pending_line_points: pendingLinePoints(app.toolManager),
      ...describeView(),
      tools: [...TOOL_IDS],
      blend_modes: [...blendModes],
      effects: effectCatalog.map(describeEffect),
    };
  }

  return { stateSummary, stateSnapshot, describeOptions, describeLayers, describeView };
}
