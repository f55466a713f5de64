# The Windows program's resource script: the island's icon (resources/orvi.ico, written by
# tools/write-icon), the version information of ORVI_VERSION and the manifest. Sets
# ORVI_PROGRAM_RESOURCES to the configured script.
enable_language(RC)
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" version_numbers "${ORVI_VERSION}")
if(NOT version_numbers)
    message(FATAL_ERROR "ORVI_VERSION (${ORVI_VERSION}) does not start with three numbers")
endif()
set(ORVI_VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
set(ORVI_VERSION_QUAD "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.0")
set(ORVI_ICON_FILE ${CMAKE_SOURCE_DIR}/resources/orvi.ico)
set(ORVI_MANIFEST_FILE ${CMAKE_BINARY_DIR}/resources/orvi.manifest)
configure_file(${CMAKE_SOURCE_DIR}/resources/orvi.manifest.in ${ORVI_MANIFEST_FILE} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/orvi.rc.in ${CMAKE_BINARY_DIR}/resources/orvi.rc @ONLY)
set(ORVI_PROGRAM_RESOURCES ${CMAKE_BINARY_DIR}/resources/orvi.rc)
# The script names the icon and the manifest: a change to either rebuilds it.
set_source_files_properties(${ORVI_PROGRAM_RESOURCES} PROPERTIES OBJECT_DEPENDS "${ORVI_ICON_FILE};${ORVI_MANIFEST_FILE}")
