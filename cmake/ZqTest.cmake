# zq_add_gtest(<name> SOURCES <files...> LIBS <libs...> [ENVIRONMENT <VAR=value...>])
#
# One GoogleTest program whose tests CTest discovers one by one, so that
# `ctest -R Suite` picks a behaviour and each test runs in a process of its own.
function(zq_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # A list in the discovered tests' ENVIRONMENT property keeps only its
  # first variable; `env` as the tests' launcher sets them all.
  if(T_ENVIRONMENT)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${T_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
