# clp_cfg_keyword_rules(<cfglists.def> <keywords.def> <output.gram>)
#
# Writes, at configure time, the grammar rules that the configuration lists
# take from their tables: cfg_db_keyword, cfg_dbm_keyword and
# cfg_admin_keyword (each list's parameter keywords, in the table's order,
# each once) and any_keyword (every word of the keyword table), so that the
# lists' keywords are written once, in clpcfglists.def. A change of either file
# configures again.
function(clp_cfg_keyword_rules lists keywords output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lists} ${keywords})
  file(STRINGS ${lists} rows REGEX "^CLP_CFG\\((DB|DBM|ADMIN), [A-Z_0-9]+,")
  set(text "# Made by the build from clpcfglists.def and keywords.def: do not edit.\n")
  foreach(list DB DBM ADMIN)
    set(words)
    foreach(row IN LISTS rows)
      if(row MATCHES "^CLP_CFG\\(${list}, ([A-Z_0-9]+),")
        list(APPEND words ${CMAKE_MATCH_1})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES words)
    string(TOLOWER ${list} lower)
    list(JOIN words "\n  | " alternatives)
    string(APPEND text "cfg_${lower}_keyword = ${alternatives}\n  ;\n")
  endforeach()
  file(STRINGS ${keywords} all REGEX "^[A-Z_0-9]+$")
  list(JOIN all "\n  | " alternatives)
  string(APPEND text "any_keyword = ${alternatives}\n  ;\n")
  file(WRITE ${output}.new "${text}")
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.new)
endfunction()
