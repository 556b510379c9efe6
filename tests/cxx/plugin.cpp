// One of two plugins of one process, each built as its own shared object with hidden visibility
// and each with its own tarnel::Api: the host drives them through these C functions.
#include <tarnel/tarnel.hpp>

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#define PLUGIN_NAME_(prefix, name) prefix##_##name
#define PLUGIN_NAME(prefix, name) PLUGIN_NAME_(prefix, name)
#define PLUGIN_FUNCTION(name) PLUGIN_NAME(TARNEL_PLUGIN, name)

namespace {
tarnel::Spi handler;
tarnel::Api api;
}  // namespace

PLUGIN_EXPORT int PLUGIN_FUNCTION(start)(int port, const char* user) {
  return api.Start(handler, "127.0.0.1", port, port, user);
}
PLUGIN_EXPORT int PLUGIN_FUNCTION(stop)() { return api.Stop(); }
PLUGIN_EXPORT int PLUGIN_FUNCTION(running)() { return api.Running() ? 1 : 0; }
// The plugin's view of the library: -902 stopped, -903 running (nothing listens on the port).
PLUGIN_EXPORT int PLUGIN_FUNCTION(request)() { return ReqCV_GetRequestID(1); }
