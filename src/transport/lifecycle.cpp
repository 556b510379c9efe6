// ReqCV_Init and ReqCV_Exit: the process-wide state, the threads, the send socket.
#include <tarnel/tarnel.h>
#include <zmq.h>

#include <cstdio>
#include <cstring>

#include "receive/receive_thread.h"
#include "runlog/runlog.h"
#include "texts.h"
#include "transport/library.h"
#include "transport/link_settings.h"
#include "transport/local_address.h"
#include "transport/monitor.h"

namespace tarnel {
namespace {

static_assert(sizeof(CallbackTable) == sizeof(SlotTable), "the callback table holds 681 pointers");

void CopyCut31(char (&dst)[32], const char* src) {
  std::memset(dst, 0, sizeof dst);
  std::strncpy(dst, src, sizeof dst - 1);
}

const char* OrNull(const char* s) { return s != nullptr ? s : "(null)"; }

// Waits at most 200 ms and logs the result; true when the thread ended.
bool AwaitThread(platform::Thread* t, const char* label) {
  const int r = platform::WaitThread(t, 200);
  char line[64];
  std::snprintf(line, sizeof line, "%s%d", label, r);
  LogText(line);
  return r == platform::kWaitEnded;
}

// Releases a handle left open by an earlier stop whose thread had not ended in time.
void ForgetThread(platform::Thread*& t) {
  platform::CloseThread(t);
  t = nullptr;
}

// The running instance's context, which no thread can make a socket in after this.
void* TakeContext() {
  LibraryState& s = State();
  std::lock_guard<std::mutex> lock(s.ctx_mutex);
  void* ctx = s.ctx;
  s.ctx = nullptr;
  return ctx;
}

unsigned EndContext(void* ctx) {
  zmq_ctx_term(ctx);
  return 0;
}

// Waits until the context of an instance stopped from a callback has ended, that is until every
// thread of that instance has left its loop, so that a new instance cannot wake them again.
void AwaitEndedContext() {
  LibraryState& s = State();
  if (s.context_end_thread == nullptr) return;
  while (platform::WaitThread(s.context_end_thread, 1000) == platform::kWaitTimedOut) {
  }
  ForgetThread(s.context_end_thread);
  // Every thread has left its loop now, and ends at once. Waiting for it orders what it last read
  // of the state before the new start writes it, also for a reader that cannot see ZeroMQ's own
  // ordering (ThreadSanitizer).
  for (platform::Thread*& t : s.ending_threads) {
    while (platform::WaitThread(t, 1000) == platform::kWaitTimedOut) {
    }
    ForgetThread(t);
  }
  s.ending_threads.clear();
}

// Stopped from a callback, on the receive thread or a monitor: that thread cannot wait for itself,
// and the context cannot end while its socket is open. Every thread leaves its loop on the stop
// flag once its callback returns; the context ends on a thread of its own after them.
void StopFromCallback() {
  LibraryState& s = State();
  s.stop.store(1);
  for (platform::Thread* t : {s.recv_thread, s.recv_monitor_thread.exchange(nullptr), s.send_monitor_thread})
    if (t != nullptr) s.ending_threads.push_back(t);
  s.recv_thread = nullptr;
  s.send_monitor_thread = nullptr;
  {
    std::lock_guard<std::mutex> lock(s.send_mutex);
    if (s.send_socket != nullptr) {
      zmq_close(s.send_socket);
      s.send_socket = nullptr;
    }
  }
  if (void* ctx = TakeContext()) s.context_end_thread = platform::StartThread(EndContext, ctx);
  s.send_connected.store(0);
  s.recv_connected.store(0);
  s.started = false;
}

void Stop() {
  LibraryState& s = State();
  if (platform::OnLibraryThread()) {
    StopFromCallback();
    return;
  }
  s.stop.store(1);
  if (s.recv_thread != nullptr && AwaitThread(s.recv_thread, text::kExitRecvThread)) ForgetThread(s.recv_thread);
  if (platform::Thread* m = s.recv_monitor_thread.load()) {
    if (AwaitThread(m, text::kExitRecvMonitor)) {
      platform::CloseThread(m);
      s.recv_monitor_thread.store(nullptr);
    }
  }
  {
    std::lock_guard<std::mutex> lock(s.send_mutex);
    if (s.send_socket != nullptr) {
      zmq_close(s.send_socket);
      s.send_socket = nullptr;  // later requests answer -902 instead of touching a closed socket
    }
  }
  if (s.send_monitor_thread != nullptr) {
    AwaitThread(s.send_monitor_thread, text::kExitSendMonitor);
    ForgetThread(s.send_monitor_thread);
  }
  if (void* ctx = TakeContext()) zmq_ctx_term(ctx);
  s.send_connected.store(0);
  s.recv_connected.store(0);
  s.started = false;
}

int FailSendSocket(const char* text) {
  LibraryState& s = State();
  LogText(text);
  std::lock_guard<std::mutex> lock(s.send_mutex);
  zmq_close(s.send_socket);
  s.send_socket = nullptr;
  return 0;
}

}  // namespace

void* OpenSocketIn(void* ctx, int type, bool& stopped) {
  LibraryState& s = State();
  std::lock_guard<std::mutex> lock(s.ctx_mutex);
  stopped = ctx == nullptr || s.ctx != ctx;
  return stopped ? nullptr : zmq_socket(ctx, type);
}

LibraryState& State() {
  // Never destroyed: the library's threads read it until they end, and a host may exit without
  // calling ReqCV_Exit first.
  static LibraryState* state = new LibraryState;
  return *state;
}

}  // namespace tarnel

int32_t ReqCV_Init(const char* szIP, int32_t iSendPort, int32_t iRcvPort, const char* szUser, char mode,
                   const CallbackTable* callbacks) {
  using namespace tarnel;
  LibraryState& s = State();
  LogText(text::kInitBegin);
  if (szIP == nullptr || *szIP == '\0' || szUser == nullptr || *szUser == '\0' || iSendPort < 1 || iRcvPort < 1 ||
      callbacks == nullptr) {
    LogFormat(512, text::kInitArgError, OrNull(szIP), OrNull(szUser), iSendPort, iRcvPort);
    return -1;
  }
  // A callback runs on a thread of the running instance, and a start over would have to wait for
  // that very thread to leave its loop: refused, with nothing changed.
  if (platform::OnLibraryThread()) {
    LogText(text::kInitInCallback);
    return -1;
  }
  if (s.started) Stop();
  AwaitEndedContext();
  // Handles of threads that outlived an earlier stop are let go; those threads end on their own.
  if (s.recv_thread != nullptr) ForgetThread(s.recv_thread);
  if (platform::Thread* m = s.recv_monitor_thread.exchange(nullptr)) platform::CloseThread(m);

  CopyCut31(s.server, szIP);
  CopyCut31(s.user, szUser);
  s.mode = mode;
  s.send_port = iSendPort;
  s.recv_port = iRcvPort;
  std::memcpy(s.slots.data(), callbacks, sizeof s.slots);

  CopyCut31(s.local_ip, FindLocalAddress(s.server).c_str());
  LogFormat(512, text::kInitParams, s.user, s.local_ip, s.server, s.send_port, s.recv_port);

  s.stop.store(0);
  s.send_connected.store(0);
  s.recv_connected.store(0);
  {
    std::lock_guard<std::mutex> lock(s.link_mutex);
    s.connection_state = 0;
  }
  s.registration_pending.store(1);
  s.answer_unconfirmed.store(0);
  s.echo_seen.store(0);
  s.started = true;

  {
    std::lock_guard<std::mutex> lock(s.ctx_mutex);
    s.ctx = zmq_ctx_new();
  }
  if (s.ctx == nullptr) {
    LogText(text::kCtxError);
    return -2;
  }
  s.recv_thread = StartReceiveThread(s.ctx);
  if (s.recv_thread == nullptr) {
    LogText(text::kRecvThreadError);
    return -3;
  }
  void* sock = zmq_socket(s.ctx, ZMQ_DEALER);
  if (sock == nullptr) {
    LogText(text::kSocketNull);
    return -4;
  }
  {
    std::lock_guard<std::mutex> lock(s.send_mutex);
    s.send_socket = sock;
  }
  if (zmq_socket_monitor(sock, "inproc://monitor.send", ZMQ_EVENT_ALL) != 0) {
    LogText(text::kSendMonitorAttachError);
    return -5;
  }
  s.send_monitor_thread = StartSendMonitor(s.ctx);
  if (s.send_monitor_thread == nullptr) {
    LogText(text::kSendMonitorThreadError);
    return -6;
  }
  ApplyLinkOptions(sock, kSendSideName, true);
  char endpoint[256];
  std::snprintf(endpoint, sizeof endpoint, "tcp://%.31s:%d", s.server, s.send_port);
  if (zmq_connect(sock, endpoint) != 0) return FailSendSocket(text::kSendConnectError) - 7;
  const int linger = 0;
  if (zmq_setsockopt(sock, ZMQ_LINGER, &linger, sizeof linger) != 0)
    return FailSendSocket(text::kSendLingerError) - 8;
  LogText(text::kInitOk);
  return 0;
}

int32_t ReqCV_Exit(void) {
  using namespace tarnel;
  LogText(text::kExitBegin);
  if (State().started) Stop();
  LogText(text::kExitOk);
  return 0;
}
