/*
 * Takes the shell's standard menu for the product name and version, and filters it before
 * returning it.
 */
#include "app/app_menu.hpp"

#include <vector>

namespace app {

shell::Menu without_edit_submenus(shell::Menu menu) {
    std::erase_if(menu, [](const shell::MenuItem& item) {
        return item.kind == shell::MenuItem::Kind::Submenu && item.text == "Edit";
    });
    return menu;
}

std::variant<shell::Menu, std::string> build_menu(const AppConfig& config) {
    // Joins the parts with dots, so {1, 0, 12} reads "1.0.12"; the result always holds the menu
    // alternative.
    const std::string version = std::to_string(config.version.major) + "." + std::to_string(config.version.minor) +
                                "." + std::to_string(config.version.patch);
    return without_edit_submenus(shell::standard_menu(config.product_name, version));
}

}  // namespace app
