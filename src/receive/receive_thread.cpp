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

constexpr std::int64_t kKeepAliveEveryMs = 15000;

bool SetOption(void* sock, int option, int value, const char* failure) {
  if (zmq_setsockopt(sock, option, &value, sizeof value) >= 0) return true;
  LogText(failure);
  zmq_close(sock);
  return false;
}

unsigned ReceiveMain(void*) {
  LibraryState& s = State();
  LogText(text::kRecvStart);
  if (s.ctx == nullptr) {
    LogText(text::kRecvNoCtx);
    return 0;
  }
  void* sock = zmq_socket(s.ctx, ZMQ_SUB);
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
  platform::Thread* monitor = StartRecvMonitor();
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
  std::int64_t keepalive_at = platform::MonotonicMs();
  zmq_msg_t msg;
  zmq_msg_init(&msg);
  while (s.stop.load() == 0) {
    const std::int64_t now = platform::MonotonicMs();
    if (now - keepalive_at >= kKeepAliveEveryMs) {
      SendKeepAlive();
      keepalive_at = now;
    }
    // Messages are taken whole, however long.
    const int n = zmq_msg_recv(&msg, sock, 0);
    if (n <= 0) continue;
    receiver.Process(std::string_view(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg)));
  }
  zmq_msg_close(&msg);
  zmq_close(sock);
  LogText(text::kRecvExit);
  return 0;
}

}  // namespace

platform::Thread* StartReceiveThread() { return platform::StartThread(ReceiveMain, nullptr); }

}  // namespace tarnel
