// A server end that speaks only ZMTP 3.0, as a ZeroMQ older than 4.2 does: the greeting with minor
// version 0, the NULL mechanism, READY, then message frames. It knows no PING command, so it never
// answers one (commands it receives are read and ignored). It plays the ROUTER of a request port:
// it keeps the payload of every message a client sends. POSIX only.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarnel::test {

class OldProtocolPeer {
 public:
  OldProtocolPeer();
  ~OldProtocolPeer();
  OldProtocolPeer(const OldProtocolPeer&) = delete;
  OldProtocolPeer& operator=(const OldProtocolPeer&) = delete;

  int port() const { return port_; }
  // The frames of every message received, each message's frames joined, in arrival order.
  std::vector<std::string> messages() const;
  // Connections accepted and completed (greeting and READY both ways) so far.
  int handshakes() const { return handshakes_.load(); }

 private:
  void Run();
  void Serve(int fd);

  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> quit_{false};
  std::atomic<int> handshakes_{0};
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<std::string> messages_;
};

}  // namespace tarnel::test
