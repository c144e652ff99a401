# dbgate_deliverable(<name> EXPORTS <file listing exported names> SOURCES ... [DEFINITIONS ...] [LIBS ...])
# Builds lib<name>.so exporting exactly the names in the exports file, through a
# generated linker version script; everything else stays local. Its own calls of its
# exports bind inside it (-Bsymbolic-functions): two libraries that export the same
# names (dbgate_s and dbgate_m) can live in one process, each keeping its own state.
function(dbgate_deliverable name)
  cmake_parse_arguments(D "" "EXPORTS" "SOURCES;DEFINITIONS;LIBS" ${ARGN})
  file(STRINGS ${D_EXPORTS} _lines)
  set(_syms "")
  foreach(_l IN LISTS _lines)
    string(STRIP "${_l}" _l)
    if(_l MATCHES "^#" OR _l STREQUAL "")
      continue()
    endif()
    # A line is "<ordinal> <name>"; ELF has no ordinals, the table is kept as data.
    string(REGEX REPLACE "^[0-9]+[ \t]+" "" _n "${_l}")
    string(APPEND _syms "    ${_n};\n")
  endforeach()
  set(_map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(WRITE ${_map} "{\n  global:\n${_syms}  local: *;\n};\n")
  add_library(${name} SHARED ${D_SOURCES})
  target_compile_definitions(${name} PRIVATE ${D_DEFINITIONS})
  target_link_libraries(${name} PRIVATE ${D_LIBS})
  # In the fuzz build clang's sanitizer and coverage run times live in the executable,
  # so a shared library there leaves their symbols to it.
  set(_noundef -Wl,--no-undefined)
  if(DBGATE_FUZZ)
    set(_noundef "")
  endif()
  target_link_options(${name} PRIVATE -Wl,--version-script=${_map} ${_noundef}
    -Wl,-Bsymbolic-functions)
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${_map})
endfunction()
