# cmake --install: the libraries in the library folder (drivers beside the database
# library that loads them, the run time beside the drivers), the public headers,
# orart_admin, an example configuration and pkg-config files.
install(TARGETS dbgate_s dbgate_m orart globalmem LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
get_property(_builds GLOBAL PROPERTY ORALINK_BUILDS)
install(TARGETS ${_builds} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS orart_admin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/dbgate DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/config/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/examples/demo.c DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# One pkg-config file per database library: dbgate (single-thread) and dbgate_m.
foreach(_variant dbgate_s dbgate_m)
  set(PC_LIB ${_variant})
  if(_variant STREQUAL "dbgate_s")
    set(PC_NAME dbgate)
    set(PC_DESC "dbgate database access layer (single-thread library)")
  else()
    set(PC_NAME dbgate_m)
    set(PC_DESC "dbgate database access layer (multi-thread library)")
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/dbgate.pc.in ${CMAKE_BINARY_DIR}/${PC_NAME}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${PC_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# The SQL monitor builds and the application run time's stand-ins they load.
foreach(_t sqlmon_s sqlmon_m sqlmon_a sqlmon_rt sqlmon_sd sqlmon_md sqlmon_ad appplt apprt)
  if(TARGET ${_t})
    install(TARGETS ${_t} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endforeach()
if(EXISTS ${CMAKE_SOURCE_DIR}/include/sqlmon)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/sqlmon DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
          FILES_MATCHING PATTERN "*.h")
endif()

# The transaction manager's stand-in, beside the XA drivers that link it.
if(TARGET xatm)
  install(TARGETS xatm LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
