// The process-wide library state that ReqCV_Init writes and the other parts read, and the send path.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tarnel {

inline constexpr int kSlotCount = 681;
using Slot = void (*)();
using SlotTable = std::array<Slot, kSlotCount>;

inline constexpr int kReceiveTimeoutMs = 100;

struct LibraryState {
  // Written by ReqCV_Init before any thread starts, read-only afterwards.
  char server[32] = {};
  char user[32] = {};
  char local_ip[32] = {};
  char mode = 0;
  std::int32_t send_port = 0;
  std::int32_t recv_port = 0;
  SlotTable slots{};

  // The messaging context; written under ctx_mutex, which the library's threads hold while they
  // make their sockets in it (see OpenSocketIn).
  void* ctx = nullptr;
  std::mutex ctx_mutex;
  platform::Thread* recv_thread = nullptr;
  platform::Thread* send_monitor_thread = nullptr;
  std::atomic<platform::Thread*> recv_monitor_thread{nullptr};
  // Ends the context of an instance stopped from one of its own callbacks (see Stop), and that
  // instance's threads, which the next start waits for once the context has ended.
  platform::Thread* context_end_thread = nullptr;
  std::vector<platform::Thread*> ending_threads;

  // The send socket; read and written only under send_mutex, which also serialises every send.
  void* send_socket = nullptr;
  std::mutex send_mutex;

  std::atomic<std::uint8_t> stop{0};
  std::atomic<std::uint8_t> send_connected{0};
  std::atomic<std::uint8_t> recv_connected{0};
  std::atomic<std::uint8_t> registration_pending{0};

  // The keep-alive echo watch. The answer link counts as up only while its connected flag is set
  // and answer_unconfirmed is clear. A server that has echoed a keep-alive (echo_seen) is expected
  // to go on; once it misses, or once a link is lost while it echoes, the answer connection is
  // unconfirmed until it delivers a message again (see the receive thread). recv_links counts the
  // answer socket's completed connections, so that a delivery can be told to come from a new one.
  std::atomic<std::uint8_t> answer_unconfirmed{0};
  std::atomic<std::uint8_t> echo_seen{0};
  std::atomic<std::uint32_t> recv_links{0};

  // Changed only under link_mutex by OnLinkStateChange: 0 never connected, 1 connected, 2 lost.
  int connection_state = 0;
  std::mutex link_mutex;

  bool started = false;  // ReqCV_Init got past its argument checks and Exit has not run since
};

LibraryState& State();

// The one send operation: checks, encrypts, sends one frame without blocking, reports.
// 0, -901 (no text), -902 (no socket), -903 (a link is down) or the send result - 100.
// With masked_from set, the report lines show the text up to there followed by ":#:***".
int Func_Send(std::string_view message, std::size_t masked_from = std::string_view::npos);

// Whether the answer link counts as up: its connection reported and not waiting to prove itself.
inline bool AnswerLinkUp(const LibraryState& s) { return s.recv_connected.load() != 0 && s.answer_unconfirmed.load() == 0; }

// A socket of `type` in the context `ctx` a thread was started with, if that context is still the
// running instance's: a thread that starts late, after its instance was stopped, must not make a
// socket in a context that is ending or gone. Null otherwise; `stopped` tells which.
void* OpenSocketIn(void* ctx, int type, bool& stopped);

// Library messages of the connection.
int SendTerminalRegistration();
int SendKeepAlive();
void OnLinkStateChange();

}  // namespace tarnel
