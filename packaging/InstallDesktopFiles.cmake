# Runs when installing: puts the sample network under the program's default document name and
# writes the desktop entry that starts the program in its folder. Both need what only the install
# knows (the prefix; a name that CMake's own file copying would take for a Windows path and
# split into folders at its backslashes), so this is a script of its own.
# Set before it runs: QUENDRAL_SAMPLE_SUBDIR, QUENDRAL_DATADIR, QUENDRAL_SAMPLE, QUENDRAL_ENTRY_TEMPLATE.

set(sampleDir "${CMAKE_INSTALL_PREFIX}/${QUENDRAL_SAMPLE_SUBDIR}")
set(stagedSampleDir "$ENV{DESTDIR}${sampleDir}")
set(sample "${stagedSampleDir}/" [[C:\Olvo\nevnorene1.xml]])
string(JOIN "" sample ${sample})
file(MAKE_DIRECTORY "${stagedSampleDir}")
message(STATUS "Installing: ${sample}")
execute_process(COMMAND cp "${QUENDRAL_SAMPLE}" "${sample}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND chmod 644 "${sample}" COMMAND_ERROR_IS_FATAL ANY)

set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QUENDRAL_DATADIR}/applications/quendral.desktop")
file(READ "${QUENDRAL_ENTRY_TEMPLATE}" text)
string(REPLACE "@QUENDRAL_SAMPLE_DIR@" "${sampleDir}" text "${text}")
message(STATUS "Installing: ${entry}")
file(WRITE "${entry}" "${text}")

list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${sample}" "${entry}")
