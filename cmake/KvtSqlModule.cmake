# The build rules of static SQL: modules precompiled by kvtprecomp
# (platform/peers/kvtprecomp), whose records and bind files come from one
# source, and the bind files and lists that the install puts under bnd/.
#
# kvt_add_sql_module(<target> <source> [BND_DIR <folder>])
#   Precompiles the module source: the header <stem>.sqm.h (namespace
#   kvtsql_<module> with its records and section table) in the target's
#   include path (and its users'), and the bind file <stem>.bnd in the build's bnd folder
#   KVT_BND_DIR, which is installed as bnd/, or in BND_DIR (a test's own
#   modules, not installed). A source that changes is precompiled again and
#   gets a new consistency token.
# kvt_add_bind_list(<list> <bind file name>...)
#   Writes the bind list @<list>.lst into KVT_BND_DIR, naming the files,
#   which must be made or copied there in the same folder's rules.
# kvt_add_bind_files(<file>...)
#   Copies bind files and lists that are written by hand into KVT_BND_DIR
#   and installs them.
set(KVT_BND_DIR ${CMAKE_BINARY_DIR}/bnd)
file(MAKE_DIRECTORY ${KVT_BND_DIR})

function(kvt_add_sql_module target source)
  cmake_parse_arguments(K "" "BND_DIR" "" ${ARGN})
  get_filename_component(source ${source} ABSOLUTE)
  get_filename_component(stem ${source} NAME_WE)
  set(header_dir ${CMAKE_CURRENT_BINARY_DIR}/sqlmodules)
  set(header ${header_dir}/${stem}.sqm.h)
  if(K_BND_DIR)
    set(bnd ${K_BND_DIR}/${stem}.bnd)
  else()
    set(bnd ${KVT_BND_DIR}/${stem}.bnd)
    install(FILES ${bnd} DESTINATION bnd)
  endif()
  get_filename_component(bnd_dir ${bnd} DIRECTORY)
  add_custom_command(OUTPUT ${header} ${bnd}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${header_dir} ${bnd_dir}
    COMMAND $<TARGET_FILE:kvtprecomp> ${source} --header ${header} --bind ${bnd}
    DEPENDS kvtprecomp ${source}
    COMMENT "Precompiling ${stem}" VERBATIM)
  target_sources(${target} PRIVATE ${header} ${bnd})
  # Public: a library of modules gives its users the headers too.
  target_include_directories(${target} PUBLIC ${header_dir})
endfunction()

function(kvt_add_bind_list list)
  set(output ${KVT_BND_DIR}/@${list}.lst)
  set(inputs ${ARGN})
  list(TRANSFORM inputs PREPEND ${KVT_BND_DIR}/ OUTPUT_VARIABLE paths)
  add_custom_command(OUTPUT ${output}
    COMMAND $<TARGET_FILE:kvtprecomp> --list ${output} ${inputs}
    DEPENDS kvtprecomp ${paths}
    COMMENT "Writing the bind list @${list}.lst" VERBATIM)
  add_custom_target(bindlist_${list} ALL DEPENDS ${output})
  install(FILES ${output} DESTINATION bnd)
endfunction()

function(kvt_add_bind_files)
  foreach(file IN LISTS ARGN)
    get_filename_component(file ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME)
    configure_file(${file} ${KVT_BND_DIR}/${name} COPYONLY)
    install(FILES ${file} DESTINATION bnd)
  endforeach()
endfunction()
