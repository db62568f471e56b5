// "Connect an AI agent": how to let an agent or a script drive this window,
// the switch for the local HTTP endpoint, ready-made client settings, the
// command reference and the full manual. Loaded on first use; the dialog is
// built once and kept in the document.
import styleText from './ai-help-panel.css' with { type: 'text' };
import catalogueText from '../../../../resources/automation/tools.json' with { type: 'text' };
import storedManual from '../../../../resources/automation/AGENTS.md' with { type: 'text' };
import { manualText } from '../../automation/manual-text.js';
import { accessStatusText, mcpConfigText, guidePathText } from './access-status.js';

// The same bytes the executable embeds, so the page's copies are identical
// to what --list, tools/list, --guide and the guide tool give.
export const catalogueSource = catalogueText;
export const manualSource = manualText(storedManual);

export const agentAppInfo = Object.freeze({
  name: 'Oxa Paint',
  id: 'oxapaint',
  exe: 'oxapaint.exe',
  port: 47816,
  portEnv: 'OXAPAINT_MCP_PORT',
  aliases: Object.freeze(['oxapaint-cli.ps1', 'oxapaint-agent.ps1']),
});

const CLI_EXAMPLES = [
  'powershell.exe -NoProfile -ExecutionPolicy Bypass -File .\\oxa-cli.ps1 -Help',
  'powershell.exe -NoProfile -ExecutionPolicy Bypass -File .\\oxa-cli.ps1 -Tool get_state',
].join('\n');

const DIALOG_HTML = `
<h2 id="ai-title">Connect an AI agent</h2>
<p id="ai-web-note" hidden>MCP and CLI access are available in the Windows desktop app. This browser edition includes the guide and command reference.</p>
<div id="ai-desktop" hidden>
  <h3>Use this window</h3>
  <label class="ai-checkbox" data-mnemonic="a"><input type="checkbox" id="ai-http" aria-describedby="ai-status"> Allow local programs to control this window for this session</label>
  <p id="ai-status" role="status" aria-live="polite"></p>
  <div class="ai-command"><pre id="ai-url" aria-label="Local MCP URL"></pre><button type="button" data-copy="ai-url" data-mnemonic="u" disabled>Copy URL</button></div>
  <h3>Open a separate window</h3>
  <p>Add this configuration to your MCP client to give it its own app window.</p>
  <div class="ai-command"><pre id="ai-config" aria-label="MCP configuration"></pre><button type="button" data-copy="ai-config" data-mnemonic="m" disabled>Copy MCP settings</button></div>
  <h3>PowerShell CLI</h3>
  <p>Run these commands from the app’s installation folder. Add <code>-Launch</code> to open the app if it is closed.</p>
  <div class="ai-command"><pre id="ai-cli" aria-label="PowerShell CLI examples"></pre><button type="button" data-copy="ai-cli" data-mnemonic="p">Copy CLI commands</button></div>
</div>
<p id="ai-copy-status" role="status" aria-live="polite"></p>
<details><summary>Command reference</summary><ul id="ai-tools"></ul></details>
<details><summary>Full agent guide</summary><pre id="ai-guide"></pre></details>
<p id="ai-guide-path" hidden></p>
<form method="dialog" class="row dialog-buttons"><button class="primary" value="close" data-mnemonic="c" autofocus>Close</button></form>`;

let panel = null;

function buildDialog(doc, deps) {
  const style = doc.createElement('style');
  style.id = 'ai-help-style';
  style.textContent = styleText;
  doc.head.append(style);

  const dialog = doc.createElement('dialog');
  dialog.id = 'ai-dialog';
  dialog.setAttribute('aria-labelledby', 'ai-title');
  dialog.innerHTML = DIALOG_HTML;
  doc.body.append(dialog);
  const find = (id) => dialog.querySelector(`#${id}`);

  if (deps.applyMnemonic) {
    for (const element of dialog.querySelectorAll('[data-mnemonic]')) deps.applyMnemonic(element);
  }
  find('ai-guide').textContent = manualSource;
  find('ai-cli').textContent = CLI_EXAMPLES;
  const list = find('ai-tools');
  for (const tool of JSON.parse(catalogueSource)) {
    const item = doc.createElement('li');
    const name = doc.createElement('code');
    name.textContent = tool.name;
    item.append(name, ` — ${tool.description}`);
    list.append(item);
  }
  if (deps.isDesktop) find('ai-desktop').hidden = false;

  const elements = {
    dialog,
    checkbox: find('ai-http'),
    status: find('ai-status'),
    url: find('ai-url'),
    config: find('ai-config'),
    copyUrl: dialog.querySelector('[data-copy="ai-url"]'),
    copyConfig: dialog.querySelector('[data-copy="ai-config"]'),
    copyStatus: find('ai-copy-status'),
    guidePath: find('ai-guide-path'),
  };
  const refresh = (change) => refreshAccessStatus(elements, deps.invoke, change);
  elements.checkbox.addEventListener('change', () => refresh(elements.checkbox.checked));
  for (const button of dialog.querySelectorAll('[data-copy]')) {
    button.addEventListener('click', () => copyText(find(button.dataset.copy).textContent, elements.copyStatus, doc));
  }
  return { elements, refresh };
}

async function copyText(text, status, doc) {
  try {
    await doc.defaultView.navigator.clipboard.writeText(text);
    status.textContent = 'Copied to clipboard.';
  } catch {
    status.textContent = 'Copy failed. Select the text to copy it manually.';
  }
}

// change: undefined to only read the status, or true/false to switch the
// endpoint first. The check box stays disabled while this runs, so changes
// apply one after another.
export async function refreshAccessStatus(elements, invoke, change) {
  const changing = typeof change === 'boolean';
  elements.status.textContent = changing ? 'Changing local access…' : 'Checking local access…';
  elements.checkbox.disabled = true;
  let changeError = null;
  if (changing) {
    try {
      await invoke('automation_set_http', { enabled: change });
    } catch (error) {
      changeError = error instanceof Error ? error.message : String(error);
    }
  }
  let info;
  try {
    info = await invoke('automation_info', {});
  } catch (error) {
    const reason = changeError ?? (error instanceof Error ? error.message : String(error));
    elements.status.textContent = `Could not read local access status: ${reason}`;
    return;
  }
  elements.checkbox.checked = info.http_running === true;
  elements.checkbox.disabled = info.stdio === true;
  elements.status.textContent = accessStatusText(info, changeError);
  elements.url.textContent = info.http_url ?? '';
  elements.config.textContent = mcpConfigText(agentAppInfo.id, info.exe_path ?? '');
  elements.copyUrl.disabled = !info.http_url;
  elements.copyConfig.disabled = !info.exe_path;
  elements.guidePath.textContent = guidePathText(info.guide_path);
  elements.guidePath.hidden = false;
}

// deps: {invoke, isDesktop, applyMnemonic}, from the page's main scripts.
export async function showAIHelp(deps, doc = document) {
  panel ??= buildDialog(doc, deps);
  const { dialog, copyStatus } = panel.elements;
  if (dialog.open) return;
  copyStatus.textContent = '';
  dialog.showModal();
  if (deps.isDesktop) await panel.refresh(undefined);
}
