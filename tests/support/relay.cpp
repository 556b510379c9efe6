#include "relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnel::test {
namespace {

constexpr int kBacklog = 64;

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A reset (linger 0) or an orderly close: the write side shut first, unread bytes drained, so
// that the close itself sends no reset.
void CloseFd(int fd, bool reset) {
  if (reset) {
    const linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  } else {
    shutdown(fd, SHUT_WR);
    char buf[4096];
    while (read(fd, buf, sizeof buf) > 0) {
    }
  }
  close(fd);
}

struct Pair {
  int fd[2];             // the library's side, the server's side
  std::string pending[2];  // bytes read from fd[i], waiting to be written to the other side
  bool hung = false;       // open when kHangOpen began: nothing moves on it
};

// Moves bytes one step in each direction; false when the pair is finished.
bool Pump(Pair& p, const pollfd* pfd) {
  for (int i = 0; i < 2; ++i) {
    const int other = 1 - i;
    if (pfd[i].revents & POLLIN) {
      char buf[65536];
      const ssize_t n = read(p.fd[i], buf, sizeof buf);
      if (n == 0 || (n < 0 && errno != EAGAIN)) return false;
      if (n > 0) p.pending[i].append(buf, static_cast<std::size_t>(n));
    } else if (pfd[i].revents & (POLLHUP | POLLERR)) {
      return false;
    }
    if ((pfd[other].revents & POLLOUT) && !p.pending[i].empty()) {
      const ssize_t n = write(p.fd[other], p.pending[i].data(), p.pending[i].size());
      if (n < 0 && errno != EAGAIN) return false;
      if (n > 0) p.pending[i].erase(0, static_cast<std::size_t>(n));
    }
  }
  return true;
}

}  // namespace

FaultRelay::FaultRelay(int target_port) : target_port_(target_port) {
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);  // accepted ones inherit it
  sockaddr_in a = Loopback(0);
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_fd_, kBacklog) != 0)
    throw std::runtime_error("relay: cannot listen");
  socklen_t len = sizeof a;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  NonBlocking(listen_fd_);
  thread_ = std::thread([this] { Run(); });
}

FaultRelay::~FaultRelay() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    quit_ = true;
  }
  thread_.join();
  close(listen_fd_);
}

void FaultRelay::Set(Mode mode) {
  std::unique_lock<std::mutex> lock(mu_);
  mode_ = mode;
  const unsigned ticket = ++requested_;
  cv_.wait(lock, [&] { return applied_ >= ticket; });
}

void FaultRelay::Run() {
  std::vector<Pair> pairs;
  Mode mode = Mode::kRelay;
  auto close_all = [&](bool reset) {
    for (Pair& p : pairs) {
      CloseFd(p.fd[0], reset);
      CloseFd(p.fd[1], reset);
    }
    pairs.clear();
  };
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (quit_) break;
      if (applied_ != requested_) {
        const Mode before = mode;
        mode = mode_;
        // A host that is gone answers no new connection attempt: with the accept queue full and
        // not served, the kernel drops further SYNs.
        if (mode == Mode::kHostGone) listen(listen_fd_, 0);
        if (before == Mode::kHostGone) listen(listen_fd_, kBacklog);
        if (mode == Mode::kReset || mode == Mode::kFin) close_all(mode == Mode::kReset);
        for (Pair& p : pairs) p.hung = mode == Mode::kHangOpen;
        applied_ = requested_;
        cv_.notify_all();
      }
    }
    const bool relaying = mode == Mode::kRelay || mode == Mode::kStallToLibrary || mode == Mode::kHangOpen;
    std::vector<pollfd> fds;
    fds.push_back({listen_fd_, static_cast<short>(mode == Mode::kHostGone ? 0 : POLLIN), 0});
    for (const Pair& p : pairs)
      for (int i = 0; i < 2; ++i) {
        // Direction i reads fd[i]: 0 carries the library's bytes, 1 the server's.
        const bool reads = relaying && !p.hung && !(i == 1 && mode == Mode::kStallToLibrary);
        const bool writes = relaying && !p.hung && !(i == 0 && mode == Mode::kStallToLibrary);
        short ev = 0;
        if (reads && p.pending[i].empty()) ev |= POLLIN;
        if (writes && !p.pending[1 - i].empty()) ev |= POLLOUT;
        fds.push_back({p.fd[i], ev, 0});
      }
    if (poll(fds.data(), fds.size(), 5) <= 0) continue;

    for (std::size_t k = 0; relaying && k < pairs.size();) {
      if (Pump(pairs[k], &fds[1 + 2 * k])) {
        ++k;
        continue;
      }
      CloseFd(pairs[k].fd[0], false);
      CloseFd(pairs[k].fd[1], false);
      pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(k));
      fds.erase(fds.begin() + 1 + static_cast<std::ptrdiff_t>(2 * k), fds.begin() + 3 + static_cast<std::ptrdiff_t>(2 * k));
    }
    // Accepted last: a new pair has no entry in this pass's poll list.
    if (fds[0].revents & POLLIN) {
      const int fd = accept(listen_fd_, nullptr, nullptr);
      if (fd >= 0) {
        if (mode == Mode::kReset || mode == Mode::kFin) {
          CloseFd(fd, mode == Mode::kReset);
        } else {
          const int to = socket(AF_INET, SOCK_STREAM, 0);
          const sockaddr_in a = Loopback(target_port_);
          if (connect(to, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            close(to);
            CloseFd(fd, true);  // the server is not there: the connection is refused
          } else {
            NonBlocking(fd);
            NonBlocking(to);
            pairs.push_back({{fd, to}, {}});
          }
        }
      }
    }
  }
  close_all(true);
}

}  // namespace tarnel::test
