# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix thread model: std::mutex and
# std::thread need it). Dependencies are looked up only under the mingw sysroot and the folders in
# CMAKE_PREFIX_PATH, never among the build machine's own libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARNEL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARNEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARNEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TARNEL_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TARNEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Prefixes given on the command line are searched as they are, not re-rooted under the sysroot.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})

# Programs built here run under Wine (test discovery and ctest use this). TARNEL_WINE holds the
# command with its environment, e.g. "env;WINEPREFIX=...;wine".
if(DEFINED TARNEL_WINE AND NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARNEL_WINE})
endif()
