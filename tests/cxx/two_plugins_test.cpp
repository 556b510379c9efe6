// Two plugins of one process, each a shared object built with hidden visibility and each with its
// own tarnel::Api, loaded as hosts load plugins (dlopen, RTLD_LOCAL): they agree on which one runs
// the process's one library, and a Stop of the one not running leaves the other's library alone.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

// A loopback port nothing listens on: bound to find it, then closed.
int UnusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return -1;
  close(fd);
  return ntohs(address.sin_port);
}

struct Plugin {
  explicit Plugin(const char* path, const std::string& prefix) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (handle == nullptr) return;
    start = reinterpret_cast<int (*)(int, const char*)>(dlsym(handle, (prefix + "_start").c_str()));
    stop = reinterpret_cast<int (*)()>(dlsym(handle, (prefix + "_stop").c_str()));
    running = reinterpret_cast<int (*)()>(dlsym(handle, (prefix + "_running").c_str()));
    request = reinterpret_cast<int (*)()>(dlsym(handle, (prefix + "_request").c_str()));
  }
  bool loaded() const { return handle != nullptr && start && stop && running && request; }
  void* handle;
  int (*start)(int, const char*) = nullptr;
  int (*stop)() = nullptr;
  int (*running)() = nullptr;
  int (*request)() = nullptr;
};

TEST(TwoPlugins, OneBookkeepingForTheProcess) {
  Plugin a(TARNEL_PLUGIN_A, "plugin_a"), b(TARNEL_PLUGIN_B, "plugin_b");
  ASSERT_TRUE(a.loaded()) << dlerror();
  ASSERT_TRUE(b.loaded()) << dlerror();
  const int port = UnusedPort();
  ASSERT_GT(port, 0);

  ASSERT_EQ(a.start(port, "pa"), 0);
  EXPECT_EQ(a.running(), 1);
  EXPECT_EQ(b.running(), 0);
  ASSERT_EQ(b.start(port, "pb"), 0);
  EXPECT_EQ(a.running(), 0);  // B's start stopped A's library
  EXPECT_EQ(b.running(), 1);
  EXPECT_EQ(a.stop(), 0);      // not A's library: nothing happens
  EXPECT_EQ(b.request(), -903);  // B's library still runs
  EXPECT_EQ(b.running(), 1);
  EXPECT_EQ(b.stop(), 0);
  EXPECT_EQ(b.running(), 0);
  EXPECT_EQ(a.request(), -902);
}

}  // namespace
