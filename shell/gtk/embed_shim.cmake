# Writes the page shim into a C++ source as one raw string literal.
#   cmake -DINPUT=page_shim.js -DOUTPUT=page_shim.cpp -P embed_shim.cmake
file(READ "${INPUT}" shim)
string(FIND "${shim}" ")OXASHIM\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "page_shim.js contains the raw-string delimiter")
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated from shell/gtk/page_shim.js. Do not edit.
#include \"runtime.hpp\"

namespace shell::gtk {
const char* const kPageShim = R\"OXASHIM(${shim})OXASHIM\";
}  // namespace shell::gtk
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
