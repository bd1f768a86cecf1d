# The build rule of the engine platform's shared libraries, of the second
# family's libraries and of the first family's libraries that a foreign host
# loads: each exports exactly the names of its export list.
#
# kvt_add_engn_library(<name> SOURCES <files...> EXPORTS <list> [LIBS <libs...>] [NO_MARKER])
#   engn/<name> as lib<name>.so: hidden symbols, a version script generated
#   from the list, the data marker sqlzThisIsAKVTLibrary (defined here and
#   exported; NO_MARKER leaves it out, for the libraries that the engine does
#   not load as its own), linked against platform/kvt libraries only (LIBS),
#   and the test ExportList.<name> of the built library's dynamic symbols.
# kvt_add_platform_library(<name> SOURCES <files...> EXPORTS <list> [LIBS <libs...>]
#                          [DECLARED_IN <folders...>])
#   The same for a shared library of platform/kvt, without the marker. With
#   DECLARED_IN the test also fails on a listed name that no header of those
#   folders (the library's public headers) declares.
# zq_add_exporting_library(<name> SOURCES <files...> EXPORTS <list> TEST <test name>
#                          [LIBS <libs...>] [DECLARED_IN <folders...>])
#   The same for a shared library of the first family that a foreign host
#   loads (the Java binding), with its test named TEST.
#
# An export list holds one name a line, '#' starts a comment: a C name as it
# is, a C++ name as "c++ <demangled signature>", a C++ class whole (its
# members, vtable and type information) as "class <name>". The test fails on a listed
# name the library does not define, a defined name that is not listed, and a
# name that the C library also defines: a forward such as htons stays internal.
#
# zq_add_load_checks()
#   Called once, at the end of the top-level CMakeLists.txt: for every shared
#   and module library of the build, whatever rule made it, the test
#   SharedLibraryLoad.<target>, in which zq_libload (tools/libload), a
#   program that links none of ours, loads it with dlopen and fails when it
#   cannot or when the library asks for room in the static TLS block
#   (initial-exec thread-locals). A library built to be refused (the loader
#   tests' libraries that miss a dependency or a symbol) has the target
#   property ZQ_LOAD_REFUSED.

set(KVT_EXPORT_CHECK ${CMAKE_CURRENT_LIST_DIR}/kvtexportcheck.py)
# The data marker of the engine's libraries: a zero 32-bit word whose export
# says that the library is one of them.
set(KVT_MARKER_SOURCE ${CMAKE_BINARY_DIR}/kvtmarker.c)
file(CONFIGURE OUTPUT ${KVT_MARKER_SOURCE} CONTENT
     "__attribute__((visibility(\"default\"))) const int sqlzThisIsAKVTLibrary = 0;\n")
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libc.so.6
                OUTPUT_VARIABLE KVT_LIBC OUTPUT_STRIP_TRAILING_WHITESPACE)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(kvt_add_engn_library name)
  cmake_parse_arguments(K "NO_MARKER" "EXPORTS" "SOURCES;LIBS" ${ARGN})
  get_property(platform GLOBAL PROPERTY KVT_PLATFORM_LIBRARIES)
  foreach(lib IN LISTS K_LIBS)
    if(NOT lib IN_LIST platform)
      message(FATAL_ERROR "${name}: an engn library links platform/kvt libraries only, not ${lib}")
    endif()
  endforeach()
  if(K_NO_MARKER)
    _kvt_shared_library(${name} ${K_EXPORTS} "${K_SOURCES}" "${K_LIBS}" "" "")
  else()
    _kvt_shared_library(${name} ${K_EXPORTS} "${K_SOURCES};${KVT_MARKER_SOURCE}" "${K_LIBS}" sqlzThisIsAKVTLibrary "")
  endif()
endfunction()

function(kvt_add_platform_library name)
  cmake_parse_arguments(K "" "EXPORTS" "SOURCES;LIBS;DECLARED_IN" ${ARGN})
  _kvt_shared_library(${name} ${K_EXPORTS} "${K_SOURCES}" "${K_LIBS}" "" "${K_DECLARED_IN}")
  set_property(GLOBAL APPEND PROPERTY KVT_PLATFORM_LIBRARIES ${name})
endfunction()

function(zq_add_exporting_library name)
  cmake_parse_arguments(K "" "EXPORTS;TEST" "SOURCES;LIBS;DECLARED_IN" ${ARGN})
  _kvt_shared_library(${name} ${K_EXPORTS} "${K_SOURCES}" "${K_LIBS}" "" "${K_DECLARED_IN}" ${K_TEST})
endfunction()

# Registers a static library or header target of platform/kvt as one that an
# engn library may link.
function(kvt_platform_library name)
  set_property(GLOBAL APPEND PROPERTY KVT_PLATFORM_LIBRARIES ${name})
endfunction()

# An argument after header_folders names the test (ExportList.<name> without one).
function(_kvt_shared_library name exports sources libs extra header_folders)
  set(test ExportList.${name})
  if(ARGC GREATER 6)
    set(test ${ARGV6})
  endif()
  get_filename_component(exports ${exports} ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${exports})
  file(STRINGS ${exports} lines)
  set(c_names ${extra})
  set(cxx_names)
  set(cxx_classes)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line MATCHES "^c\\+\\+ +(.+)$")
      list(APPEND cxx_names "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^class +([A-Za-z_][A-Za-z0-9_:]*)$")
      list(APPEND cxx_classes "${CMAKE_MATCH_1}")
    elseif(NOT line STREQUAL "")
      list(APPEND c_names "${line}")
    endif()
  endforeach()

  # The version script: the listed names global, everything else local. A
  # quoted C++ name matches that one signature only.
  set(script "{\n  global:\n")
  foreach(n IN LISTS c_names)
    string(APPEND script "    ${n};\n")
  endforeach()
  if(cxx_names OR cxx_classes)
    string(APPEND script "    extern \"C++\" {\n")
    # A class whole: its members by an unquoted pattern, and its vtable and
    # type information by name.
    foreach(c IN LISTS cxx_classes)
      string(APPEND script "      ${c}::*;\n      \"vtable for ${c}\";\n      \"typeinfo for ${c}\";\n")
      string(APPEND script "      \"typeinfo name for ${c}\";\n")
    endforeach()
    foreach(n IN LISTS cxx_names)
      # mold reads a quoted name as a glob: its glob characters ("[abi:cxx11]",
      # pointers) go in brackets, so that the pattern matches that name only.
      if(ZQ_LINKER STREQUAL "mold")
        string(REGEX REPLACE "([[*?])" "[\\1]" n "${n}")
      endif()
      string(APPEND script "      \"${n}\";\n")
    endforeach()
    string(APPEND script "    };\n")
  endif()
  string(APPEND script "  local: *;\n};\n")
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(CONFIGURE OUTPUT ${map} CONTENT "${script}" @ONLY)
  # The names the test expects, one a line, as nm prints them demangled.
  set(expected ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports)
  list(JOIN c_names "\n" c_text)
  list(JOIN cxx_names "\n" cxx_text)
  list(TRANSFORM cxx_classes PREPEND "class " OUTPUT_VARIABLE class_lines)
  list(JOIN class_lines "\n" class_text)
  file(CONFIGURE OUTPUT ${expected} CONTENT "${c_text}\n${cxx_text}\n${class_text}\n" @ONLY)

  add_library(${name} SHARED ${sources})
  set_target_properties(${name} PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${map})
  target_link_options(${name} PRIVATE "LINKER:--version-script=${map}")
  target_link_libraries(${name} PRIVATE ${libs})

  add_test(NAME ${test}
           COMMAND ${Python3_EXECUTABLE} ${KVT_EXPORT_CHECK} ${CMAKE_NM} $<TARGET_FILE:${name}> ${expected} ${KVT_LIBC}
                   ${header_folders})
  set_tests_properties(${test} PROPERTIES LABELS whole)
endfunction()

function(zq_add_load_checks)
  _zq_targets_under(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(refused ${target} ZQ_LOAD_REFUSED)
    if(type MATCHES "^(SHARED|MODULE)_LIBRARY$" AND NOT refused)
      add_test(NAME SharedLibraryLoad.${target} COMMAND zq_libload $<TARGET_FILE:${target}>)
      set_tests_properties(SharedLibraryLoad.${target} PROPERTIES LABELS whole)
    endif()
  endforeach()
endfunction()

# The targets defined in `dir` and the folders below it.
function(_zq_targets_under dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    _zq_targets_under(${folder} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
