// Connection monitoring: one thread per socket reads its ZeroMQ monitor events and keeps one
// connected flag; OnLinkStateChange turns flag changes into log lines, the one-time terminal
// registration and the caller's connected/disconnected slots.
#include "transport/monitor.h"

#include <zmq.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runlog/runlog.h"
#include "texts.h"
#include "transport/library.h"
#include "transport/link_settings.h"

namespace tarnel {
namespace {

constexpr int kSlotConnected = 37;
constexpr int kSlotDisconnected = 38;

struct Side {
  const char* endpoint;
  std::atomic<std::uint8_t> LibraryState::*flag;
  bool answer_side;
  const char* start_text;
  const char* end_text;
};

const Side kSendSide{"inproc://monitor.send", &LibraryState::send_connected, false, text::kMonitorSendStart,
                     text::kMonitorSendEnd};
const Side kRecvSide{"inproc://monitor.recv", &LibraryState::recv_connected, true, text::kMonitorRecvStart,
                     text::kMonitorRecvEnd};

void CallEvent(int slot) {
  if (Slot s = State().slots[slot]) s();
}

// A server on a ZeroMQ older than 4.2 speaks ZMTP 3.0, which has no heartbeat command: it never
// answers one, so each request connection is dropped by the heartbeat time-out as soon as the
// first heartbeat goes unanswered, however well the server works. Seen from here: a connection
// whose handshake completed is dropped after one heartbeat interval and the time-out, nothing
// else. Twice in a row, and the request socket goes on without heartbeats for this run.
class OldPeerWatch {
 public:
  void Up(std::int64_t now) { up_at_ = now; }
  // True when heartbeats were just turned off.
  bool Down(std::int64_t now) {
    if (up_at_ < 0 || off_) return false;
    const LinkSettings& link = Link();
    const std::int64_t lived = now - up_at_;
    up_at_ = -1;
    const bool silent = link.heartbeats() && lived >= link.heartbeat_timeout_ms &&
                        lived <= link.heartbeat_ms + link.heartbeat_timeout_ms + kSlackMs;
    drops_ = silent ? drops_ + 1 : 0;
    if (drops_ < 2) return false;
    off_ = true;
    return true;
  }

 private:
  static constexpr std::int64_t kSlackMs = 1000;
  std::int64_t up_at_ = -1;
  int drops_ = 0;
  bool off_ = false;
};

// The session keeps the options of its connect, so the endpoint is connected anew without them.
void TurnHeartbeatsOff() {
  LibraryState& s = State();
  LogText(text::kHeartbeatsOff);
  char endpoint[256];
  std::snprintf(endpoint, sizeof endpoint, "tcp://%.31s:%d", s.server, s.send_port);
  std::lock_guard<std::mutex> lock(s.send_mutex);
  if (s.send_socket == nullptr) return;
  const int off = 0;
  zmq_setsockopt(s.send_socket, ZMQ_HEARTBEAT_IVL, &off, sizeof off);
  zmq_disconnect(s.send_socket, endpoint);
  if (zmq_connect(s.send_socket, endpoint) != 0) LogText(text::kSendConnectError);
}

// What a monitor thread is started with; the thread frees it.
struct MonitorStart {
  const Side* side;
  void* ctx;
};

unsigned MonitorMain(void* arg) {
  const MonitorStart start = *static_cast<MonitorStart*>(arg);
  delete static_cast<MonitorStart*>(arg);
  const Side& side = *start.side;
  LibraryState& s = State();
  LogText(side.start_text);
  bool stopped = false;
  void* sock = OpenSocketIn(start.ctx, ZMQ_PAIR, stopped);
  if (sock == nullptr) return 0;
  const int timeout = kReceiveTimeoutMs;
  if (zmq_setsockopt(sock, ZMQ_RCVTIMEO, &timeout, sizeof timeout) != 0 || zmq_connect(sock, side.endpoint) != 0) {
    zmq_close(sock);
    return 0;
  }
  std::atomic<std::uint8_t>& flag = s.*side.flag;
  bool was_set = flag.load() != 0;
  const int up_event = LinkUpEvent();
  OldPeerWatch old_peer;
  MonitorEvent event;
  while (s.stop.load() == 0) {
    if (ReadMonitorEvent(sock, event) != 0) continue;
    if (event.number == up_event) {
      if (side.answer_side) s.recv_links.fetch_add(1);
      else old_peer.Up(platform::MonotonicMs());
      flag.exchange(1);
    }
    if (event.number == ZMQ_EVENT_DISCONNECTED) {
      flag.exchange(0);
      if (!side.answer_side && old_peer.Down(platform::MonotonicMs())) TurnHeartbeatsOff();
    }
    const bool is_set = flag.load() != 0;
    if (is_set != was_set) OnLinkStateChange();
    was_set = is_set;
  }
  zmq_close(sock);
  LogText(side.end_text);
  return 0;
}

}  // namespace

int ReadMonitorEvent(void* socket, MonitorEvent& event) {
  zmq_msg_t msg;
  zmq_msg_init(&msg);
  if (zmq_msg_recv(&msg, socket, 0) == -1) {
    zmq_msg_close(&msg);
    return -1;
  }
  if (zmq_msg_size(&msg) >= 6) {
    const auto* data = static_cast<const unsigned char*>(zmq_msg_data(&msg));
    std::memcpy(&event.number, data, sizeof event.number);
    std::memcpy(&event.value, data + 2, sizeof event.value);
  }
  const bool more = zmq_msg_more(&msg) != 0;
  zmq_msg_close(&msg);
  if (!more) return -2;

  zmq_msg_init(&msg);
  if (zmq_msg_recv(&msg, socket, 0) == -1) {
    zmq_msg_close(&msg);
    return -3;
  }
  const std::size_t n = std::min(zmq_msg_size(&msg), sizeof event.address - 1);
  if (n != 0) std::memcpy(event.address, zmq_msg_data(&msg), n);
  event.address[n] = '\0';
  const bool extra = zmq_msg_more(&msg) != 0;
  zmq_msg_close(&msg);
  return extra ? -4 : 0;
}

void OnLinkStateChange() {
  LibraryState& s = State();
  std::lock_guard<std::mutex> lock(s.link_mutex);
  const int send = s.send_connected.load() != 0;
  const int recv = AnswerLinkUp(s);
  LogFormat(128, text::kLinkChanged, send, recv);
  if (send && recv) {
    LogFormat(128, text::kLinkUp, send, recv);
    if (s.registration_pending.load() != 0) {
      if (SendTerminalRegistration() != 0) LogText(text::kRegisterFailed);
      s.registration_pending.exchange(0);
    }
    if (s.connection_state != 1) {
      s.connection_state = 1;
      CallEvent(kSlotConnected);
    }
  } else {
    LogText(text::kLinkDown);
    if (s.connection_state == 1) {
      s.connection_state = 2;
      // A server that echoes the keep-alive lets the library see its answer connection work: once
      // a link is lost, the connection that the answers come on must deliver again before the
      // library counts as connected, as it may be hung while the other one comes back.
      if (s.echo_seen.load() != 0 && Link().echo_timeout_ms != 0) s.answer_unconfirmed.store(1);
      CallEvent(kSlotDisconnected);
    }
  }
}

namespace {
platform::Thread* StartMonitor(const Side& side, void* ctx) {
  auto* start = new MonitorStart{&side, ctx};
  platform::Thread* t = platform::StartThread(MonitorMain, start);
  if (t == nullptr) delete start;
  return t;
}
}  // namespace

platform::Thread* StartSendMonitor(void* ctx) { return StartMonitor(kSendSide, ctx); }
platform::Thread* StartRecvMonitor(void* ctx) { return StartMonitor(kRecvSide, ctx); }

}  // namespace tarnel
