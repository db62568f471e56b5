# Warnings for the project's own targets: oxapaint_warnings(<target>).
function(oxapaint_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(OXAPAINT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
