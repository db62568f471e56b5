// Version texts shown in the menu bar, the About box and get_state.
export const APP_VERSION = '1.0.12';
export const APP_REVISION = 45;
export const VERSION_LABEL = `${APP_VERSION} (${APP_REVISION})`;
// The build-information line of the About and Revision History dialogs.
export const BUILD_INFO_TEXT = `Version ${VERSION_LABEL}. Built November 26, 2026 11:42am`;
