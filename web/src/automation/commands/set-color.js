// set_color: the paint colour from a colour text and an alpha.
import { colourHex } from '../../app/colour-text.js';
import { applyColour } from '../paint-arguments.js';

export function setColorCommand({ app }) {
  return (args) => {
    const colour = applyColour(app, args);
    return { color: { hex: colourHex(colour), alpha: colour.a } };
  };
}
