// The tools the manager builds, in the order of the tool ids. Each entry
// makes one tool instance for the application object and the manager; the
// other tool ids get their entries as their tools are built.
import { StrokeTool } from './stroke-tool.js';

export const toolTable = [
  { id: 'brush', make: (app, manager) => new StrokeTool(app, manager, { erase: false, chalk: false }) },
  { id: 'chalk', make: (app, manager) => new StrokeTool(app, manager, { erase: false, chalk: true }) },
  { id: 'eraser', make: (app, manager) => new StrokeTool(app, manager, { erase: true, chalk: false }) },
];
