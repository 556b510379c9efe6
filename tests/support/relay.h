// A TCP relay on 127.0.0.1 between the library and a server, for fault tests: it relays both
// directions, and on request freezes them (the connections stay open, nothing is read or
// forwarded, as with a hung server or a stalled proxy), cuts every connection with a reset or an
// orderly close and turns new ones away the same way, or plays a host that is gone (existing
// connections silent, new connection attempts unanswered), stalls the server-to-library direction
// alone (a hung publisher or proxy: the library's bytes still reach the server), or hangs the
// connections open at the switch while new ones are relayed (a half-hung proxy); Resume goes back
// to relaying everything. POSIX only.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarnel::test {

class FaultRelay {
 public:
  enum class Mode { kRelay, kFreeze, kReset, kFin, kHostGone, kStallToLibrary, kHangOpen };
  // The receive buffer of the relay's sockets (the kernel doubles it): a far side of known size.
  static constexpr int kReceiveBuffer = 65536;

  explicit FaultRelay(int target_port);
  ~FaultRelay();
  FaultRelay(const FaultRelay&) = delete;
  FaultRelay& operator=(const FaultRelay&) = delete;

  int port() const { return port_; }
  // Switches the mode; returns once the relay's thread has applied it.
  void Set(Mode mode);
  void Resume() { Set(Mode::kRelay); }

 private:
  void Run();

  int target_port_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  Mode mode_ = Mode::kRelay;
  unsigned requested_ = 0, applied_ = 0;
  bool quit_ = false;
};

}  // namespace tarnel::test
