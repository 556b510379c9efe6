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
#include "counterpart_process.h"
#include "support.h"

extern char** environ;

namespace tarnel::test {
namespace {

using namespace std::chrono_literals;

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "counterpart_" + std::to_string(::getpid()) + "_" + name;
}

// One tarnel-counterpart process on two free loopback ports, its output in files. With `commands`
// set, standard input is a pipe the test writes control commands into (Command); otherwise it is
// /dev/null, so the tool never reads the terminal the tests run from.
class Tool : public CounterpartProcess {
 public:
  explicit Tool(std::vector<std::string> args, bool commands = false)
      : CounterpartProcess(TempPath(std::to_string(++count_) + ".out"), std::move(args), {"", true, commands}) {}

  // Waits until the tool's output holds `text` (10 s at most).
  bool OutputHas(const std::string& text) const {
    for (int i = 0; i < 400; ++i) {
      if (out().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

 private:
  static inline int count_ = 0;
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

// The steps every kept family goes through; a family without Upt or Run leaves them empty (and
// its slot -1).
struct Family {
  const char* name;
  int add, upt, del, qry, run, push;  // slots
  Shape ack, qry_shape;               // the shape of Add, Upt and Del answers; of the query
  std::size_t size;
  std::vector<unsigned char> first, updated;  // `updated` has the key of `first`
  std::function<int(const std::vector<unsigned char>&)> send_add, send_upt;
  std::function<int()> send_del, send_qry, send_run;
  const char* key;    // the name a row comes back under, for QueryRow2
  const char* empty;  // the library's empty-answer text
  Shape push_shape = Shape::kRecord;
};

template <typename T>
const T* As(const std::vector<unsigned char>& b) {
  return reinterpret_cast<const T*>(b.data());
}
template <typename T>
T Zeroed() {
  T v;
  std::memset(&v, 0, sizeof v);
  return v;
}

CondOrderRecord Cond(double price) {
  auto c = Zeroed<CondOrderRecord>();
  std::strcpy(c.text_1, "co1");
  c.flag_1 = '1';
  std::strcpy(c.text_2, "600000");
  c.real_1 = price;
  return c;
}
CombOrderRecord Comb(int volume, double price) {
  auto c = Zeroed<CombOrderRecord>();
  std::strcpy(c.text_1, "c1");
  c.flag_1 = '1';
  c.int_1 = volume;
  c.real_1 = price;
  c.flag_4 = 'Y';  // sent by Add only: an update leaves it as it was
  return c;
}
FeeParamRecord Fee(double rate) {
  auto f = Zeroed<FeeParamRecord>();
  std::strcpy(f.text_1, "SH");
  std::strcpy(f.text_2, "600000");
  f.flag_1 = '1';
  f.real_1 = rate;
  return f;
}
S02InstrumentRecord S02(const char* code) {
  auto i = Zeroed<S02InstrumentRecord>();
  i.flag_1 = '1';
  std::strcpy(i.text_2, code);
  return i;
}
AcctCommandRecord Command(const char* payload) {
  auto c = Zeroed<AcctCommandRecord>();
  c.flag_1 = 'A';
  std::strcpy(c.text_1, "cmd1");
  std::strcpy(c.text_2, "x");
  std::strcpy(c.text_3, payload);
  return c;
}
UserDefineMsgRecord UserMsg(const char* text) {
  auto m = Zeroed<UserDefineMsgRecord>();
  std::strcpy(m.text_1, "m1");
  std::strcpy(m.text_2, text);
  std::strcpy(m.text_3, "t");
  return m;
}

std::vector<Family> Families() {
  const auto order = [](const auto& b) { return As<S13TwapOrderRecord>(b); };
  const auto row = [](const auto& b) { return As<SpotBasketRow>(b); };
  return {
      {"G basket", 12, 14, 13, 15, -1, -1, Shape::kAckText, Shape::kQueryRow2, sizeof(SpotBasketRow), Bytes(Row(100)),
       Bytes(Row(250)), [=](const auto& b) { return ReqCV_G_AddSpotBasket("bk1", row(b), 1, 7); },
       [=](const auto& b) { return ReqCV_G_UptSpotBasket("bk1", row(b), 1, 7); },
       [] {
         const SpotBasketRow r = Row(0);
         return ReqCV_G_DelSpotBasket("bk1", &r, 1, 7);
       },
       [] { return ReqCV_G_QrySpotBasket("bk1", 7); }, nullptr, "bk1", "查询全局篮子为空"},
      {"S13 TWAP", 246, 247, 248, 249, 250, 253, Shape::kAckText, Shape::kQueryRow, sizeof(S13TwapOrderRecord),
       Bytes(Order("ord1", 1000, 10.5)), Bytes(Order("ord1", 2000, 10.75)),
       [=](const auto& b) { return ReqCV_S13_AddTWAPOrder("t", order(b), 7); },
       [=](const auto& b) { return ReqCV_S13_UptTWAPOrder("t", order(b), 7); },
       [] { return ReqCV_S13_DelTWAPOrder("t", "ord1", 7); }, [] { return ReqCV_S13_QryTWAPOrder("t", 7); },
       [] { return ReqCV_S13_RunTWAPOrder("t", "ord1", 7); }, nullptr, "查询条件单为空"},
      // Its update travels as the query's id + 3.
      {"S09 conditional", 214, 215, 217, 218, -1, -1, Shape::kAckText, Shape::kQueryRow, sizeof(CondOrderRecord),
       Bytes(Cond(9.5)), Bytes(Cond(9.75)),
       [](const auto& b) { return ReqCV_S09_AddCondOrder("t", As<CondOrderRecord>(b), 7); },
       [](const auto& b) { return ReqCV_S09_UptCondOrder("t", As<CondOrderRecord>(b), 7); },
       [] { return ReqCV_S09_DelCondOrder("t", "co1", 7); }, [] { return ReqCV_S09_QryCondOrder("t", 7); }, nullptr,
       nullptr, "查询条件单为空"},
      // Named by text_1 at Add; Upt, Del and Run name it.
      {"S01 combination", 25, 26, 27, 28, 29, 49, Shape::kAckText, Shape::kQueryRow2, sizeof(CombOrderRecord),
       Bytes(Comb(10, 1.5)), Bytes(Comb(20, 2.5)),
       [](const auto& b) { return ReqCV_S01_AddCombOrder(As<CombOrderRecord>(b), 7); },
       [](const auto& b) { return ReqCV_S01_UptCombOrder("c1", As<CombOrderRecord>(b), 7); },
       [] { return ReqCV_S01_DelCombOrder("c1", 7); }, [] { return ReqCV_S01_QryCombOrder(7); },
       [] { return ReqCV_S01_RunCombOrder("c1", 7); }, "c1", "查询条件单为空", Shape::kRecord2},
      {"S01 fee", 33, 35, 34, 36, -1, -1, Shape::kAck, Shape::kQueryRow, sizeof(FeeParamRecord), Bytes(Fee(0.0003)),
       Bytes(Fee(0.0005)), [](const auto& b) { return ReqCV_S01_AddFeeParam(As<FeeParamRecord>(b), 1, 7); },
       [](const auto& b) { return ReqCV_S01_UptFeeParam(As<FeeParamRecord>(b), 1, 7); },
       [] {
         const FeeParamRecord f = Fee(0);
         return ReqCV_S01_DelFeeParam(&f, 1, 7);
       },
       [] { return ReqCV_S01_QryFeeParam(7); }, nullptr, nullptr, "查询费率为空"},
      // Named by flag and code together; no update.
      {"S02 instrument", 63, -1, 64, 66, -1, -1, Shape::kAckText, Shape::kQueryRow, sizeof(S02InstrumentRecord),
       Bytes(S02("600000")), Bytes(S02("600000")),
       [](const auto& b) { return ReqCV_S02_AddInstrument(As<S02InstrumentRecord>(b), 7); }, nullptr,
       [] {
         const S02InstrumentRecord i = S02("600000");
         return ReqCV_S02_DelInstrument(&i, 7);
       },
       [] { return ReqCV_S02_QryInstrument(nullptr, 7); }, nullptr, nullptr, "查询合约为空"},
      {"account command", 592, 593, 594, 595, -1, -1, Shape::kAck, Shape::kQueryRow, sizeof(AcctCommandRecord),
       Bytes(Command("payload")), Bytes(Command("other")),
       [](const auto& b) { return ReqCV_ACCT_AddCommand(As<AcctCommandRecord>(b), 7); },
       [](const auto& b) { return ReqCV_ACCT_UptCommand(As<AcctCommandRecord>(b), 7); },
       [] {
         const AcctCommandRecord c = Command("payload");
         return ReqCV_ACCT_DelCommand(&c, 7);
       },
       [] {
         const AcctCommandRecord c = Command("");
         return ReqCV_ACCT_QryCommand(&c, 7);
       },
       nullptr, nullptr, "查询Command为空"},
      {"user-defined message", 598, 599, 600, 601, -1, -1, Shape::kAckText, Shape::kQueryRow,
       sizeof(UserDefineMsgRecord), Bytes(UserMsg("hello")), Bytes(UserMsg("bye")),
       [](const auto& b) { return ReqCV_AddUserDefineMsg(As<UserDefineMsgRecord>(b), 7); },
       [](const auto& b) { return ReqCV_UptUserDefineMsg(As<UserDefineMsgRecord>(b), 7); },
       [] { return ReqCV_DelUserDefineMsg("m1", 7); }, [] { return ReqCV_QryUserDefineMsg("", 7); }, nullptr, nullptr,
       "查询FM_USER_QryMessage为空"},
  };
}

void Arm(Recorder& rec, const Family& f) {
  for (int slot : {f.add, f.upt, f.del})
    if (slot >= 0) rec.Arm(slot, f.ack);
  rec.Arm(f.qry, f.qry_shape, f.size);
  if (f.run >= 0) {
    rec.Arm(f.run, Shape::kAckText);
    rec.Arm(f.run + 2, Shape::kAckText);  // End, or what follows Run
  }
  if (f.push >= 0) rec.Arm(f.push, f.push_shape, f.size);
}

TEST_F(Counterpart, StatefulFamiliesKeepWhatTheFrontEndSends) {
  rec_.ArmEvent(37);
  const auto families = Families();
  for (const Family& f : families) Arm(rec_, f);
  Tool tool({"--stateful"});
  Connect(tool);
  for (const Family& f : families) {
    SCOPED_TRACE(f.name);
    std::size_t rows = 0;
    const auto expect_row = [&](const std::vector<unsigned char>& want) {
      const Call c = Nth(++rows, f.qry);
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
    expect_row(f.first);
    // A second add of the same key is refused; the stored record stays.
    ASSERT_EQ(f.send_add(f.updated), 0);
    EXPECT_EQ(Nth(2, f.add).ok, false);
    if (f.send_upt) {
      ASSERT_EQ(f.send_upt(f.updated), 0);
      EXPECT_EQ(Nth(1, f.upt).ok, true);
      ASSERT_EQ(f.send_qry(), 0);
      expect_row(f.updated);
    }
    const auto& now = f.send_upt ? f.updated : f.first;
    if (f.run >= 0) {
      ASSERT_EQ(f.send_run(), 0);
      EXPECT_EQ(Nth(1, f.run).ok, true);
      if (f.push >= 0) {
        const Call pushed = Nth(1, f.push);
        EXPECT_EQ(pushed.record, now);
        if (f.key != nullptr) {
          EXPECT_EQ(pushed.key, f.key);
        }
      }
    }
    ASSERT_EQ(f.send_del(), 0);
    EXPECT_EQ(Nth(1, f.del).ok, true);
    ASSERT_EQ(f.send_qry(), 0);
    const Call empty = Nth(++rows, f.qry);
    EXPECT_EQ(empty.ok, true);
    EXPECT_EQ(empty.last, true);
    EXPECT_FALSE(empty.has_record);
    EXPECT_EQ(empty.error, Gbk(f.empty));
    // A delete or an update of a key that is no longer there: refused with a reason.
    ASSERT_EQ(f.send_del(), 0);
    const Call gone = Nth(2, f.del);
    EXPECT_EQ(gone.ok, false);
    EXPECT_NE(gone.error.value_or(""), "");
    if (f.send_upt) {
      ASSERT_EQ(f.send_upt(f.updated), 0);
      const Call refused = Nth(2, f.upt);
      EXPECT_EQ(refused.ok, false);
      EXPECT_NE(refused.error.value_or(""), "");
    }
  }
  // The basket row's answer as the basket table lays it out: name, both keys, the number.
  EXPECT_NE(tool.out().find("-> u1:#:7:#:1:#:1:#:1:#:10000103:#:127.0.0.1:#::#:Y:#:bk1:#:600000:#:SH:#:100\n"),
            std::string::npos);
}

// Rows named by more than their first member, rows gone by their group, and what no query shows.
TEST_F(Counterpart, KeysAreWhatAddAndDeleteCarry) {
  rec_.ArmEvent(37);
  for (int slot : {63, 64, 12, 16, 33, 34, 31}) rec_.Arm(slot, slot == 33 || slot == 34 ? Shape::kAck : Shape::kAckText);
  rec_.Arm(66, Shape::kQueryRow, sizeof(S02InstrumentRecord));
  rec_.Arm(15, Shape::kQueryRow2, sizeof(SpotBasketRow));
  rec_.Arm(36, Shape::kQueryRow, sizeof(FeeParamRecord));
  Tool tool({"--stateful"});
  Connect(tool);

  // S02 instruments share their flag: the code tells them apart.
  const S02InstrumentRecord a = S02("600000"), b = S02("600036"), never = S02("600001");
  ASSERT_EQ(ReqCV_S02_AddInstrument(&a, 7), 0);
  ASSERT_EQ(ReqCV_S02_AddInstrument(&b, 7), 0);
  EXPECT_EQ(Nth(1, 63).ok, true);
  EXPECT_EQ(Nth(2, 63).ok, true);
  ASSERT_EQ(ReqCV_S02_DelInstrument(&never, 7), 0);
  EXPECT_EQ(Nth(1, 64).ok, false);
  ASSERT_EQ(ReqCV_S02_QryInstrument(nullptr, 7), 0);
  EXPECT_EQ(std::string(Nth(1, 66).as<S02InstrumentRecord>().text_2), "600000");
  EXPECT_EQ(std::string(Nth(2, 66).as<S02InstrumentRecord>().text_2), "600036");

  // Fee parameters travel several to a message, each named by its two texts.
  FeeParamRecord fees[] = {Fee(0.1), Fee(0.2), Fee(0.3)};
  std::strcpy(fees[1].text_2, "600036");
  std::strcpy(fees[2].text_1, "SZ");
  ASSERT_EQ(ReqCV_S01_AddFeeParam(fees, 3, 7), 0);
  EXPECT_EQ(Nth(1, 33).ok, true);
  ASSERT_EQ(ReqCV_S01_DelFeeParam(fees, 2, 7), 0);
  EXPECT_EQ(Nth(1, 34).ok, true);
  ASSERT_EQ(ReqCV_S01_QryFeeParam(7), 0);
  const Call fee = Nth(1, 36);
  EXPECT_EQ(fee.last, true);
  EXPECT_EQ(std::string(fee.as<FeeParamRecord>().text_1), "SZ");
  EXPECT_EQ(fee.as<FeeParamRecord>().real_1, 0.3);

  // The global store's group delete takes every row of the basket it names, and only those.
  const SpotBasketRow rows[] = {Row(1), Row(2)};
  SpotBasketRow other = Row(3);
  std::strcpy(other.row_key_a, "600036");
  ASSERT_EQ(ReqCV_G_AddSpotBasket("bk1", &rows[0], 1, 7), 0);
  std::strcpy(other.row_key_b, "SZ");
  ASSERT_EQ(ReqCV_G_AddSpotBasket("bk1", &other, 1, 7), 0);
  ASSERT_EQ(ReqCV_G_AddSpotBasket("bk2", &rows[1], 1, 7), 0);
  for (std::size_t n = 1; n <= 3; ++n) EXPECT_EQ(Nth(n, 12).ok, true);
  ASSERT_EQ(ReqCV_G_DelSpotBasketGroup("bk1", 7), 0);
  EXPECT_EQ(Nth(1, 16).ok, true);
  ASSERT_EQ(ReqCV_G_QrySpotBasket(nullptr, 7), 0);
  const Call left = Nth(1, 15);
  EXPECT_EQ(left.key, "bk2");
  EXPECT_EQ(left.last, true);
  ASSERT_EQ(ReqCV_G_DelSpotBasketGroup("bk1", 7), 0);
  EXPECT_EQ(Nth(2, 16).ok, false);

  // A manual combination order is acted on but kept nowhere: answered, and the output says so.
  const CombOrderRecord manual = Comb(1, 1);
  ASSERT_EQ(ReqCV_S01_ManualCombOrder(&manual, 7), 0);
  EXPECT_EQ(Nth(1, 31).ok, true);
  EXPECT_TRUE(tool.OutputHas("(not kept: no query shows what 11000036 does)")) << tool.out();
}

// A state line of an S13 TWAP order (29 fields in answer order) with the volume and the code given.
std::string TwapLine(const std::string& key, const std::string& volume, const std::string& code) {
  return "u1\t19100023\tadded\t\t" + key + ":#:1:#:" + code + ":#::#::#:10.500000:#::#:09:30:00:#::#:" + volume +
         ":#:0:#:0:#:0:#:0:#::#::#::#::#:0.250000:#:0.000000:#:0.000000:#:0:#::#::#::#::#::#:0:#:note\n";
}

TEST_F(Counterpart, StateFileSurvivesAKillAndADamagedOneIsRefused) {
  rec_.ArmEvent(37);
  const auto families = Families();
  for (const Family& f : families) Arm(rec_, f);
  const std::string file = TempPath("state.txt");
  std::filesystem::remove(file);
  {
    // Every change is on disk before its answer leaves: kill -9 right after the last answer loses nothing.
    Tool tool({"--state", file});
    Connect(tool);
    for (const Family& f : families) {
      ASSERT_EQ(f.send_add(f.first), 0);
      EXPECT_EQ(Nth(1, f.add).ok, true);
    }
    tool.Kill();
    ReqCV_Exit();
  }
  const std::string saved = Slurp(file);
  EXPECT_NE(saved.find("u1\t10000103\tadded\tbk1\t600000:#:SH:#:100\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find(TwapLine("ord1", "1000", "600000")), std::string::npos) << saved;

  rec_.clear();
  {
    // Comments and blank lines are allowed anywhere after the first line.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << saved.substr(0, saved.find('\n') + 1) << "# kept by hand\n\n" << saved.substr(saved.find('\n') + 1);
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

  // A damaged line stops the start and names its line (and the member whose value is wrong);
  // nothing is served, nothing is coerced and written back.
  struct Damage {
    std::string text;
    int line;
    std::string reason;
  } damages[] = {
      {saved + "u1\t10000103\tadded\tbk1\t600000:#:SH\n", 0, ""},
      {saved + "u1\t12345678\tadded\t\tx\n", 0, ""},
      {saved + "u1\t10000103\tsleeping\tbk1\t600001:#:SH:#:1\n", 0, ""},
      {saved + "u1\t10000103\tadded\tbk1\n", 0, ""},
      {"not a state file\n", 1, ""},
      {saved + TwapLine("ord2", "12x", "600000"), 0, "int_1: \"12x\" is not an integer"},
      {saved + TwapLine("ord2", "abc", "600000"), 0, "int_1: \"abc\" is not an integer"},
      {saved + TwapLine("ord2", "", "600000"), 0, "int_1: \"\" is not an integer"},
      {saved + TwapLine("ord2", "1", std::string(80, '7')), 0, "text_2: a text of 80 bytes does not fit its 30"},
      {saved + "u1\t10000103\tadded\tbk1\t600001:#:SH:#:1.5\n", 0, "row_value: \"1.5\" is not an integer"},
  };
  const int lines = static_cast<int>(std::count(saved.begin(), saved.end(), '\n'));
  for (auto& d : damages) {
    SCOPED_TRACE(d.text);
    if (d.line == 0) d.line = lines + 1;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << d.text;
    Tool tool({"--state", file});
    EXPECT_EQ(tool.Wait(), 2);
    EXPECT_NE(tool.err().find(file + ": line " + std::to_string(d.line) + ": " + d.reason), std::string::npos)
        << tool.err();
    EXPECT_EQ(Slurp(file), d.text);  // left as it was
  }
  // A state file in a folder that cannot take it is refused at start, not at the first save.
  Tool nowhere({"--state", TempPath("no-such-folder/state.txt")});
  EXPECT_EQ(nowhere.Wait(), 2);
  EXPECT_NE(nowhere.err().find("cannot write in the folder of"), std::string::npos) << nowhere.err();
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

// A state push body of S13 TWAP (29 fields) for the order `key`.
std::string TwapPush(const std::string& key) {
  return key + ":#:1:#:600000:#::#::#:1.000000:#::#::#::#:5:#:0:#:0:#:0:#:0:#::#::#::#::#:0.000000:#:"
               "0.000000:#:0.000000:#:0:#::#::#::#::#::#:0:#:";
}

// Waits until `done` holds (10 s at most), looking again whenever a call arrives.
bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// The TWAP state pushes received so far, as records.
std::vector<S13TwapOrderRecord> TwapPushes(const Recorder& rec) {
  std::vector<S13TwapOrderRecord> out;
  for (const Call& c : rec.Snapshot())
    if (c.slot == 253) out.push_back(c.as<S13TwapOrderRecord>());
  return out;
}

TEST_F(Counterpart, LifecycleMovesAnOrderThroughPushesAndQueries) {
  rec_.ArmEvent(37);
  const Family f = Families()[1];
  Arm(rec_, f);
  rec_.Arm(251, Shape::kAckText);  // Stop
  const std::string lifecycle = WriteFile("life.txt",
                                          "# status in flag_5, volume done in int_3\n"
                                          "S13TwapOrderRecord add flag_5=A int_3=0\n"
                                          "ReqCV_S13_RunTWAPOrder run flag_5=R\n"
                                          "* stop flag_5=S\n"
                                          "* end flag_5=E\n"
                                          "19100020 every 0.05 int_3+=400 until int_1\n");
  Tool tool({"--lifecycle", lifecycle});
  Connect(tool);
  const auto o1 = Order("ord1", 1000, 10.5), o2 = Order("ord2", 1000000, 10.5);
  ASSERT_EQ(ReqCV_S13_AddTWAPOrder("t", &o1, 7), 0);
  ASSERT_EQ(ReqCV_S13_RunTWAPOrder("t", "ord1", 7), 0);
  // Added, run, then 400, 800 and the whole 1000 done, which ends the order.
  ASSERT_TRUE(rec_.WaitFor(5, f.push, 10s));
  const auto pushes = TwapPushes(rec_);
  struct Step {
    char status;
    int done;
  } const want[] = {{'A', 0}, {'R', 0}, {'R', 400}, {'R', 800}, {'E', 1000}};
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::string(pushes[i].text_1), "ord1");
    EXPECT_EQ(pushes[i].flag_5, want[i].status);
    EXPECT_EQ(pushes[i].int_3, want[i].done);
    EXPECT_EQ(pushes[i].int_1, 1000);
  }
  ASSERT_EQ(ReqCV_S13_QryTWAPOrder("t", 7), 0);
  const Call row = Nth(1, f.qry);
  EXPECT_EQ(row.as<S13TwapOrderRecord>().flag_5, 'E');
  EXPECT_EQ(row.as<S13TwapOrderRecord>().int_3, 1000);

  // A stopped order keeps what it had done and ticks no more: the query after the Stop's push
  // shows the same volume as that push.
  ASSERT_EQ(ReqCV_S13_AddTWAPOrder("t", &o2, 7), 0);
  ASSERT_EQ(ReqCV_S13_RunTWAPOrder("t", "ord2", 7), 0);
  ASSERT_TRUE(WaitUntil([&] {
    const auto p = TwapPushes(rec_);
    return !p.empty() && std::string(p.back().text_1) == "ord2" && p.back().int_3 >= 800;
  }));
  ASSERT_EQ(ReqCV_S13_StopTWAPOrder("t", "ord2", 7), 0);
  EXPECT_EQ(Nth(1, 251).ok, true);
  ASSERT_TRUE(WaitUntil([&] { return TwapPushes(rec_).back().flag_5 == 'S'; }));
  const int stopped_at = TwapPushes(rec_).back().int_3;
  ASSERT_TRUE(tool.OutputHas("<- u1:#:7:#:1:#:1:#:1:#:19100025:#:"));
  ASSERT_EQ(ReqCV_S13_QryTWAPOrder("t", 7), 0);
  ASSERT_TRUE(rec_.WaitFor(3, f.qry, 10s));
  const Call second = Nth(3, f.qry);
  EXPECT_EQ(std::string(second.as<S13TwapOrderRecord>().text_1), "ord2");
  EXPECT_EQ(second.as<S13TwapOrderRecord>().flag_5, 'S');
  EXPECT_EQ(second.as<S13TwapOrderRecord>().int_3, stopped_at);
}

// Killed while an order runs, restarted from its state file: the order goes on from what it had
// done to its end.
TEST_F(Counterpart, ARunningOrderGoesOnAfterAKill) {
  rec_.ArmEvent(37);
  const Family f = Families()[1];
  Arm(rec_, f);
  const std::string lifecycle = WriteFile("life2.txt",
                                          "* run flag_5=R\n"
                                          "* end flag_5=E\n"
                                          "* every 0.2 int_3+=100 until int_1\n");
  const std::string file = TempPath("running.txt");
  std::filesystem::remove(file);
  int done_before = 0;
  {
    Tool tool({"--state", file, "--lifecycle", lifecycle});
    Connect(tool);
    const auto o = Order("ord1", 1000, 10.5);
    ASSERT_EQ(ReqCV_S13_AddTWAPOrder("t", &o, 7), 0);
    ASSERT_EQ(ReqCV_S13_RunTWAPOrder("t", "ord1", 7), 0);
    ASSERT_TRUE(WaitUntil([&] {
      const auto p = TwapPushes(rec_);
      return !p.empty() && p.back().int_3 >= 200;
    }));
    tool.Kill();
    ReqCV_Exit();
    done_before = TwapPushes(rec_).back().int_3;
  }
  rec_.clear();
  Tool tool({"--state", file, "--lifecycle", lifecycle});
  Connect(tool);
  // It ticks from the start, listened to or not: the queries follow it to its end.
  std::size_t asked = 0;
  S13TwapOrderRecord row{};
  for (int i = 0; i < 100 && row.flag_5 != 'E'; ++i) {
    if (i > 0) std::this_thread::sleep_for(100ms);
    ASSERT_EQ(ReqCV_S13_QryTWAPOrder("t", 7), 0);
    row = Nth(++asked, f.qry).as<S13TwapOrderRecord>();
    EXPECT_GE(row.int_3, done_before);  // never back to the start
  }
  EXPECT_EQ(row.flag_5, 'E');
  EXPECT_EQ(row.int_3, 1000);
}

TEST_F(Counterpart, MalformedLifecycleIsRefusedWithItsLine) {
  struct Case {
    std::string line;
    const char* reason;
  } cases[] = {
      {"S13TwapOrderRecord run int_99=1", "int_99: S13TwapOrderRecord has no such member"},
      {"S13TwapOrderRecord run int_1=12x", "int_1: \"12x\" is not an integer"},
      {"S13TwapOrderRecord run flag_5=AB", "flag_5: \"AB\" is not one character"},
      {"S13TwapOrderRecord add text_2=" + std::string(40, 'x'), "text_2: a text of 40 bytes does not fit its 30"},
      {"NoSuchRecord run int_1=1", "\"NoSuchRecord\" names no kept family"},
      {"* fly int_1=1", "unknown transition \"fly\""},
      {"* run", "the transition sets nothing"},
      {"S13TwapOrderRecord every 0.1 text_1+=1", "text_1: only an integer or a real member can count"},
      {"S13TwapOrderRecord every soon int_3+=1", "\"every\" needs a period"},
      {"S13TwapOrderRecord every 0.1 int_3+=x", "the step \"x\" is not a number"},
      {"* run int_99=1", "no kept family has every member this rule names"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string file = WriteFile("badlife.txt", std::string("# fine\n* end flag_5=E\n") + c.line + "\n");
    Tool tool({"--lifecycle", file});
    EXPECT_EQ(tool.Wait(), 2);
    EXPECT_NE(tool.err().find(file + ":3: " + c.reason), std::string::npos) << tool.err();
  }
}

TEST_F(Counterpart, ControlCommandsThroughAPipe) {
  rec_.ArmEvent(37);
  const Family f = Families()[1];
  Arm(rec_, f);
  rec_.Arm(602, Shape::kRecord, sizeof(Push90000101Record));
  const std::string script = WriteFile("ctl.txt", "on ReqCV_S13_DelTWAPOrder refuse not today\n");
  const std::string dump = TempPath("dump.txt");
  std::filesystem::remove(dump);
  const std::string life = WriteFile("ctl-life.txt", "* add flag_5=A\n");
  Tool tool({"--lifecycle", life, "--script", script}, true);
  Connect(tool);
  const auto o = Order("ord1", 1000, 10.5);
  ASSERT_EQ(ReqCV_S13_AddTWAPOrder("t", &o, 7), 0);
  Nth(1, f.add);

  tool.Command("push u1 90000101 1 event:#:from the console");
  const Call pushed = Nth(1, 602);
  EXPECT_TRUE(pushed.has_record);
  EXPECT_NE(std::string(pushed.record.begin(), pushed.record.end()).find("from the console"), std::string::npos);

  tool.Command("users");
  EXPECT_TRUE(tool.OutputHas("(user u1 listening, 1 kept)\n   (  19100023 S13TwapOrderRecord ord1 added)\n"))
      << tool.out();

  tool.Command("dump " + dump);
  EXPECT_TRUE(tool.OutputHas("(state written to " + dump + ")")) << tool.out();
  EXPECT_NE(Slurp(dump).find("u1\t19100023\tadded\t\tord1:#:1:#:600000:#:"), std::string::npos);

  // A reloaded script takes effect for the next request; a broken one leaves the rules in force.
  ASSERT_EQ(ReqCV_S13_DelTWAPOrder("t", "ord1", 7), 0);
  EXPECT_EQ(Nth(1, f.del).error, "not today");
  WriteFile("ctl.txt", "on ReqCV_S13_DelTWAPOrder refuse closed now\n");
  WriteFile("ctl-life.txt", "* add flag_5=B\n");
  tool.Command("reload");
  EXPECT_TRUE(tool.OutputHas("(reloaded " + script + ")")) << tool.out();
  ASSERT_EQ(ReqCV_S13_DelTWAPOrder("t", "ord1", 7), 0);
  EXPECT_EQ(Nth(2, f.del).error, "closed now");
  WriteFile("ctl.txt", "on ReqCV_S13_DelTWAPOrder explode\n");
  tool.Command("reload");
  EXPECT_TRUE(tool.OutputHas(script + ":1: unknown action \"explode\"; the rules in force stay")) << tool.out();
  ASSERT_EQ(ReqCV_S13_DelTWAPOrder("t", "ord1", 7), 0);
  EXPECT_EQ(Nth(3, f.del).error, "closed now");

  // The lifecycle reloaded beside the broken script applies to the next transition.
  EXPECT_TRUE(tool.OutputHas("(reloaded " + life + ")")) << tool.out();
  const auto o2 = Order("ord2", 1000, 10.5);
  ASSERT_EQ(ReqCV_S13_AddTWAPOrder("t", &o2, 7), 0);
  EXPECT_EQ(Nth(1, f.push).as<S13TwapOrderRecord>().flag_5, 'A');
  EXPECT_EQ(std::string(Nth(2, f.push).as<S13TwapOrderRecord>().text_1), "ord2");
  EXPECT_EQ(Nth(2, f.push).as<S13TwapOrderRecord>().flag_5, 'B');

  tool.Command("fly away");
  EXPECT_TRUE(tool.OutputHas("(unknown command \"fly\" (help lists them))")) << tool.out();
}

// A periodic push started by an order's Run ends when that order stops or goes; another order's
// goes on. Kept state or not.
TEST_F(Counterpart, APeriodicPushEndsWithItsOrder) {
  struct Case {
    const char* name;
    bool stateful;
    std::function<int()> end;
  } const cases[] = {
      {"stopped, kept state", true, [] { return ReqCV_S13_StopTWAPOrder("t", "ord1", 7); }},
      {"deleted, kept state", true, [] { return ReqCV_S13_DelTWAPOrder("t", "ord1", 7); }},
      {"ended, no state", false, [] { return ReqCV_S13_EndTWAPOrder("t", "ord1", 7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec_.clear();
    rec_.ArmEvent(37);
    const Family f = Families()[1];
    Arm(rec_, f);
    rec_.Arm(251, Shape::kAckText);
    const std::string script = WriteFile("every.txt",
                                         "on ReqCV_S13_RunTWAPOrder if 1=ord1 push-every 0.05 99100001 1 " +
                                             TwapPush("p1") + "\non ReqCV_S13_RunTWAPOrder if 1=ord2 push-every 0.05 "
                                             "99100001 1 " + TwapPush("p2") + "\n");
    std::vector<std::string> args = {"--script", script};
    if (c.stateful) args.push_back("--stateful");
    Tool tool(args);
    Connect(tool);
    const auto count = [&](const char* key) {
      const auto p = TwapPushes(rec_);
      return std::count_if(p.begin(), p.end(), [&](const auto& r) { return std::string(r.text_1) == key; });
    };
    for (const char* key : {"ord1", "ord2"}) {
      const auto o = Order(key, 1000, 10.5);
      ASSERT_EQ(ReqCV_S13_AddTWAPOrder("t", &o, 7), 0);
      ASSERT_EQ(ReqCV_S13_RunTWAPOrder("t", key, 7), 0);
    }
    ASSERT_TRUE(WaitUntil([&] { return count("p1") >= 2 && count("p2") >= 2; }));
    ASSERT_EQ(c.end(), 0);
    ASSERT_TRUE(tool.OutputHas("(periodic push for ord1 ended with its order)")) << tool.out();
    // One user's messages arrive in order: once a p2 published after the note is in, so is every
    // p1 published before it.
    const auto p2_at_note = count("p2");
    ASSERT_TRUE(WaitUntil([&] { return count("p2") > p2_at_note; }));
    const auto p1 = count("p1"), p2 = count("p2");
    ASSERT_TRUE(WaitUntil([&] { return count("p2") >= p2 + 5; }));
    EXPECT_EQ(count("p1"), p1);
    ReqCV_Exit();
  }
}

// The page's list of kept families is the tool's own, line for line.
TEST_F(Counterpart, TheDocumentedFamiliesAreTheKeptOnes) {
  const std::string page = Slurp(TARNEL_COUNTERPART_DOC);
  const std::string begin = "<!-- families: begin -->\n```\n", end = "```\n<!-- families: end -->";
  const std::size_t from = page.find(begin), to = page.find(end);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::istringstream listed(page.substr(from + begin.size(), to - from - begin.size()));
  std::string expected;
  for (std::string line; std::getline(listed, line);) expected += "   (" + line + ")\n";
  Tool tool({}, true);
  tool.Command("families");
  tool.Command("help");  // its first line marks the end of the list
  ASSERT_TRUE(tool.OutputHas("(command: help)"));
  const std::string out = tool.out();
  const std::size_t list = out.find("   (command: families)\n");
  ASSERT_NE(list, std::string::npos);
  const std::size_t first = list + std::strlen("   (command: families)\n");
  EXPECT_EQ(out.substr(first, out.find("   (command: help)") - first), expected)
      << "docs/counterpart.md lists other families than the tool keeps: paste the tool's \"families\" list";
}

}  // namespace
}  // namespace tarnel::test
