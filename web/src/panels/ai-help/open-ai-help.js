// The "ai-help" action: the panel's script (with its style sheet) is
// fetched on first use only.
let panelModule = null;

// deps: {invoke, isDesktop, applyMnemonic}.
export function openAIHelp(deps) {
  panelModule ??= import('./ai-help-panel.js');
  return panelModule.then((panel) => panel.showAIHelp(deps));
}
