#----------------------------------------------------------------
# Generated CMake target import file for configuration "RelWithDebInfo".
#----------------------------------------------------------------

# Commands may need to know the format version.
set(CMAKE_IMPORT_FILE_VERSION 1)

# Import target "qx32100::qx32100" for configuration "RelWithDebInfo"
set_property(TARGET qx32100::qx32100 APPEND PROPERTY IMPORTED_CONFIGURATIONS RELWITHDEBINFO)
set_target_properties(qx32100::qx32100 PROPERTIES
  IMPORTED_LOCATION_RELWITHDEBINFO "${_IMPORT_PREFIX}/lib/libqx32100.so.1.0.0"
  IMPORTED_SONAME_RELWITHDEBINFO "libqx32100.so.1"
  )

list(APPEND _cmake_import_check_targets qx32100::qx32100 )
list(APPEND _cmake_import_check_files_for_qx32100::qx32100 "${_IMPORT_PREFIX}/lib/libqx32100.so.1.0.0" )

# Import target "qx32100::qx32100_static" for configuration "RelWithDebInfo"
set_property(TARGET qx32100::qx32100_static APPEND PROPERTY IMPORTED_CONFIGURATIONS RELWITHDEBINFO)
set_target_properties(qx32100::qx32100_static PROPERTIES
  IMPORTED_LINK_INTERFACE_LANGUAGES_RELWITHDEBINFO "CXX"
  IMPORTED_LOCATION_RELWITHDEBINFO "${_IMPORT_PREFIX}/lib/libqx32100.a"
  )

list(APPEND _cmake_import_check_targets qx32100::qx32100_static )
list(APPEND _cmake_import_check_files_for_qx32100::qx32100_static "${_IMPORT_PREFIX}/lib/libqx32100.a" )

# Commands beyond this point should not need to know the version.
set(CMAKE_IMPORT_FILE_VERSION)
