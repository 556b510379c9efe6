// The two sockets a strategy server offers: requests arrive on a ROUTER, answers leave on an XPUB
// whose subscriptions say which users are listening.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>


namespace counterpart {

class Link {
 public:
  // With drop_when_full a front end that reads too slowly loses what its queue cannot take, as
  // with a production server's publisher; without it publishing waits for that front end (the
  // loop goes on, and only that user's messages queue up).
  Link(std::string address, int request_port, int publish_port, bool drop_when_full = false);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Waits up to timeout_ms for one request; subscriptions are taken on the way. With reading off,
  // only subscriptions are taken and requests wait in the socket.
  bool Receive(std::string& plain, int timeout_ms, bool reading = true);
  // Publishes under `user`, or keeps the message until that user subscribes.
  void Publish(const std::string& user, const std::string& plain);
  // The session of `user` that a message published now goes to: its current subscription, or the
  // next one while it has none.
  long long Session(const std::string& user) const;
  // Publishes only while `session` is still the user's session; a message for a front end that
  // has gone is dropped with a note, never handed to the next one under the same name.
  void PublishTo(const std::string& user, const std::string& plain, long long session);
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
  // Sends to a subscribed user, behind what already waits for it.
  void Send(const std::string& user, std::string frame);
  bool TrySend(const std::string& frame);
  // Sends what waits, as far as the front ends take it.
  void Flush();
  void DropWaiting(const std::string& user, const char* why);

  std::string address_;
  int request_port_, publish_port_;
  bool drop_when_full_;
  void* ctx_;
  void* router_ = nullptr;
  void* pub_ = nullptr;
  bool reopened_ = false;  // the ports were ours before
  std::map<std::string, std::deque<std::string>> waiting_;  // user -> frames a slow front end has not taken
  std::map<std::string, long long> sessions_;              // user -> subscriptions seen
  std::vector<std::string> subscribed_;
  std::vector<std::string> new_subscribers_;
  std::vector<std::pair<std::string, std::string>> pending_;
};

}  // namespace counterpart
