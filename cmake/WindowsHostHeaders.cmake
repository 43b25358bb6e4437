# The header-only libraries Debian packages for the build machine (CLI11,
# nlohmann-json) serve the Windows build too. Their CMake packages would add
# /usr/include, whose C library headers must never reach the cross compiler,
# so each gets a package of its own here that points at its header
# directory alone (through a link in the build tree).
function(kelvora_host_header_package package header_dir target version)
  set(headers ${CMAKE_BINARY_DIR}/host-headers)
  set(config_dir ${CMAKE_BINARY_DIR}/host-packages/${package})
  if(NOT EXISTS /usr/include/${header_dir})
    return()
  endif()
  file(MAKE_DIRECTORY ${headers})
  file(CREATE_LINK /usr/include/${header_dir} ${headers}/${header_dir} SYMBOLIC)
  file(WRITE ${config_dir}/${package}Config.cmake
       "if(NOT TARGET ${target})\n"
       "  add_library(${target} INTERFACE IMPORTED)\n"
       "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${headers})\n"
       "endif()\n")
  file(WRITE ${config_dir}/${package}ConfigVersion.cmake
       "set(PACKAGE_VERSION ${version})\n"
       "if(PACKAGE_FIND_VERSION_MAJOR AND NOT PACKAGE_FIND_VERSION_MAJOR EQUAL ${version})\n"
       "  set(PACKAGE_VERSION_COMPATIBLE FALSE)\n"
       "else()\n"
       "  set(PACKAGE_VERSION_COMPATIBLE TRUE)\n"
       "endif()\n")
  set(${package}_DIR ${config_dir} CACHE PATH "" FORCE)
endfunction()

kelvora_host_header_package(CLI11 CLI CLI11::CLI11 2)
kelvora_host_header_package(nlohmann_json nlohmann nlohmann_json::nlohmann_json 3)
