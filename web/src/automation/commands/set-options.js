// set_options: size, hardness, flow, brush style and the fill and wand options.
import { applyToolOptions } from '../paint-arguments.js';

export function setOptionsCommand({ app, hooks, readers }) {
  return (args) => {
    applyToolOptions(app, hooks, args);
    return { options: readers.describeOptions() };
  };
}
