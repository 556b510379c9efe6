// The library under faults, against the counterpart on 127.0.0.1: a server that dies and comes
// back while threads keep sending, a server that is not there yet, a publisher flooding answers,
// a callback that blocks while the front end stops, many start/stop cycles, and frames that are
// not messages at all. The host process must survive each, nothing may be sent twice or in part,
// and threads, descriptors and memory must come back to where they were.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "codec/base64.h"
#include "codec/cipher.h"
#include "counterpart.h"
#include "resources.h"
#include "support.h"
#include "transport/library.h"

namespace tarnel::test {
namespace {

using namespace std::chrono_literals;

constexpr int kConnected = 37;
constexpr int kDisconnected = 38;
constexpr int kRequestIdSlot = 8;  // the answer to 10000041

bool HasFuncId(const std::string& plain, std::string_view id) {
  return plain.find(":#:" + std::string(id) + ":#:") != std::string::npos;
}
bool IsRegistration(const std::string& r) { return HasFuncId(r, "10000000"); }
// The tag of a log-out request "...:#:<tag>:#:" whose tags start with 'r'; empty when it is not whole.
std::string TagOf(const std::string& r) {
  const std::size_t at = r.rfind(":#:r");
  if (at == std::string::npos || r.size() < at + 6 || r.compare(r.size() - 3, 3, ":#:") != 0) return {};
  return r.substr(at + 3, r.size() - 3 - (at + 3));
}

std::string Answer(std::string_view value) {
  return "u1:#:7:#:1:#:1:#:1:#:10000041:#:10.0.0.9:#:t:#:Y:#:" + std::string(value);
}

// Polls until pred holds or the bound passes (a hang bound, not a timing assertion).
template <typename Pred>
bool Eventually(Pred pred, std::chrono::milliseconds bound = 10s) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class Fault : public ::testing::Test {
 protected:
  void SetUp() override {
    rec_.ArmEvent(kConnected);
    rec_.ArmEvent(kDisconnected);
    rec_.Arm(kRequestIdSlot, Shape::kAckValue);
  }
  void TearDown() override { ReqCV_Exit(); }

  const CallbackTable* table() const { return reinterpret_cast<const CallbackTable*>(rec_.table()); }
  int Start(int send_port, int recv_port, const CallbackTable* t = nullptr) {
    return ReqCV_Init("127.0.0.1", send_port, recv_port, "u1", 'W', t != nullptr ? t : table());
  }
  void StartConnected(Counterpart& server) {
    ASSERT_EQ(Start(server.request_port(), server.publish_port()), 0);
    ASSERT_TRUE(rec_.WaitFor(1, kConnected, 10s)) << "never connected";
    ASSERT_TRUE(server.WaitForSubscriber("u1", 10s));
  }

  Recorder rec_;
};

TEST_F(Fault, ServerRestartWhileFourThreadsSend) {
  Counterpart server;
  StartConnected(server);

  struct Sent {
    std::string tag;
    int result;
    bool after_reconnect;
  };
  constexpr int kThreads = 4;
  std::atomic<bool> stop{false}, reconnected{false};
  std::vector<std::vector<Sent>> sent(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; !stop.load(); ++i) {
        const bool after = reconnected.load();
        const std::string tag = "r" + std::to_string(t) + "-" + std::to_string(i);
        sent[t].push_back({tag, ReqCV_LogoutStock(tag.c_str(), 7), after});
        std::this_thread::sleep_for(2ms);
      }
    });
  }
  std::this_thread::sleep_for(300ms);
  server.Stop();
  ASSERT_TRUE(rec_.WaitFor(1, kDisconnected, 10s)) << "the outage was not reported";
  std::this_thread::sleep_for(500ms);
  server.Restart();
  ASSERT_TRUE(rec_.WaitFor(2, kConnected, 10s)) << "the reconnection was not reported";
  ASSERT_TRUE(server.WaitForSubscriber("u1", 10s));
  reconnected = true;
  std::this_thread::sleep_for(300ms);
  stop = true;
  for (auto& th : threads) th.join();

  std::map<std::string, int> results;
  std::set<std::string> must_arrive;
  std::size_t refused_in_outage = 0;
  for (const auto& list : sent)
    for (const Sent& s : list) {
      results[s.tag] = s.result;
      EXPECT_TRUE(s.result == 0 || s.result == -903 || s.result == -101) << s.tag << ": " << s.result;
      refused_in_outage += s.result == -903;
      if (s.after_reconnect && s.result == 0) must_arrive.insert(s.tag);
    }
  EXPECT_GT(refused_in_outage, 0u) << "requests during the outage must return -903";
  ASSERT_FALSE(must_arrive.empty());

  auto is_logout = [](const std::string& r) { return HasFuncId(r, "10000014"); };
  ASSERT_TRUE(server.WaitFor(must_arrive.size(), 10s,
                             [&](const std::string& r) { return is_logout(r) && must_arrive.count(TagOf(r)) > 0; }));
  std::set<std::string> seen;
  for (const auto& r : server.requests()) {
    if (!is_logout(r)) continue;
    // "u1:#:7:#:1:#:1:#:1:#:10000014:#:<address>:#:<tag>:#:": whole, and only what was accepted, once.
    EXPECT_EQ(r.rfind("u1:#:7:#:1:#:1:#:1:#:10000014:#:", 0), 0u) << r;
    const std::string tag = TagOf(r);
    ASSERT_TRUE(results.count(tag)) << "a request nobody sent, or one sent in part: " << r;
    EXPECT_EQ(results[tag], 0) << "a refused request reached the server: " << tag;
    EXPECT_TRUE(seen.insert(tag).second) << "sent twice: " << tag;
  }
  for (const auto& tag : must_arrive) EXPECT_TRUE(seen.count(tag)) << "accepted after the reconnection, lost: " << tag;
  EXPECT_EQ(server.multi_frame_messages(), 0u);
  EXPECT_EQ(rec_.Count(kConnected), 2u);
  EXPECT_EQ(rec_.Count(kDisconnected), 1u);
  EXPECT_EQ(server.Count(IsRegistration), 1u) << "the restarted server must not see a second registration";
}

TEST_F(Fault, ServerUnreachableAtStartConnectsWhenItComes) {
  Counterpart server;
  server.Stop();
  ASSERT_EQ(Start(server.request_port(), server.publish_port()), 0);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(ReqCV_GetRequestID(1), -903);
  EXPECT_EQ(rec_.Count(kConnected), 0u);

  server.Restart();
  ASSERT_TRUE(rec_.WaitFor(1, kConnected, 10s));
  ASSERT_TRUE(server.WaitForSubscriber("u1", 10s));
  ASSERT_TRUE(server.WaitFor(1, 5s, IsRegistration));
  EXPECT_EQ(ReqCV_GetRequestID(2), 0);
  EXPECT_TRUE(server.WaitFor(1, 5s, [](const std::string& r) { return HasFuncId(r, "10000041"); }));
  server.Publish("u1", Answer("42"));
  ASSERT_TRUE(rec_.WaitFor(1, kRequestIdSlot, 5s));
  EXPECT_EQ(rec_.Snapshot().back().text, "42");
  EXPECT_EQ(rec_.Count(kConnected), 1u);
  EXPECT_EQ(server.Count(IsRegistration), 1u);
}

TEST_F(Fault, FloodPastTheReceiveHighWaterMark) {
  Counterpart server;
  StartConnected(server);
  const std::size_t rss_before = ResidentKb();
  // 100,000 answers, ten times the receive queue's bound, published as fast as the socket takes them.
  constexpr int kFlood = 100000;
  const std::string frame = "u1 " + EncryptTransport(Answer("flood"));
  for (int i = 0; i < kFlood; ++i) server.PublishFrame(frame);
  server.Publish("u1", Answer("after"));
  ASSERT_TRUE(Eventually([&] { return rec_.Count(kRequestIdSlot) >= kFlood + 1; }, 120s))
      << "received " << rec_.Count(kRequestIdSlot);
  EXPECT_EQ(rec_.Snapshot().back().text, "after") << "answers arrive in order, none dropped";
  // The queues are bounded: what the flood leaves resident is far below the flood's own size
  // (the recorder keeps every call, which is most of it).
  EXPECT_LT(ResidentKb() - std::min(ResidentKb(), rss_before), 256u * 1024u);

  rec_.clear();
  EXPECT_EQ(ReqCV_GetRequestID(3), 0);
  EXPECT_TRUE(server.WaitFor(1, 5s, [](const std::string& r) { return HasFuncId(r, "10000041"); }));
  server.Publish("u1", Answer("still here"));
  ASSERT_TRUE(rec_.WaitFor(1, kRequestIdSlot, 5s));
  EXPECT_EQ(rec_.Snapshot().back().text, "still here");
}

std::atomic<int> g_entered{0}, g_finished{0};
void BlockingAnswer(bool, std::int32_t, const char*) {
  ++g_entered;
  std::this_thread::sleep_for(1s);
  ++g_finished;
}

TEST_F(Fault, ExitWhileACallbackBlocks) {
  g_entered = 0;  // a repeated run starts from nothing
  g_finished = 0;
  Counterpart server;
  SlotTable slots = *rec_.table();
  slots[kRequestIdSlot] = reinterpret_cast<Slot>(&BlockingAnswer);
  ASSERT_EQ(Start(server.request_port(), server.publish_port(), reinterpret_cast<const CallbackTable*>(&slots)), 0);
  ASSERT_TRUE(rec_.WaitFor(1, kConnected, 10s));
  ASSERT_TRUE(server.WaitForSubscriber("u1", 10s));
  for (int i = 0; i < 5; ++i) server.Publish("u1", Answer(std::to_string(i)));
  ASSERT_TRUE(Eventually([] { return g_entered.load() == 1; }));

  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(ReqCV_Exit(), 0);
  // Stopping waits for the callback under way and starts no other one.
  EXPECT_EQ(g_finished.load(), g_entered.load());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 30s);  // hang bound
  const int calls = g_entered.load();
  EXPECT_LT(calls, 5);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(g_entered.load(), calls);
  EXPECT_EQ(ReqCV_GetRequestID(1), -902);
}

TEST_F(Fault, ExitWhileThreadsSend) {
  Counterpart server;
  StartConnected(server);
  std::atomic<bool> stop{false};
  std::atomic<int> unexpected{0}, after_exit{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      while (!stop) {
        const int r = ReqCV_LogoutStock("x", t);
        if (r != 0 && r != -101 && r != -902 && r != -903) ++unexpected;
        after_exit += r == -902;
      }
    });
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ReqCV_Exit(), 0);
  // Every request from here on finds no socket.
  ASSERT_TRUE(Eventually([&] { return after_exit.load() > 100; }));
  stop = true;
  for (auto& th : threads) th.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_EQ(ReqCV_LogoutStock("x", 1), -902);
}

TEST_F(Fault, TwoHundredStartStopCyclesLeaveNothingBehind) {
  Counterpart server;
  // The first cycle loads what stays for the life of the process (the run log's threads, buffers).
  StartConnected(server);
  ASSERT_EQ(ReqCV_Exit(), 0);
  const std::size_t threads = Threads(), fds = OpenDescriptors();

  for (std::size_t cycle = 2; cycle <= 200; ++cycle) {
    const std::size_t connections = rec_.Count(kConnected);
    ASSERT_EQ(Start(server.request_port(), server.publish_port()), 0);
    // Every other cycle stops at once, most often before the connection is up.
    if (cycle % 2 == 0) {
      ASSERT_TRUE(rec_.WaitFor(connections + 1, kConnected, 10s)) << "cycle " << cycle;
    }
    ASSERT_EQ(ReqCV_Exit(), 0);
  }
  EXPECT_TRUE(Eventually([&] { return Threads() == threads; })) << Threads() << " threads, " << threads << " before";
  // The counterpart closes its side of each connection on its own time.
  EXPECT_TRUE(Eventually([&] { return OpenDescriptors() <= fds; }))
      << OpenDescriptors() << " descriptors, " << fds << " before";
}

// A front end that stops the library from inside a callback: on the receive thread (an answer)
// and on a monitor thread (the connection report). The call must return, later requests find no
// socket, and the library starts again. Each case runs in a child process bounded by an alarm, as
// a stop that waits for its own thread never returns.
std::atomic<bool> g_stopped_inside{false};
void ExitInside() {
  ReqCV_Exit();
  g_stopped_inside = true;
}
void ExitInsideAnswer(bool, std::int32_t, const char*) { ExitInside(); }

void StopInsideCallback(int slot) {
  alarm(20);
  Counterpart server;
  SlotTable slots{};
  slots[slot] = slot == kConnected ? reinterpret_cast<Slot>(&ExitInside) : reinterpret_cast<Slot>(&ExitInsideAnswer);
  const auto* table = reinterpret_cast<const CallbackTable*>(&slots);
  if (ReqCV_Init("127.0.0.1", server.request_port(), server.publish_port(), "u1", 'W', table) != 0) _exit(2);
  if (slot != kConnected) {
    if (!server.WaitForSubscriber("u1", 10s)) _exit(3);
    server.Publish("u1", Answer("stop"));
  }
  if (!Eventually([] { return g_stopped_inside.load(); })) _exit(4);
  if (ReqCV_GetRequestID(1) != -902) _exit(5);

  Recorder rec;
  rec.ArmEvent(kConnected);
  if (ReqCV_Init("127.0.0.1", server.request_port(), server.publish_port(), "u1", 'W',
                 reinterpret_cast<const CallbackTable*>(rec.table())) != 0)
    _exit(6);
  if (!rec.WaitFor(1, kConnected, 10s) || !server.WaitForSubscriber("u1", 10s)) _exit(7);
  if (ReqCV_GetRequestID(2) != 0) _exit(8);
  ReqCV_Exit();
  _exit(0);
}

TEST(FaultDeathTest, ExitFromInsideACallbackReturns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StopInsideCallback(kRequestIdSlot), ::testing::ExitedWithCode(0), "") << "on the receive thread";
  EXPECT_EXIT(StopInsideCallback(kConnected), ::testing::ExitedWithCode(0), "") << "on a monitor thread";
}

// Frames that are not messages, each through the receive path on its own and then all of them
// through the real socket, after which the library must still answer.
TEST_F(Fault, GarbageFrames) {
  AES other;
  const std::uint8_t key[16] = {'n', 'o', 't', ' ', 't', 'h', 'e', ' ', 'r', 'i', 'g', 'h', 't', ' ', 'k', 'y'};
  other.MakeKey(key, key);
  std::string wrong_key;
  EncryptTo(other, Answer("x"), wrong_key);
  const std::string plain_b64 = Base64Encode(Answer("x").data(), Answer("x").size());
  std::string many;
  for (int i = 0; i < 10000; ++i) many += ":#:f" + std::to_string(i);
  std::string random(1 << 20, '\0');
  for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::string big_head = "u1:#:99999999999:#:4294967297:#:4294967297:#:1:#:10000041:#:10.0.0.9:#:t:#:Y:#:big";

  struct Case {
    const char* what;
    std::string frame;
    FrameOutcome outcome;
  } cases[] = {
      {"empty", "", FrameOutcome::kTooShort},
      {"one byte", "u", FrameOutcome::kTooShort},
      {"topic only", "u1 ", FrameOutcome::kTooShort},
      {"1 MB of Base64 letters", "u1 " + std::string(1 << 20, 'A'), FrameOutcome::kBadFormat},
      {"1 MB of random bytes", "u1 " + random, FrameOutcome::kBadFormat},
      {"wrong key", "u1 " + wrong_key, FrameOutcome::kBadFormat},
      {"Base64 of plaintext", "u1 " + plain_b64, FrameOutcome::kBadFormat},
      {"10,000 body fields", "u1 " + EncryptTransport(Answer("x") + many), FrameOutcome::kDispatched},
      {"header numbers past 2^31", "u1 " + EncryptTransport(big_head), FrameOutcome::kDispatched},
      {"body of separators", "u1 " + EncryptTransport("u1:#:7:#:1:#:1:#:1:#:10000041:#:a:#:t:#::#::#::#:"),
       FrameOutcome::kDispatched},
  };
  Receiver receiver("u1", 'W', rec_.table());
  for (const Case& c : cases) EXPECT_EQ(receiver.Process(c.frame), c.outcome) << c.what;
  // What the dispatched ones delivered: the many-field answer its field 2, the saturated platform,
  // and a failure for the body without a result.
  const auto calls = rec_.Snapshot();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].text, "x");
  EXPECT_EQ(calls[1].platform, 2147483647);
  EXPECT_EQ(calls[1].text, "big");
  EXPECT_EQ(calls[2].ok, false);
  rec_.clear();

  Counterpart server;
  StartConnected(server);
  for (const Case& c : cases) server.PublishFrame(c.frame);
  server.Publish("u1", Answer("alive"));
  ASSERT_TRUE(rec_.WaitFor(4, kRequestIdSlot, 20s));
  EXPECT_EQ(rec_.Snapshot().back().text, "alive");
  EXPECT_EQ(ReqCV_GetRequestID(1), 0);
}

}  // namespace
}  // namespace tarnel::test
