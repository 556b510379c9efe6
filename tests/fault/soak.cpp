// A front end that runs for a bounded time against a counterpart on 127.0.0.1: two threads send
// requests at a steady rate, every answer is counted on the receive thread, and the process's
// resident memory, threads and descriptors are sampled every few seconds. It prints the samples
// as a table and fails when they grow after the warm-up, or when an accepted request got no answer.
// The table goes to standard error: standard output carries the library's line for every message.
//   tarnel_soak SECONDS REQUEST_PORT PUBLISH_PORT
#include <tarnel/tarnel.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "resources.h"

namespace {

using namespace std::chrono_literals;
using tarnel::test::OpenDescriptors;
using tarnel::test::ResidentKb;
using tarnel::test::Threads;

constexpr auto kSampleEvery = 5s;
constexpr auto kSendEvery = 10ms;  // per thread: 200 requests a second in all
constexpr int kSenders = 2;

std::atomic<bool> g_connected{false};
std::atomic<long> g_answered{0}, g_failed_answers{0};

void OnConnected() { g_connected = true; }
void OnDisconnected() { g_connected = false; }
void OnRequestId(bool ok, std::int32_t, const char*) {
  ++g_answered;
  if (!ok) ++g_failed_answers;
}

struct Sample {
  long seconds, sent, refused, answered;
  std::size_t rss_kb, threads, fds;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SECONDS REQUEST_PORT PUBLISH_PORT\n", argv[0]);
    return 2;
  }
  const long duration = std::atol(argv[1]);
  CallbackTable cb{};
  cb.OnRtnConnected = OnConnected;
  cb.OnRtnDisconnected = OnDisconnected;
  cb.OnRspGetRequestID = OnRequestId;
  if (ReqCV_Init("127.0.0.1", std::atoi(argv[2]), std::atoi(argv[3]), "soak", 'Q', &cb) != 0) {
    std::fprintf(stderr, "ReqCV_Init failed\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  while (!g_connected && std::chrono::steady_clock::now() - start < 10s) std::this_thread::sleep_for(10ms);
  if (!g_connected) {
    std::fprintf(stderr, "never connected\n");
    return 1;
  }
  std::this_thread::sleep_for(500ms);  // the subscription reaches the publisher

  std::atomic<bool> stop{false};
  std::atomic<long> sent{0}, refused{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < kSenders; ++t) {
    senders.emplace_back([&, t] {
      auto next = std::chrono::steady_clock::now();
      while (!stop) {
        (ReqCV_GetRequestID(t) == 0 ? sent : refused)++;
        next += kSendEvery;
        std::this_thread::sleep_until(next);
      }
    });
  }

  std::vector<Sample> samples;
  std::fprintf(stderr, "%8s %10s %8s %10s %10s %8s %5s\n", "seconds", "sent", "refused", "answered", "rss_kb", "threads", "fds");
  const auto t0 = std::chrono::steady_clock::now();
  for (auto at = t0 + kSampleEvery;; at += kSampleEvery) {
    std::this_thread::sleep_until(at);
    const long secs = std::chrono::duration_cast<std::chrono::seconds>(at - t0).count();
    samples.push_back({secs, sent.load(), refused.load(), g_answered.load(), ResidentKb(), Threads(), OpenDescriptors()});
    const Sample& s = samples.back();
    std::fprintf(stderr, "%8ld %10ld %8ld %10ld %10zu %8zu %5zu\n", s.seconds, s.sent, s.refused, s.answered, s.rss_kb,
                s.threads, s.fds);
    std::fflush(stderr);
    if (secs >= duration) break;
  }
  stop = true;
  for (auto& th : senders) th.join();
  // Every accepted request is answered; give the last ones time to come back.
  for (int i = 0; i < 500 && g_answered.load() < sent.load(); ++i) std::this_thread::sleep_for(10ms);
  ReqCV_Exit();

  bool ok = true;
  auto fail = [&ok](const std::string& why) {
    std::fprintf(stderr, "FAIL: %s\n", why.c_str());
    ok = false;
  };
  if (g_answered.load() != sent.load())
    fail("sent " + std::to_string(sent.load()) + ", answered " + std::to_string(g_answered.load()));
  if (g_failed_answers.load() != 0) fail(std::to_string(g_failed_answers.load()) + " answers were failures");
  if (refused.load() != 0) fail(std::to_string(refused.load()) + " requests refused on a steady link");

  // Warm-up: the first fifth of the run (at least two samples). The reference is the largest value
  // seen in the three samples after it; the end is the smallest of the last three, so a single
  // burst does not count as growth but a level that keeps rising does.
  const std::size_t warm = std::max<std::size_t>(2, samples.size() / 5);
  if (samples.size() < warm + 6) {
    fail("too few samples to compare: run longer");
  } else {
    auto max_of = [&](std::size_t from, std::size_t Sample::*m) {
      std::size_t v = 0;
      for (std::size_t i = from; i < from + 3; ++i) v = std::max(v, samples[i].*m);
      return v;
    };
    auto min_of = [&](std::size_t from, std::size_t Sample::*m) {
      std::size_t v = SIZE_MAX;
      for (std::size_t i = from; i < from + 3; ++i) v = std::min(v, samples[i].*m);
      return v;
    };
    const std::size_t last = samples.size() - 3;
    const std::size_t rss_ref = max_of(warm, &Sample::rss_kb), rss_end = min_of(last, &Sample::rss_kb);
    // Tolerance: 4 MB or 5 %, whichever is larger (allocator arenas settle in steps).
    const std::size_t rss_slack = std::max<std::size_t>(4096, rss_ref / 20);
    std::fprintf(stderr, "rss after warm-up %zu kB, at the end %zu kB (tolerance %zu kB)\n", rss_ref, rss_end, rss_slack);
    if (rss_end > rss_ref + rss_slack) fail("resident memory grew");
    if (min_of(last, &Sample::threads) > max_of(warm, &Sample::threads)) fail("threads grew");
    if (min_of(last, &Sample::fds) > max_of(warm, &Sample::fds)) fail("descriptors grew");
  }
  std::fprintf(stderr, "%s: %ld requests sent, %ld answered in %ld s\n", ok ? "PASS" : "FAIL", sent.load(), g_answered.load(),
              duration);
  return ok ? 0 : 1;
}
