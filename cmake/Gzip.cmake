# Compresses FILE at build time as Debian keeps documentation: gzip -9n, the best compression and
# no name or time stamp in the header, so that the same file always gives the same bytes.
# Sets OUT_VAR to the compressed file, ${CMAKE_CURRENT_BINARY_DIR}/NAME.gz, built with ALL.
# FILE is taken from the current source folder when relative; NAME is its name, or AS when given.
function(quendral_gzip file out_var)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "AS" "")
  get_filename_component(source ${file} ABSOLUTE)
  get_filename_component(name ${file} NAME)
  if(arg_AS)
    set(name ${arg_AS})
  endif()
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND gzip -9nf ${copy}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(${name}-gz ALL DEPENDS ${copy}.gz)
  set(${out_var} ${copy}.gz PARENT_SCOPE)
endfunction()
