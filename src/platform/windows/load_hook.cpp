// Windows load and unload hooks. Kept apart from the rest of the platform so that a program that
// only needs the codec (tarnel-logcat) can link the library's objects without opening a run log of
// its own: nothing refers to this unit, so a link against an archive leaves it out. The DLL links
// every object, and the C runtime's DLL entry point calls DllMain.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/platform.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {
void Unload() {
  tarnel::OnLibraryUnload();
  tarnel::platform::ReleaseThreadStates();
}

// True when these objects are linked into a program rather than into the DLL: a program never
// sees DllMain, so a static object stands in for it there (as on POSIX, constructed after the
// logging library's own statics and destroyed before them).
bool LinkedIntoProgram() { return GetModuleHandleW(nullptr) == reinterpret_cast<HMODULE>(&__ImageBase); }

struct ProgramLoadHook {
  ProgramLoadHook() {
    if (LinkedIntoProgram()) tarnel::OnLibraryLoad();
  }
  ~ProgramLoadHook() {
    if (LinkedIntoProgram()) Unload();
  }
  ProgramLoadHook(const ProgramLoadHook&) = delete;
  ProgramLoadHook& operator=(const ProgramLoadHook&) = delete;
};
ProgramLoadHook g_program_load_hook;
}  // namespace

// The C runtime has run the DLL's static constructors before the attach call and runs their
// destructors after the detach call, so the logging library is there for both banners.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) tarnel::OnLibraryLoad();
  if (reason == DLL_PROCESS_DETACH) Unload();
  return TRUE;
}
