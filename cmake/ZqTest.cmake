# zq_add_gtest(<name> SOURCES <files...> LIBS <libs...> [ENVIRONMENT <VAR=value...>]
#              [LABELS <labels...>])
#
# One GoogleTest program whose tests CTest discovers one by one, so that
# `ctest -R Suite` picks a behaviour and each test runs in a process of its own.
# The label `controldb` marks tests that scripts/test runs again on PostgreSQL.
function(zq_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Only properties with a value: an empty one would swallow the next name.
  set(properties)
  foreach(property ENVIRONMENT LABELS)
    if(T_${property})
      string(REPLACE ";" "\\;" value "${T_${property}}")
      list(APPEND properties ${property} "${value}")
    endif()
  endforeach()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
