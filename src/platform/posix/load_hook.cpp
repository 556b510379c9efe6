// POSIX load and unload hooks. Kept apart from the rest of the platform so that a program that only
// needs the codec (tarnel-logcat) can link the library's objects without opening a run log of its
// own: nothing refers to this unit, so a link against an archive leaves it out.
#include "platform/platform.h"

namespace {
// A static object rather than constructor/destructor attributes: the run log's logging library
// keeps static state of its own, and an object constructed after it (OnLibraryLoad first uses it)
// is destroyed before it, so the exit banner can still be written at process end.
struct LoadHook {
  LoadHook() { tarnel::OnLibraryLoad(); }
  ~LoadHook() {
    tarnel::OnLibraryUnload();
    tarnel::platform::ReleaseThreadStates();
  }
  LoadHook(const LoadHook&) = delete;
  LoadHook& operator=(const LoadHook&) = delete;
};
LoadHook g_load_hook;
}  // namespace
