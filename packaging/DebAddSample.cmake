# CPack, after it has made the package: adds the sample under the program's default document
# name to it with dpkg-deb, and its checksum to the package's list (see DebWithoutSample.cmake).
set(name [[C:\Olvo\nevnorene1.xml]])
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/with-sample")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  set(sample "${tree}/${CPACK_QUENDRAL_SAMPLE_SUBDIR}/${name}")
  execute_process(COMMAND install -m 644 "${CPACK_QUENDRAL_SAMPLE}" "${sample}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(MD5 "${sample}" checksum)
  file(APPEND "${tree}/DEBIAN/md5sums" "${checksum}  ${CPACK_QUENDRAL_SAMPLE_SUBDIR}/${name}\n")
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
