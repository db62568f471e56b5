// The "ai-help" action: the panel's script (with its style sheet) is
// fetched on first use only.
let panelModule = null;

// The panel's module, fetched once.
export function loadAIHelpPanel() {
  panelModule ??= import('./ai-help-panel.js');
  return panelModule;
}

// deps: {invoke, isDesktop, applyMnemonic}.
export function openAIHelp(deps) {
  return loadAIHelpPanel().then((panel) => panel.showAIHelp(deps));
}
