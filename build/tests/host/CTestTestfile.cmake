# CMake generated Testfile for 
# Source directory: /work/main/tests/host
# Build directory: /work/main/build/tests/host
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
add_test([=[host.header_c]=] "/work/main/build/tests/host/qx_test_header_c")
set_tests_properties([=[host.header_c]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/main/tests/host/CMakeLists.txt;8;add_test;/work/main/tests/host/CMakeLists.txt;0;")
add_test([=[host.header_cxx]=] "/work/main/build/tests/host/qx_test_header_cxx")
set_tests_properties([=[host.header_cxx]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/main/tests/host/CMakeLists.txt;13;add_test;/work/main/tests/host/CMakeLists.txt;0;")
add_test([=[host.exported_symbols]=] "/work/main/tests/host/check_exports.sh" "/work/main/build/libqx32100.so.1.0.0" "/work/main/include/qx32100.h")
set_tests_properties([=[host.exported_symbols]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/main/tests/host/CMakeLists.txt;15;add_test;/work/main/tests/host/CMakeLists.txt;0;")
add_test([=[host.installed_tree]=] "/work/main/tests/host/check_install.sh" "/work/main/build" "/work/main/tests/host/installed_host" "/usr/bin/cc")
set_tests_properties([=[host.installed_tree]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/main/tests/host/CMakeLists.txt;20;add_test;/work/main/tests/host/CMakeLists.txt;0;")
