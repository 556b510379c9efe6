// The two sockets a strategy server offers: requests arrive on a ROUTER, answers leave on an XPUB
// whose subscriptions say which users are listening.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "wire.h"

namespace counterpart {

class Link {
 public:
  Link(std::string address, int request_port, int publish_port, Output output);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Waits up to timeout_ms for one request; subscriptions are taken on the way. With reading off,
  // only subscriptions are taken and requests wait in the socket.
  bool Receive(std::string& plain, int timeout_ms, bool reading = true);
  // Publishes under `user`, or keeps the message until that user subscribes.
  void Publish(const std::string& user, const std::string& plain);
  bool Subscribed(const std::string& user) const;
  // Users whose subscription arrived since the last call.
  std::vector<std::string> TakeNewSubscribers();
  const std::vector<std::string>& Subscribers() const { return subscribed_; }

  // Closes both sockets (every connection drops) / binds them again on the same ports.
  void Close();
  void Open();
  bool open() const { return router_ != nullptr; }

 private:
  void Bind(void* sock, int port);
  void OnSubscribe(const std::string& user);
  void OnUnsubscribe(const std::string& user);

  std::string address_;
  int request_port_, publish_port_;
  Output output_;
  void* ctx_;
  void* router_ = nullptr;
  void* pub_ = nullptr;
  bool reopened_ = false;  // the ports were ours before
  std::vector<std::string> subscribed_;
  std::vector<std::string> new_subscribers_;
  std::vector<std::pair<std::string, std::string>> pending_;
};

}  // namespace counterpart
