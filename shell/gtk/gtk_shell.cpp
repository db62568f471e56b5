// GTK 3 + WebKitGTK 4.1 backend of the shell (being built).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>

#include "shell/shell.hpp"

namespace shell {

std::string page_origin(std::string_view page_scheme) { return std::string(page_scheme) + "://localhost"; }

int run(ShellConfig) {
    std::cerr << "oxapaint: the window shell is not built yet\n";
    return 1;
}

}  // namespace shell
