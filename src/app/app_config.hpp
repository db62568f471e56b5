// Everything the window shell needs to know about the program before any
// window exists, as one record of constants.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.hpp"

namespace app {

inline constexpr std::string_view kIdentifier = "io.oxapaint.OxaPaint";  // never changes: names the instance socket
inline constexpr std::string_view kProductName = "Oxa Paint";
inline constexpr std::string_view kPageScheme = "oxapaint";

struct SemanticVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    bool operator==(const SemanticVersion&) const = default;
};

// One window of the program with the keys that matter to it; everything not
// listed is the shell's default.
struct WindowEntry {
    std::string label;
    std::string title;
    int width = 0;  // inner size, logical pixels
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    std::optional<int> max_width;  // none: no upper limit
    std::optional<int> max_height;
    std::string page;  // served from the embedded files
    bool create = true;
    bool center = false;  // the system places the window
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    bool fullscreen = false;
    bool maximized = false;
    bool transparent = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool drag_drop_enabled = true;  // dropped files reach the page as paths
    bool incognito = false;         // set for isolated instances
    bool zoom_hotkeys_enabled = false;  // the page's own keys zoom the document
    bool javascript_disabled = false;
    bool operator==(const WindowEntry&) const = default;
};

// One operation of the shell that the page may call, e.g. {"window", "destroy"}.
struct Permission {
    std::string family;
    std::string operation;
    bool operator==(const Permission&) const = default;
};

struct PackageInfo {
    std::string name;
    std::string version;
    std::string description;
    std::string short_name;
    std::string author;
    bool operator==(const PackageInfo&) const = default;
};

using EmbeddedFileLookup = std::optional<shell::Asset> (*)(std::string_view path);

struct AppConfig {
    std::string product_name;
    SemanticVersion version;
    std::string identifier;
    std::vector<std::string> bundle_icons;      // files under resources/
    shell::Icon window_icon;                    // 32 x 32 RGBA
    std::vector<std::string> bundle_resources;  // shipped beside the program
    PackageInfo package;
    std::vector<WindowEntry> windows;
    std::vector<Permission> permissions;
    EmbeddedFileLookup embedded_files = nullptr;

    bool operator==(const AppConfig& other) const;
};

AppConfig build_app_context();

// The entry start-up runs on its own thread.
AppConfig app_context();

// The page's permission set: the shell's default grants plus the window's
// destroy, 93 operations.
std::vector<Permission> page_permissions();

// The shell's view of one window entry.
shell::WindowSpec to_window_spec(const WindowEntry& entry);

}  // namespace app
