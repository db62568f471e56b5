// recent_files: lists the recent files, or opens one from its stored bytes
// (so the document gets no save target, whatever path the entry has).
import { AutomationError } from '../errors.js';
import { requireInteger, requireOneOf } from '../argument-checks.js';

export function recentFilesCommand({ hooks, platform }) {
  return async (args) => {
    const files = await platform.listRecentFiles();
    const action = requireOneOf(args.action ?? 'list', 'action', ['list', 'open']);
    if (action === 'list') {
      return {
        files: files.map((entry, index) => ({ index, name: entry.name, opened: new Date(entry.time).toISOString() })),
      };
    }
    const index = requireInteger(args.index, 'index', 0, Math.max(0, files.length - 1));
    const entry = files[index];
    if (!entry) throw new AutomationError('No recent files');
    await hooks.openFile(new File([entry.blob], entry.name));
    return { opened: entry.name };
  };
}
