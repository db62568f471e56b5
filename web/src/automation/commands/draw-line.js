// draw_line: a polyline or a curve through the points, drawn at once.
import { requirePoints } from '../argument-checks.js';
import { selectKnownTool } from '../gesture.js';
import { applyPaintArguments } from '../paint-arguments.js';

export function drawLineCommand({ app, hooks }) {
  return (args) => {
    const points = requirePoints(args.points, 'points', 2);
    applyPaintArguments(app, hooks, args);
    const id = args.curved ? 'curve' : 'line';
    const tool = app.toolManager.tools[id];
    // Leaving the line tool draws its pending points; they are dropped first
    // so that this command makes the only entry.
    tool.cancel();
    selectKnownTool(app, hooks, id);
    tool.cancel();
    tool.points = points;
    tool.commitNow();
  };
}
