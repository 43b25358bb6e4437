# kelvora_layer(<target> <dir>): a static library of every .cpp in <dir>.
# Sources are globbed so that adding a file to a layer needs no CMake edit.
function(kelvora_layer target)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  kelvora_warnings(${target})
endfunction()
