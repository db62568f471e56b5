// The handler of the page's own scheme: serves the embedded front-end files.
#pragma once

#include "shell/shell.hpp"

namespace shell {

// GET and HEAD of an embedded path answer 200 with the file's Content-Type;
// "/" stands for "/index.html"; an unknown path answers 404 and any other
// method 405.
SchemeHandler page_files_handler(AssetLookup assets);

}  // namespace shell
