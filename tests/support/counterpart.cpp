#include "counterpart.h"

#ifdef _WIN32
#include <winsock2.h>
#include <process.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#include <zmq.h>

#include <atomic>

#include <cstring>
#include <functional>
#include <stdexcept>

#include "codec/cipher.h"

namespace tarnel::test {
namespace {

#ifdef _WIN32
using Fd = SOCKET;
Fd TcpSocket() {
  // Winsock is started once per process before its first socket (ZeroMQ starts it only for itself).
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  (void)started;
  return ::socket(AF_INET, SOCK_STREAM, 0);
}
void CloseFd(Fd fd) { ::closesocket(fd); }
int ProcessId() { return ::_getpid(); }
#else
using Fd = int;
Fd TcpSocket() { return ::socket(AF_INET, SOCK_STREAM, 0); }
void CloseFd(Fd fd) { ::close(fd); }
int ProcessId() { return static_cast<int>(::getpid()); }
#endif

int BindEphemeral(void* sock, int port) {
  const std::string endpoint = "tcp://127.0.0.1:" + (port == 0 ? std::string("*") : std::to_string(port));
  // A restarted server may find its port still held for a moment.
  for (int attempt = 0; zmq_bind(sock, endpoint.c_str()) != 0; ++attempt) {
    if (attempt == 100) throw std::runtime_error("bind " + endpoint + ": " + zmq_strerror(zmq_errno()));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  char last[256] = {};
  size_t len = sizeof last;
  zmq_getsockopt(sock, ZMQ_LAST_ENDPOINT, last, &len);
  return std::atoi(std::strrchr(last, ':') + 1);
}

}  // namespace

int UnusedPort() {
  // Below the kernel's ephemeral range, so no client can be handed it as its own source port, and
  // probed with a plain socket that is bound and closed at once (a ZeroMQ listener would go away
  // only later, in the background, and could still accept a connection meanwhile).
  static std::atomic<int> next{20000 + ProcessId() % 4000};
  for (;;) {
    const int port = next.fetch_add(1);
    const Fd fd = TcpSocket();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    CloseFd(fd);
    if (free) return port;
  }
}

Counterpart::Counterpart(bool serve_publisher) : serve_publisher_(serve_publisher), ctx_(zmq_ctx_new()) { Bind(); }

Counterpart::~Counterpart() {
  Stop();
  zmq_ctx_term(ctx_);
}

void Counterpart::Bind() {
  const int linger = 0;
  router_ = zmq_socket(ctx_, ZMQ_ROUTER);
  zmq_setsockopt(router_, ZMQ_LINGER, &linger, sizeof linger);
  request_port_ = BindEphemeral(router_, request_port_);
  if (serve_publisher_) {
    xpub_ = zmq_socket(ctx_, ZMQ_XPUB);
    zmq_setsockopt(xpub_, ZMQ_LINGER, &linger, sizeof linger);
    const int hwm = 0;  // tests decide how much they publish; never drop silently here
    zmq_setsockopt(xpub_, ZMQ_SNDHWM, &hwm, sizeof hwm);
    publish_port_ = BindEphemeral(xpub_, publish_port_);
  } else if (publish_port_ == 0) {
    publish_port_ = UnusedPort();
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    running_ = true;
    subscriptions_.clear();
  }
  thread_ = std::thread([this] { Run(); });
}

void Counterpart::Run() {
  zmq_msg_t msg;
  zmq_msg_init(&msg);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!running_) break;
    }
    std::vector<std::string> outbox;
    {
      std::lock_guard<std::mutex> lock(mu_);
      outbox.swap(outbox_);
    }
    for (const auto& frame : outbox) zmq_send(xpub_, frame.data(), frame.size(), 0);
    if (!outbox.empty()) cv_.notify_all();
    zmq_pollitem_t items[2] = {{router_, 0, ZMQ_POLLIN, 0}, {xpub_, 0, ZMQ_POLLIN, 0}};
    if (zmq_poll(items, xpub_ != nullptr ? 2 : 1, 2) <= 0) continue;
    if (items[0].revents & ZMQ_POLLIN) {
      // [peer identity][message][more frames?]
      zmq_msg_recv(&msg, router_, 0);
      std::vector<std::string> parts;
      while (zmq_msg_more(&msg)) {
        zmq_msg_recv(&msg, router_, 0);
        parts.emplace_back(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg));
      }
      std::lock_guard<std::mutex> lock(mu_);
      ++frames_;
      if (parts.size() != 1) ++multi_frame_;
      if (!parts.empty()) {
        requests_.push_back(DecryptTransport(parts[0]));
        const std::string& r = requests_.back();
        if (echo_ && xpub_ != nullptr && r.find(":#:88888888:#:") != std::string::npos) {
          const std::string frame = r.substr(0, r.find(":#:")) + " " + parts[0];
          zmq_send(xpub_, frame.data(), frame.size(), 0);
        }
      }
      cv_.notify_all();
    }
    if (xpub_ != nullptr && (items[1].revents & ZMQ_POLLIN)) {
      zmq_msg_recv(&msg, xpub_, 0);
      const std::string sub(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg));
      std::lock_guard<std::mutex> lock(mu_);
      if (!sub.empty() && sub[0] == 1) subscriptions_.push_back(sub.substr(1));
      cv_.notify_all();
    }
  }
  zmq_msg_close(&msg);
}

void Counterpart::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    running_ = false;
  }
  if (thread_.joinable()) thread_.join();
  if (router_ != nullptr) zmq_close(router_);
  if (xpub_ != nullptr) zmq_close(xpub_);
  router_ = xpub_ = nullptr;
}

void Counterpart::Restart() {
  Stop();
  Bind();
}

std::vector<std::string> Counterpart::requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

std::size_t Counterpart::frames() const {
  std::lock_guard<std::mutex> lock(mu_);
  return frames_;
}

std::size_t Counterpart::multi_frame_messages() const {
  std::lock_guard<std::mutex> lock(mu_);
  return multi_frame_;
}

std::size_t Counterpart::Count(const std::function<bool(const std::string&)>& pred) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::size_t n = 0;
  for (const auto& r : requests_) n += !pred || pred(r);
  return n;
}

bool Counterpart::WaitFor(std::size_t n, std::chrono::milliseconds timeout,
                          const std::function<bool(const std::string&)>& pred) const {
  std::unique_lock<std::mutex> lock(mu_);
  // Counted as they arrive, not from the start on every arrival: a scan of thousands of requests per
  // request would hold the lock the server's thread needs and fall further behind the more arrive.
  std::size_t scanned = 0, k = 0;
  return cv_.wait_for(lock, timeout, [&] {
    for (; scanned < requests_.size(); ++scanned) k += !pred || pred(requests_[scanned]);
    return k >= n;
  });
}

bool Counterpart::WaitForSubscriber(std::string_view topic, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, timeout, [&] {
    for (const auto& s : subscriptions_)
      if (s == topic) return true;
    return false;
  });
}

void Counterpart::Publish(std::string_view user, std::string_view plaintext) {
  PublishFrame(std::string(user) + " " + EncryptTransport(plaintext));
}

void Counterpart::PublishFrame(std::string_view frame) {
  // Only the counterpart's thread touches its sockets; it sends what is queued here in order.
  std::lock_guard<std::mutex> lock(mu_);
  outbox_.emplace_back(frame);
}

void Counterpart::EchoKeepAlives(bool on) {
  std::lock_guard<std::mutex> lock(mu_);
  echo_ = on;
}

bool Counterpart::Drain(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, timeout, [&] { return outbox_.empty(); });
}

}  // namespace tarnel::test
