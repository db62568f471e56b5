#include "app/app_menu.hpp"

#include <algorithm>

namespace app {
namespace {

MenuItem action(std::string text, std::string accelerator = {}) {
    return {MenuItem::Kind::Action, std::move(text), std::move(accelerator), {}};
}

MenuItem separator() { return {MenuItem::Kind::Separator, {}, {}, {}}; }

MenuItem submenu(std::string text, std::vector<MenuItem> items) {
    return {MenuItem::Kind::Submenu, std::move(text), {}, std::move(items)};
}

}  // namespace

Menu default_menu(const AppConfig& config) {
    const std::string version = std::to_string(config.version.major) + "." + std::to_string(config.version.minor) +
                                "." + std::to_string(config.version.patch);
    return Menu{{
        submenu(config.product_name,
                {action("About " + config.product_name + " " + version), separator(), action("Quit", "Ctrl+Q")}),
        submenu("File", {action("Close Window", "Ctrl+W")}),
        submenu("Edit", {action("Undo", "Ctrl+Z"), action("Redo", "Ctrl+Shift+Z"), separator(),
                         action("Cut", "Ctrl+X"), action("Copy", "Ctrl+C"), action("Paste", "Ctrl+V"),
                         action("Select All", "Ctrl+A")}),
        submenu("View", {action("Fullscreen", "F11")}),
        submenu("Window", {action("Minimize"), action("Maximize"), separator(), action("Close Window")}),
        submenu("Help", {}),
    }};
}

Menu without_edit_submenus(Menu menu) {
    std::erase_if(menu.items,
                  [](const MenuItem& item) { return item.kind == MenuItem::Kind::Submenu && item.text == "Edit"; });
    return menu;
}

Menu build_menu(const AppConfig& config) { return without_edit_submenus(default_menu(config)); }

}  // namespace app
