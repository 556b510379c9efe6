# 64-bit Windows: ZeroMQ, spdlog, fmt and GoogleTest are static libraries (scripts/test-windows
# cross-builds them), AES comes from CNG, and the C and C++ runtimes are linked in, so tarnel.dll
# and the test programs need nothing beyond the DLLs every Windows installation has.
find_package(ZeroMQ CONFIG REQUIRED)
if(NOT TARGET libzmq-static)
  message(FATAL_ERROR "ZeroMQ was found without its static library (libzmq-static)")
endif()

set(TARNEL_PLATFORM windows)
# bcrypt: AES; iphlpapi: the adapter list; shlwapi: the directory test; ws2_32: ZeroMQ's sockets.
set(TARNEL_PLATFORM_LIBS libzmq-static bcrypt iphlpapi shlwapi ws2_32)

add_link_options(-static -static-libgcc -static-libstdc++)

# The DLL is tarnel.dll beside its import libraries: libtarnel.dll.a (MinGW), tarnel.lib (MSVC,
# made from tarnel.def, which lists the exports). Only what TARNEL_API marks for export leaves it:
# nothing is exported automatically.
find_program(TARNEL_DLLTOOL NAMES ${TARNEL_MINGW_TRIPLE}-dlltool x86_64-w64-mingw32-dlltool dlltool REQUIRED)
function(tarnel_windows_dll target)
  set(def ${CMAKE_BINARY_DIR}/tarnel.def)
  set_target_properties(${target} PROPERTIES PREFIX "" ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_options(${target} PRIVATE -Wl,--exclude-all-symbols -Wl,--output-def,${def})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${TARNEL_DLLTOOL} --input-def ${def} --dllname $<TARGET_FILE_NAME:${target}>
            --output-lib ${CMAKE_BINARY_DIR}/tarnel.lib
    VERBATIM)
endfunction()
