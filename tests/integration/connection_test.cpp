// The real library against the counterpart on 127.0.0.1: start and stop, connection monitoring,
// registration, keep-alive, the send path under load, and the receive thread.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "codec/base64.h"
#include "counterpart.h"
#include "platform/platform.h"
#include "support.h"
#include "transport/library.h"

namespace tarnel::test {
namespace {

using namespace std::chrono_literals;

// Matching the id with a separator on both sides keeps it from matching inside a longer field:
// "10000000" is found in "...:#:1:#:10000000:#:..." but not in "...:#:100000001:#:...".
bool HasFuncId(const std::string& plain, std::string_view id) {
  return plain.find(":#:" + std::string(id) + ":#:") != std::string::npos;
}

// Expected headers are built from the address the library itself recorded, so the tests hold on
// any host.
std::string LocalIp() { return State().local_ip; }

// Each test gets a fresh recorder and log capture, and TearDown always calls ReqCV_Exit, so an
// assertion that fails mid-test does not leave the library running into the next test.
class Library : public ::testing::Test {
 protected:
  void TearDown() override { ReqCV_Exit(); }

  // The recorder's table is handed to the library as its callback table, so the slots armed on
  // rec_ are the ones the library calls.
  const CallbackTable* table() const { return reinterpret_cast<const CallbackTable*>(rec_.table()); }

  // The counterpart's request port goes first and its publish port second. This returns the init
  // result without waiting for any link.
  int Start(Counterpart& server, char mode = 'W', const char* user = "u1") {
    return ReqCV_Init("127.0.0.1", server.request_port(), server.publish_port(), user, mode, table());
  }

  // Starts and waits until both links are up and the subscription has reached the server.
  void StartConnected(Counterpart& server, char mode = 'W', const char* user = "u1") {
    // Callers must arm slot 37 first, or the wait below has no event to see.
    ASSERT_EQ(Start(server, mode, user), 0);
    ASSERT_TRUE(rec_.WaitFor(1, 37, 10s)) << "never connected";
    // A message published before the subscription reaches the server would be lost, so tests that
    // publish wait here first.
    ASSERT_TRUE(server.WaitForSubscriber(user, 10s));
    // The start-up lines must be in before a test clears the log, or they would land after the
    // clear.
    ASSERT_TRUE(WaitForStartLines(log_, 10s));
  }

  std::size_t LogLinesStartingWith(std::string_view prefix) const {
    std::size_t n = 0;
    // rfind with position 0 only tests the start of the line, so this counts prefixes and not
    // matches anywhere.
    for (const auto& l : log_.lines()) n += l.rfind(prefix, 0) == 0;
    return n;
  }

  Recorder rec_;
  LogCapture log_;
};

// Each case breaks one argument: a zero port, an empty or null address, an empty or null user, or
// a null table. A null string shows as "(null)" in the line.
TEST_F(Library, InitRefusesBadArgumentsAndStartsNothing) {
  rec_.ArmEvent(37);
  const CallbackTable* t = table();
  struct Case {
    const char* ip;
    int send, recv;
    const char* user;
    const CallbackTable* table;
    const char* line;
  } cases[] = {
      {"127.0.0.1", 5000, 0, "u1", t, "参数错误: szIP=127.0.0.1; szUser=u1; iSendPort=5000; iRcvPort=0"},
      {"127.0.0.1", 0, 5001, "u1", t, "参数错误: szIP=127.0.0.1; szUser=u1; iSendPort=0; iRcvPort=5001"},
      {"", 5000, 5001, "u1", t, "参数错误: szIP=; szUser=u1; iSendPort=5000; iRcvPort=5001"},
      {nullptr, 5000, 5001, "u1", t, "参数错误: szIP=(null); szUser=u1; iSendPort=5000; iRcvPort=5001"},
      {"127.0.0.1", 5000, 5001, "", t, "参数错误: szIP=127.0.0.1; szUser=; iSendPort=5000; iRcvPort=5001"},
      {"127.0.0.1", 5000, 5001, nullptr, t, "参数错误: szIP=127.0.0.1; szUser=(null); iSendPort=5000; iRcvPort=5001"},
      {"127.0.0.1", 5000, 5001, "u1", nullptr, "参数错误: szIP=127.0.0.1; szUser=u1; iSendPort=5000; iRcvPort=5001"},
  };
  for (const auto& c : cases) {
    log_.clear();
    EXPECT_EQ(ReqCV_Init(c.ip, c.send, c.recv, c.user, 'W', c.table), -1);
    // The log is cleared per case, so each refused call must write exactly the start line and its
    // own parameter line.
    EXPECT_EQ(log_.lines(), (std::vector<std::string>{Gbk("启动开始"), Gbk(c.line)}));
  }
  // Nothing was started: stopping logs only its two lines, and requests find no socket.
  log_.clear();
  EXPECT_EQ(ReqCV_Exit(), 0);
  EXPECT_EQ(log_.lines(), (std::vector<std::string>{Gbk("准备退出"), Gbk("退出成功")}));
  // -902 is the code for a request made when no socket exists.
  EXPECT_EQ(ReqCV_GetRequestID(1), -902);
}

TEST_F(Library, RequestsFailUntilBothLinksAreUp) {
  Counterpart only_requests(/*serve_publisher=*/false);
  ASSERT_EQ(Start(only_requests), 0);
  // -903 is returned while only the request link can come up.
  EXPECT_EQ(ReqCV_GetRequestID(1), -903);
  // Half a second later the answer is the same, so it is not a start-up moment.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(ReqCV_GetRequestID(1), -903);
  EXPECT_GE(log_.Count("Func_Send: Connection Error"), 2u);
  EXPECT_EQ(only_requests.requests().size(), 0u) << "nothing is queued for later";
  // Func_Send called directly returns -901 here, not the -903 that the request call gives.
  EXPECT_EQ(tarnel::Func_Send(""), -901);
}

TEST_F(Library, ConnectsRegistersOnceAndReportsSlot37Once) {
  Counterpart server;
  rec_.ArmEvent(37);
  rec_.ArmEvent(38);
  StartConnected(server);
  ASSERT_TRUE(server.WaitFor(1, 5s, [](const std::string& r) { return HasFuncId(r, "10000000"); }));

  const auto lines = log_.lines();
  // The start-success line either ends the log or appears in it exactly once.
  EXPECT_EQ(lines.back() == Gbk("启动成功") || std::count(lines.begin(), lines.end(), Gbk("启动成功")) == 1, true);
  // One state line per link that came up; the later one finds both up. When both rise at once,
  // each handler reads both flags set, and each such line has its "connected" line.
  std::vector<std::string> changes;
  for (const auto& l : lines)
    if (l.rfind(Gbk("!!通信状态变化["), 0) == 0) changes.push_back(l);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes.back(), Gbk("!!通信状态变化[1][1]!!"));
  EXPECT_EQ(log_.Count(Gbk("!!连接成功[1][1]!!")), log_.Count(Gbk("!!通信状态变化[1][1]!!")));
  EXPECT_EQ(rec_.Count(37), 1u);
  // Coming up gives one connected event and no disconnected event.
  EXPECT_EQ(rec_.Count(38), 0u);

  // user, 9999, 1, 1, kind 1, 10000000, local address, empty tag, mode, Base64 of the terminal information
  char info[344] = {};
  // CollectSystemInfo returns how many bytes it filled, and only those bytes are Base64-encoded in
  // the expected line.
  const std::size_t len = platform::CollectSystemInfo(info, sizeof info);
  const std::string expected = "u1:#:9999:#:1:#:1:#:1:#:10000000:#:" + LocalIp() + ":#::#:W:#:" + Base64Encode(info, len);
  const auto regs = server.Count([](const std::string& r) { return HasFuncId(r, "10000000"); });
  EXPECT_EQ(regs, 1u);
  // Registration is the first request the server receives.
  EXPECT_EQ(server.requests().front(), expected);
}

TEST_F(Library, GatewayModeRegistersWithKind12) {
  Counterpart server;
  rec_.ArmEvent(37);
  StartConnected(server, 'M');
  ASSERT_TRUE(server.WaitFor(1, 5s, [](const std::string& r) { return HasFuncId(r, "10000000"); }));
  // Only the prefix is compared; 'M' puts kind 12 where 'W' puts 1.
  EXPECT_EQ(server.requests().front().rfind("u1:#:9999:#:1:#:1:#:12:#:10000000:#:" + LocalIp() + ":#::#:M:#:", 0), 0u);
}

TEST_F(Library, ServerRestartReportsOnceAndDoesNotRegisterAgain) {
  Counterpart server;
  rec_.ArmEvent(37);
  rec_.ArmEvent(38);
  StartConnected(server);
  ASSERT_TRUE(server.WaitFor(1, 5s));
  server.Restart();
  ASSERT_TRUE(rec_.WaitFor(1, 38, 10s)) << "disconnect not reported";
  ASSERT_TRUE(rec_.WaitFor(2, 37, 10s)) << "reconnect not reported";
  // The pause lets any duplicate event arrive before the counts are taken.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(rec_.Count(38), 1u);
  EXPECT_EQ(rec_.Count(37), 2u);
  EXPECT_EQ(server.Count([](const std::string& r) { return HasFuncId(r, "10000000"); }), 1u)
      << "the restarted server must not see a second registration";
  // Requests flow again after the reconnection.
  ASSERT_TRUE(server.WaitForSubscriber("u1", 10s));
  EXPECT_EQ(ReqCV_GetRequestID(3), 0);
  EXPECT_TRUE(server.WaitFor(1, 5s, [](const std::string& r) { return HasFuncId(r, "10000041"); }));
}

TEST_F(Library, AnswersReachTheirSlotsAndForeignUsersAreRefused) {
  Counterpart server;
  rec_.ArmEvent(37);
  rec_.Arm(8, Shape::kAckValue);
  rec_.Arm(60, Shape::kRecord, sizeof(Push90000021Record));
  StartConnected(server);
  const std::string head = "u1:#:7:#:1:#:1:#:1:#:";
  // The text after Y, 4711, is what slot 8 receives.
  server.Publish("u1", head + "10000041:#:10.0.0.9:#:t:#:Y:#:4711");
  ASSERT_TRUE(rec_.WaitFor(1, 8, 5s));
  EXPECT_EQ(rec_.Snapshot().back().text, "4711");

  // Another user whose name begins with ours passes the subscription but not the user check.
  server.Publish("u12", "u12:#:7:#:1:#:1:#:1:#:10000041:#:10.0.0.9:#:t:#:Y:#:1");
  // An answer of more than 100 KB arrives whole: its last field is still there.
  std::string body;
  // There are 44 fields of 2300 letters joined by 43 separators, 101,329 bytes in all. Field k is
  // filled with 'a'+k%26, so field 44 is all 's'.
  for (int k = 1; k <= 44; ++k) body += (k > 1 ? ":#:" : "") + std::string(2300, static_cast<char>('a' + k % 26));
  body.replace(body.size() - 3, 3, "END");
  server.Publish("u1", head + "90000021:#:10.0.0.9:#:t:#:" + body);
  ASSERT_TRUE(rec_.WaitFor(1, 60, 5s));
  const auto pushes = rec_.Snapshot();
  const auto& rec = pushes.back().as<Push90000021Record>();
  // text_44 holds 255 characters, so "END" is cut off. Its leading 's' letters show that the last
  // field arrived.
  EXPECT_EQ(std::string(rec.text_44).substr(0, 3), std::string(3, static_cast<char>('a' + 44 % 26)));
  EXPECT_EQ(std::strlen(rec.text_44), 255u);
  // Slot 8 still has one call: the u12 answer never reached it.
  EXPECT_EQ(rec_.Count(8), 1u);
  EXPECT_EQ(LogLinesStartingWith(Gbk("!错误格式消息:") + "u12"), 1u);
}

TEST_F(Library, QuietModeLogsEvery240thMessage) {
  Counterpart server;
  rec_.ArmEvent(37);
  rec_.Arm(8, Shape::kAckValue);
  StartConnected(server, 'Q');
  log_.clear();
  for (int i = 0; i < 480; ++i) server.Publish("u1", "u1:#:7:#:1:#:1:#:1:#:10000041:#:10.0.0.9:#:t:#:Y:#:" + std::to_string(i));
  // All 480 callbacks have run before the lines are counted, and 480 quiet messages give two
  // lines.
  ASSERT_TRUE(rec_.WaitFor(480, 8, 20s));
  EXPECT_EQ(LogLinesStartingWith(Gbk("接收消息(")), 2u);
}

TEST_F(Library, EightThreadsSendEveryRequestWholeAndOnce) {
  Counterpart server;
  rec_.ArmEvent(37);
  StartConnected(server);
  constexpr int kThreads = 8;
  constexpr int kEach = 2000;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kEach; ++i) {
        const std::string tag = "t" + std::to_string(t) + "-" + std::to_string(i);
        int r;
        // The library never queues or retries: a full send queue is the caller's to retry.
        while ((r = ReqCV_LogoutStock(tag.c_str(), t)) == -101) std::this_thread::sleep_for(1ms);
        if (r != 0) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  auto is_logout = [](const std::string& r) { return HasFuncId(r, "10000014"); };
  ASSERT_TRUE(server.WaitFor(kThreads * kEach, 60s, is_logout));
  // Zero means no request was split across frames by concurrent senders.
  EXPECT_EQ(server.multi_frame_messages(), 0u);
  std::set<std::string> seen;
  for (const auto& r : server.requests()) {
    if (!is_logout(r)) continue;
    // The search starts before the closing ":#:", so it finds the separator ahead of the tag; +3
    // skips it. For "...:#:t3-17:#:" the tail is "t3-17:#:".
    const std::string tail = r.substr(r.rfind(":#:t", r.size() - 4) + 3);  // "t<thread>-<i>:#:"
    EXPECT_TRUE(seen.insert(tail).second) << "sent twice: " << tail;
    EXPECT_EQ(r.substr(0, 5), "u1:#:");
    EXPECT_EQ(tail.substr(tail.size() - 3), ":#:");
  }
  // 8 × 2000 = 16,000 distinct tags arrived, so none was lost.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST_F(Library, SendPathReportsWholeMessagesAndMasksCredentials) {
  Counterpart server;
  rec_.ArmEvent(37);
  StartConnected(server);
  log_.clear();
  // A message longer than the report buffer is sent whole; only its line is cut (2046 characters).
  const std::string big = "u1:#:1:#:1:#:1:#:1:#:10000014:#:x:#:" + std::string(2100, 'z');
  EXPECT_EQ(tarnel::Func_Send(big), 0);
  ASSERT_TRUE(server.WaitFor(1, 5s, [&](const std::string& r) { return r == big; }));
  const auto sent = log_.lines();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().size(), 2046u);
  // The header is 36 bytes, plus 2100 gives 2136. Padding to the next 16-byte block gives 2144
  // bytes of cipher, which is 2860 Base64 characters.
  EXPECT_EQ(sent.back().rfind(Gbk("发送消息成功(") + std::to_string(Base64EncodedSize((big.size() / 16 + 1) * 16))), 0u);

  // Log-in data never reaches stdout or the run log; the server gets it whole.
  TradeAccount acct{};
  std::strcpy(acct.text_1, "acct");
  std::strcpy(acct.text_2, "secret-password");
  log_.clear();
  EXPECT_EQ(ReqCV_LoginStock("tg", &acct, "ex", 'Y', 7), 0);
  ASSERT_TRUE(server.WaitFor(1, 5s, [](const std::string& r) { return HasFuncId(r, "10000005"); }));
  const std::string header = "u1:#:7:#:1:#:1:#:1:#:10000005:#:" + LocalIp() + ":#:tg";
  bool masked = false;
  for (const auto& l : log_.lines()) {
    EXPECT_EQ(l.find("secret-password"), std::string::npos);
    masked = masked || (l.find("[" + header + ":#:***]") != std::string::npos);
  }
  EXPECT_TRUE(masked);
  // The server receives acct and the password in their own fields, with the empty fields kept in
  // place.
  EXPECT_EQ(server.requests().back(), header + ":#:acct:#::#:secret-password:#::#:ex:#:Y");
}

TEST_F(Library, ExitStopsEverythingAndLaterRequestsFindNoSocket) {
  Counterpart server;
  rec_.ArmEvent(37);
  StartConnected(server);
  log_.clear();
  EXPECT_EQ(ReqCV_Exit(), 0);
  const auto lines = log_.lines();
  for (const char* expected : {"准备退出", "返回值:接收线程+0", "返回值:接收监控线程+0", "返回值:发送监控线程+0",
                               "退出成功", "接收线程退出"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), Gbk(expected)), lines.end()) << expected;
  // The receive thread's exit line may come before it, but the success line is always last.
  EXPECT_EQ(lines.back(), Gbk("退出成功"));
  EXPECT_EQ(ReqCV_GetRequestID(1), -902);
  // Any request after stopping logs the null-socket line.
  EXPECT_TRUE(log_.Contains("Func_Send: g_pSock NULL"));
}

TEST_F(Library, ExitReturnsPromptlyWhenTheServerIsUnreachable) {
  rec_.ArmEvent(37);
  // Nothing listens on either port, so the links never come up.
  const int send = UnusedPort(), recv = UnusedPort();
  ASSERT_EQ(ReqCV_Init("127.0.0.1", send, recv, "u1", 'W', table()), 0);
  // The pause gives the threads time to start before the exit.
  std::this_thread::sleep_for(200ms);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(ReqCV_Exit(), 0);
  // A hang check, not a benchmark: three bounded waits and the context termination.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
  // Slot 37 was never called, because no link came up.
  EXPECT_EQ(rec_.Count(37), 0u);
}

TEST_F(Library, SecondInitStopsTheFirstInstance) {
  Counterpart server;
  rec_.ArmEvent(37);
  StartConnected(server);
  log_.clear();
  // The second call stops the first instance, then connects again.
  ASSERT_EQ(Start(server), 0);
  ASSERT_TRUE(rec_.WaitFor(2, 37, 10s));
  ASSERT_TRUE(server.WaitForSubscriber("u1", 10s));
  // Exactly one join line for the receive thread shows that the first instance was stopped once.
  EXPECT_EQ(log_.Count(Gbk("返回值:接收线程+0")), 1u);
  EXPECT_EQ(ReqCV_GetRequestID(2), 0);
  EXPECT_TRUE(server.WaitFor(1, 5s, [](const std::string& r) { return HasFuncId(r, "10000041"); }));
}

TEST_F(Library, KeepAliveLeavesEvery15SecondsAndItsEchoIsDroppedSilently) {
  Counterpart server;
  rec_.ArmEvent(37);
  StartConnected(server);
  auto is_keepalive = [](const std::string& r) { return HasFuncId(r, "88888888"); };
  // The keep-alive interval is 15 s, so the wait allows 20 s.
  ASSERT_TRUE(server.WaitFor(1, 20s, is_keepalive));
  EXPECT_EQ(server.requests().back(), "u1:#:9999:#:1:#:1:#:1:#:88888888:#:" + LocalIp() + ":#::#:");
  log_.clear();
  // The server echoes the keep-alive as it came: eight header fields and an empty body.
  server.Publish("u1", "u1:#:9999:#:1:#:1:#:1:#:88888888:#:" + LocalIp() + ":#::#:");
  server.Publish("u1", "u1:#:9999:#:1:#:1:#:1:#:10000041:#:" + LocalIp() + ":#::#:");
  // Drain confirms both messages went out, and the pause lets the receive thread log them.
  ASSERT_TRUE(server.Drain(5s));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(LogLinesStartingWith(Gbk("接收消息(")), 2u);
  EXPECT_EQ(LogLinesStartingWith(Gbk("!错误格式消息:")), 1u) << "only the non-keep-alive empty body is refused";
}

}  // namespace
}  // namespace tarnel::test
