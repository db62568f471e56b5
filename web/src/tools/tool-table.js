// The tools the manager builds, in the order of the tool ids. Each entry
// makes one tool instance for the application object and the manager.
import { EyedropperTool } from './eyedropper-tool.js';
import { FillTool } from './fill-tool.js';
import { LassoTool } from './lasso-tool.js';
import { MoveTool } from './move-tool.js';
import { PanTool } from './pan-tool.js';
import { PolylineTool } from './polyline-tool.js';
import { RectSelectTool } from './rect-select-tool.js';
import { ShapeTool } from './shape-tool.js';
import { StrokeTool } from './stroke-tool.js';
import { WandTool } from './wand-tool.js';

export const toolTable = [
  { id: 'brush', make: (app, manager) => new StrokeTool(app, manager, { erase: false, chalk: false }) },
  { id: 'chalk', make: (app, manager) => new StrokeTool(app, manager, { erase: false, chalk: true }) },
  { id: 'eraser', make: (app, manager) => new StrokeTool(app, manager, { erase: true, chalk: false }) },
  { id: 'line', make: (app, manager) => new PolylineTool(app, manager, { curved: false }) },
  { id: 'curve', make: (app, manager) => new PolylineTool(app, manager, { curved: true }) },
  { id: 'rect', make: (app, manager) => new ShapeTool(app, manager, { shape: 'rect' }) },
  { id: 'ellipse', make: (app, manager) => new ShapeTool(app, manager, { shape: 'ellipse' }) },
  { id: 'fill', make: (app) => new FillTool(app) },
  { id: 'eyedropper', make: (app) => new EyedropperTool(app) },
  { id: 'move', make: (app, manager) => new MoveTool(app, manager) },
  { id: 'pan', make: (app) => new PanTool(app) },
  { id: 'select', make: (app) => new RectSelectTool(app) },
  { id: 'lasso', make: (app, manager) => new LassoTool(app, manager) },
  { id: 'wand', make: (app) => new WandTool(app) },
];
