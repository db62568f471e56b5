/*
 * Builds the program's constant record and translates its window entries for the shell.
 * build_app_context fills an AppConfig from literals, the embedded icon, the permission set and
 * the asset lookup; app_context returns the same record. to_window_spec then turns one entry into
 * the form the shell takes.
 */
#include "app/app_config.hpp"

#include <cstddef>

#include "assets/embedded_files.hpp"

namespace embedded {
extern const char window_icon_rgba[];
extern const std::size_t window_icon_rgba_size;
}  // namespace embedded

namespace app {
namespace {

WindowEntry main_window() {
    WindowEntry window;
    window.label = "main";
    window.title = std::string(kProductName);
    window.width = 1400;
    window.height = 900;
    window.min_width = 800;
    window.min_height = 600;
    window.page = "index.html";
    return window;
}

shell::Icon window_icon() {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(embedded::window_icon_rgba);
    // Width and height are fixed here, while the byte count comes from the embedded data; 32 x 32
    // RGBA pixels need 32 * 32 * 4 = 4096 bytes.
    return shell::Icon{32, 32, std::vector<std::uint8_t>(bytes, bytes + embedded::window_icon_rgba_size)};
}

}  // namespace

// The icon is compared by its parts, and embedded_files by function address. A new AppConfig field
// has to be added here by hand, or differences in it go unnoticed.
bool AppConfig::operator==(const AppConfig& other) const {
    return product_name == other.product_name && version == other.version && identifier == other.identifier &&
           bundle_icons == other.bundle_icons && window_icon.width == other.window_icon.width &&
           window_icon.height == other.window_icon.height && window_icon.rgba == other.window_icon.rgba &&
           bundle_resources == other.bundle_resources && package == other.package && windows == other.windows &&
           permissions == other.permissions && embedded_files == other.embedded_files;
}

AppConfig build_app_context() {
    AppConfig config;
    config.product_name = std::string(kProductName);
    config.version = SemanticVersion{1, 0, 12};
    config.identifier = std::string(kIdentifier);
    config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico",
                           "icons/oxapaint.svg"};
    config.window_icon = window_icon();
    config.bundle_resources = {"PROPRIETARY-NOTICE.txt"};
    // Filled by position: name, version, description, short name, author. The version text repeats
    // the numbers set above, so both must change together.
    config.package = PackageInfo{config.product_name, "1.0.12", config.product_name, "oxapaint",
                                 "the Oxa Paint developers"};
    config.windows = {main_window()};
    config.permissions = page_permissions();
    config.embedded_files = &assets::find_embedded_file;
    return config;
}

AppConfig app_context() { return build_app_context(); }

// Copies only the keys listed here. Others, such as max_width, center or fullscreen, do not reach
// the shell through this function, so setting them in an entry has no effect on the result.
shell::WindowSpec to_window_spec(const WindowEntry& entry) {
    shell::WindowSpec spec;
    spec.label = entry.label;
    spec.title = entry.title;
    spec.width = entry.width;
    spec.height = entry.height;
    spec.min_width = entry.min_width;
    spec.min_height = entry.min_height;
    spec.page = entry.page;
    spec.resizable = entry.resizable;
    spec.drag_drop_enabled = entry.drag_drop_enabled;
    spec.zoom_hotkeys_enabled = entry.zoom_hotkeys_enabled;
    spec.incognito = entry.incognito;
    return spec;
}

}  // namespace app
