// A strategy-server counterpart for tests: a ROUTER socket that receives requests and an XPUB socket
// that publishes answers, both bound on 127.0.0.1 ephemeral ports. It decrypts what it receives,
// can publish plaintext answers under a user, and can stop and rebind the same ports to play a
// server restart.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarnel::test {

// A loopback port that nothing listens on (and that no client can be handed as its own port).
int UnusedPort();

class Counterpart {
 public:
  // serve_publisher false: only the request port is bound (the publishing port stays closed).
  explicit Counterpart(bool serve_publisher = true);
  ~Counterpart();
  Counterpart(const Counterpart&) = delete;
  Counterpart& operator=(const Counterpart&) = delete;

  int request_port() const { return request_port_; }
  int publish_port() const { return publish_port_; }

  // Decrypted request plaintexts in arrival order, and the raw frame count (each message must
  // arrive as exactly one frame).
  std::vector<std::string> requests() const;
  std::size_t frames() const;
  std::size_t multi_frame_messages() const;
  // Waits until at least n requests matched pred; returns whether they did within the time.
  bool WaitFor(std::size_t n, std::chrono::milliseconds timeout,
               const std::function<bool(const std::string&)>& pred = nullptr) const;
  std::size_t Count(const std::function<bool(const std::string&)>& pred) const;

  // Waits until a subscriber for `topic` is attached to the publishing socket.
  bool WaitForSubscriber(std::string_view topic, std::chrono::milliseconds timeout) const;

  // Publishes "user SPACE Base64(AES(plaintext))"; PublishFrame sends the bytes as they are.
  void Publish(std::string_view user, std::string_view plaintext);
  void PublishFrame(std::string_view frame);
  // Waits until everything published so far has been handed to the socket.
  bool Drain(std::chrono::milliseconds timeout) const;

  // Whether each keep-alive is echoed back to its user as it came, as some servers do (off at first).
  void EchoKeepAlives(bool on);

  // Closes both sockets (the server goes away) / binds the same ports again.
  void Stop();
  void Restart();

 private:
  void Bind();
  void Run();

  bool serve_publisher_;
  void* ctx_;
  void* router_ = nullptr;
  void* xpub_ = nullptr;
  int request_port_ = 0;
  int publish_port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<std::string> requests_;
  std::vector<std::string> subscriptions_;
  std::vector<std::string> outbox_;
  std::size_t frames_ = 0;
  std::size_t multi_frame_ = 0;
  bool running_ = false;
  bool echo_ = false;
};

}  // namespace tarnel::test
