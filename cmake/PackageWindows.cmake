# What a Windows install holds, and its zip and NSIS installer
# (scripts/package-windows runs cpack): kelvora.exe, kelvora-cli.exe and
# harvo-sim.exe with their language files, skin and wait animation beside them
# in one folder (the program finds its files beside itself), the command
# line's manual as kelvora-cli.txt, start-menu entries for the program, the
# simulated logger and that manual, the folder on the PATH when the
# installer's option says so, and the uninstaller.

set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
add_custom_target(kelvora-package-contents)
foreach(program kelvora kelvora-cli harvo-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .)
    add_dependencies(kelvora-package-contents ${program})
  endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Language DESTINATION . FILES_MATCHING PATTERN "*.ini")

# The command line's manual page as text: Windows has no man.
configure_file(${PROJECT_SOURCE_DIR}/packaging/kelvora-cli.1.in ${CMAKE_BINARY_DIR}/generated/kelvora-cli.1 @ONLY)
set(kelvora_cli_text ${CMAKE_BINARY_DIR}/generated/kelvora-cli.txt)
add_custom_command(OUTPUT ${kelvora_cli_text}
                   COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_BINARY_DIR}/generated/kelvora-cli.1 -DOUT=${kelvora_cli_text}
                           -P ${PROJECT_SOURCE_DIR}/cmake/ManText.cmake
                   DEPENDS ${CMAKE_BINARY_DIR}/generated/kelvora-cli.1 ${PROJECT_SOURCE_DIR}/cmake/ManText.cmake VERBATIM)
add_custom_target(kelvora-cli-text DEPENDS ${kelvora_cli_text})
add_dependencies(kelvora-package-contents kelvora-cli-text)
install(FILES ${kelvora_cli_text} DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Styles ${PROJECT_SOURCE_DIR}/Template DESTINATION .)

set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_PACKAGE_NAME Kelvora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kelvora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Finds, configures and diagnoses Harvo plant data loggers on the LAN")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Kelvora)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
# Names per generator (kelvora-setup.exe, kelvora-VERSION-win64.zip) are set
# in the project config file, which cpack reads once per generator.
configure_file(${PROJECT_SOURCE_DIR}/packaging/CPackWindows.cmake.in ${CMAKE_BINARY_DIR}/CPackWindows.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackWindows.cmake)

# The installer: the programs sit in the install folder itself, the start
# menu gets the program and its demo, and an earlier install is removed first.
# A 64-bit installer for 64-bit programs, into "Program Files" (not "(x86)").
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_PACKAGE_EXECUTABLES "kelvora;Kelvora")
set(CPACK_NSIS_DISPLAY_NAME "Kelvora ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME Kelvora)  # also the start-menu folder
set(CPACK_NSIS_INSTALLED_ICON_NAME kelvora.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE OFF)
set(CPACK_NSIS_MUI_ICON ${KELVORA_ICON})
set(CPACK_NSIS_MUI_UNIICON ${KELVORA_ICON})
# A page of the installer offers the folder on the PATH (kelvora-cli in any shell).
set(CPACK_NSIS_MODIFY_PATH ON)
# What the programs write beside themselves when the folder is writable: the
# language choice and the diagnostic logs. A copy of the language choice in
# the user's profile (when the folder was read-only) is the user's and stays.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
    "Delete '$INSTDIR\\\\setting.ini'
     Delete '$INSTDIR\\\\kelvora.log'
     Delete '$INSTDIR\\\\harvo-sim.log'
     Delete '$INSTDIR\\\\kelvora-cli.log'")
set(CPACK_NSIS_CREATE_ICONS_EXTRA
    "CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Kelvora (Simulated Logger).lnk' '$INSTDIR\\\\kelvora.exe' '--demo'
     CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Kelvora Command Line (Manual).lnk' '$INSTDIR\\\\kelvora-cli.txt'")
set(CPACK_NSIS_DELETE_ICONS_EXTRA
    "Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\Kelvora (Simulated Logger).lnk'
     Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\Kelvora Command Line (Manual).lnk'")
include(CPack)
