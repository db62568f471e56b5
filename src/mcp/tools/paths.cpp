/*
 * Checks and takes apart path texts by their characters alone, without asking the file system.
 */
#include "mcp/tools/tool.hpp"

namespace mcp {

Outcome<std::string> require_absolute_path(const nlohmann::json& arguments) {
    const auto path = arguments.find("path");
    if (path == arguments.end() || !path->is_string()) return Failure{"path is required"};
    const auto& text = path->get_ref<const std::string&>();
    // The system calls would stop at a NUL: the checked path would not be the one used.
    if (text.find('\0') != std::string::npos) return Failure{"path must not contain NUL characters"};
    if (!text.starts_with('/')) return Failure{"path must be an absolute path (got " + text + ")"};
    return text;
}

std::string path_file_name(const std::string& path) {
    // Trailing slashes go first, so "/pics/cat.png//" gives "cat.png". For "/" the one slash
    // stays, and the name after it is empty.
    std::string_view rest = path;
    while (rest.size() > 1 && rest.ends_with('/')) rest.remove_suffix(1);
    const auto slash = rest.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name == "/") return "";
    return std::string(name);
}

std::string path_extension(const std::string& path) {
    const std::string name = path_file_name(path);
    // The last dot counts: "/a/scan.old.PNG" gives "png", and "scan." gives "".
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return "";  // ".png" is a name, not an extension
    std::string extension = name.substr(dot + 1);
    // Only ASCII letters are lowered, so the result does not depend on the locale.
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

}  // namespace mcp
