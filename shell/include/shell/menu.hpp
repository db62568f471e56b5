// The application menu as data.
//
// The window shows no native menu bar: GTK would take the page's Alt access
// letters, and its Quit would end the program past the page's exit guard.
// The model is still built and checked once at start-up, so the program's
// menu rules stay testable and a platform that shows it can do so.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct MenuItem {
    enum class Kind { Action, Separator, Submenu };
    Kind kind = Kind::Action;
    std::string text;             // empty for a separator
    std::string role;             // what an action does: "about", "quit", "undo", ...
    std::vector<MenuItem> items;  // a submenu's entries
    bool operator==(const MenuItem&) const = default;
};

using Menu = std::vector<MenuItem>;  // the top-level entries

// The platform's standard application menu: the application submenu titled
// with the product name (About, Quit), "File", "Edit", "View", "Window" and
// "Help".
Menu standard_menu(std::string_view product_name, std::string_view version);

}  // namespace shell
