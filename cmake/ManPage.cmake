# Installs a hand-written man page compressed, as Debian keeps them (man reads either).
function(quendral_install_man_page page)
  get_filename_component(name ${page} NAME)
  add_custom_command(OUTPUT ${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${page} ${name}
    COMMAND gzip -9nf ${name}
    DEPENDS ${page}
    VERBATIM)
  add_custom_target(${name}-man ALL DEPENDS ${name}.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
