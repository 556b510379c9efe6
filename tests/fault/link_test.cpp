// Link health through a fault relay: a hung server, a stalled relay, a cut connection, a host that
// is gone and a restarted server must each be reported (slot 38), make requests fail fast (-903)
// while they last, report nothing as connected while no messaging handshake completes, and be
// followed by a reconnection (slot 37) within the reconnect bound, with nothing sent twice, and no
// more accepted while the link stalled than the send queue's bound.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tarnel/tarnel.h>
#include <unistd.h>
#include <zmq.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "codec/cipher.h"
#include "counterpart.h"
#include "old_peer.h"
#include "relay.h"
#include "support.h"
#include "transport/library.h"
#include "transport/link_settings.h"

extern char** environ;

namespace tarnel::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

constexpr int kConnected = 37;
constexpr int kDisconnected = 38;

long long MsSince(Clock::time_point t) { return std::chrono::duration_cast<Ms>(Clock::now() - t).count(); }

// Short settings keep the suite quick (a time-out that a sanitizer build's load cannot reach by
// accident); a setting already in the environment wins, so a run with
// the defaults (TARNEL_HEARTBEAT_MS=5000 ...) measures the times a front end sees by default.
class ShortSettings {
 public:
  ShortSettings() {
    for (const auto& [name, value] : {std::pair{"TARNEL_HEARTBEAT_MS", "200"}, {"TARNEL_HEARTBEAT_TIMEOUT_MS", "1000"},
                                      {"TARNEL_RECONNECT_MS", "200"}, {"TARNEL_ECHO_TIMEOUT_MS", "1500"}})
      if (std::getenv(name) == nullptr) {
        setenv(name, value, 1);
        set_.push_back(name);
      }
    ReloadLinkSettings();
    // The keep-alive period is no setting: shortened with the echo time-out the suite sets, kept at
    // 15 s when a run gives the echo time-out to measure the defaults.
    for (const char* name : set_)
      if (std::string(name) == "TARNEL_ECHO_TIMEOUT_MS") SetKeepAliveMsForTests(300);
  }
  ~ShortSettings() {
    for (const char* name : set_) unsetenv(name);
    ReloadLinkSettings();
  }

 private:
  std::vector<const char*> set_;
};

// The server: the in-process counterpart, or tarnel-counterpart in a process of its own that can be
// stopped with SIGSTOP. Its requests are the plaintexts it received, in order.
class Server {
 public:
  explicit Server(bool own_process) {
    if (!own_process) {
      in_process_.emplace();
      return;
    }
    request_port_ = UnusedPort();
    publish_port_ = UnusedPort();
    out_ = "link_test_server_" + std::to_string(getpid()) + ".out";
    const std::string rq = std::to_string(request_port_), pb = std::to_string(publish_port_);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char* argv[] = {TARNEL_COUNTERPART_PATH, "--request-port", rq.c_str(), "--publish-port", pb.c_str(), nullptr};
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Server() {
    if (pid_ > 0) {
      kill(pid_, SIGCONT);
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      std::remove(out_.c_str());
    }
  }
  bool started() const { return in_process_ || pid_ > 0; }
  int request_port() const { return in_process_ ? in_process_->request_port() : request_port_; }
  int publish_port() const { return in_process_ ? in_process_->publish_port() : publish_port_; }
  pid_t pid() const { return pid_; }
  Counterpart& counterpart() { return *in_process_; }

  std::vector<std::string> Requests() const {
    if (in_process_) return in_process_->requests();
    std::vector<std::string> out;
    std::ifstream in(out_);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("<- ", 0) == 0) out.push_back(line.substr(3));
    return out;
  }
  bool Received(const std::string& tag, Ms bound) const {
    const auto end = Clock::now() + bound;
    do {
      for (const auto& r : Requests())
        if (r.size() > tag.size() + 3 && r.compare(r.size() - tag.size() - 3, tag.size() + 3, tag + ":#:") == 0)
          return true;
      std::this_thread::sleep_for(10ms);
    } while (Clock::now() < end);
    return false;
  }

 private:
  std::optional<Counterpart> in_process_;
  pid_t pid_ = -1;
  int request_port_ = 0, publish_port_ = 0;
  std::string out_;
};

// The tag of a log-out request: "...:#:10000014:#:<address>:#:<tag>:#:".
std::string TagOf(const std::string& r) {
  if (r.find(":#:10000014:#:") == std::string::npos || r.size() < 3) return {};
  const std::size_t end = r.size() - 3;
  const std::size_t at = r.rfind(":#:", end - 1);
  return at == std::string::npos ? std::string() : r.substr(at + 3, end - at - 3);
}

enum class Fault { kFreeze, kStopProcess, kReset, kFin, kHostGone, kRestart };

struct Scenario {
  const char* name;
  Fault fault;
  // Requests accepted before a stall was noticed may sit in the kernels' socket buffers (ours and the
  // far side's) when the connection is dropped; ZeroMQ cannot take them back, and they are delivered
  // if the stalled side resumes. A cut connection or a server that went away leaves none.
  bool stale_may_arrive;
};

// What can be accepted while a link is up but not moving: ZeroMQ's queue, our kernel send buffer
// and the far side's receive buffer (each doubled by the kernel), counted in the smallest request
// these tests send.
std::size_t AcceptedBound() {
  const std::size_t smallest = EncryptTransport("u1:#:7:#:1:#:1:#:1:#:10000014:#:1.2.3.4:#:f0:#:").size() + 2;
  return kSendQueueMessages + (2 * kSendBufferBytes + 2 * FaultRelay::kReceiveBuffer) / smallest;
}

class LinkHealth : public ::testing::Test {
 protected:
  void SetUp() override {
    rec_.ArmEvent(kConnected);
    rec_.ArmEvent(kDisconnected);
  }
  void TearDown() override { ReqCV_Exit(); }
  const CallbackTable* table() const { return reinterpret_cast<const CallbackTable*>(rec_.table()); }

  void Run(const Scenario& sc);

  ShortSettings settings_;
  Recorder rec_;
};

void LinkHealth::Run(const Scenario& sc) {
  SCOPED_TRACE(sc.name);
  const LinkSettings& link = Link();
  // Hang bounds derived from the settings, not timing assertions.
  const Ms notice_bound{link.heartbeat_timeout_ms + link.heartbeat_ms + 5000};
  const Ms recover_bound{link.heartbeat_timeout_ms + 3 * link.reconnect_ms + 5000};
  // Long enough for several connect attempts to be made and given up while the fault lasts.
  const Ms hold{2 * (link.heartbeat_timeout_ms + 2 * link.reconnect_ms)};

  Server server(sc.fault == Fault::kStopProcess);
  ASSERT_TRUE(server.started());
  FaultRelay requests(server.request_port()), answers(server.publish_port());
  ASSERT_EQ(ReqCV_Init("127.0.0.1", requests.port(), answers.port(), "u1", 'W', table()), 0);
  ASSERT_TRUE(rec_.WaitFor(1, kConnected, recover_bound));
  ASSERT_EQ(ReqCV_LogoutStock("before", 7), 0);
  ASSERT_TRUE(server.Received("before", recover_bound));

  auto relays = [&](FaultRelay::Mode m) {
    requests.Set(m);
    answers.Set(m);
  };
  const auto t0 = Clock::now();
  switch (sc.fault) {
    case Fault::kFreeze: relays(FaultRelay::Mode::kFreeze); break;
    case Fault::kStopProcess: kill(server.pid(), SIGSTOP); break;
    case Fault::kReset: relays(FaultRelay::Mode::kReset); break;
    case Fault::kFin: relays(FaultRelay::Mode::kFin); break;
    case Fault::kHostGone: relays(FaultRelay::Mode::kHostGone); break;
    case Fault::kRestart: server.counterpart().Stop(); break;
  }

  // Until the failure is noticed, requests are accepted until the send queue is full, then refused.
  std::map<std::string, int> accepted;  // tag -> 1
  std::size_t full = 0;
  for (int i = 0; rec_.Count(kDisconnected) == 0; ++i) {
    ASSERT_LT(Clock::now() - t0, notice_bound) << "the failure was not reported";
    const std::string tag = "f" + std::to_string(i);
    const int r = ReqCV_LogoutStock(tag.c_str(), 7);
    if (r == 0) accepted[tag] = 1;
    full += r == -101;
    ASSERT_TRUE(r == 0 || r == -101 || r == -903) << r;
    if (full != 0 || r == -903) std::this_thread::sleep_for(1ms);
    // Where the stalled side resumes and reads what it held, it must not meet a full queue of
    // ours at once: ZeroMQ 4.3.4 can abort a server that stopped reading a connection on a full
    // queue, had it cut, and then finds one of our heartbeats behind it. Paced, fewer requests
    // than its queue holds accumulate before the stall is noticed.
    else if (sc.stale_may_arrive) std::this_thread::sleep_for(2ms);
  }
  const long long notice_ms = MsSince(t0);
  if (sc.fault != Fault::kStopProcess) {  // the stopped server's own buffers are not ours to size
    EXPECT_LE(accepted.size(), AcceptedBound());
  }
  EXPECT_EQ(ReqCV_GetRequestID(1), -903);

  // While the fault lasts, no connection attempt may count as a link.
  const auto held = Clock::now();
  while (Clock::now() - held < hold) {
    ASSERT_EQ(rec_.Count(kConnected), 1u) << "reported connected while the server cannot answer";
    ASSERT_EQ(ReqCV_GetRequestID(2), -903);
    std::this_thread::sleep_for(20ms);
  }

  const auto t1 = Clock::now();
  switch (sc.fault) {
    case Fault::kStopProcess: kill(server.pid(), SIGCONT); break;
    case Fault::kRestart: server.counterpart().Restart(); break;
    default: relays(FaultRelay::Mode::kRelay); break;
  }
  ASSERT_TRUE(rec_.WaitFor(2, kConnected, recover_bound)) << "the link did not come back";
  const long long recover_ms = MsSince(t1);
  ASSERT_EQ(ReqCV_LogoutStock("after", 7), 0);
  ASSERT_TRUE(server.Received("after", recover_bound));
  std::this_thread::sleep_for(Ms{link.heartbeat_ms * 2});

  const std::vector<std::string> got = server.Requests();
  std::map<std::string, int> seen;
  // What sat in a kernel buffer when the stall was noticed cannot be taken back: if the stalled side
  // resumes with the old connection open it arrives late, and the server may read it interleaved
  // with the new connection's first requests. What holds is the bound on how much that can be.
  std::size_t stale = 0, stale_after_new = 0;
  bool after_seen = false;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::string tag = TagOf(got[i]);
    if (tag.empty()) continue;
    EXPECT_EQ(++seen[tag], 1) << "sent twice: " << tag;
    if (tag == "after") after_seen = true;
    if (accepted.count(tag)) {
      ++stale;
      stale_after_new += after_seen;
    }
    EXPECT_TRUE(tag == "before" || tag == "after" || accepted.count(tag)) << "a refused request arrived: " << tag;
  }
  if (!sc.stale_may_arrive) {
    EXPECT_EQ(stale, 0u) << "requests held while the link stalled arrived late";
  }
  EXPECT_EQ(rec_.Count(kDisconnected), 1u);
  EXPECT_EQ(rec_.Count(kConnected), 2u);
  std::size_t registrations = 0;
  for (const auto& r : got) registrations += r.find(":#:10000000:#:") != std::string::npos;
  EXPECT_EQ(registrations, 1u) << "no second registration after a reconnection";
  std::printf("[ link ] %s: noticed after %lld ms, back %lld ms after the recovery; %zu accepted before it was "
              "noticed, %zu of them delivered (%zu after the new connection's first request)\n",
              sc.name, notice_ms, recover_ms, accepted.size(), stale, stale_after_new);
}

TEST_F(LinkHealth, FailuresAreNoticedAndTheLinkComesBack) {
  const Scenario scenarios[] = {
      {"relay frozen", Fault::kFreeze, true},
      {"server process stopped", Fault::kStopProcess, true},
      {"connection reset", Fault::kReset, false},
      {"connection closed", Fault::kFin, false},
      {"server host gone", Fault::kHostGone, true},
      {"server restarted", Fault::kRestart, false},
  };
  for (const Scenario& sc : scenarios) {
    rec_.clear();
    Run(sc);
    ReqCV_Exit();
  }
}

// The answer path alone: its server-to-library direction stalled (a hung publisher or proxy), or
// the connections open at the time hung while new ones go through (a half-hung proxy, where the
// request connection is dropped by its heartbeat and made anew). A server that echoes the
// keep-alive lets the library notice the answer connection and make it anew; the library reports
// itself connected again only once the answer connection has delivered, so an answer published
// after slot 37 reaches its callback. A server that never echoes is never judged by the echo.
enum class AnswerFault { kStall, kHangOpen };

struct AnswerScenario {
  const char* name;
  AnswerFault fault;
  bool echo;
};

class AnswerPath : public LinkHealth {
 protected:
  void Run(const AnswerScenario& sc);
  LogCapture log_;
};

void AnswerPath::Run(const AnswerScenario& sc) {
  SCOPED_TRACE(sc.name);
  const LinkSettings& link = Link();
  const Ms notice_bound{link.keepalive_ms + link.echo_timeout_ms + link.heartbeat_timeout_ms + 5000};
  const Ms recover_bound{link.echo_timeout_ms + kProbeEveryMs + 3 * link.reconnect_ms + 5000};
  // Several echo time-outs: long enough for a watch that judged wrongly to have done so.
  const Ms hold{3 * (link.keepalive_ms + link.echo_timeout_ms)};
  const std::string missing = "answer connection silent: no keep-alive echo within TARNEL_ECHO_TIMEOUT_MS; it is made anew";

  rec_.Arm(8, Shape::kAckValue);
  Counterpart server;
  server.EchoKeepAlives(sc.echo);
  FaultRelay requests(server.request_port()), answers(server.publish_port());
  ASSERT_EQ(ReqCV_Init("127.0.0.1", requests.port(), answers.port(), "u1", 'W', table()), 0);
  ASSERT_TRUE(rec_.WaitFor(1, kConnected, recover_bound));
  ASSERT_TRUE(server.WaitForSubscriber("u1", recover_bound));
  // The server answers every keep-alive in time: never judged while the path is whole.
  auto is_keepalive = [](const std::string& r) { return r.find(":#:88888888:#:") != std::string::npos; };
  ASSERT_TRUE(server.WaitFor(3, Ms{10 * link.keepalive_ms + 5000}, is_keepalive));
  EXPECT_EQ(State().echo_seen.load(), sc.echo ? 1 : 0);
  EXPECT_EQ(rec_.Count(kDisconnected), 0u);

  const auto t0 = Clock::now();
  if (sc.fault == AnswerFault::kStall) {
    answers.Set(FaultRelay::Mode::kStallToLibrary);
  } else {
    requests.Set(FaultRelay::Mode::kHangOpen);
    answers.Set(FaultRelay::Mode::kHangOpen);
  }
  auto answer_arrives = [&] {
    const std::size_t before = rec_.Count(8);
    server.Publish("u1", "u1:#:7:#:1:#:1:#:1:#:10000041:#:10.0.0.9:#:t:#:Y:#:5");
    return rec_.WaitFor(before + 1, 8, recover_bound);
  };

  if (sc.fault == AnswerFault::kStall && !sc.echo) {
    // Nothing tells the library: requests go on, nothing is reported, until the stall ends.
    const auto held = Clock::now();
    while (Clock::now() - held < hold) {
      ASSERT_EQ(ReqCV_GetRequestID(1), 0);
      ASSERT_EQ(rec_.Count(kDisconnected), 0u) << "a server that never echoes was judged by the echo";
      std::this_thread::sleep_for(50ms);
    }
    answers.Resume();
    EXPECT_TRUE(answer_arrives());
    EXPECT_EQ(log_.Count(missing), 0u);
    return;
  }

  ASSERT_TRUE(rec_.WaitFor(1, kDisconnected, notice_bound)) << "the failure was not reported";
  const long long notice_ms = MsSince(t0);
  long long recover_ms = 0;
  if (sc.fault == AnswerFault::kStall) {
    // Every connection made meanwhile is stalled too: down until the stall ends.
    const auto held = Clock::now();
    while (Clock::now() - held < hold) {
      ASSERT_EQ(ReqCV_GetRequestID(1), -903);
      ASSERT_EQ(rec_.Count(kConnected), 1u) << "reported connected while no answer can arrive";
      std::this_thread::sleep_for(50ms);
    }
    const auto t1 = Clock::now();
    answers.Resume();
    ASSERT_TRUE(rec_.WaitFor(2, kConnected, recover_bound)) << "the link did not come back";
    recover_ms = MsSince(t1);
  } else {
    // New connections go through: the link comes back by itself, and slot 37 means answers arrive.
    ASSERT_TRUE(rec_.WaitFor(2, kConnected, notice_bound + recover_bound)) << "the link did not come back";
    recover_ms = MsSince(t0) - notice_ms;
  }
  // Without an echo the library has no way to see the hung answer connection (the README says so).
  if (sc.echo) {
    EXPECT_TRUE(answer_arrives()) << "slot 37 came while the answer connection could not deliver";
  }
  EXPECT_EQ(ReqCV_GetRequestID(1), 0);
  EXPECT_EQ(rec_.Count(kDisconnected), 1u);
  EXPECT_EQ(rec_.Count(kConnected), 2u);
  EXPECT_EQ(log_.Count(missing) != 0, sc.echo);
  std::printf("[ link ] %s: noticed after %lld ms, back %lld ms later\n", sc.name, notice_ms, recover_ms);
}

TEST_F(AnswerPath, AStalledAnswerPathIsNoticedThroughTheEcho) {
  const AnswerScenario scenarios[] = {
      {"answers stalled, server echoes", AnswerFault::kStall, true},
      {"answers stalled, server never echoes", AnswerFault::kStall, false},
      {"open connections hung, new ones flow, server echoes", AnswerFault::kHangOpen, true},
      {"open connections hung, new ones flow, server never echoes", AnswerFault::kHangOpen, false},
  };
  for (const AnswerScenario& sc : scenarios) {
    rec_.clear();
    log_.clear();
    Run(sc);
    ReqCV_Exit();
  }
}

// A server on a ZeroMQ older than 4.2 (ZMTP 3.0) never answers a heartbeat: with heartbeats on,
// its request connection is dropped each time-out. The library sees the pattern (twice a
// connection dropped one interval and a time-out after its handshake), says so once in the run
// log and goes on without heartbeats; the link then stays up and requests reach the server.
TEST_F(LinkHealth, AServerWithoutHeartbeatsIsServedWithoutThem) {
  const LinkSettings& link = Link();
  const std::string off =
      "request connection dropped twice by the heartbeat time-out just after its handshake: the server does not "
      "answer heartbeats (a ZeroMQ older than 4.2); heartbeats off for this run";
  const Ms drop_bound{3 * (link.heartbeat_ms + link.heartbeat_timeout_ms) + 5000};
  LogCapture log;
  OldProtocolPeer requests;
  Counterpart answers;
  ASSERT_EQ(ReqCV_Init("127.0.0.1", requests.port(), answers.publish_port(), "u1", 'W', table()), 0);
  ASSERT_TRUE(rec_.WaitFor(1, kConnected, drop_bound)) << "the old protocol's handshake did not complete";
  // Dropped twice, then heartbeats go and the third connection stays.
  ASSERT_TRUE(rec_.WaitFor(2, kDisconnected, 2 * drop_bound)) << "the old peer's connection was not dropped";
  ASSERT_TRUE(rec_.WaitFor(3, kConnected, drop_bound)) << "no connection after heartbeats were turned off";
  EXPECT_EQ(log.Count(off), 1u);
  const auto held = Clock::now();
  while (Clock::now() - held < Ms{3 * (link.heartbeat_ms + link.heartbeat_timeout_ms)}) {
    ASSERT_EQ(rec_.Count(kDisconnected), 2u) << "dropped again without heartbeats";
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(ReqCV_LogoutStock("old", 7), 0);
  const auto end = Clock::now() + drop_bound;
  bool arrived = false;
  while (!arrived && Clock::now() < end) {
    for (const auto& m : requests.messages()) arrived = arrived || DecryptTransport(m).find(":#:old:#:") != std::string::npos;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(arrived) << "a request did not reach the old server";
  EXPECT_EQ(requests.handshakes(), 3);
  EXPECT_EQ(log.Count(off), 1u);
}

// The settings as the environment gives them, without the short ones of the other tests.
class PlainSettings {
 public:
  PlainSettings() {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.emplace_back(v != nullptr ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(name);
    }
  }
  ~PlainSettings() {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
      else unsetenv(kNames[i]);
    }
    ReloadLinkSettings();
  }
  static constexpr const char* kNames[] = {"TARNEL_HEARTBEAT_MS", "TARNEL_HEARTBEAT_TIMEOUT_MS", "TARNEL_RECONNECT_MS",
                                           "TARNEL_ECHO_TIMEOUT_MS"};

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST(LinkSettings, AValueOutOfItsRangeKeepsTheDefault) {
  PlainSettings plain;
  const struct {
    const char* name;
    const char* value;
    int heartbeat, timeout, reconnect;
    bool ignored;
    int echo = 35000;
  } cases[] = {
      {"TARNEL_HEARTBEAT_MS", "0", 0, 15000, 1000, false},
      {"TARNEL_HEARTBEAT_MS", "100", 100, 15000, 1000, false},
      {"TARNEL_HEARTBEAT_MS", "600000", 600000, 15000, 1000, false},
      {"TARNEL_HEARTBEAT_MS", "99", 5000, 15000, 1000, true},
      {"TARNEL_HEARTBEAT_MS", "600001", 5000, 15000, 1000, true},
      {"TARNEL_HEARTBEAT_MS", "-100", 5000, 15000, 1000, true},
      {"TARNEL_HEARTBEAT_MS", " 200", 5000, 15000, 1000, true},
      {"TARNEL_HEARTBEAT_MS", "2s", 5000, 15000, 1000, true},
      {"TARNEL_HEARTBEAT_MS", "", 5000, 15000, 1000, true},
      {"TARNEL_HEARTBEAT_MS", "4294967396", 5000, 15000, 1000, true},
      {"TARNEL_HEARTBEAT_TIMEOUT_MS", "2500", 5000, 2500, 1000, false},
      {"TARNEL_HEARTBEAT_TIMEOUT_MS", "0", 5000, 15000, 1000, true},
      {"TARNEL_RECONNECT_MS", "60000", 5000, 15000, 60000, false},
      {"TARNEL_RECONNECT_MS", "60001", 5000, 15000, 1000, true},
      {"TARNEL_RECONNECT_MS", "0", 5000, 15000, 1000, true},
      {"TARNEL_ECHO_TIMEOUT_MS", "0", 5000, 15000, 1000, false, 0},
      {"TARNEL_ECHO_TIMEOUT_MS", "100", 5000, 15000, 1000, false, 100},
      {"TARNEL_ECHO_TIMEOUT_MS", "600000", 5000, 15000, 1000, false, 600000},
      {"TARNEL_ECHO_TIMEOUT_MS", "99", 5000, 15000, 1000, true, 35000},
      {"TARNEL_ECHO_TIMEOUT_MS", "600001", 5000, 15000, 1000, true, 35000},
      {"TARNEL_ECHO_TIMEOUT_MS", "35s", 5000, 15000, 1000, true, 35000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=\"" + c.value + "\"");
    setenv(c.name, c.value, 1);
    ReloadLinkSettings();
    EXPECT_EQ(Link().heartbeat_ms, c.heartbeat);
    EXPECT_EQ(Link().heartbeat_timeout_ms, c.timeout);
    EXPECT_EQ(Link().reconnect_ms, c.reconnect);
    EXPECT_EQ(Link().echo_timeout_ms, c.echo);
    EXPECT_EQ(Link().ignored, c.ignored ? std::vector<std::string>{c.name} : std::vector<std::string>{});
    unsetenv(c.name);
  }
}

// A process that loads the library with a refused setting names it in its run log, never its value.
TEST(LinkSettings, TheRunLogNamesARefusedSettingNotItsValue) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child reads the settings at its own load
  PlainSettings plain;
  const std::string value = "7x" + std::to_string(getpid());
  const std::string path = "log/log" + [] {
    char d[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(d, sizeof d, "%Y%m%d", std::localtime(&now));
    return std::string(d);
  }() + "_tarnel.log";
  std::ifstream before(path, std::ios::binary | std::ios::ate);
  const std::streamoff offset = before.good() ? static_cast<std::streamoff>(before.tellg()) : 0;
  setenv("TARNEL_RECONNECT_MS", value.c_str(), 1);
  EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "");
  unsetenv("TARNEL_RECONNECT_MS");

  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  std::size_t named = 0;
  std::string plaintext;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (DecryptLog(line, plaintext) != DecryptResult::kOk) continue;
    EXPECT_EQ(plaintext.find(value), std::string::npos) << plaintext;
    named += plaintext.find("setting TARNEL_RECONNECT_MS ignored: it must be a number in its range") != std::string::npos;
  }
  EXPECT_EQ(named, 1u);
}

// With heartbeats off the request socket carries exactly the plain options, and a TCP connection
// counts as a link as it always did; with them on, the options are set and a connection whose
// handshake never completes (a frozen relay) is not reported.
TEST(LinkOptions, HeartbeatsOffGiveThePlainSocketBack) {
  PlainSettings plain;
  const struct {
    const char* what;
    const char* heartbeat;
    std::vector<std::pair<int, int>> options;
    bool connected_through_frozen_relay;
  } cases[] = {
      {"heartbeats off", "0",
       {{ZMQ_LINGER, 0}, {ZMQ_HEARTBEAT_IVL, 0}, {ZMQ_HEARTBEAT_TIMEOUT, -1}, {ZMQ_HEARTBEAT_TTL, 0},
        {ZMQ_HANDSHAKE_IVL, 30000}, {ZMQ_RECONNECT_IVL, 100}, {ZMQ_RECONNECT_IVL_MAX, 0}, {ZMQ_CONNECT_TIMEOUT, 0},
        {ZMQ_IMMEDIATE, 0}, {ZMQ_SNDHWM, 1000}, {ZMQ_SNDBUF, -1}, {ZMQ_RCVHWM, 1000}},
       true},
      {"heartbeats on", "100",
       {{ZMQ_LINGER, 0}, {ZMQ_HEARTBEAT_IVL, 100}, {ZMQ_HEARTBEAT_TIMEOUT, 15000}, {ZMQ_HEARTBEAT_TTL, 0},
        {ZMQ_HANDSHAKE_IVL, 15000}, {ZMQ_RECONNECT_IVL, 1000}, {ZMQ_RECONNECT_IVL_MAX, 1000},
        {ZMQ_CONNECT_TIMEOUT, 2000}, {ZMQ_IMMEDIATE, 1}, {ZMQ_SNDHWM, 1000}, {ZMQ_SNDBUF, 131072}, {ZMQ_RCVHWM, 0}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setenv("TARNEL_HEARTBEAT_MS", c.heartbeat, 1);
    ReloadLinkSettings();
    Recorder rec;
    rec.ArmEvent(kConnected);
    Counterpart server;
    FaultRelay requests(server.request_port()), answers(server.publish_port());
    requests.Set(FaultRelay::Mode::kFreeze);
    answers.Set(FaultRelay::Mode::kFreeze);
    ASSERT_EQ(ReqCV_Init("127.0.0.1", requests.port(), answers.port(), "u1", 'W',
                         reinterpret_cast<const CallbackTable*>(rec.table())),
              0);
    {
      LibraryState& s = State();
      std::lock_guard<std::mutex> lock(s.send_mutex);
      for (const auto& [option, value] : c.options) {
        int got = 0;
        size_t len = sizeof got;
        ASSERT_EQ(zmq_getsockopt(s.send_socket, option, &got, &len), 0);
        EXPECT_EQ(got, value) << "option " << option;
      }
    }
    // A bounded wait: the plain library reports the TCP connection at once.
    EXPECT_EQ(rec.WaitFor(1, kConnected, 1s), c.connected_through_frozen_relay);
    ReqCV_Exit();
    unsetenv("TARNEL_HEARTBEAT_MS");
  }
}

// ReqCV_Init from inside a callback, on the receive thread (an answer) and on a monitor thread (the
// connection report): refused with -1 and its own run-log line, and the running library goes on.
// In a child bounded by an alarm, as a start that waited for its own thread would never return.
std::atomic<int> g_inner_init{1};
void InitInside() {
  static SlotTable empty{};
  g_inner_init = ReqCV_Init("127.0.0.1", 1, 1, "u2", 'W', reinterpret_cast<const CallbackTable*>(&empty));
}
void InitInsideAnswer(bool, std::int32_t, const char*) { InitInside(); }

void StartInsideCallback(int slot) {
  alarm(20);
  Counterpart server;
  LogCapture log;
  SlotTable slots{};
  slots[slot] = slot == kConnected ? reinterpret_cast<Slot>(&InitInside) : reinterpret_cast<Slot>(&InitInsideAnswer);
  if (ReqCV_Init("127.0.0.1", server.request_port(), server.publish_port(), "u1", 'W',
                 reinterpret_cast<const CallbackTable*>(&slots)) != 0)
    _exit(2);
  if (!server.WaitForSubscriber("u1", 10s)) _exit(3);
  if (slot != kConnected) server.Publish("u1", "u1:#:7:#:1:#:1:#:1:#:10000041:#:10.0.0.9:#:t:#:Y:#:x");
  const auto end = Clock::now() + 10s;
  while (g_inner_init.load() == 1 && Clock::now() < end) std::this_thread::sleep_for(10ms);
  if (g_inner_init.load() != -1) _exit(4);
  if (!log.Contains(Gbk("ReqCV_Init: 不能在回调中启动"))) _exit(5);
  if (ReqCV_GetRequestID(1) != 0) _exit(6);  // still the first instance, still connected
  if (!server.WaitFor(1, 5s, [](const std::string& r) {
        return r.rfind("u1:#:", 0) == 0 && r.find(":#:10000041:#:") != std::string::npos;
      }))
    _exit(7);
  ReqCV_Exit();
  _exit(0);
}

// A front end whose receive thread is held in a callback while answers keep coming falls behind by
// a full receive queue; ZeroMQ then stops reading that connection. If the connection is cut in that
// state and a heartbeat falls due on it, the ZeroMQ of Debian 12 aborts the whole process. The
// answer socket must carry no heartbeat timer for that reason; the process must live on and the
// link come back once the callback returns.
std::atomic<bool> g_hold{true};
std::atomic<int> g_held_answers{0};
void HeldAnswer(bool, std::int32_t, const char*) {
  if (g_held_answers++ == 0)
    while (g_hold.load()) std::this_thread::sleep_for(5ms);
}

void CutWhileFarBehind() {
  alarm(30);
  ShortSettings settings;
  Counterpart server;
  FaultRelay requests(server.request_port()), answers(server.publish_port());
  SlotTable slots{};
  slots[8] = reinterpret_cast<Slot>(&HeldAnswer);
  if (ReqCV_Init("127.0.0.1", requests.port(), answers.port(), "u1", 'W',
                 reinterpret_cast<const CallbackTable*>(&slots)) != 0)
    _exit(2);
  if (!server.WaitForSubscriber("u1", 10s)) _exit(3);
  const char* answer = "u1:#:7:#:1:#:1:#:1:#:10000041:#:10.0.0.9:#:t:#:Y:#:x";
  server.Publish("u1", answer);
  while (g_held_answers.load() == 0) std::this_thread::sleep_for(5ms);
  // Far more than the receive queue holds, paced so that the publisher's own queue does not drop them.
  for (int burst = 0; burst < 40; ++burst) {
    for (int i = 0; i < 500; ++i) server.Publish("u1", answer);
    std::this_thread::sleep_for(10ms);
  }
  std::this_thread::sleep_for(500ms);
  answers.Set(FaultRelay::Mode::kReset);
  requests.Set(FaultRelay::Mode::kReset);
  std::this_thread::sleep_for(std::chrono::milliseconds(5 * Link().heartbeat_ms));
  answers.Resume();
  requests.Resume();
  g_hold = false;
  ReqCV_Exit();
  _exit(0);
}

TEST(LinkDeathTest, ACutWhileTheReceiveThreadIsFarBehindDoesNotAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CutWhileFarBehind(), ::testing::ExitedWithCode(0), "");
}

TEST(LinkDeathTest, StartFromInsideACallbackIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartInsideCallback(8), ::testing::ExitedWithCode(0), "") << "on the receive thread";
  EXPECT_EXIT(StartInsideCallback(kConnected), ::testing::ExitedWithCode(0), "") << "on a monitor thread";
}

}  // namespace
}  // namespace tarnel::test
