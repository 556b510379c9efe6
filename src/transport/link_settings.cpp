#include "transport/link_settings.h"

#include <zmq.h>

#include <cstdlib>

#include "platform/platform.h"
#include "runlog/runlog.h"
#include "texts.h"

namespace tarnel {
namespace {

// A plain decimal number within [lo, hi]; anything else (sign, spaces, too many digits) is refused.
void Read(const char* name, int& dst, int lo, int hi, bool zero_allowed, std::vector<std::string>& ignored) {
  const char* v = std::getenv(name);
  if (v == nullptr) return;
  long long n = 0;
  int digits = 0;
  for (const char* p = v; *p != '\0'; ++p, ++digits) {
    if (*p < '0' || *p > '9' || digits == 9) {
      digits = -1;
      break;
    }
    n = n * 10 + (*p - '0');
  }
  if (digits > 0 && ((n >= lo && n <= hi) || (zero_allowed && n == 0))) {
    dst = static_cast<int>(n);
    return;
  }
  ignored.emplace_back(name);
}

LinkSettings ReadAll() {
  LinkSettings s;
  Read("TARNEL_HEARTBEAT_MS", s.heartbeat_ms, 100, 600000, true, s.ignored);
  Read("TARNEL_HEARTBEAT_TIMEOUT_MS", s.heartbeat_timeout_ms, 100, 600000, false, s.ignored);
  Read("TARNEL_RECONNECT_MS", s.reconnect_ms, 100, 60000, false, s.ignored);
  Read("TARNEL_ECHO_TIMEOUT_MS", s.echo_timeout_ms, 100, 600000, true, s.ignored);
  Read("TARNEL_STDOUT", s.stdout_lines, 0, 1, true, s.ignored);
  if (const char* dir = std::getenv("TARNEL_LOG_DIR")) {
    s.log_dir = dir;
    s.log_dir_set = true;
  }
  return s;
}

// The settings that act through the platform take effect as they are read.
LinkSettings Applied(LinkSettings s) {
  platform::StandardOutputOn().store(s.stdout_lines != 0);
  return s;
}

LinkSettings& Instance() {
  // Never destroyed: threads of a host that exits without ReqCV_Exit may still read it.
  static LinkSettings* s = new LinkSettings(Applied(ReadAll()));
  return *s;
}

struct Option {
  int option;
  const char* name;
  int value;
};

}  // namespace

const LinkSettings& Link() { return Instance(); }

void ReloadLinkSettings() { Instance() = Applied(ReadAll()); }

void SetKeepAliveMsForTests(int ms) { Instance().keepalive_ms = ms; }

int LinkUpEvent() { return Link().heartbeats() ? ZMQ_EVENT_HANDSHAKE_SUCCEEDED : ZMQ_EVENT_CONNECTED; }

void ApplyLinkOptions(void* socket, const char* side, bool request_socket) {
  const LinkSettings& s = Link();
  if (!s.heartbeats()) return;
  // A handshake that does not complete within the time-out is given up. A connect attempt is
  // abandoned after two reconnect intervals (one SYN retransmission) instead of the kernel's
  // minutes of back-off, and the interval never grows.
  const Option common[] = {
      {ZMQ_HANDSHAKE_IVL, "ZMQ_HANDSHAKE_IVL", s.heartbeat_timeout_ms},
      {ZMQ_RECONNECT_IVL, "ZMQ_RECONNECT_IVL", s.reconnect_ms},
      {ZMQ_RECONNECT_IVL_MAX, "ZMQ_RECONNECT_IVL_MAX", s.reconnect_ms},
      {ZMQ_CONNECT_TIMEOUT, "ZMQ_CONNECT_TIMEOUT", 2 * s.reconnect_ms},
  };
  // Heartbeats run on the request connection only: a server that sends nothing, not even the
  // answer to a heartbeat, for the time-out is dropped by ZeroMQ. No time-to-live is sent: it
  // would arm a timer in the server's ZeroMQ, whose 4.3 releases can then abort the server when
  // it drops a connection it had stopped reading. The answer socket carries no heartbeat timer:
  // the ZeroMQ of Debian 12 aborts the process when a heartbeat falls due on a connection it had
  // stopped reading (the receive thread a full queue behind) and that was then cut. For the same
  // reason the request socket's inbound queue, which nothing reads and a server should never fill,
  // has no limit, so ZeroMQ never stops reading it.
  // Requests are queued only for a connection whose handshake completed, and what was queued for
  // a connection that dies is dropped with it rather than sent on the next one; the queue and the
  // kernel's buffer have fixed sizes, so what can be accepted while a link is stalled is bounded.
  const Option request[] = {
      {ZMQ_HEARTBEAT_IVL, "ZMQ_HEARTBEAT_IVL", s.heartbeat_ms},
      {ZMQ_HEARTBEAT_TIMEOUT, "ZMQ_HEARTBEAT_TIMEOUT", s.heartbeat_timeout_ms},
      {ZMQ_RCVHWM, "ZMQ_RCVHWM", 0},
      {ZMQ_IMMEDIATE, "ZMQ_IMMEDIATE", 1},
      {ZMQ_SNDHWM, "ZMQ_SNDHWM", kSendQueueMessages},
      {ZMQ_SNDBUF, "ZMQ_SNDBUF", kSendBufferBytes},
  };
  auto set = [&](const Option& o) {
    if (zmq_setsockopt(socket, o.option, &o.value, sizeof o.value) != 0)
      LogFormat(128, text::kLinkOptionRefused, side, o.name);
  };
  for (const Option& o : common) set(o);
  if (request_socket)
    for (const Option& o : request) set(o);
}

}  // namespace tarnel
