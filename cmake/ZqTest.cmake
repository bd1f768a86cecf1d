# The test programs' precompiled header: GoogleTest, GoogleMock and the
# standard headers that most tests include, parsed once for every program of
# zq_add_gtest. Its host compiles as the programs do (-fPIE), as gcc takes a
# precompiled header only into a compile with the same code model.
# (-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without any.)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/zq_test_pch.cpp
     CONTENT "// The host of the test programs' precompiled header.\n")
add_library(zq_test_pch OBJECT ${CMAKE_BINARY_DIR}/zq_test_pch.cpp)
set_target_properties(zq_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
target_compile_options(zq_test_pch PRIVATE -fPIE)
target_link_libraries(zq_test_pch PRIVATE GTest::gtest GTest::gmock)
target_precompile_headers(zq_test_pch PRIVATE
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <atomic> <chrono> <cstdio> <cstdlib> <cstring> <filesystem> <fstream> <functional>
  <map> <memory> <mutex> <optional> <set> <sstream> <string> <thread> <utility> <vector>)

# zq_add_gtest(<name> SOURCES <files...> LIBS <libs...> [ENVIRONMENT <VAR=value...>]
#              [LABELS <labels...>])
#
# One GoogleTest program whose tests CTest discovers one by one, so that
# `ctest -R Suite` picks a behaviour, and once more as the test
# `<name>.Shuffled` (label `whole`): the whole program in one process, its
# tests in a random order, which scripts/test runs. The label `controldb`
# marks tests that scripts/test runs again on PostgreSQL.
function(zq_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(${name} REUSE_FROM zq_test_pch)
  # `env` as the tests' launcher sets every variable (a list in the
  # discovered tests' ENVIRONMENT property keeps only its first one). Tests
  # get a registry in the build tree unless they name their own, so that no
  # test writes the user's own registry folder.
  set(launcher env ZQ_REGISTRY_ROOT=${CMAKE_BINARY_DIR}/Testing/registry ${T_ENVIRONMENT})
  # A program run with pam_wrapper preloaded takes the machine-wide turn of
  # the tests' wrapped starts (testing/PamWrapperFolder.h) for its whole run,
  # taken before the wrapper is loaded: pam_wrapper gives every wrapped
  # process a folder at its start, and two that start at once race for it.
  if("PAM_WRAPPER=1" IN_LIST T_ENVIRONMENT)
    list(PREPEND launcher flock -w 600 -o /tmp/zqtest-pam-wrapper.lock)
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  # Listed when CTest runs, not right after the link: a program run as soon as
  # it is linked can fail with "Text file busy" while another job that the
  # build started meanwhile still holds the linker's output open.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  if(T_LABELS)
    # The labels go on the discovered tests once discovery has listed them
    # (in ${name}_TESTS): a list passed through the discovery's PROPERTIES
    # loses its separators, and a test would keep only the first label.
    set(labels ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(CONFIGURE OUTPUT ${labels} CONTENT
         "if(DEFINED ${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"@T_LABELS@\")\nendif()\n"
         @ONLY)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
  endif()
  zq_add_shuffled_run(${name} ${name} LABELS ${T_LABELS})
endfunction()

# zq_add_shuffled_run(<test name> <target> [LABELS <labels...>] [ENVIRONMENT <VAR=value...>])
#
# The CTest test that runs every test of a GoogleTest program in one process,
# in a random order (gtest prints the seed), so that no test passes only
# because it has a process of its own.
function(zq_add_shuffled_run test target)
  cmake_parse_arguments(S "" "" "LABELS;ENVIRONMENT" ${ARGN})
  add_test(NAME ${test}.Shuffled COMMAND ${target} --gtest_shuffle)
  set_tests_properties(${test}.Shuffled PROPERTIES LABELS "whole;${S_LABELS}")
  if(S_ENVIRONMENT)
    set_tests_properties(${test}.Shuffled PROPERTIES ENVIRONMENT "${S_ENVIRONMENT}")
  endif()
endfunction()
