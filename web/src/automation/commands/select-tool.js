// select_tool: makes one of the editor's tools current.
import { selectKnownTool } from '../gesture.js';

export function selectToolCommand({ app, hooks }) {
  return (args) => {
    selectKnownTool(app, hooks, args.tool);
    return { tool: args.tool };
  };
}
