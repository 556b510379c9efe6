// Settings read once at load from the environment. Link health: transport heartbeats on the
// request socket, a bounded connect attempt and reconnect interval, and an explicit bound on the
// send queue; TARNEL_HEARTBEAT_MS=0 leaves both sockets with exactly the plain option set. Output:
// whether each message is shown on standard output, and where the run log goes.
#pragma once

#include <string>
#include <vector>

namespace tarnel {

struct LinkSettings {
  int heartbeat_ms = 5000;           // TARNEL_HEARTBEAT_MS: 0 or 100..600000
  int heartbeat_timeout_ms = 15000;  // TARNEL_HEARTBEAT_TIMEOUT_MS: 100..600000
  int reconnect_ms = 1000;           // TARNEL_RECONNECT_MS: 100..60000
  // TARNEL_ECHO_TIMEOUT_MS: 0 or 100..600000. Once the server has echoed a keep-alive, an echo is
  // expected within this time of each keep-alive; 0 turns the watch off.
  int echo_timeout_ms = 35000;
  int keepalive_ms = 15000;  // not a setting: the keep-alive period, shortened by tests only
  int stdout_lines = 1;      // TARNEL_STDOUT: 0 or 1
  // TARNEL_LOG_DIR: as given; empty when unset. Whether it is usable is found when the run log opens.
  std::string log_dir;
  bool log_dir_set = false;
  std::vector<std::string> ignored;  // names of the settings whose value was refused

  bool heartbeats() const { return heartbeat_ms != 0; }
};

// ZeroMQ's queue towards the server holds at most this many requests, and the kernel's send buffer
// of the request socket at most this many bytes, while heartbeats are on.
inline constexpr int kSendQueueMessages = 1000;
inline constexpr int kSendBufferBytes = 131072;

const LinkSettings& Link();

// Tests only, while the library is stopped: reads the environment again (the keep-alive period
// goes back to 15 s), or shortens the keep-alive period.
void ReloadLinkSettings();
void SetKeepAliveMsForTests(int ms);

// While the answer connection has to prove itself (after a missing echo or a lost link), the
// keep-alive goes this often, so that an echo can confirm the new connection soon.
inline constexpr int kProbeEveryMs = 1000;

// The side of a socket as its refusal lines name it.
inline constexpr char kSendSideName[] = "Socket_Send";
inline constexpr char kRecvSideName[] = "Thread_Recv";

// Sets the link-health options on a socket that is not connected yet (ZeroMQ copies a socket's
// options into a connection when it is made). Nothing when heartbeats are off. A refused option
// writes its own run-log line and the start goes on without it.
void ApplyLinkOptions(void* socket, const char* side, bool request_socket);

// The monitor event that raises a connected flag: the completed handshake when heartbeats are on
// (a TCP connection through a stalled relay is not a link), the TCP connection otherwise.
int LinkUpEvent();

}  // namespace tarnel
