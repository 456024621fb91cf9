include(${CMAKE_CURRENT_LIST_DIR}/Gzip.cmake)

# Installs a hand-written man page, compressed as Debian keeps them, into the section its name
# ends with. Every program installed in bin/ has one, in the folder of its sources beside its
# install rule:
#   install(TARGETS quendral-draw RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
#   quendral_install_man_page(quendral-draw.1)
# The package test fails for a program without its page (lintian: binary-without-manpage) and
# for one that the package's description does not name (packaging/CMakeLists.txt).
function(quendral_install_man_page page)
  get_filename_component(name ${page} NAME)
  if(NOT name MATCHES "\\.([1-9])$")
    message(FATAL_ERROR "${page}: a man page's name ends with its section, as in quendral.1")
  endif()
  set(section ${CMAKE_MATCH_1})
  quendral_gzip(${page} compressed)
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
