// Round-trip times of the automation server through a real MCP client:
// ping and tools/list over standard input/output and over loopback HTTP,
// and get_state, which goes through the page, against build/oxapaint. Needs a display:
//   xvfb-run -a node bench/mcp-roundtrip.mjs [rounds]
import { performance } from 'node:perf_hooks';

import { connectHttp, connectStdio, freePort } from '../tests/e2e/harness/mcp.mjs';

const rounds = Number(process.argv[2] ?? 200);
const cleanups = [];
const t = { after: (fn) => cleanups.push(fn) };

function summary(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(3)} ms, p95 ${at(0.95).toFixed(3)} ms, min ${sorted[0].toFixed(3)} ms`;
}

async function measure(label, call) {
  for (let i = 0; i < 20; ++i) await call();  // warm-up
  const samples = [];
  for (let i = 0; i < rounds; ++i) {
    const start = performance.now();
    await call();
    samples.push(performance.now() - start);
  }
  console.log(`${label.padEnd(22)} ${summary(samples)}  (${rounds} rounds)`);
}

const port = await freePort();
const { client: stdio } = await connectStdio(t, { env: { OXAPAINT_MCP_PORT: String(port) } });
await stdio.callTool({ name: 'agent_control', arguments: { enabled: true } });
const http = await connectHttp(t, port);

await measure('stdio ping', () => stdio.ping());
await measure('stdio tools/list', () => stdio.listTools());
await measure('http ping', () => http.ping());
await measure('http tools/list', () => http.listTools());
await measure('stdio get_state (page)', () => stdio.callTool({ name: 'get_state', arguments: {} }));
await measure('http get_state (page)', () => http.callTool({ name: 'get_state', arguments: {} }));

for (const cleanup of cleanups.reverse()) await cleanup();
