# CPack, before it packs the staged files: takes the sample out, because CPack's own archive
# writer reads the backslashes of its name "C:\Olvo\nevnorene1.xml" as folder separators.
# DebAddSample.cmake puts it into the finished package.
file(GLOB samples "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_QUENDRAL_SAMPLE_SUBDIR}/*")
file(REMOVE ${samples})
