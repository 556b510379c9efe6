// The C++ interface over the real library and the counterpart on 127.0.0.1: answers reach the
// Spi's overrides over the sockets, one library runs per process whichever Api started it, a
// handover never shows the old session to the new handler, and a stop (from a callback, or by a
// handler's destruction) leaves no callback running into a handler that may be gone.
#include <gtest/gtest.h>
#include <tarnel/tarnel.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "counterpart.h"

namespace tarnel::test {
namespace {

using namespace std::chrono_literals;

// Records the connection events and the request-id answers (function 10000041, whose answer text
// each test chooses) in arrival order.
class Recorder : public tarnel::Spi {
 public:
  void OnRtnConnected() override { Add("connected"); }
  void OnRspGetRequestID(bool ok, int32_t platform, const char* answer_text) override {
    Add(std::to_string(ok) + " " + std::to_string(platform) + " " + answer_text);
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_.size();
  }

 protected:
  void Add(std::string call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

template <typename Pred>
bool Within(std::chrono::milliseconds timeout, Pred pred) {
  for (auto end = std::chrono::steady_clock::now() + timeout; !pred();) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

std::string RequestIdAnswer(const std::string& user, const std::string& text) {
  return user + ":#:4:#:1:#:1:#:1:#:10000041:#:127.0.0.1:#:t:#:Y:#:" + text;
}

// Publishes request-id answers "<tag>-1", "<tag>-2", ... to one user until destroyed.
class Flood {
 public:
  Flood(Counterpart& server, std::string user, std::string tag)
      : thread_([this, &server, user = std::move(user), tag = std::move(tag)] {
          for (int n = 1; !stop_.load(); ++n) {
            server.Publish(user, RequestIdAnswer(user, tag + "-" + std::to_string(n)));
            std::this_thread::sleep_for(500us);
          }
        }) {}
  ~Flood() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(CxxApi, AnswersReachTheOverridesOverTheSockets) {
  Counterpart server;
  Recorder spi;
  tarnel::Api api;
  ASSERT_EQ(api.Start(spi, "127.0.0.1", server.request_port(), server.publish_port(), "cx1"), 0);
  ASSERT_TRUE(api.WaitConnected(10s));
  EXPECT_EQ(spi.Calls(), std::vector<std::string>{"connected"});  // WaitConnected returns after slot 37's call
  ASSERT_TRUE(server.WaitForSubscriber("cx1", 10s));
  server.Publish("cx1", RequestIdAnswer("cx1", "RID-42"));
  ASSERT_TRUE(Within(5s, [&] { return spi.Count() == 2; }));
  EXPECT_EQ(spi.Calls(), (std::vector<std::string>{"connected", "1 4 RID-42"}));
  api.Stop();
  EXPECT_FALSE(api.WaitConnected(10s));  // not running: at once
}

TEST(CxxApi, SecondStartTakesOverAndOnlyTheRunningApiStops) {
  const int port = UnusedPort();
  tarnel::Spi a, b;
  tarnel::Api second;
  {
    tarnel::Api first;
    ASSERT_EQ(first.Start(a, "127.0.0.1", port, port, "cx2"), 0);
    EXPECT_EQ(ReqCV_GetRequestID(1), -903);  // running, never connected
    EXPECT_FALSE(first.WaitConnected(200ms));  // nothing listens: the time-out
    ASSERT_EQ(second.Start(b, "127.0.0.1", port, port, "cx2"), 0);
    EXPECT_FALSE(first.Running());
    EXPECT_TRUE(second.Running());
    EXPECT_EQ(first.Stop(), 0);  // not the running one: nothing happens
    EXPECT_EQ(ReqCV_GetRequestID(1), -903);
  }  // nor when it goes out of scope
  EXPECT_EQ(ReqCV_GetRequestID(1), -903);

  // Refused arguments leave the running library as it was.
  EXPECT_EQ(second.Start(a, "", port, port, "cx2"), -1);
  EXPECT_TRUE(second.Running());
  EXPECT_EQ(ReqCV_GetRequestID(1), -903);

  EXPECT_EQ(second.Stop(), 0);
  EXPECT_FALSE(second.Running());
  EXPECT_EQ(ReqCV_GetRequestID(1), -902);
}

// A second start while the first session's answers pour in: the new handler's first call is its
// own connection, nothing of the old session ever reaches it, and the old handler gets nothing
// once the start has returned.
TEST(CxxApi, HandoverNeverShowsTheOldSessionToTheNewHandler) {
  Counterpart server1, server2;
  Recorder old_handler, new_handler;
  tarnel::Api old_api, new_api;
  ASSERT_EQ(old_api.Start(old_handler, "127.0.0.1", server1.request_port(), server1.publish_port(), "hu1"), 0);
  ASSERT_TRUE(old_api.WaitConnected(10s));
  ASSERT_TRUE(server1.WaitForSubscriber("hu1", 10s));
  {
    Flood flood(server1, "hu1", "u1");
    ASSERT_TRUE(Within(10s, [&] { return old_handler.Count() > 20; }));
    ASSERT_EQ(new_api.Start(new_handler, "127.0.0.1", server2.request_port(), server2.publish_port(), "hu2"), 0);
    EXPECT_FALSE(old_api.Running());
    const std::size_t old_calls = old_handler.Count();
    ASSERT_TRUE(new_api.WaitConnected(10s));
    ASSERT_TRUE(server2.WaitForSubscriber("hu2", 10s));
    server2.Publish("hu2", RequestIdAnswer("hu2", "u2-1"));
    ASSERT_TRUE(Within(10s, [&] { return new_handler.Count() >= 2; }));
    EXPECT_EQ(old_handler.Count(), old_calls);
  }
  EXPECT_EQ(new_handler.Calls(), (std::vector<std::string>{"connected", "1 4 u2-1"}));
  new_api.Stop();
}

// Stops its Api from inside the callback, then holds the callback open until the test lets it
// go, and touches its own members afterwards.
class StopsInside : public Recorder {
 public:
  StopsInside(tarnel::Api& api, std::atomic<int>& stage, std::atomic<bool>& release)
      : api_(api), stage_(stage), release_(release) {}
  void OnRspGetRequestID(bool, int32_t, const char*) override {
    tarnel::Spi other;
    tarnel::Api other_api;
    start_inside = other_api.Start(other, "127.0.0.1", 1, 1, "cx3");
    api_.Stop();
    running_inside = api_.Running();
    stage_.store(1);
    Within(10s, [&] { return release_.load(); });
    touched_after_release = true;  // the handler must still exist here
    stage_.store(2);
  }
  std::int32_t start_inside = 0;
  bool running_inside = false;
  bool touched_after_release = false;

 private:
  tarnel::Api& api_;
  std::atomic<int>& stage_;
  std::atomic<bool>& release_;
};

TEST(CxxApi, StopFromACallbackKeepsRunningUntilTheCallbackReturns) {
  Counterpart server;
  tarnel::Api api;
  std::atomic<int> stage{0};
  std::atomic<bool> release{false};
  auto* handler = new StopsInside(api, stage, release);
  ASSERT_EQ(api.Start(*handler, "127.0.0.1", server.request_port(), server.publish_port(), "cx3"), 0);
  ASSERT_TRUE(api.WaitConnected(10s));
  ASSERT_TRUE(server.WaitForSubscriber("cx3", 10s));
  server.Publish("cx3", RequestIdAnswer("cx3", "stop"));
  ASSERT_TRUE(Within(10s, [&] { return stage.load() == 1; }));
  EXPECT_EQ(handler->start_inside, -1);  // the library refuses a start from its own thread
  EXPECT_TRUE(handler->running_inside);
  EXPECT_TRUE(api.Running());               // the callback has not returned
  EXPECT_EQ(ReqCV_GetRequestID(1), -902);  // but the library is stopped, as ReqCV_Exit there
  release.store(true);
  ASSERT_TRUE(Within(10s, [&] { return !api.Running(); }));
  EXPECT_EQ(stage.load(), 2);
  delete handler;  // a use after free under AddressSanitizer if the callback were still running
  api.Stop();
  // The stopped instance's threads have ended, but a thread cannot join itself: the next start
  // joins them. One more session leaves none unjoined at the process's exit, which
  // ThreadSanitizer would report as a thread leak.
  Recorder next;
  ASSERT_EQ(api.Start(next, "127.0.0.1", server.request_port(), server.publish_port(), "cx3"), 0);
  api.Stop();
}

// A handler destroyed while answers flow to it stops the library on its way out and says so.
TEST(CxxApi, DestroyingTheActiveHandlerStopsTheLibrary) {
#if defined(__SANITIZE_THREAD__)
  // The misuse this test commits on purpose: the derived destructor (and its vtable pointer write)
  // runs before tarnel::Spi's can stop anything, while a delivery may be in flight. ThreadSanitizer
  // rightly reports that, and its report would land in the captured standard error below. What the
  // test proves, that nothing touches the object once ~Spi has run, is the release and ASan runs'.
  GTEST_SKIP() << "destroying an active handler races in its derived destructor by design";
#endif
  Counterpart server;
  tarnel::Api api;
  auto handler = std::make_unique<Recorder>();
  ASSERT_EQ(api.Start(*handler, "127.0.0.1", server.request_port(), server.publish_port(), "cx4"), 0);
  ASSERT_TRUE(api.WaitConnected(10s));
  ASSERT_TRUE(server.WaitForSubscriber("cx4", 10s));
  {
    Flood flood(server, "cx4", "d");
    ASSERT_TRUE(Within(10s, [&] { return handler->Count() > 10; }));
    testing::internal::CaptureStderr();
    handler.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tarnel: a tarnel::Spi was destroyed while the library delivered to it; the library is stopped "
              "(stop the Api before destroying its handler)\n");
    EXPECT_FALSE(api.Running());
    EXPECT_EQ(ReqCV_GetRequestID(1), -902);
    ASSERT_TRUE(server.Drain(10s));
  }
}

}  // namespace
}  // namespace tarnel::test
