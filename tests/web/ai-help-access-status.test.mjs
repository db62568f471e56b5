import assert from 'node:assert/strict';
import test from 'node:test';

import { accessStatusText, guidePathText, mcpConfigText } from '../../web/src/panels/ai-help/access-status.js';

const off = { http_running: false, http_error: null, stdio: false };

test('the access status shows the first text that applies', () => {
  const cases = [
    [{ ...off, http_running: true, http_error: 'Port busy', stdio: true }, 'refused', 'Could not change local access: refused'],
    [{ ...off, http_running: true, http_error: 'Port busy', stdio: true }, null, 'Local access is on.'],
    [{ ...off, http_error: 'Port 5 is in use.', stdio: true }, null, 'Port 5 is in use.'],
    [{ ...off, stdio: true }, null, 'This window is connected by stdio.'],
    [off, null, 'Local access is off.'],
  ];
  for (const [info, changeError, expected] of cases) assert.equal(accessStatusText(info, changeError), expected);
});

test('the MCP settings start the executable with --mcp, two spaces a level', () => {
  assert.equal(
    mcpConfigText('oxapaint', '/opt/o "x"/oxapaint'),
    '{\n  "mcpServers": {\n    "oxapaint": {\n      "command": "/opt/o \\"x\\"/oxapaint",\n      "args": [\n        "--mcp"\n      ]\n    }\n  }\n}',
  );
});

test('without an installed manual the guide path names the file beside the executable', () => {
  assert.equal(guidePathText(null), 'Installed guide: AGENTS.md beside the executable');
  assert.equal(guidePathText('/usr/share/oxapaint/AGENTS.md'), 'Installed guide: /usr/share/oxapaint/AGENTS.md');
});
