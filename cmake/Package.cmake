# What an install holds, and the Debian package made of it (scripts/package
# runs cpack): the programs in bin/, their files in share/kelvora/ (the
# program finds them there relative to itself), the desktop entry with its
# icon, the AppStream metadata and a man page for each program.

set(kelvora_packaging ${PROJECT_SOURCE_DIR}/packaging)
find_program(KELVORA_GZIP gzip)

# Everything the package needs built; `make package` does not build all the
# tests and benchmarks first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
add_custom_target(kelvora-package-contents)

foreach(program kelvora harvo-sim kelvora-cli)
  if(NOT TARGET ${program})
    continue()
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  add_dependencies(kelvora-package-contents ${program})
  set(page_source ${kelvora_packaging}/${program}.1.in)
  if(NOT EXISTS ${page_source})
    continue()
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  configure_file(${page_source} ${page} @ONLY)
  if(KELVORA_GZIP)
    # Compressed as Debian's man pages are; -n leaves out name and time.
    add_custom_command(OUTPUT ${page}.gz COMMAND ${KELVORA_GZIP} -9nkf ${page} DEPENDS ${page} VERBATIM)
    add_custom_target(${program}-man DEPENDS ${page}.gz)
    add_dependencies(kelvora-package-contents ${program}-man)
    set(page ${page}.gz)
  endif()
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/Language DESTINATION ${KELVORA_INSTALL_DATA_DIR}
        FILES_MATCHING PATTERN "*.ini")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Styles ${PROJECT_SOURCE_DIR}/Template DESTINATION ${KELVORA_INSTALL_DATA_DIR})

if(TARGET kelvora)
  install(FILES ${kelvora_packaging}/org.kelvora.Kelvora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${kelvora_packaging}/org.kelvora.Kelvora.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${kelvora_packaging}/org.kelvora.Kelvora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kelvora developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Kelvora developers <kelvora@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window comes up in Chinese on a first start.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-cjk)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "find, configure and diagnose a Harvo plant data logger
Kelvora is a desktop tool for solar installers: it finds a Harvo plant data
logger on the local network, configures it (network, clock, inverter table,
grid export control, power settings, meter and sensor mapping, relays and
protocols), reads and writes the inverters' Modbus registers through it, and
records every outcome in an event list kept in English and Chinese at once.
.
The package also holds harvo-sim, a simulated logger on 127.0.0.1, and a
launcher that tries the program against it.")
include(CPack)
