// The shell operations the page of window "main" may call. The page listens
// for shell events and destroys its own window after its exit guard; it
// cannot close, hide, move, resize or retitle the window through the shell,
// and file dialogs and web links go through the program's own commands.
#include <initializer_list>
#include <string_view>

#include "app/app_config.hpp"

namespace app {
namespace {

void grant(std::vector<Permission>& set, std::string_view family, std::initializer_list<std::string_view> operations) {
    for (const std::string_view operation : operations) set.push_back({std::string(family), std::string(operation)});
}

}  // namespace

std::vector<Permission> page_permissions() {
    std::vector<Permission> set;
    grant(set, "app", {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener",
                       "remove_listener", "supports_multiple_windows"});
    grant(set, "event", {"emit", "emit_to", "listen", "unlisten"});
    grant(set, "image", {"new", "from_bytes", "from_path", "rgba", "size"});
    grant(set, "menu", {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
                        "create_default", "set_as_app_menu", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
                        "set_as_help_menu_for_nsapp", "text", "set_text", "is_enabled", "set_enabled",
                        "set_accelerator", "is_checked", "set_checked", "set_icon"});
    grant(set, "path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
                        "is_absolute"});
    grant(set, "resources", {"close"});
    grant(set, "tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template",
                        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
                        "set_title", "set_tooltip", "set_visible"});
    grant(set, "webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"});
    grant(set, "window", {"destroy", "get_all_windows", "scale_factor", "inner_position", "outer_position",
                          "inner_size", "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused",
                          "is_decorated", "is_resizable", "is_maximizable", "is_minimizable", "is_closable",
                          "is_visible", "is_enabled", "title", "current_monitor", "primary_monitor",
                          "monitor_from_point", "available_monitors", "cursor_position", "theme",
                          "is_always_on_top", "activity_name", "scene_identifier", "internal_toggle_maximize"});
    return set;
}

}  // namespace app
