// The AI-help panel's texts made from the native side's automation_info
// answer {exe_path, guide_path, http_error, http_running, http_url, stdio}.

// The first that applies: a failed switch, access on, the endpoint's own
// error, a stdio connection, else off.
export function accessStatusText(info, changeError) {
  if (changeError !== null && changeError !== undefined) return `Could not change local access: ${changeError}`;
  if (info.http_running === true) return 'Local access is on.';
  if (info.http_error !== null && info.http_error !== undefined) return String(info.http_error);
  if (info.stdio === true) return 'This window is connected by stdio.';
  return 'Local access is off.';
}

// The settings an MCP client needs to start its own window over stdio.
export function mcpConfigText(serverId, exePath) {
  return JSON.stringify({ mcpServers: { [serverId]: { command: exePath, args: ['--mcp'] } } }, null, 2);
}

export function guidePathText(guidePath) {
  return `Installed guide: ${guidePath ?? 'AGENTS.md beside the executable'}`;
}
