// tarnel-counterpart as a development server, driven through the real library: kept state,
// scripted answers and the replay of a run log.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tarnel/tarnel.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "counterpart.h"
#include "support.h"

extern char** environ;

namespace tarnel::test {
namespace {

using namespace std::chrono_literals;

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "counterpart_" + std::to_string(::getpid()) + "_" + name;
}

// One tarnel-counterpart process on two free loopback ports, its output in files.
class Tool {
 public:
  explicit Tool(std::vector<std::string> args)
      : request_port(UnusedPort()), publish_port(UnusedPort()), out_(TempPath(std::to_string(++count_) + ".out")),
        err_(out_ + ".err") {
    args.insert(args.begin(), {TARNEL_COUNTERPART, "--request-port", std::to_string(request_port),
                               "--publish-port", std::to_string(publish_port)});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Tool() { Stop(); }

  // Asks the process to end (it saves its state then) and returns its exit code.
  int Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      Wait();
    }
    return code_;
  }
  // Waits for a process that ends by itself (a refusal at start).
  int Wait() {
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return code_;
  }
  std::string out() const { return Slurp(out_); }
  std::string err() const { return Slurp(err_); }

  const int request_port, publish_port;

 private:
  static inline int count_ = 0;
  std::string out_, err_;
  pid_t pid_ = -1;
  int code_ = -1;
};

std::string WriteFile(const std::string& name, const std::string& text) {
  const std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

S13TwapOrderRecord Order(const char* key, int volume, double price) {
  S13TwapOrderRecord o;
  std::memset(&o, 0, sizeof o);
  std::strcpy(o.text_1, key);
  o.flag_1 = '1';
  std::strcpy(o.text_2, "600000");
  o.real_1 = price;
  std::strcpy(o.text_3, "09:30:00");
  o.int_1 = volume;
  o.real_2 = 0.25;
  std::strcpy(o.text_10, "note");
  return o;
}

SpotBasketRow Row(int value) {
  SpotBasketRow r;
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.row_key_a, "600000");
  std::strcpy(r.row_key_b, "SH");
  r.row_value = value;
  return r;
}

template <typename T>
std::vector<unsigned char> Bytes(const T& v) {
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  return {p, p + sizeof v};
}

class Counterpart : public ::testing::Test {
 protected:
  void TearDown() override { ReqCV_Exit(); }

  // Starts the library against the tool and waits until both links are up.
  void Connect(const Tool& tool, const std::string& user = "u1") {
    ASSERT_EQ(ReqCV_Init("127.0.0.1", tool.request_port, tool.publish_port, user.c_str(), 'W',
                         reinterpret_cast<const CallbackTable*>(rec_.table())),
              0);
    ASSERT_TRUE(rec_.WaitFor(1, 37, 10s)) << "never connected";
  }
  // Waits for the n-th call through `slot` and returns it.
  Call Nth(std::size_t n, int slot) {
    EXPECT_TRUE(rec_.WaitFor(n, slot, 10s)) << "slot " << slot << " called fewer than " << n << " times";
    std::size_t k = 0;
    for (const Call& c : rec_.Snapshot())
      if (c.slot == slot && ++k == n) return c;
    return Call{};
  }

  Recorder rec_;
};

// The steps every kept family goes through; a family without Run leaves run empty.
struct Family {
  const char* name;
  int add, upt, del, qry, run, push;  // slots
  Shape qry_shape;
  std::size_t size;
  std::vector<unsigned char> first, updated;
  std::function<int(const std::vector<unsigned char>&)> send_add, send_upt;
  std::function<int()> send_del, send_qry, send_run;
  const char* key;    // the basket name a row comes back under, for QueryRow2
  const char* empty;  // the library's empty-answer text
};

std::vector<Family> Families() {
  const auto order = [](const std::vector<unsigned char>& b) { return reinterpret_cast<const S13TwapOrderRecord*>(b.data()); };
  const auto row = [](const std::vector<unsigned char>& b) { return reinterpret_cast<const SpotBasketRow*>(b.data()); };
  return {
      {"G basket", 12, 14, 13, 15, -1, -1, Shape::kQueryRow2, sizeof(SpotBasketRow), Bytes(Row(100)), Bytes(Row(250)),
       [=](const auto& b) { return ReqCV_G_AddSpotBasket("bk1", row(b), 1, 7); },
       [=](const auto& b) { return ReqCV_G_UptSpotBasket("bk1", row(b), 1, 7); },
       [] {
         const SpotBasketRow r = Row(0);
         return ReqCV_G_DelSpotBasket("bk1", &r, 1, 7);
       },
       [] { return ReqCV_G_QrySpotBasket("bk1", 7); }, nullptr, "bk1", "查询全局篮子为空"},
      {"S13 TWAP", 246, 247, 248, 249, 250, 253, Shape::kQueryRow, sizeof(S13TwapOrderRecord),
       Bytes(Order("ord1", 1000, 10.5)), Bytes(Order("ord1", 2000, 10.75)),
       [=](const auto& b) { return ReqCV_S13_AddTWAPOrder("t", order(b), 7); },
       [=](const auto& b) { return ReqCV_S13_UptTWAPOrder("t", order(b), 7); },
       [] { return ReqCV_S13_DelTWAPOrder("t", "ord1", 7); }, [] { return ReqCV_S13_QryTWAPOrder("t", 7); },
       [] { return ReqCV_S13_RunTWAPOrder("t", "ord1", 7); }, nullptr, "查询条件单为空"},
  };
}

void Arm(Recorder& rec, const Family& f) {
  for (int slot : {f.add, f.upt, f.del}) rec.Arm(slot, Shape::kAckText);
  if (f.run >= 0) rec.Arm(f.run + 2, Shape::kAckText);  // End
  rec.Arm(f.qry, f.qry_shape, f.size);
  if (f.run >= 0) {
    rec.Arm(f.run, Shape::kAckText);
    rec.Arm(f.push, Shape::kRecord, f.size);
  }
}

TEST_F(Counterpart, StatefulFamiliesKeepWhatTheFrontEndSends) {
  rec_.ArmEvent(37);
  const auto families = Families();
  for (const Family& f : families) Arm(rec_, f);
  Tool tool({"--stateful"});
  Connect(tool);
  for (const Family& f : families) {
    SCOPED_TRACE(f.name);
    const auto expect_row = [&](std::size_t n, const std::vector<unsigned char>& want) {
      const Call c = Nth(n, f.qry);
      EXPECT_EQ(c.ok, true);
      EXPECT_EQ(c.last, true);
      EXPECT_EQ(c.record, want);
      if (f.key != nullptr) {
        EXPECT_EQ(c.key, f.key);
      }
    };
    ASSERT_EQ(f.send_add(f.first), 0);
    EXPECT_EQ(Nth(1, f.add).ok, true);
    ASSERT_EQ(f.send_qry(), 0);
    expect_row(1, f.first);
    // A second add of the same key is refused; the stored record stays.
    ASSERT_EQ(f.send_add(f.updated), 0);
    EXPECT_EQ(Nth(2, f.add).ok, false);
    ASSERT_EQ(f.send_upt(f.updated), 0);
    EXPECT_EQ(Nth(1, f.upt).ok, true);
    ASSERT_EQ(f.send_qry(), 0);
    expect_row(2, f.updated);
    if (f.run >= 0) {
      ASSERT_EQ(f.send_run(), 0);
      EXPECT_EQ(Nth(1, f.run).ok, true);
      EXPECT_EQ(Nth(1, f.push).record, f.updated);
    }
    ASSERT_EQ(f.send_del(), 0);
    EXPECT_EQ(Nth(1, f.del).ok, true);
    ASSERT_EQ(f.send_qry(), 0);
    const Call empty = Nth(3, f.qry);
    EXPECT_EQ(empty.ok, true);
    EXPECT_EQ(empty.last, true);
    EXPECT_FALSE(empty.has_record);
    EXPECT_EQ(empty.error, Gbk(f.empty));
    // An update of a key that is no longer there: refused with a reason.
    ASSERT_EQ(f.send_upt(f.updated), 0);
    const Call refused = Nth(2, f.upt);
    EXPECT_EQ(refused.ok, false);
    EXPECT_NE(refused.error.value_or(""), "");
  }
  // The basket row's answer as the basket table lays it out: name, both keys, the number.
  EXPECT_NE(tool.out().find("-> u1:#:7:#:1:#:1:#:1:#:10000103:#:127.0.0.1:#::#:Y:#:bk1:#:600000:#:SH:#:100\n"),
            std::string::npos);
}

TEST_F(Counterpart, StateFileSurvivesARestartAndADamagedOneIsRefused) {
  rec_.ArmEvent(37);
  const auto families = Families();
  for (const Family& f : families) Arm(rec_, f);
  const std::string file = TempPath("state.txt");
  std::filesystem::remove(file);
  {
    Tool tool({"--state", file});
    Connect(tool);
    for (const Family& f : families) {
      ASSERT_EQ(f.send_add(f.first), 0);
      EXPECT_EQ(Nth(1, f.add).ok, true);
    }
    ReqCV_Exit();
    EXPECT_EQ(tool.Stop(), 0);
  }
  const std::string saved = Slurp(file);
  EXPECT_NE(saved.find("u1\t10000103\tadded\tbk1\t600000:#:SH:#:100\n"), std::string::npos) << saved;

  rec_.clear();
  {
    Tool tool({"--state", file});
    Connect(tool);
    for (const Family& f : families) {
      SCOPED_TRACE(f.name);
      ASSERT_EQ(f.send_qry(), 0);
      const Call c = Nth(1, f.qry);
      EXPECT_EQ(c.ok, true);
      EXPECT_EQ(c.record, f.first);
    }
    ReqCV_Exit();
  }

  // A damaged line stops the start and names its line; nothing is served.
  struct Damage {
    std::string text;
    int line;
  } damages[] = {
      {saved + "u1\t10000103\tadded\tbk1\t600000:#:SH\n", 0},
      {saved + "u1\t12345678\tadded\t\tx\n", 0},
      {saved + "u1\t10000103\tsleeping\tbk1\t600001:#:SH:#:1\n", 0},
      {saved + "u1\t10000103\tadded\tbk1\n", 0},
      {"not a state file\n", 1},
  };
  const int lines = static_cast<int>(std::count(saved.begin(), saved.end(), '\n'));
  for (auto& d : damages) {
    SCOPED_TRACE(d.text);
    if (d.line == 0) d.line = lines + 1;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << d.text;
    Tool tool({"--state", file});
    EXPECT_EQ(tool.Wait(), 2);
    EXPECT_NE(tool.err().find(file + ": line " + std::to_string(d.line) + ":"), std::string::npos) << tool.err();
    EXPECT_EQ(Slurp(file), d.text);  // left as it was
  }
}

TEST_F(Counterpart, ScriptRefusesDelaysPushesAndDrops) {
  rec_.ArmEvent(37);
  const Family f = Families()[1];
  Arm(rec_, f);
  // A state push of S13 TWAP: 29 fields, the order's key first.
  const std::string push = "ord9:#:1:#:600000:#::#::#:1.000000:#::#::#::#:5:#:0:#:0:#:0:#:0:#::#::#::#::#:0.000000:#:"
                           "0.000000:#:0.000000:#:0:#::#::#::#::#::#:0:#:";
  const std::string script = WriteFile("rules.txt",
                                       "# refusals, a slow answer, a ticking order, a lost request\n"
                                       "on ReqCV_S13_AddTWAPOrder if 1=bad refuse no such account\n"
                                       "on 19100020 if 1=slow delay 1.5\n"
                                       "\n"
                                       "on S13_RunTWAPOrder push-every 0.2 99100001 1 " + push + "\n"
                                       "on ReqCV_S13_DelTWAPOrder drop\n");
  Tool tool({"--stateful", "--script", script});
  Connect(tool);

  S13TwapOrderRecord bad = Order("bad", 1, 1), slow = Order("slow", 1, 1);
  ASSERT_EQ(ReqCV_S13_AddTWAPOrder("t", &bad, 7), 0);
  const Call refused = Nth(1, f.add);
  EXPECT_EQ(refused.ok, false);
  EXPECT_EQ(refused.error, "no such account");

  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(ReqCV_S13_AddTWAPOrder("t", &slow, 7), 0);
  const Call late = Nth(2, f.add);
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 1500ms);
  EXPECT_EQ(late.ok, true);

  ASSERT_EQ(ReqCV_S13_RunTWAPOrder("t", "slow", 7), 0);
  ASSERT_TRUE(rec_.WaitFor(3, f.push, 10s));
  // The stored order's own push comes first, then the scripted one, again and again.
  EXPECT_EQ(std::string(Nth(1, f.push).as<S13TwapOrderRecord>().text_1), "slow");
  EXPECT_EQ(std::string(Nth(3, f.push).as<S13TwapOrderRecord>().text_1), "ord9");

  // The dropped delete is never answered: the query sent after it is, and the order is still there.
  ASSERT_EQ(ReqCV_S13_DelTWAPOrder("t", "slow", 7), 0);
  ASSERT_EQ(ReqCV_S13_QryTWAPOrder("t", 7), 0);
  EXPECT_EQ(std::string(Nth(1, f.qry).as<S13TwapOrderRecord>().text_1), "slow");
  EXPECT_EQ(rec_.Count(f.del), 0u);
}

TEST_F(Counterpart, ScriptPausesReadingAndClosesTheLink) {
  rec_.ArmEvent(37);
  rec_.ArmEvent(38);
  const Family f = Families()[1];
  Arm(rec_, f);
  const std::string script = WriteFile("link.txt",
                                       "on ReqCV_S13_RunTWAPOrder pause 1.5\n"
                                       "on ReqCV_S13_EndTWAPOrder close 0.5\n");
  Tool tool({"--script", script});
  Connect(tool);
  // After the paused request, the next one waits in the socket until reading resumes.
  ASSERT_EQ(ReqCV_S13_RunTWAPOrder("t", "o1", 7), 0);
  Nth(1, f.run);
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(ReqCV_S13_QryTWAPOrder("t", 7), 0);
  Nth(1, f.qry);
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 1400ms);
  // Closing drops both connections unanswered; the front end reconnects and is served again.
  ASSERT_EQ(ReqCV_S13_EndTWAPOrder("t", "o1", 7), 0);
  ASSERT_TRUE(rec_.WaitFor(1, 38, 10s)) << "the link never dropped";
  ASSERT_TRUE(rec_.WaitFor(2, 37, 10s)) << "never reconnected";
  int result = -903;
  for (int i = 0; i < 100 && result != 0; ++i) {
    result = ReqCV_S13_QryTWAPOrder("t", 7);
    if (result != 0) std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(result, 0);
  Nth(2, f.qry);
  EXPECT_EQ(rec_.Count(252), 0u);  // the End itself was never answered
}

TEST_F(Counterpart, MalformedScriptIsRefusedWithItsLine) {
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"on 19100020 explode", "unknown action \"explode\""},
      {"on ReqCV_NoSuchRequest drop", "unknown export \"ReqCV_NoSuchRequest\""},
      {"on 19100020 delay soon", "\"delay\" needs a number of seconds"},
      {"on 19100020 if x=1 drop", "\"if\" needs FIELD=VALUE"},
      {"when 19100020 drop", "a rule starts with \"on\""},
      {"on 19100020 drop now", "unexpected \"now\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string script = WriteFile("bad.txt", std::string("# fine\non 19100020 drop\n") + c.line + "\n");
    Tool tool({"--script", script});
    EXPECT_EQ(tool.Wait(), 2);
    EXPECT_NE(tool.err().find(script + ":3: " + c.reason), std::string::npos) << tool.err();
  }
}

// The newest run log in log/ (the library writes one per day into the working directory).
std::string NewestRunLog() {
  std::string newest;
  std::filesystem::file_time_type when{};
  for (const auto& e : std::filesystem::directory_iterator("log"))
    if (newest.empty() || e.last_write_time() > when) newest = e.path().string(), when = e.last_write_time();
  return newest;
}

// What a front end saw, without the connection events.
std::vector<std::string> Seen(const std::vector<Call>& calls) {
  std::vector<std::string> out;
  for (const Call& c : calls) {
    if (c.slot == 37 || c.slot == 38) continue;
    std::ostringstream s;
    s << c.slot << " ok=" << c.ok.value_or(false) << " last=" << c.last.value_or(false)
      << " text=" << c.text.value_or("(null)") << " error=" << c.error.value_or("(null)")
      << " key=" << c.key.value_or("(null)") << " record=" << std::string(c.record.begin(), c.record.end());
    out.push_back(s.str());
  }
  return out;
}

TEST_F(Counterpart, ALogInsPasswordIsNotPrinted) {
  rec_.ArmEvent(37);
  rec_.Arm(596, Shape::kRecordAck, sizeof(SysLoginInfo));
  Tool tool({});
  Connect(tool);
  SysLoginRequest login{};
  login.flag_1 = 'A';
  std::strcpy(login.text_1, "trader7");
  std::strcpy(login.text_2, "pa55word");
  ASSERT_EQ(ReqCV_LogSysLogin(&login, 7), 0);
  Nth(1, 596);
  tool.Stop();
  const std::string out = tool.out();
  EXPECT_EQ(out.find("pa55word"), std::string::npos) << out;
  EXPECT_NE(out.find(":#:10000020:#:"), std::string::npos) << out;
  EXPECT_NE(out.find(":#:***\n"), std::string::npos) << out;
  EXPECT_NE(out.find("-> u1:#:7:#:1:#:1:#:1:#:10000020:#:127.0.0.1:#::#:Y:#:"), std::string::npos)
      << "the answer, which carries no password, is shown whole: " << out;
}

TEST_F(Counterpart, AFrontEndBackUnderTheSameNameGetsItsRegistrationAnswer) {
  // The answer to a returning user must wait for that user's new subscription, not go out on the
  // strength of the subscription of the front end that left.
  rec_.ArmEvent(37);
  rec_.Arm(0, Shape::kRecordAck, sizeof(SystemInfoRecord));
  Tool tool({});
  for (std::size_t round = 1; round <= 8; ++round) {
    SCOPED_TRACE(round);
    Connect(tool, "again");
    Nth(round, 0);
    ReqCV_Exit();
    std::this_thread::sleep_for(50ms);  // the counterpart sees the subscriber leave
  }
}

TEST_F(Counterpart, ReplayedRunLogGivesANewFrontEndTheSameAnswers) {
  rec_.ArmEvent(37);
  rec_.Arm(0, Shape::kRecordAck, sizeof(SystemInfoRecord));
  const Family f = Families()[1];
  Arm(rec_, f);
  // A user of its own, so that the shared run log holds no other session of it.
  const std::string user = "rp" + std::to_string(::getpid());
  // A push too long for the log's line: the front end gets it, the log keeps it cut.
  rec_.Arm(602, Shape::kRecord, sizeof(Push90000101Record));
  const std::string script =
      WriteFile("long.txt", "on ReqCV_S13_DelTWAPOrder push 90000101 1 event:#:" + std::string(1200, 'x') + "\n");
  std::vector<Call> first;
  {
    Tool tool({"--stateful", "--script", script});
    Connect(tool, user);
    const auto o = Order("ord1", 1000, 10.5);
    ASSERT_EQ(ReqCV_S13_AddTWAPOrder("t", &o, 7), 0);
    Nth(1, f.add);
    ASSERT_EQ(ReqCV_S13_QryTWAPOrder("t", 7), 0);
    Nth(1, f.qry);
    ASSERT_EQ(ReqCV_S13_RunTWAPOrder("t", "ord1", 7), 0);
    Nth(1, f.push);
    ASSERT_EQ(ReqCV_S13_DelTWAPOrder("t", "ord1", 7), 0);
    Nth(1, f.del);
    Nth(1, 602);
    ASSERT_EQ(ReqCV_S13_QryTWAPOrder("t", 7), 0);
    Nth(2, f.qry);
    ASSERT_TRUE(rec_.WaitFor(1, 0, 10s));
    first = rec_.Snapshot();
    ReqCV_Exit();
  }
  std::erase_if(first, [](const Call& c) { return c.slot == 602; });
  const auto expected = Seen(first);
  ASSERT_EQ(expected.size(), 7u);

  rec_.clear();
  Tool replay({"--replay", NewestRunLog(), "--speed", "0"});
  Connect(replay, user);
  ASSERT_TRUE(rec_.WaitFor(expected.size() + 1, -1, 10s));
  EXPECT_EQ(Seen(rec_.Snapshot()), expected);
  EXPECT_NE(replay.err().find("the log cut this message, skipped"), std::string::npos) << replay.err();
  // The front end's own requests are printed, not answered.
  ASSERT_EQ(ReqCV_S13_QryTWAPOrder("t", 7), 0);
  const std::string line = "<- " + user + ":#:7:#:1:#:1:#:1:#:19100023:#:";
  for (int i = 0; i < 200 && replay.out().find(line) == std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_NE(replay.out().find(line), std::string::npos);
}

}  // namespace
}  // namespace tarnel::test
