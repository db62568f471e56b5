// apply_effect: one adjustment or effect of the catalogue on the active
// layer, inside the selection when there is one, as one undo entry.
import { applyEffect } from '../../app/apply-effect.js';
import { effectCatalog } from '../../data/effect-catalog.js';
import { requireActiveLayer, requireNumber } from '../argument-checks.js';
import { fail } from '../errors.js';
import { effectParamName } from '../state-descriptions.js';

const displayName = (effect) => effect.name.replace(/…$/, '');

// By id or by display name, in any case: "gaussian-blur", "Gaussian Blur".
export function findEffect(value) {
  const wanted = String(value).toLowerCase();
  const effect = effectCatalog.find((e) => e.id === wanted || displayName(e).toLowerCase() === wanted);
  if (!effect) {
    fail(`Unknown effect "${String(value)}". Effects: ${effectCatalog.map((e) => e.id).join(', ')}`);
  }
  return effect;
}

// A parameter by its shader key ("uRadius"), its label in lower case
// ("radius (px)") or its name in any case ("radius", "Radius").
function findParam(effect, member) {
  const param = effect.params.find(
    (p) =>
      member === p.key ||
      member === p.label.toLowerCase() ||
      member.toLowerCase() === effectParamName(p.key).toLowerCase(),
  );
  if (!param) {
    const names = effect.params.map((p) => effectParamName(p.key)).join(', ') || 'none';
    fail(`${effect.id} has no parameter "${member}". Parameters: ${names}`);
  }
  return param;
}

export function effectValues(effect, params = {}) {
  const values = Object.fromEntries(effect.params.map((p) => [p.key, p.value]));
  for (const [member, value] of Object.entries(params ?? {})) {
    const param = findParam(effect, member);
    values[param.key] = requireNumber(value, member, param.min, param.max);
  }
  return values;
}

export function applyEffectCommand({ app }) {
  return (args) => {
    const effect = findEffect(args.effect);
    const layer = requireActiveLayer(app);
    const values = effectValues(effect, args.params);
    const selection = app.selection ?? null;
    applyEffect(app, layer, effect, values, selection);
    return { effect: effect.id, applied_to: selection ? 'selection' : 'layer' };
  };
}
