/*
 * Builds the menu model as a nested value: the helpers each fill one MenuItem of their kind, and
 * standard_menu nests their results. Nothing here acts on a choice; an action carries only its
 * label and a role string.
 */
#include "shell/menu.hpp"

namespace shell {

namespace {

MenuItem action(std::string text, std::string role) { return {MenuItem::Kind::Action, std::move(text), std::move(role), {}}; }
MenuItem separator() { return {MenuItem::Kind::Separator, {}, {}, {}}; }
MenuItem submenu(std::string text, std::vector<MenuItem> items) {
    return {MenuItem::Kind::Submenu, std::move(text), {}, std::move(items)};
}

}  // namespace

Menu standard_menu(std::string_view product_name, std::string_view version) {
    const std::string product(product_name);
    // Only the About text uses the version: "Demo" and "2.0" give "About Demo 2.0" and "Quit
    // Demo".
    return {
        submenu(product, {action("About " + product + " " + std::string(version), "about"), separator(),
                          action("Quit " + product, "quit")}),
        submenu("File", {action("Close Window", "close-window")}),
        submenu("Edit", {action("Undo", "undo"), action("Redo", "redo"), separator(), action("Cut", "cut"),
                         action("Copy", "copy"), action("Paste", "paste"), action("Select All", "select-all")}),
        submenu("View", {action("Fullscreen", "fullscreen")}),
        submenu("Window", {action("Minimize", "minimize"), action("Maximize", "maximize"), separator(),
                           action("Close Window", "close-window")}),
        submenu("Help", {}),
    };
}

}  // namespace shell
