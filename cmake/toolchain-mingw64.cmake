# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the "posix"
# thread model, so std::thread and std::mutex work). Used by
# scripts/windows-build; any configure can pass it with
# -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELVORA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KELVORA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVORA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVORA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KELVORA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program stands alone: the C++ run-time and the thread library are
# linked in, so an .exe runs on Windows (and under Wine) without MinGW's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and tools run through Wine on the build machine.
find_program(KELVORA_WINE wine)
if(KELVORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVORA_WINE})
endif()
