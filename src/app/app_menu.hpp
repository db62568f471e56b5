// The application menu as data. It is not shown as a native menu bar: the
// page draws its own menus, a GTK menu bar would take the page's Alt access
// letters, and its Quit would bypass the page's exit guard.
#pragma once

#include <string>
#include <vector>

#include "app/app_config.hpp"

namespace app {

struct MenuItem {
    enum class Kind { Action, Separator, Submenu };
    Kind kind = Kind::Action;
    std::string text;
    std::string accelerator;      // e.g. "Ctrl+Z"; empty for none
    std::vector<MenuItem> items;  // a submenu's entries
    bool operator==(const MenuItem&) const = default;
};

struct Menu {
    std::vector<MenuItem> items;  // top level
    bool operator==(const Menu&) const = default;
};

// The platform's standard menu for the program: the application menu,
// "File", "Edit", "View", "Window" and "Help".
Menu default_menu(const AppConfig& config);

// Removes every top-level submenu whose text is exactly "Edit": the page
// owns Undo, Cut, Copy, Paste and Select All and their keys.
Menu without_edit_submenus(Menu menu);

Menu build_menu(const AppConfig& config);

}  // namespace app
