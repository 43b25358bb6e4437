# Debian's header-only libraries (nlohmann-json, CLI11) for the Windows cross
# build. Their CMake packages name /usr/include, which also holds the Linux
# system headers the cross compiler must not see; so the cross build gets a
# folder of its own per library holding only that library's headers (a link
# to them) and a package configuration naming that folder.
set(kelvora_header_root ${CMAKE_BINARY_DIR}/windows-headers)
function(kelvora_header_only_package package target header_dir)
  set(include ${kelvora_header_root}/${package}/include)
  file(MAKE_DIRECTORY ${include})
  if(NOT EXISTS ${include}/${header_dir})
    file(CREATE_LINK /usr/include/${header_dir} ${include}/${header_dir} SYMBOLIC)
  endif()
  file(WRITE ${kelvora_header_root}/${package}/${package}Config.cmake
       "if(NOT TARGET ${target})\n"
       "  add_library(${target} INTERFACE IMPORTED)\n"
       "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${include})\n"
       "endif()\n")
  # Whatever version is asked for: the one Debian ships is the one there is.
  file(WRITE ${kelvora_header_root}/${package}/${package}ConfigVersion.cmake
       "set(PACKAGE_VERSION \${PACKAGE_FIND_VERSION})\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
  set(${package}_DIR ${kelvora_header_root}/${package} CACHE PATH "${package} for the Windows build" FORCE)
endfunction()
kelvora_header_only_package(nlohmann_json nlohmann_json::nlohmann_json nlohmann)
kelvora_header_only_package(CLI11 CLI11::CLI11 CLI)
