# oxapaint_embed_file(<target> <symbol> <file>)
# Compiles <file> into <target> as
#   extern const char <symbol>[];            // the bytes, NUL-terminated
#   extern const std::size_t <symbol>_size;  // without the NUL
# in namespace embedded. The source is regenerated when the file changes.
set(_OXAPAINT_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFileScript.cmake)

function(oxapaint_embed_file target symbol file)
  set(out ${CMAKE_BINARY_DIR}/generated/embedded/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DSYMBOL=${symbol} -P ${_OXAPAINT_EMBED_SCRIPT}
    DEPENDS ${file} ${_OXAPAINT_EMBED_SCRIPT}
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
