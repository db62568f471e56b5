// Version texts shown in the menu bar, the About box and get_state.
export const APP_VERSION = '1.0.12';
export const APP_REVISION = 45;
export const VERSION_LABEL = `${APP_VERSION} (${APP_REVISION})`;
