#include "link.h"

#include <zmq.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "codec/cipher.h"
#include "output.h"
#include "wire.h"

namespace counterpart {

Link::Link(std::string address, int request_port, int publish_port, bool drop_when_full)
    : address_(std::move(address)), request_port_(request_port), publish_port_(publish_port),
      drop_when_full_(drop_when_full), ctx_(zmq_ctx_new()) {
  Open();
}

Link::~Link() {
  Close();
  zmq_ctx_term(ctx_);
}

void Link::Open() {
  if (router_ != nullptr) return;
  router_ = zmq_socket(ctx_, ZMQ_ROUTER);
  // XPUB: subscriptions are visible, so answers to a user whose subscription has not arrived yet
  // wait for it instead of being dropped.
  pub_ = zmq_socket(ctx_, ZMQ_XPUB);
  const int linger = 0;
  zmq_setsockopt(router_, ZMQ_LINGER, &linger, sizeof linger);
  zmq_setsockopt(pub_, ZMQ_LINGER, &linger, sizeof linger);
  // A full queue to a subscriber makes a send fail with EAGAIN instead of dropping the message.
  const int nodrop = drop_when_full_ ? 0 : 1;
  zmq_setsockopt(pub_, ZMQ_XPUB_NODROP, &nodrop, sizeof nodrop);
  Bind(router_, request_port_);
  Bind(pub_, publish_port_);
}

void Link::Close() {
  if (router_ == nullptr) return;
  while (!waiting_.empty()) DropWaiting(waiting_.begin()->first, "the sockets close");
  zmq_close(router_);
  zmq_close(pub_);
  router_ = pub_ = nullptr;
  reopened_ = true;
  // A front end subscribes again when it reconnects.
  subscribed_.clear();
}

void Link::Bind(void* sock, int port) {
  const std::string endpoint = "tcp://" + address_ + ":" + std::to_string(port);
  // Binding again right after a close may find the port still held for a moment.
  for (int attempt = 0;; ++attempt) {
    if (zmq_bind(sock, endpoint.c_str()) == 0) return;
    if (attempt == 50 || !reopened_) break;
    zmq_poll(nullptr, 0, 100);
  }
  Fail(1, "cannot bind " + endpoint + ": " + zmq_strerror(zmq_errno()));
}

bool Link::Receive(std::string& plain, int timeout_ms, bool reading) {
  if (router_ == nullptr) {
    zmq_poll(nullptr, 0, timeout_ms);
    return false;
  }
  // ZeroMQ says nothing when a subscriber's queue has room again, so waiting messages are tried
  // again every few milliseconds.
  Flush();
  if (!waiting_.empty() && timeout_ms > 2) timeout_ms = 2;
  zmq_pollitem_t items[2] = {{pub_, 0, ZMQ_POLLIN, 0}, {router_, 0, ZMQ_POLLIN, 0}};
  if (zmq_poll(items, reading ? 2 : 1, timeout_ms) <= 0) return false;
  zmq_msg_t msg;
  zmq_msg_init(&msg);
  if (items[0].revents & ZMQ_POLLIN) {
    zmq_msg_recv(&msg, pub_, 0);
    const std::string sub(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg));
    if (!sub.empty() && sub[0] == 1) OnSubscribe(sub.substr(1));
    if (!sub.empty() && sub[0] == 0) OnUnsubscribe(sub.substr(1));
  }
  if (!reading || !(items[1].revents & ZMQ_POLLIN) || zmq_msg_recv(&msg, router_, 0) < 0) {
    zmq_msg_close(&msg);
    return false;
  }
  std::string payload;
  while (zmq_msg_more(&msg)) {
    zmq_msg_recv(&msg, router_, 0);
    payload.assign(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg));
  }
  zmq_msg_close(&msg);
  plain = tarnel::DecryptTransport(payload);
  return true;
}

void Link::Publish(const std::string& user, const std::string& plain) {
  const std::string frame = user + " " + tarnel::EncryptTransport(plain);
  Print("out", plain);
  if (Subscribed(user)) {
    Send(user, frame);
    return;
  }
  pending_.emplace_back(user, frame);
}

long long Link::Session(const std::string& user) const {
  const auto it = sessions_.find(user);
  const long long seen = it == sessions_.end() ? 0 : it->second;
  return Subscribed(user) ? seen : seen + 1;
}

void Link::PublishTo(const std::string& user, const std::string& plain, long long session) {
  if (Session(user) == session) {
    Publish(user, plain);
    return;
  }
  const Request r = Parse(plain);
  Note("dropped for " + user + ": its front end has gone since (function id " + std::to_string(r.func) + ")");
}

void Link::Send(const std::string& user, std::string frame) {
  auto it = waiting_.find(user);
  if (it == waiting_.end()) {
    if (TrySend(frame)) return;
    Note("publishing to " + user + " waits: its front end reads slowly");
    it = waiting_.emplace(user, std::deque<std::string>{}).first;
  }
  it->second.push_back(std::move(frame));
}

bool Link::TrySend(const std::string& frame) {
  if (zmq_send(pub_, frame.data(), frame.size(), ZMQ_DONTWAIT) >= 0) return true;
  return zmq_errno() != EAGAIN;  // any other failure is not one that waiting mends
}

void Link::Flush() {
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    auto& queue = it->second;
    while (!queue.empty() && TrySend(queue.front())) queue.pop_front();
    if (queue.empty()) {
      Note("publishing to " + it->first + " goes on: its front end took what waited");
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
}

void Link::DropWaiting(const std::string& user, const char* why) {
  const auto it = waiting_.find(user);
  if (it == waiting_.end()) return;
  Note(std::to_string(it->second.size()) + " messages for " + user + " dropped: " + why);
  waiting_.erase(it);
}

bool Link::Subscribed(const std::string& user) const {
  return std::find(subscribed_.begin(), subscribed_.end(), user) != subscribed_.end();
}

std::vector<std::string> Link::TakeNewSubscribers() { return std::exchange(new_subscribers_, {}); }

// XPUB reports a topic's end when its last subscriber leaves: answers for a front end that comes
// back under that name must wait for its new subscription, or they go out before it listens.
void Link::OnUnsubscribe(const std::string& user) {
  const auto it = std::find(subscribed_.begin(), subscribed_.end(), user);
  if (it != subscribed_.end()) subscribed_.erase(it);
  DropWaiting(user, "its front end has gone");
}

void Link::OnSubscribe(const std::string& user) {
  subscribed_.push_back(user);
  new_subscribers_.push_back(user);
  ++sessions_[user];
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->first == user) {
      Send(user, std::move(it->second));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace counterpart
