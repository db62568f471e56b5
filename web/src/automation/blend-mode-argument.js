// A blend mode named by automation: its index as a number (or numeric
// text), or its name in any case with "_" or "-" standing for blanks.
import { fail } from './errors.js';

export function blendModeArgument(value, blendModes, name = 'blend_mode') {
  const refuse = () => fail(`${name} must be one of: ${blendModes.join(', ')}`);
  const numeric = typeof value === 'number' || (typeof value === 'string' && value.trim() !== '' && Number.isFinite(Number(value)));
  if (numeric) {
    const index = Math.round(Number(value));
    return index >= 0 && index < blendModes.length ? index : refuse();
  }
  if (typeof value !== 'string') refuse();
  const wanted = value.replace(/[_-]/g, ' ').toLowerCase();
  const index = blendModes.findIndex((mode) => mode.toLowerCase() === wanted);
  return index >= 0 ? index : refuse();
}
