// tarnel-counterpart's command line, output, publishing and replay, driven as a front end would:
// starts it refuses, a slow front end's burst, answers for a front end that has gone, --json, the
// replay of hand-made run logs, and the folder it is started in.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <tarnel/tarnel.h>
#include <unistd.h>
#include <zmq.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "codec/cipher.h"
#include "counterpart.h"
#include "counterpart_process.h"
#include "support.h"

namespace tarnel::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A fresh folder of this test process.
std::string Folder(const std::string& name) {
  const std::string path = ::testing::TempDir() + "cpio_" + std::to_string(::getpid()) + "_" + name;
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

std::string WriteFile(const std::string& folder, const std::string& name, const std::string& text) {
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// One tarnel-counterpart process in its own folder (its working directory), its output in files
// there.
class Proc : public CounterpartProcess {
 public:
  Proc(const std::string& folder, std::vector<std::string> args, bool ports = true, bool commands = false)
      : CounterpartProcess(folder + "/out", std::move(args), {folder, ports, commands}) {}
};

// ---- Starts that are refused ----------------------------------------------------------------

// The GBK receive line of a run log as the library writes it, for `user` and `plain`: the
// received byte count is the frame's size (topic, space, Base64 of the padded ciphertext).
std::string ReceiveLine(const std::string& stamp, const std::string& user, const std::string& plain) {
  const std::size_t cipher = (plain.size() / 16 + 1) * 16;
  const std::size_t frame = user.size() + 1 + (cipher + 2) / 3 * 4;
  return stamp + " [" + Gbk("默认") + "]" + Gbk("接收消息(") + std::to_string(frame) + Gbk("字节): [") + user + " " +
         plain + "]";
}

// A run log file: each plaintext line encrypted with the run-log key, CRLF line ends.
std::string RunLog(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += EncryptLog(l) + "\r\n";
  return out;
}

TEST(CounterpartIo, StartsItCannotServeAreRefusedWithTheirReason) {
  const std::string dir = Folder("refused");
  // A state push of S13 TWAP (99100001) has 29 fields; system event 90000101 exactly 2.
  const std::string twap29 = "k:#:1:#:600000:#::#::#:1.0:#::#::#::#:5:#:0:#:0:#:0:#:0:#::#::#::#::#:0.0:#:0.0:#:"
                             "0.0:#:0:#::#::#::#::#::#:0:#:";
  const std::string pushes = WriteFile(dir, "pushes.txt", "# comment\non 10000014 90000101 1 ok:#:fine\n  # indented comment\non 10000014 99100001 1 " + twap29 + "\n");
  // Each bad line is line 3 of a file of its own, after a comment and a blank line.
  const auto file = [&](const std::string& name, const std::string& line) {
    return WriteFile(dir, name, "# one\n\n" + line + "\n");
  };
  const auto at = [&](const std::string& name) { return dir + "/" + name + ":3: "; };
  fs::create_directories(dir + "/nologs");
  WriteFile(dir + "/nologs", "notes.txt", "nothing\n");
  const std::string empty = WriteFile(dir, "empty.log", "");
  const std::string text = WriteFile(dir, "text.log", "this is not a run log\nnor is this\n");
  const std::string quiet_log = WriteFile(dir, "quiet.log", RunLog({"--------------banner--------------"}));
  const std::string log = WriteFile(dir, "one.log",
                                    RunLog({"banner", ReceiveLine("20261213,09:00:00", "ann",
                                                                  "ann:#:7:#:1:#:1:#:1:#:10000000:#:1.2.3.4:#::#:Y")}));
  const std::string two = WriteFile(dir, "two.log",
                                    RunLog({"banner",
                                            ReceiveLine("20261213,09:00:00", "ann",
                                                        "ann:#:7:#:1:#:1:#:1:#:10000000:#:1.2.3.4:#::#:Y"),
                                            ReceiveLine("20261213,09:00:01", "bob",
                                                        "bob:#:7:#:1:#:1:#:1:#:10000000:#:1.2.3.4:#::#:Y")}));
  struct Case {
    std::vector<std::string> args;
    std::string reason;  // on standard error
  } cases[] = {
      {{"--request-port", "70000"}, "--request-port: \"70000\" is not a port (1..65535)"},
      {{"--publish-port", "abc"}, "--publish-port: \"abc\" is not a port (1..65535)"},
      {{"--request-port", "0"}, "--request-port: \"0\" is not a port"},
      {{"--request-port", "-5"}, "--request-port: \"-5\" is not a port"},
      {{"--request-port", "17001x"}, "--request-port: \"17001x\" is not a port"},
      {{"--request-port", "40001", "--publish-port", "40001"}, "--request-port and --publish-port are the same port"},
      {{"--request-port"}, "--request-port needs a value"},
      {{"--frobnicate", "1"}, "unknown option \"--frobnicate\""},
      {{"--quiet", "--json"}, "--quiet and --json exclude each other"},
      {{"--max-gap", "1"}, "--as and --max-gap belong to --replay"},
      {{"--speed", "fast", "--replay", log}, "--speed: \"fast\" is not a number"},
      // Push lines: checked against the push's handler at start, with file and line.
      {{"--pushes", file("p1.txt", "on 10000014 90000101 1 only-one-field")},
       at("p1.txt") + "function id 90000101 takes exactly 2 body fields, this one has 1"},
      {{"--pushes", file("p2.txt", "on 10000014 99100001 1 " + twap29 + ":#:extra")},
       at("p2.txt") + "function id 99100001 takes exactly 29 body fields, this one has 30"},
      {{"--pushes", file("p3.txt", "on 10000014 90000101 3 a:#:b")}, at("p3.txt") + "no callback takes function id 90000101 under kind 3"},
      {{"--pushes", file("p4.txt", "on 10000014 12345678 1 a:#:b")}, at("p4.txt") + "no callback takes function id 12345678"},
      {{"--pushes", file("p5.txt", "on 99999999 90000101 1 a:#:b")}, at("p5.txt") + "\"99999999\" is no request the library sends"},
      {{"--pushes", file("p6.txt", "on 10000014 90000101 x a:#:b")}, at("p6.txt") + "\"x\" is not a kind"},
      {{"--pushes", file("p7.txt", "at 10000014 90000101 1 a:#:b")}, at("p7.txt") + "a push line reads: on <request id>"},
      {{"--pushes", dir + "/missing.txt"}, "cannot read " + dir + "/missing.txt"},
      // Script rules: the same checks, and a reason the front end would get cut.
      {{"--script", file("s1.txt", "on 99999999 drop")}, at("s1.txt") + "\"99999999\" is no request the library sends"},
      {{"--script", file("s2.txt", "on ReqCV_S13_AddTWAPOrder push 90000101 1 one")},
       at("s2.txt") + "function id 90000101 takes exactly 2 body fields, this one has 1"},
      {{"--script", file("s3.txt", "on ReqCV_S13_RunTWAPOrder push-every 0.5 99100001 1 k:#:1")},
       at("s3.txt") + "function id 99100001 takes exactly 29 body fields, this one has 2"},
      {{"--script", file("s4.txt", "on ReqCV_S13_AddTWAPOrder refuse no:#:account")},
       at("s4.txt") + "the reason holds the field separator \":#:\""},
      // Replay inputs that hold nothing to serve, and users the log does not hold.
      {{"--replay", empty}, empty + " is empty"},
      {{"--replay", text}, text + " is not a run log: its first line does not decrypt"},
      {{"--replay", dir + "/nologs"}, dir + "/nologs is a folder without run logs"},
      {{"--replay", quiet_log}, quiet_log + " records no received message to replay"},
      {{"--replay", dir + "/missing.log"}, "cannot read " + dir + "/missing.log"},
      {{"--replay", log, "--as", "zed=fe"}, "--as: the log holds no user zed (it holds ann)"},
      {{"--replay", two, "--as", "fe"}, "--as fe: the log holds the users ann, bob; say which with --as LOGUSER=fe"},
      {{"--replay", log, "--as", "=fe"}, "--as: \"=fe\" is not USER or LOGUSER=USER"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    // The port flags of the case come after the fixture's and win.
    Proc proc(dir, c.args);
    EXPECT_EQ(proc.Wait(), 2);
    EXPECT_NE(proc.err().find("tarnel-counterpart: " + c.reason), std::string::npos) << proc.err();
    EXPECT_EQ(proc.out(), "") << "a refused start prints nothing on standard output";
  }
  // The same files, well formed, start.
  Proc fine(dir, {"--pushes", pushes, "--replay", log, "--as", "fe", "--max-gap", "0.5"});
  EXPECT_TRUE(fine.WaitForOut("tarnel-counterpart: requests on 127.0.0.1:" + std::to_string(fine.request_port)))
      << fine.err();
  EXPECT_EQ(fine.Stop(), 0) << fine.err();
}

TEST(CounterpartIo, WritesNoRunLogOfItsOwn) {
  // Not for --help, nor while it serves a front end whose library writes its own log elsewhere.
  const std::string dir = Folder("nolog");
  {
    Proc help(dir, {"--help"}, false);
    EXPECT_EQ(help.Wait(), 0);
    const std::string out = help.out();
    for (const char* flag : {"--request-port", "--drop-when-full", "--as USER", "--max-gap S", "--json", "--quiet"})
      EXPECT_NE(out.find(flag), std::string::npos) << flag << " missing from --help:\n" << out;
  }
  Recorder rec;
  rec.ArmEvent(37);
  rec.Arm(0, Shape::kRecordAck, sizeof(SystemInfoRecord));
  {
    Proc proc(dir, {"--stateful"});
    ASSERT_EQ(ReqCV_Init("127.0.0.1", proc.request_port, proc.publish_port, "nolog", 'W',
                         reinterpret_cast<const CallbackTable*>(rec.table())),
              0);
    EXPECT_TRUE(rec.WaitFor(1, 0, 10s)) << "no registration answer";
    ReqCV_Exit();
    EXPECT_EQ(proc.Stop(), 0);
  }
  EXPECT_FALSE(fs::exists(dir + "/log")) << "the counterpart opened a run log in its folder";
}

// ---- Publishing to a front end that reads slowly ----------------------------------------------

// A front end whose push handler sleeps until released; it keeps the number each push carries.
struct SlowFrontEnd {
  static inline std::mutex mu;
  static inline std::condition_variable cv;
  static inline bool released = false;
  static inline std::atomic<bool> connected{false};
  static inline std::vector<int> seen;

  static void OnConnected() { connected = true; }
  static void OnPush(const Push90000101Record* r) {
    std::unique_lock<std::mutex> lock(mu);
    // Generous bound: a test that never releases must still end.
    cv.wait_for(lock, 120s, [] { return released; });
    seen.push_back(std::strcmp(r->text_1, "burst") == 0 ? std::atoi(r->text_2) : -1);
    cv.notify_all();
  }
  static void Reset() {
    std::lock_guard<std::mutex> lock(mu);
    released = false;
    connected = false;
    seen.clear();
  }
  static void Release() {
    std::lock_guard<std::mutex> lock(mu);
    released = true;
    cv.notify_all();
  }
  static bool WaitForCount(std::size_t n, std::chrono::seconds bound) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, bound, [&] { return seen.size() >= n; });
  }
};

// 1,000 pushes of about 2 KB per log-out request: 30 requests make a burst of 30,000, far more
// than the front end's queue and the loopback buffers hold while its handler sleeps.
std::string BurstPushes(const std::string& dir) {
  std::string lines;
  const std::string pad(2000, 'x');
  for (int i = 0; i < 1000; ++i) lines += "on 10000014 90000101 1 burst:#:" + std::to_string(i) + ":" + pad + "\n";
  return WriteFile(dir, "burst.txt", lines);
}

// The library prints every received message: the burst's 30,000 lines go to /dev/null, not into the
// test's output.
class QuietStdout {
 public:
  QuietStdout() : saved_(::dup(1)) {
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST(CounterpartIo, ABurstToAFrontEndThatSleepsInItsHandlerArrivesWhole) {
  const QuietStdout quiet;
  const std::string dir = Folder("burst");
  Proc proc(dir, {"--pushes", BurstPushes(dir)});
  SlowFrontEnd::Reset();
  CallbackTable table{};
  table.OnRtnConnected = &SlowFrontEnd::OnConnected;
  table.OnRtn90000101 = &SlowFrontEnd::OnPush;
  const std::string user = "burst" + std::to_string(::getpid());
  ASSERT_EQ(ReqCV_Init("127.0.0.1", proc.request_port, proc.publish_port, user.c_str(), 'Q', &table), 0);
  for (int i = 0; i < 1000 && !SlowFrontEnd::connected; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(SlowFrontEnd::connected);
  for (int r = 0; r < 30; ++r) ASSERT_EQ(ReqCV_LogoutStock("t", 7), 0);
  // The handler sleeps until the counterpart says it had to wait for this front end.
  const bool waited = proc.WaitForOut("(publishing to " + user + " waits: its front end reads slowly)", 30s);
  SlowFrontEnd::Release();
  EXPECT_TRUE(waited) << "the counterpart never had to wait";
  EXPECT_TRUE(SlowFrontEnd::WaitForCount(30000, 60s));
  EXPECT_TRUE(proc.WaitForOut("(publishing to " + user + " goes on: its front end took what waited)", 30s));
  ReqCV_Exit();
  std::vector<int> expected;
  for (int r = 0; r < 30; ++r)
    for (int i = 0; i < 1000; ++i) expected.push_back(i);
  std::lock_guard<std::mutex> lock(SlowFrontEnd::mu);
  ASSERT_EQ(SlowFrontEnd::seen.size(), expected.size());
  EXPECT_TRUE(SlowFrontEnd::seen == expected) << "pushes lost, repeated or out of order";
  proc.Stop();
  fs::remove_all(dir);  // the output of the burst is large
}

TEST(CounterpartIo, DropWhenFullDropsWhatAStalledSubscriberCannotTake) {
  // A subscriber with the smallest queues that reads nothing until the counterpart has published
  // the whole burst: with --drop-when-full the counterpart never waits, and what did not fit is gone.
  const std::string dir = Folder("drop");
  const std::string pushes = WriteFile(dir, "both.txt", Slurp(BurstPushes(dir)) + "on 10000015 90000101 1 end:#:end\n");
  Proc drop(dir, {"--drop-when-full", "--pushes", pushes});
  void* ctx = zmq_ctx_new();
  void* sub = zmq_socket(ctx, ZMQ_SUB);
  void* dealer = zmq_socket(ctx, ZMQ_DEALER);
  const int one = 1, small = 4096, zero = 0;
  zmq_setsockopt(sub, ZMQ_RCVHWM, &one, sizeof one);
  zmq_setsockopt(sub, ZMQ_RCVBUF, &small, sizeof small);
  zmq_setsockopt(sub, ZMQ_LINGER, &zero, sizeof zero);
  zmq_setsockopt(dealer, ZMQ_LINGER, &zero, sizeof zero);
  const std::string user = "drop" + std::to_string(::getpid());
  zmq_setsockopt(sub, ZMQ_SUBSCRIBE, user.data(), user.size());
  ASSERT_EQ(zmq_connect(sub, ("tcp://127.0.0.1:" + std::to_string(drop.publish_port)).c_str()), 0);
  ASSERT_EQ(zmq_connect(dealer, ("tcp://127.0.0.1:" + std::to_string(drop.request_port)).c_str()), 0);
  // The registration answer shows the subscription has arrived.
  const auto send = [&](const char* func) {
    const std::string frame = EncryptTransport(user + ":#:7:#:1:#:1:#:1:#:" + func + ":#:127.0.0.1:#:t:#:");
    ASSERT_GE(zmq_send(dealer, frame.data(), frame.size(), 0), 0);
  };
  send("10000000");
  char buf[8192];
  const int rcvtimeo = 10000;
  zmq_setsockopt(sub, ZMQ_RCVTIMEO, &rcvtimeo, sizeof rcvtimeo);
  ASSERT_GT(zmq_recv(sub, buf, sizeof buf, 0), 0) << "no registration answer";
  for (int r = 0; r < 30; ++r) send("10000014");
  send("10000015");
  ASSERT_TRUE(drop.WaitForOut("90000101:#:127.0.0.1:#::#:end:#:end\n", 60s)) << "the burst was not published";
  send("10000017");  // answered by nothing, but printed: everything before it has been handled
  ASSERT_TRUE(drop.WaitForOut(":#:10000017:#:127.0.0.1:#:t:#:\n", 60s));
  // Read what is left; the receive time-out ends it.
  const int brief = 500;
  zmq_setsockopt(sub, ZMQ_RCVTIMEO, &brief, sizeof brief);
  std::size_t received = 0;
  while (zmq_recv(sub, buf, sizeof buf, 0) >= 0) ++received;
  EXPECT_GT(received, 0u) << "the subscriber got nothing at all";
  // What can be in flight: the counterpart's queue of 1,000, the loopback buffers (a few MB, some
  // thousand of these 2.7 KB frames) and the subscriber's one message: far below the burst.
  EXPECT_LT(received, 20000u) << "too little was dropped";
  EXPECT_EQ(drop.out().find("waits: its front end reads slowly"), std::string::npos);
  zmq_close(sub);
  zmq_close(dealer);
  zmq_ctx_term(ctx);
  drop.Stop();
  fs::remove_all(dir);
}

// ---- Delayed answers and front ends that go ---------------------------------------------------

TEST(CounterpartIo, ADelayedAnswerForAFrontEndThatHasGoneIsDropped) {
  const std::string dir = Folder("gone");
  const std::string script = WriteFile(dir, "delay.txt", "on ReqCV_S13_QryTWAPOrder delay 1\n");
  Proc proc(dir, {"--script", script});
  Recorder rec;
  rec.ArmEvent(37);
  rec.Arm(249, Shape::kQueryRow, sizeof(S13TwapOrderRecord));
  rec.Arm(250, Shape::kAckText);
  const std::string user = "gone" + std::to_string(::getpid());
  const auto connect = [&](std::size_t n) {
    ASSERT_EQ(ReqCV_Init("127.0.0.1", proc.request_port, proc.publish_port, user.c_str(), 'W',
                         reinterpret_cast<const CallbackTable*>(rec.table())),
              0);
    ASSERT_TRUE(rec.WaitFor(n, 37, 10s));
  };
  connect(1);
  ASSERT_EQ(ReqCV_S13_QryTWAPOrder("t", 7), 0);
  ASSERT_TRUE(proc.WaitForOut(":#:19100023:#:", 10s)) << "the query never arrived";
  ReqCV_Exit();
  // The answer falls due while nobody listens under that name: dropped, with a note.
  EXPECT_TRUE(proc.WaitForOut("(dropped for " + user + ": its front end has gone since (function id 19100023))", 10s))
      << proc.out();
  // A new front end of the same user gets its own answers only.
  connect(2);
  ASSERT_EQ(ReqCV_S13_RunTWAPOrder("t", "o1", 7), 0);
  EXPECT_TRUE(rec.WaitFor(1, 250, 10s));
  EXPECT_EQ(rec.Count(249), 0u) << "the earlier session's answer reached the new one";
  ReqCV_Exit();
}

TEST(CounterpartIo, AConsolePushIsCheckedLikeAPushLine) {
  const std::string dir = Folder("console");
  Proc proc(dir, {}, true, true);
  Recorder rec;
  rec.ArmEvent(37);
  rec.Arm(602, Shape::kRecord, sizeof(Push90000101Record));
  ASSERT_EQ(ReqCV_Init("127.0.0.1", proc.request_port, proc.publish_port, "ctl", 'W',
                       reinterpret_cast<const CallbackTable*>(rec.table())),
            0);
  ASSERT_TRUE(rec.WaitFor(1, 37, 10s));
  proc.Command("push ctl 90000101 1 one-field");
  EXPECT_TRUE(proc.WaitForOut("(function id 90000101 takes exactly 2 body fields, this one has 1: not published)"))
      << proc.out();
  proc.Command("push ctl 90000101 3 a:#:b");
  EXPECT_TRUE(proc.WaitForOut("(no callback takes function id 90000101 under kind 3: not published)")) << proc.out();
  proc.Command("push ctl 90000101 1 good:#:two");
  ASSERT_TRUE(rec.WaitFor(1, 602, 10s));
  // Only the well-formed push went out: the front end's first push is it.
  EXPECT_EQ(std::string(rec.Snapshot().back().as<Push90000101Record>().text_1), "good");
  EXPECT_EQ(rec.Count(602), 1u);
  ReqCV_Exit();
}

// ---- --json -------------------------------------------------------------------------------------

// A flat JSON object of string and integer members (all the counterpart writes); the members in
// order, or false.
bool ParseFlatJson(const std::string& line, std::vector<std::pair<std::string, std::string>>& members) {
  std::size_t i = 0;
  const auto string = [&](std::string& out) {
    if (i >= line.size() || line[i] != '"') return false;
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      if (static_cast<unsigned char>(line[i]) < 0x20 || static_cast<unsigned char>(line[i]) >= 0x7f) return false;
      if (line[i] != '\\') {
        out.push_back(line[i]);
        continue;
      }
      if (++i >= line.size()) return false;
      if (line[i] == 'u') {
        if (i + 4 >= line.size()) return false;
        out.push_back(static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16)));
        i += 4;
      } else if (std::strchr("\"\\/bfnrt", line[i]) != nullptr) {
        out.push_back(line[i]);
      } else {
        return false;
      }
    }
    return i++ < line.size();
  };
  if (line.empty() || line[i++] != '{') return false;
  while (true) {
    std::string key, value;
    if (!string(key) || i >= line.size() || line[i++] != ':') return false;
    if (i < line.size() && line[i] == '"') {
      if (!string(value)) return false;
    } else {
      const std::size_t from = i;
      if (i < line.size() && line[i] == '-') ++i;
      while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
      if (i == from) return false;
      value = line.substr(from, i - from);
    }
    members.emplace_back(key, value);
    if (i >= line.size()) return false;
    if (line[i] == '}') return i + 1 == line.size();
    if (line[i++] != ',') return false;
  }
}

TEST(CounterpartIo, EveryJsonLineIsOneObjectWithATime) {
  const std::string dir = Folder("json");
  // A reason with a quote, a backslash and GBK text travels through the JSON escapes.
  const std::string reason = "bad \"acct\" \\ " + Gbk("账户不存在");
  const std::string script = WriteFile(dir, "rules.txt", "on ReqCV_S13_AddTWAPOrder refuse " + reason + "\n");
  Proc proc(dir, {"--json", "--stateful", "--script", script});
  Recorder rec;
  rec.ArmEvent(37);
  rec.Arm(246, Shape::kAckText);
  ASSERT_EQ(ReqCV_Init("127.0.0.1", proc.request_port, proc.publish_port, "json1", 'W',
                       reinterpret_cast<const CallbackTable*>(rec.table())),
            0);
  ASSERT_TRUE(rec.WaitFor(1, 37, 10s));
  S13TwapOrderRecord o{};
  std::strcpy(o.text_1, "k1");
  ASSERT_EQ(ReqCV_S13_AddTWAPOrder("t", &o, 7), 0);
  ASSERT_TRUE(rec.WaitFor(1, 246, 10s));
  EXPECT_EQ(rec.Snapshot().back().error, reason) << "the reason reached the front end whole";
  ASSERT_EQ(ReqCV_LogoutStock("t", 7), 0);  // no answer: a note says so
  ASSERT_TRUE(proc.WaitForOut("no answer: the library expects none", 10s));
  ReqCV_Exit();
  EXPECT_EQ(proc.Stop(), 0);

  std::istringstream lines(proc.out());
  std::string line;
  std::vector<std::vector<std::pair<std::string, std::string>>> parsed;
  while (std::getline(lines, line)) {
    SCOPED_TRACE(line);
    std::vector<std::pair<std::string, std::string>> m;
    ASSERT_TRUE(ParseFlatJson(line, m));
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0].first, "time");
    // 2026-12-13T08:00:00.123Z
    EXPECT_EQ(m[0].second.size(), 24u);
    EXPECT_EQ(m[0].second[10], 'T');
    EXPECT_EQ(m[0].second.back(), 'Z');
    parsed.push_back(std::move(m));
  }
  ASSERT_GE(parsed.size(), 5u);
  const auto member = [](const auto& m, const std::string& key) {
    for (const auto& [k, v] : m)
      if (k == key) return v;
    return std::string("(none)");
  };
  EXPECT_EQ(member(parsed.front(), "event"), "start");
  EXPECT_EQ(member(parsed.front(), "request_port"), std::to_string(proc.request_port));
  EXPECT_EQ(member(parsed.back(), "event"), "stop");
  bool refusal = false, note = false;
  for (const auto& m : parsed) {
    if (member(m, "dir") == "out" && member(m, "func") == "19100020")
      refusal = member(m, "text").find("N:#:" + reason) != std::string::npos;
    note = note || member(m, "note") == "no answer: the library expects none";
  }
  EXPECT_TRUE(refusal) << "the refusal's out line, its GBK bytes back from the escapes";
  EXPECT_TRUE(note);
}

// ---- Replay -------------------------------------------------------------------------------------

TEST(CounterpartIo, ReplayServesAnotherUserAndCapsTheGapsBetweenSessions) {
  const std::string dir = Folder("replay");
  fs::create_directories(dir + "/log");
  // Two sessions of "trader" in one day, 97 seconds apart, across two files of a day's rotation
  // (the older lines in the rotated file), and a file of another name that is no run log.
  const auto msg = [](const std::string& func, const std::string& body) {
    return "trader:#:7:#:1:#:1:#:1:#:" + func + ":#:10.0.0.1:#:t:#:" + body;
  };
  WriteFile(dir + "/log", "log20261213_tarnel.1.log",
            RunLog({"banner",
                    ReceiveLine("20261213,09:00:00", "trader", msg("10000000", "Y:#:i2:#:i3")),
                    "20261213,09:00:00 [" + Gbk("默认") + "]" + Gbk("发送消息成功(44字节): [x]"),
                    ReceiveLine("20261213,09:00:01", "trader", msg("19100020", "Y:#:first"))}));
  WriteFile(dir + "/log", "log20261213_tarnel.log",
            RunLog({"banner",
                    ReceiveLine("20261213,09:01:38", "trader", msg("10000000", "Y:#:i2:#:i3")),
                    ReceiveLine("20261213,09:01:39", "trader", msg("19100020", "Y:#:second"))}));
  WriteFile(dir + "/log", "readme.txt", "not a log\n");
  const std::string user = "fe" + std::to_string(::getpid());
  Proc proc(dir, {"--replay", dir + "/log", "--as", user, "--max-gap", "0.2"});
  ASSERT_TRUE(proc.WaitForOut("(replay: user trader session 2: 20261213,09:01:38 to 20261213,09:01:39, 2 messages)"))
      << proc.out() << proc.err();
  const std::string out = proc.out();
  EXPECT_NE(out.find("(replay: user trader: 2 sessions, 4 messages)"), std::string::npos) << out;
  EXPECT_NE(out.find("(replay: user trader session 1: 20261213,09:00:00 to 20261213,09:00:01, 2 messages)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("(replay: user trader is served to " + user + ")"), std::string::npos) << out;

  Recorder rec;
  rec.ArmEvent(37);
  rec.Arm(0, Shape::kRecordAck, sizeof(SystemInfoRecord));
  rec.Arm(246, Shape::kAckText);
  ASSERT_EQ(ReqCV_Init("127.0.0.1", proc.request_port, proc.publish_port, user.c_str(), 'W',
                       reinterpret_cast<const CallbackTable*>(rec.table())),
            0);
  // Uncapped, the second session would come 97 seconds after the first.
  ASSERT_TRUE(rec.WaitFor(2, 246, 30s)) << proc.out();
  std::vector<std::string> answers;
  for (const Call& c : rec.Snapshot())
    if (c.slot == 246) answers.push_back(c.text.value_or("(null)"));
  EXPECT_EQ(answers, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(rec.Count(0), 2u);
  ReqCV_Exit();
}

}  // namespace
}  // namespace tarnel::test
