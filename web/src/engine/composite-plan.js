// Decides how little a composite can redraw and stay bit-identical to the
// full blend of every layer: layers blend bottom-up in a fixed order, so the
// composite of the layers below the first live preview can be kept while the
// preview changes, and when only a rectangle of some sources changed since
// the previous composite, only that rectangle needs blending again.
import { WHOLE } from './target-writes.js';
import { rectUnion, rectClip, rectIsEmpty, rectCoversTarget } from './pixel-rect.js';

/** The layers that contribute to a composite, with what each shows. */
export function stackItems(layers) {
  const items = [];
  for (const layer of layers) {
    if (!layer.visible || !(layer.opacity > 0)) continue;
    const ox = layer.previewOffset?.x ?? 0;
    const oy = layer.previewOffset?.y ?? 0;
    items.push({
      layer,
      texture: layer.previewTexture ?? layer.target.texture,
      opacity: layer.opacity,
      mode: layer.blendMode,
      ox,
      oy,
      live: layer.previewTexture != null || ox !== 0 || oy !== 0,
    });
  }
  return items;
}

function sameItem(a, b) {
  return (
    a.layer === b.layer &&
    a.texture === b.texture &&
    a.opacity === b.opacity &&
    a.mode === b.mode &&
    a.ox === b.ox &&
    a.oy === b.oy
  );
}

function sameFrame(a, b) {
  return a.background === b.background && a.width === b.width && a.height === b.height;
}

function rememberItems(items, writes) {
  return items.map((item) => ({ ...item, generation: writes.generation(item.texture) }));
}

/** What a composite leaves in its output, for the next plan to compare with. */
export function rememberComposite(frame, writes, texture, items = frame.items) {
  return {
    background: frame.background,
    width: frame.width,
    height: frame.height,
    items: rememberItems(items, writes),
    generation: writes.generation(texture),
  };
}

// Where a change of a source rectangle shows in the output: shifted by the
// layer's offset (document y points down, target rows up), one pixel wider
// on each side for the linear filtering of fractional offsets.
function shiftedDamage(rect, item) {
  const x = rect.x + item.ox;
  const y = rect.y - item.oy;
  const x0 = Math.floor(x) - 1;
  const y0 = Math.floor(y) - 1;
  return { x: x0, y: y0, w: Math.ceil(x + rect.w) + 1 - x0, h: Math.ceil(y + rect.h) + 1 - y0 };
}

/**
 * frame: {background, width, height, items}; memory: {screen, below} as the
 * compositor keeps them; writes: the TargetWrites counter; textures: {result,
 * below}, the composite's output and the kept below-composite.
 * Answers {split, useBelow, buildBelow, region}: region null redraws the
 * whole output, a rectangle only that part, and an empty rectangle nothing.
 */
export function planComposite(frame, memory, writes, textures) {
  const { items, width, height } = frame;
  const live = items.findIndex((item) => item.live);
  const useBelow = live > 0;
  const split = useBelow ? live : 0;

  let belowValid = false;
  if (useBelow && memory.below && sameFrame(memory.below, frame) && memory.below.items.length === split) {
    belowValid =
      writes.generation(textures.below) === memory.below.generation &&
      memory.below.items.every(
        (kept, i) => sameItem(kept, items[i]) && writes.generation(items[i].texture) === kept.generation,
      );
  }
  const buildBelow = useBelow && !belowValid;

  const screen = memory.screen;
  const canIncrement =
    !buildBelow &&
    screen &&
    sameFrame(screen, frame) &&
    screen.items.length === items.length &&
    writes.generation(textures.result) === screen.generation &&
    screen.items.every((kept, i) => sameItem(kept, items[i]));
  if (!canIncrement) return { split, useBelow, buildBelow, region: null };

  // Layers below a valid kept composite are unchanged; every other one counts.
  let region = { x: 0, y: 0, w: 0, h: 0 };
  for (let i = split; i < items.length; i++) {
    const damage = writes.damageSince(items[i].texture, screen.items[i].generation);
    if (damage === WHOLE) return { split, useBelow, buildBelow, region: null };
    if (damage) region = rectUnion(region, shiftedDamage(damage, items[i]));
  }
  region = rectClip(region, width, height);
  if (!rectIsEmpty(region) && rectCoversTarget(region, width, height)) region = null;
  return { split, useBelow, buildBelow, region };
}
