#ifndef _WIN32
#include "old_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace tarnel::test {
namespace {

// Reads exactly n bytes, giving up when the peer goes or `quit` is raised.
bool ReadExactly(int fd, char* buf, std::size_t n, const std::atomic<bool>& quit) {
  while (n > 0) {
    pollfd p{fd, POLLIN, 0};
    if (quit.load()) return false;
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t r = read(fd, buf, n);
    if (r <= 0) return false;
    buf += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t w = write(fd, bytes.data() + at, bytes.size() - at);
    if (w <= 0) return false;
    at += static_cast<std::size_t>(w);
  }
  return true;
}

// ZMTP 3.0 greeting: signature, version 3.0, mechanism "NULL" padded to 20 bytes, as-server 0,
// 31 bytes of filler.
std::string Greeting() {
  std::string g(64, '\0');
  g[0] = '\xFF';
  g[9] = '\x7F';
  g[10] = 3;
  g[11] = 0;
  std::memcpy(&g[12], "NULL", 4);
  return g;
}

// The READY command of a ROUTER: a short command frame (flags 0x04) whose body is the command name
// with its length byte and the property Socket-Type (name length byte, value length in four bytes).
std::string Ready() {
  std::string body;
  body += static_cast<char>(5);
  body += "READY";
  body += static_cast<char>(11);
  body += "Socket-Type";
  body += std::string("\0\0\0\x06", 4);
  body += "ROUTER";
  return std::string(1, '\x04') + static_cast<char>(body.size()) + body;
}

}  // namespace

OldProtocolPeer::OldProtocolPeer() {
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_fd_, 16) != 0)
    throw std::runtime_error("old peer: cannot listen");
  socklen_t len = sizeof a;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { Run(); });
}

OldProtocolPeer::~OldProtocolPeer() {
  quit_ = true;
  thread_.join();
  close(listen_fd_);
}

std::vector<std::string> OldProtocolPeer::messages() const {
  std::lock_guard<std::mutex> lock(mu_);
  return messages_;
}

void OldProtocolPeer::Run() {
  // One connection at a time: the library holds one request connection, and a new one comes only
  // after the old one was dropped.
  while (!quit_.load()) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    Serve(fd);
    close(fd);
  }
}

void OldProtocolPeer::Serve(int fd) {
  char greeting[64];
  if (!WriteAll(fd, Greeting()) || !ReadExactly(fd, greeting, sizeof greeting, quit_)) return;
  if (!WriteAll(fd, Ready())) return;
  bool ready = false;
  std::string message;
  for (;;) {
    char head[2];
    if (!ReadExactly(fd, head, 2, quit_)) return;
    const unsigned flags = static_cast<unsigned char>(head[0]);
    std::uint64_t size = static_cast<unsigned char>(head[1]);
    if (flags & 0x02) {  // long frame: eight bytes of size, the first of which was read already
      char rest[7];
      if (!ReadExactly(fd, rest, 7, quit_)) return;
      for (char c : rest) size = (size << 8) | static_cast<unsigned char>(c);
    }
    std::string body(size, '\0');
    if (size != 0 && !ReadExactly(fd, body.data(), size, quit_)) return;
    if (flags & 0x04) {  // a command: the client's READY completes the handshake; others are unknown here
      if (!ready && body.compare(0, 6, "\x05READY") == 0) {
        ready = true;
        ++handshakes_;
      }
      continue;
    }
    message += body;
    if (flags & 0x01) continue;
    std::lock_guard<std::mutex> lock(mu_);
    messages_.push_back(std::move(message));
    message.clear();
  }
}

}  // namespace tarnel::test
#endif
