// The application menu: the shell's standard menu without its "Edit"
// submenu. The shell keeps it as data and shows no native menu bar: a GTK
// menu bar would take the page's Alt access letters, and its Quit would end
// the program past the page's exit guard.
#pragma once

#include <string>
#include <variant>

#include "app/app_config.hpp"
#include "shell/menu.hpp"

namespace app {

// Removes every top-level submenu whose text is exactly "Edit": the page
// owns Undo, Cut, Copy, Paste and Select All and their keys.
shell::Menu without_edit_submenus(shell::Menu menu);

std::variant<shell::Menu, std::string> build_menu(const AppConfig& config);

}  // namespace app
