// The C++ interface over the real library and the counterpart on 127.0.0.1: answers reach the
// Spi's overrides over the sockets, and one library runs per process whichever Api started it.
#include <gtest/gtest.h>
#include <tarnel/tarnel.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "counterpart.h"

namespace tarnel::test {
namespace {

using namespace std::chrono_literals;

class Answers : public tarnel::Spi {
 public:
  void OnRtnConnected() override { connected = true; }
  void OnRspGetRequestID(bool ok, int32_t platform, const char* answer_text) override {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(std::to_string(ok) + " " + std::to_string(platform) + " " + answer_text);
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  std::atomic<bool> connected{false};
  std::mutex mutex;
  std::vector<std::string> calls;
};

template <typename Pred>
bool Within(std::chrono::milliseconds timeout, Pred pred) {
  for (auto end = std::chrono::steady_clock::now() + timeout; !pred();) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(CxxApi, AnswersReachTheOverridesOverTheSockets) {
  Counterpart server;
  Answers spi;
  tarnel::Api api;
  ASSERT_EQ(api.Start(spi, "127.0.0.1", server.request_port(), server.publish_port(), "cx1"), 0);
  ASSERT_TRUE(Within(10s, [&] { return spi.connected.load(); }));
  ASSERT_TRUE(server.WaitForSubscriber("cx1", 10s));
  server.Publish("cx1", "cx1:#:4:#:1:#:1:#:1:#:10000041:#:127.0.0.1:#:t:#:Y:#:RID-42");
  ASSERT_TRUE(Within(5s, [&] { return !spi.Calls().empty(); }));
  EXPECT_EQ(spi.Calls(), std::vector<std::string>{"1 4 RID-42"});
}

TEST(CxxApi, SecondStartTakesOverAndOnlyTheRunningApiStops) {
  const int port = UnusedPort();
  tarnel::Spi a, b;
  tarnel::Api second;
  {
    tarnel::Api first;
    ASSERT_EQ(first.Start(a, "127.0.0.1", port, port, "cx2"), 0);
    EXPECT_EQ(ReqCV_GetRequestID(1), -903);  // running, never connected
    ASSERT_EQ(second.Start(b, "127.0.0.1", port, port, "cx2"), 0);
    EXPECT_FALSE(first.Running());
    EXPECT_TRUE(second.Running());
    EXPECT_EQ(first.Stop(), 0);  // not the running one: nothing happens
    EXPECT_EQ(ReqCV_GetRequestID(1), -903);
  }  // nor when it goes out of scope
  EXPECT_EQ(ReqCV_GetRequestID(1), -903);

  // Refused arguments leave the running library and its instance as they were.
  EXPECT_EQ(second.Start(a, "", port, port, "cx2"), -1);
  EXPECT_TRUE(second.Running());
  EXPECT_EQ(tarnel::detail::active_spi.load(), &b);
  EXPECT_EQ(ReqCV_GetRequestID(1), -903);

  EXPECT_EQ(second.Stop(), 0);
  EXPECT_FALSE(second.Running());
  EXPECT_EQ(tarnel::detail::active_spi.load(), nullptr);
  EXPECT_EQ(ReqCV_GetRequestID(1), -902);
}

}  // namespace
}  // namespace tarnel::test
