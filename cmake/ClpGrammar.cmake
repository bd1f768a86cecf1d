# clp_compile_grammar(<target> PREFIX <prefix> KEYWORDS <keywords.def>
#                     [SOURCES <grammar files...>] [EXPECT <WORD=NUMBER...>] [BUCKETS <n>])
#
# Runs tools/grammarc at build time: the grammar files (none: the keyword
# table alone) become <prefix>_grammar.h and <prefix>_grammar.cpp in the
# target's binary folder, grammar/, which the target compiles and puts on its
# include path. EXPECT fails the build when a keyword has another number.
function(clp_compile_grammar target)
  cmake_parse_arguments(G "" "PREFIX;KEYWORDS;BUCKETS" "SOURCES;EXPECT" ${ARGN})
  if(NOT G_PREFIX OR NOT G_KEYWORDS)
    message(FATAL_ERROR "clp_compile_grammar(${target}): PREFIX and KEYWORDS are required")
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/grammar)
  set(header ${folder}/${G_PREFIX}_grammar.h)
  set(source ${folder}/${G_PREFIX}_grammar.cpp)
  get_filename_component(keywords ${G_KEYWORDS} ABSOLUTE)
  set(arguments --prefix ${G_PREFIX} --keywords ${keywords} --header ${header} --source ${source})
  if(G_BUCKETS)
    list(APPEND arguments --buckets ${G_BUCKETS})
  endif()
  foreach(expect IN LISTS G_EXPECT)
    list(APPEND arguments --expect ${expect})
  endforeach()
  set(grammars)
  foreach(file IN LISTS G_SOURCES)
    get_filename_component(file ${file} ABSOLUTE)
    list(APPEND grammars ${file})
  endforeach()
  file(MAKE_DIRECTORY ${folder})
  add_custom_command(OUTPUT ${header} ${source}
    COMMAND grammarc ${arguments} ${grammars}
    DEPENDS grammarc ${keywords} ${grammars}
    COMMENT "Compiling the grammar ${G_PREFIX}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source} ${header})
  target_include_directories(${target} PUBLIC ${folder})
endfunction()
