// The receive thread: owns the SUB socket, sends the keep-alive, and feeds every frame to the
// Receiver, which calls the caller's callbacks on this thread.
#include "receive/receive_thread.h"

#include <zmq.h>

#include <cstdio>
#include <cstring>

#include "receive/receiver.h"
#include "runlog/runlog.h"
#include "texts.h"
#include "transport/library.h"
#include "transport/link_settings.h"
#include "transport/monitor.h"

namespace tarnel {
namespace {

// The keep-alive and its echo, seen from the receive thread. A server may echo each keep-alive on
// the answer connection; once it has, an echo is due within the echo time-out of each keep-alive.
// A missing echo is judged only in a pass that found nothing to receive, so an echo that waits in
// the queue behind a callback that blocked still counts. The answer connection is then made anew,
// and counts as up again only once it has delivered a message; meanwhile the keep-alive goes every
// second so that its echo can prove the new connection.
class EchoWatch {
 public:
  EchoWatch(void* sock, const char* endpoint) : sock_(sock), endpoint_(endpoint) {}

  // Sends the keep-alive when it is due.
  void KeepAlive(std::int64_t now) {
    LibraryState& s = State();
    const bool unconfirmed = s.answer_unconfirmed.load() != 0;
    if (now - sent_at_ < (unconfirmed ? kProbeEveryMs : Link().keepalive_ms)) return;
    // While proving, only when it can go: a lost link would otherwise fill the run log.
    if (unconfirmed && (s.send_connected.load() == 0 || s.recv_connected.load() == 0)) return;
    sent_at_ = now;
    if (SendKeepAlive() == 0 && on() && s.echo_seen.load() != 0 && due_ < 0) due_ = now + Link().echo_timeout_ms;
  }

  // A message arrived; echo: it was the keep-alive's echo.
  void Delivered(bool echo) {
    LibraryState& s = State();
    if (s.answer_unconfirmed.load() != 0 && (!remade_ || s.recv_links.load() != links_at_remake_)) {
      remade_ = false;
      s.answer_unconfirmed.store(0);
      OnLinkStateChange();
    }
    if (echo) {
      s.echo_seen.store(1);
      due_ = -1;
    }
  }

  // Nothing was waiting to be received.
  void Idle(std::int64_t now) {
    if (due_ < 0 || now < due_ || !on()) return;
    LibraryState& s = State();
    due_ = -1;
    LogText(text::kEchoMissing);
    s.answer_unconfirmed.store(1);
    OnLinkStateChange();
    links_at_remake_ = s.recv_links.load();
    remade_ = true;
    zmq_disconnect(sock_, endpoint_);
    if (zmq_connect(sock_, endpoint_) < 0) LogText(text::kRecvConnectError);
  }

 private:
  static bool on() { return Link().echo_timeout_ms != 0; }

  void* sock_;
  const char* endpoint_;
  std::int64_t sent_at_ = platform::MonotonicMs();
  std::int64_t due_ = -1;  // when the outstanding echo is due; -1: none outstanding
  bool remade_ = false;
  std::uint32_t links_at_remake_ = 0;
};

bool SetOption(void* sock, int option, int value, const char* failure) {
  if (zmq_setsockopt(sock, option, &value, sizeof value) >= 0) return true;
  LogText(failure);
  zmq_close(sock);
  return false;
}

unsigned ReceiveMain(void* ctx) {
  LibraryState& s = State();
  LogText(text::kRecvStart);
  bool stopped = false;
  void* sock = OpenSocketIn(ctx, ZMQ_SUB, stopped);
  if (stopped) {
    LogText(text::kRecvNoCtx);
    return 0;
  }
  if (sock == nullptr) {
    LogText(text::kRecvSocketNull);
    return 0;
  }
  if (!SetOption(sock, ZMQ_TCP_KEEPALIVE, 1, text::kRecvOptKeepalive) ||
      !SetOption(sock, ZMQ_TCP_KEEPALIVE_IDLE, 10, text::kRecvOptKeepaliveIdle) ||
      !SetOption(sock, ZMQ_TCP_KEEPALIVE_CNT, 2, text::kRecvOptKeepaliveCnt) ||
      !SetOption(sock, ZMQ_TCP_KEEPALIVE_INTVL, 2, text::kRecvOptKeepaliveIntvl) ||
      !SetOption(sock, ZMQ_RCVTIMEO, kReceiveTimeoutMs, text::kRecvOptRcvTimeo) ||
      !SetOption(sock, ZMQ_RCVHWM, 10000, text::kRecvOptRcvHwm))
    return 0;
  ApplyLinkOptions(sock, kRecvSideName, false);
  if (zmq_socket_monitor(sock, "inproc://monitor.recv", ZMQ_EVENT_ALL) != 0) {
    LogText(text::kRecvMonitorAttachError);
    zmq_close(sock);
    return 0;
  }
  platform::Thread* monitor = StartRecvMonitor(ctx);
  if (monitor == nullptr) {
    LogText(text::kRecvMonitorThreadError);
    zmq_close(sock);
    return 0;
  }
  s.recv_monitor_thread.store(monitor);

  char endpoint[256];
  std::snprintf(endpoint, sizeof endpoint, "tcp://%.31s:%d", s.server, s.recv_port);
  if (zmq_connect(sock, endpoint) < 0) {
    LogText(text::kRecvConnectError);
    zmq_close(sock);
    return 0;
  }
  if (zmq_setsockopt(sock, ZMQ_SUBSCRIBE, s.user, std::strlen(s.user)) < 0) {
    LogText(text::kRecvSubscribeError);
    zmq_close(sock);
    return 0;
  }

  Receiver receiver(s.user, s.mode, &s.slots);
  EchoWatch watch(sock, endpoint);
  zmq_msg_t msg;
  zmq_msg_init(&msg);
  while (s.stop.load() == 0) {
    watch.KeepAlive(platform::MonotonicMs());
    // Messages are taken whole, however long.
    const int n = zmq_msg_recv(&msg, sock, 0);
    if (n < 0) {
      watch.Idle(platform::MonotonicMs());
      continue;
    }
    if (n == 0) continue;
    const FrameOutcome outcome =
        receiver.Process(std::string_view(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg)));
    watch.Delivered(outcome == FrameOutcome::kKeepAlive);
  }
  zmq_msg_close(&msg);
  zmq_close(sock);
  LogText(text::kRecvExit);
  return 0;
}

}  // namespace

platform::Thread* StartReceiveThread(void* ctx) { return platform::StartThread(ReceiveMain, ctx); }

}  // namespace tarnel
