# The JDK of the JNI libraries: the JDK 17 of the Debian package
# openjdk-17-jdk-headless (scripts/setup installs it), whatever other JDK the
# machine has or the environment's JAVA_HOME names. ZQ_JAVA_HOME names
# another JDK 17 in its place. Without one the configure stops here,
# naming the package.
#
# Defines JNI::JNI (the JNI headers: what a library that the virtual machine
# loads needs), JNI::JVM (libjvm: what a program that starts a virtual
# machine links), Java_JAVA_EXECUTABLE, add_jar (UseJava), and:
#
# zq_jni_natives(<library> JAR <jar target> JAVA <the jar's sources...> HEADERS <folder> EXPORTS <list>
#                SOURCES <files...> [JAVA_ROOT <folder>])
#   Checks the natives of a JNI library against the headers that javac wrote
#   (add_jar's GENERATE_NATIVE_HEADERS) for its Java classes, when the jar is
#   built: a source that defines a Java_ function includes the header that
#   declares it (so a wrong signature does not compile), no source defines a
#   Java_ function that no header declares (a wrong name), and the export
#   list holds every declared one. Then the program <library>_natives takes
#   the address of every declared Java_ function and links against the
#   library, so that a native the library does not export is a link error;
#   run, it says how many there are. JAVA_ROOT names the folder of the
#   classes' package tree (a class's header is then named after its whole
#   package); without it a class's package is the name of its folder.
#
# ZQ_JAVA_LAUNCHER_ENVIRONMENT: the variables under which the java launcher
# loads the first family's libraries: none, but under the address sanitizer
# the compiler's runtime, preloaded first, as the launcher is not built with
# it. ZQ_JVM_ENVIRONMENT: the variables under which a sanitized program
# starts a virtual machine. Both hand SIGSEGV to the machine, which uses it
# itself, and leave out the leak check, which would count the machine's memory.

set(ZQ_JDK_PACKAGE openjdk-17-jdk-headless)
if(NOT ZQ_JAVA_HOME)
  execute_process(COMMAND dpkg-query -L ${ZQ_JDK_PACKAGE}
                  OUTPUT_VARIABLE _zq_jdk_files ERROR_QUIET RESULT_VARIABLE _zq_jdk_status)
  if(_zq_jdk_status EQUAL 0 AND _zq_jdk_files MATCHES "(^|\n)([^\n]*)/bin/javac(\n|$)")
    set(ZQ_JAVA_HOME ${CMAKE_MATCH_2} CACHE PATH "The JDK 17 of the JNI libraries")
  endif()
endif()
if(NOT ZQ_JAVA_HOME OR NOT EXISTS ${ZQ_JAVA_HOME}/bin/javac)
  message(FATAL_ERROR "No JDK 17: the JNI libraries are built with the JDK of the Debian package "
                      "${ZQ_JDK_PACKAGE}. Install it (scripts/setup does), or name another JDK 17 "
                      "in ZQ_JAVA_HOME.")
endif()

# FindJava and FindJNI take JAVA_HOME before the environment's.
set(JAVA_HOME ${ZQ_JAVA_HOME})
find_package(Java 17 EXACT COMPONENTS Development)
if(NOT Java_FOUND)
  message(FATAL_ERROR "${ZQ_JAVA_HOME} holds no JDK 17 (found: ${Java_VERSION_STRING}); install the "
                      "Debian package ${ZQ_JDK_PACKAGE}, or name a JDK 17 in ZQ_JAVA_HOME.")
endif()
find_package(JNI REQUIRED COMPONENTS JVM)
# A cache of an earlier configure may still name another JDK's programs.
foreach(_zq_found Java_JAVA_EXECUTABLE Java_JAVAC_EXECUTABLE Java_JAR_EXECUTABLE JAVA_JVM_LIBRARY JAVA_INCLUDE_PATH)
  string(FIND "${${_zq_found}}" "${ZQ_JAVA_HOME}/" _zq_at)
  if(NOT _zq_at EQUAL 0)
    message(FATAL_ERROR "${_zq_found} is ${${_zq_found}}, outside the JDK ${ZQ_JAVA_HOME} of the "
                        "Debian package ${ZQ_JDK_PACKAGE}: configure afresh (cmake --fresh).")
  endif()
endforeach()
include(UseJava)

set(ZQ_JNI_NATIVES_CHECK ${CMAKE_CURRENT_LIST_DIR}/jninatives.py)
function(zq_jni_natives library)
  cmake_parse_arguments(N "" "JAR;HEADERS;EXPORTS;JAVA_ROOT" "SOURCES;JAVA" ${ARGN})
  # The headers of the jar's own classes (<package>_<class>.h): javac leaves
  # a header of a class that is gone in the folder, so the check reads only
  # these.
  set(classes)
  foreach(java IN LISTS N_JAVA)
    get_filename_component(class ${java} NAME_WE)
    get_filename_component(package ${java} DIRECTORY)
    if(N_JAVA_ROOT)
      get_filename_component(package ${package} ABSOLUTE)
      get_filename_component(root ${N_JAVA_ROOT} ABSOLUTE)
      file(RELATIVE_PATH package ${root} ${package})
      string(REPLACE "/" "_" package ${package})
    else()
      get_filename_component(package ${package} NAME)
    endif()
    list(APPEND classes ${package}_${class}.h)
  endforeach()
  list(JOIN classes "," classes)
  get_filename_component(exports ${N_EXPORTS} ABSOLUTE)
  set(sources)
  foreach(source IN LISTS N_SOURCES)
    get_filename_component(source ${source} ABSOLUTE)
    list(APPEND sources ${source})
  endforeach()
  get_target_property(jar ${N_JAR} JAR_FILE)
  set(refs ${CMAKE_CURRENT_BINARY_DIR}/${library}_natives.cpp)
  add_custom_command(OUTPUT ${refs}
    COMMAND ${Python3_EXECUTABLE} ${ZQ_JNI_NATIVES_CHECK} ${N_HEADERS} ${exports} ${refs} --only=${classes} ${sources}
    DEPENDS ${jar} ${N_JAR} ${ZQ_JNI_NATIVES_CHECK} ${exports} ${sources}
    COMMENT "Checking the natives of ${library} against its Java classes' headers"
    VERBATIM)
  add_executable(${library}_natives ${refs})
  target_include_directories(${library}_natives PRIVATE ${N_HEADERS})
  target_link_libraries(${library}_natives PRIVATE ${library} JNI::JNI)
endfunction()

set(ZQ_JAVA_LAUNCHER_ENVIRONMENT)
set(ZQ_JVM_ENVIRONMENT)
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE _zq_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(ZQ_JVM_ENVIRONMENT ASAN_OPTIONS=handle_segv=0:detect_leaks=0)
  # The runtime comes first only by the preload, which asan would refuse
  # without verify_asan_link_order=0 (as for the logger's full-disk shim).
  list(APPEND ZQ_JAVA_LAUNCHER_ENVIRONMENT LD_PRELOAD=${_zq_asan_runtime}
       ASAN_OPTIONS=handle_segv=0:detect_leaks=0:verify_asan_link_order=0)
endif()
