// MOM algorithm orders: exact kind-12 plaintexts written out by hand, the key checks, and the
// answers, rows and pushes of the four strategies.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>

#include <cstring>
#include <string>
#include <vector>

#include "support.h"

namespace tarnel::test {
namespace {

// Builds the kind-12 header: the platform in the second field, 12 in the fifth and the tag in the
// eighth, where other kinds send an empty field.
std::string Head(const char* func_id, const char* tag = "tg", int platform = 7) {
  return "u1:#:" + std::to_string(platform) + ":#:1:#:1:#:12:#:" + func_id + ":#:10.0.0.5:#:" + tag;
}

// Members marked server are left out of request bodies, so kGridBody holds the other 22, in member
// order. flag_5 of 0 becomes the empty field before memo.
MomGridTradeRecord Grid() {
  MomGridTradeRecord r{};
  std::strcpy(r.text_1, "G1");
  std::strcpy(r.text_2, "SZ");
  std::strcpy(r.text_3, "000001");
  r.flag_1 = 'B';
  r.real_1 = 99;  // server
  r.real_2 = 1.5;
  r.real_3 = 2.25;
  r.real_4 = -3;
  r.int_1 = 10;
  r.int_2 = 20;
  r.int_3 = 98;  // server
  r.int_4 = 97;  // server
  r.int_5 = 50;
  r.real_5 = 0.5;
  r.real_6 = 6;
  r.int_6 = 60;
  // The times contain colons but not the three-character separator, so each stays one field.
  std::strcpy(r.text_4, "09:30:00");
  std::strcpy(r.text_5, "15:00:00");
  r.flag_2 = 'Y';
  r.flag_3 = 'S';                                    // server
  r.int_7 = r.int_8 = r.int_9 = r.int_10 = r.int_11 = 96;  // server
  std::strcpy(r.text_6, "SRV");                      // server
  std::strcpy(r.text_7, "SRV");                      // server
  std::strcpy(r.text_8, "acct");
  r.int_12 = 12;
  std::strcpy(r.text_9, "note");
  r.flag_4 = 'a';
  r.flag_5 = 0;  // travels as an empty field
  std::strcpy(r.text_10, "memo");
  return r;
}
const std::string kGridBody =
    ":#:G1:#:SZ:#:000001:#:B:#:1.500000:#:2.250000:#:-3.000000:#:10:#:20:#:50:#:0.500000:#:6.000000:#:60"
    ":#:09:30:00:#:15:00:00:#:Y:#:acct:#:12:#:note:#:a:#::#:memo";

// Shared builder for the TWAP, TWAP plus and TPOV records, which all take these members. kTwapBody
// holds the 24 fields they send, without the four server ints and flag_3. TWAP plus then appends
// int_12 and flag_7, and TPOV appends real_5.
template <typename Rec>
Rec Twap() {
  Rec r{};
  std::strcpy(r.text_1, "T1");
  std::strcpy(r.text_2, "SH");
  std::strcpy(r.text_3, "600000");
  r.int_1 = 3;
  r.flag_1 = 'B';
  r.real_1 = 10.5;
  r.flag_2 = 'L';
  std::strcpy(r.text_4, "a4");
  std::strcpy(r.text_5, "a5");
  r.int_2 = 2;
  r.int_3 = 3;
  r.int_4 = r.int_5 = r.int_6 = r.int_9 = 99;  // server
  r.flag_3 = 'S';                              // server
  r.flag_4 = 'x';
  r.flag_5 = 'y';
  r.flag_6 = 'z';
  r.real_2 = 1;
  r.real_3 = 2;
  r.real_4 = 3;
  r.int_7 = 7;
  r.int_8 = 8;
  std::strcpy(r.text_6, "a6");
  r.int_10 = 10;
  std::strcpy(r.text_7, "a7");
  std::strcpy(r.text_8, "a8");
  r.int_11 = 11;
  return r;
}
const std::string kTwapBody =
    ":#:T1:#:SH:#:600000:#:3:#:B:#:10.500000:#:L:#:a4:#:a5:#:2:#:3:#:x:#:y:#:z:#:1.000000:#:2.000000:#:3.000000"
    ":#:7:#:8:#:a6:#:10:#:a7:#:a8:#:11";

TEST(MomAlgoRequests, BodiesAreExact) {
  SendCapture cap;
  const MomGridTradeRecord grid = Grid();
  const MomTwapRecord twap = Twap<MomTwapRecord>();
  MomTwapPlusRecord plus = Twap<MomTwapPlusRecord>();
  plus.int_12 = 12;
  plus.flag_7 = 'P';
  MomTpovRecord tpov = Twap<MomTpovRecord>();
  tpov.real_5 = 0.25;
  // A TWAP update with an empty text_1 and an empty tag is still sent. substr(5) drops :#:T1,
  // leaving an empty first body field. Grid update, by contrast, refuses an empty text_1.
  MomTwapRecord keyless = twap;
  keyless.text_1[0] = '\0';

  // A braced initializer list runs its initializers left to right, so the sends happen in case
  // order and message i belongs to case i.
  struct Case {
    int result;
    std::string expected;
  } cases[] = {
      {ReqCV_MOMALGO_InitUser(5), "u1:#:5:#:1:#:1:#:12:#:52001000:#:10.0.0.5:#::#:"},
      {ReqCV_MOMALGO_S01_AddGridTrade("tg", &grid, 7), Head("52001101") + kGridBody},
      {ReqCV_MOMALGO_S01_UptGridTrade("tg", &grid, 7), Head("52001102") + kGridBody},
      {ReqCV_MOMALGO_S01_AddAndRunGridTrade("tg", &grid, 7), Head("52001108") + kGridBody},
      {ReqCV_MOMALGO_S02_AddTwap("tg", &twap, 7), Head("52001301") + kTwapBody},
      {ReqCV_MOMALGO_S02_UptTwap("", &keyless, 7), Head("52001302", "") + ":#:" + kTwapBody.substr(5)},  // empty text_1
      {ReqCV_MOMALGO_S02_AddAndRunTwapPlus("tg", &plus, 7), Head("52001208") + kTwapBody + ":#:12:#:P"},
      {ReqCV_MOMALGO_S02_UptTpov("tg", &tpov, 7), Head("52001402") + kTwapBody + ":#:0.250000"},
      {ReqCV_MOMALGO_S01_DelGridTrade("tg", "G1", 7), Head("52001103") + ":#:G1"},
      {ReqCV_MOMALGO_S01_QryGridTrade("tg", 7), Head("52001104") + ":#:"},
      {ReqCV_MOMALGO_S02_RunTwap("tg", "T1", 7), Head("52001305") + ":#:T1"},
      {ReqCV_MOMALGO_S02_StopTwapPlus("tg", "T2", 7), Head("52001206") + ":#:T2"},
      {ReqCV_MOMALGO_S02_EndTpov("tg", "T3", 7), Head("52001407") + ":#:T3"},
      {ReqCV_MOMALGO_S02_QryTpov("tg", 7), Head("52001404") + ":#:"},
  };
  // If any call sent nothing, the count fails here, before the index-wise comparisons could
  // misalign.
  ASSERT_EQ(cap.messages().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].result, 0) << i;
    EXPECT_EQ(cap.messages()[i], cases[i].expected) << i;
  }
}

// Each refusal returns -1, sends nothing and logs the function name directly followed by the
// parameter-error text. Each refusal logs once, so the two grid-update refusals give a count of 2.
TEST(MomAlgoRequests, KeyChecksRefuse) {
  SendCapture cap;
  LogCapture log;
  MomGridTradeRecord grid = Grid();
  grid.text_1[0] = '\0';
  EXPECT_EQ(ReqCV_MOMALGO_S01_UptGridTrade("tg", &grid, 7), -1);
  EXPECT_EQ(ReqCV_MOMALGO_S01_UptGridTrade("tg", nullptr, 7), -1);
  EXPECT_EQ(ReqCV_MOMALGO_S02_StopTpov("tg", "", 7), -1);
  EXPECT_EQ(ReqCV_MOMALGO_S02_DelTwap("tg", nullptr, 7), -1);
  EXPECT_EQ(ReqCV_MOMALGO_S02_AddTwapPlus("tg", nullptr, 7), -1);
  EXPECT_TRUE(cap.messages().empty());
  EXPECT_EQ(log.Count("ReqCV_MOMALGO_S01_UptGridTrade" + Gbk("参数错误")), 2u);
  EXPECT_TRUE(log.Contains("ReqCV_MOMALGO_S02_StopTpov" + Gbk("参数错误")));
  EXPECT_TRUE(log.Contains("ReqCV_MOMALGO_S02_DelTwap" + Gbk("参数错误")));
  EXPECT_TRUE(log.Contains("ReqCV_MOMALGO_S02_AddTwapPlus" + Gbk("参数错误")));
}

TEST(MomAlgoAnswers, AcknowledgementsBySlot) {
  const struct {
    std::int32_t func_id;
    int slot;
    Shape shape;
  } cases[] = {
      {52001000, 624, Shape::kAckEcho}, {52001101, 625, Shape::kAckText}, {52001108, 632, Shape::kAckText},
      {52001301, 634, Shape::kAckText}, {52001307, 640, Shape::kAckText}, {52001202, 644, Shape::kAckText},
      {52001405, 656, Shape::kAckText}, {52001408, 659, Shape::kAckText},
  };
  for (const auto& c : cases) {
    Recorder rec;
    rec.Arm(c.slot, c.shape);
    Feed feed(rec);
    // Answers go in as kind 12. With N, the reason lands in text for the kAckEcho shape of
    // 52001000 and in error for all the others.
    feed.Answer(c.func_id, "N:#:refused", 12);
    ASSERT_EQ(rec.calls().size(), 1u) << c.func_id;
    EXPECT_EQ(rec.calls()[0].slot, c.slot);
    EXPECT_EQ(rec.calls()[0].ok, false);
    // The echo carries the reason in its one text, the others in the error text.
    EXPECT_EQ(c.shape == Shape::kAckEcho ? rec.calls()[0].text : rec.calls()[0].error, "refused") << c.func_id;
  }
  // The same id sent as kind 1 is a bad function and reaches no slot, even with a slot armed.
  Recorder rec;
  rec.Arm(642, Shape::kAckText);
  Feed feed(rec);
  feed.Answer(52001301, "Y:#:T1 added", 1);  // kind 12 only
  EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadFunction);
  EXPECT_TRUE(rec.calls().empty());
}

// Field k holds "k" unless overridden.
std::string Numbered(int n, std::initializer_list<std::pair<int, const char*>> overrides = {}) {
  // For example, Numbered(3, {{2, "x"}}) gives 1:#:x:#:3, because overrides are 1-based.
  std::vector<std::string> f;
  for (int k = 1; k <= n; ++k) f.push_back(std::to_string(k));
  for (const auto& [k, v] : overrides) f[k - 1] = v;
  std::string body;
  for (std::size_t i = 0; i < f.size(); ++i) body += (i ? ":#:" : "") + f[i];
  return body;
}

// Row fields fill members in declaration order, server members included: member 5, real_1, reads
// 5, and member 20, flag_3, reads S. A 10-character text_2 is cut to 7. The 32-member row is one
// short, so it is logged as 52001104;33 and dropped, the first row keeps last false, and the empty
// answer ends the query.
TEST(MomAlgoAnswers, GridRowsFillEveryMemberInMemoryOrder) {
  Recorder rec;
  rec.Arm(628, Shape::kQueryRow, sizeof(MomGridTradeRecord));
  LogCapture log;
  Feed feed(rec);
  // Field 1 is the result; member k comes from field k + 1.
  feed.Answer(52001104, "Y:#:" + Numbered(33, {{2, "ABCDEFGHIJ"}, {4, "F"}, {20, "S"}}), 12, 2, 1);
  feed.Answer(52001104, "Y:#:" + Numbered(32), 12, 2, 2);
  feed.Answer(52001104, "Y", 12, 0, 0);
  ASSERT_EQ(rec.calls().size(), 2u);
  const auto& r = rec.calls()[0].as<MomGridTradeRecord>();
  EXPECT_STREQ(r.text_1, "1");
  EXPECT_STREQ(r.text_2, "ABCDEFG");  // text of 8
  EXPECT_EQ(r.flag_1, 'F');
  EXPECT_DOUBLE_EQ(r.real_1, 5.0);
  EXPECT_EQ(r.int_3, 11);
  EXPECT_EQ(r.flag_3, 'S');
  EXPECT_EQ(r.int_11, 25);
  EXPECT_STREQ(r.text_7, "27");
  EXPECT_EQ(r.int_12, 29);
  EXPECT_STREQ(r.text_10, "33");
  EXPECT_EQ(rec.calls()[0].last, false);
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "52001104;33"));
  const std::string none = Gbk("查询条件单为空");
  EXPECT_FALSE(rec.calls()[1].has_record);
  EXPECT_EQ(rec.calls()[1].error, none);
  EXPECT_EQ(rec.calls()[1].last, true);
  EXPECT_TRUE(log.Contains(none));
}

// Pushes carry no result field, so member k comes from field k and the count must match exactly:
// 31 for TWAP plus, 30 for TPOV and 33 for grid. The 30-field TWAP push and the 34-field grid push
// are logged and dropped.
TEST(MomAlgoPushes, ExactFieldCounts) {
  Recorder rec;
  rec.Arm(633, Shape::kRecord, sizeof(MomGridTradeRecord));
  rec.Arm(642, Shape::kRecord, sizeof(MomTwapRecord));
  rec.Arm(651, Shape::kRecord, sizeof(MomTwapPlusRecord));
  rec.Arm(660, Shape::kRecord, sizeof(MomTpovRecord));
  rec.Arm(646, Shape::kQueryRow, sizeof(MomTwapPlusRecord));
  LogCapture log;
  Feed feed(rec);
  feed.Answer(52001209, Numbered(31, {{31, "Q"}}), 12);
  feed.Answer(52001309, Numbered(30), 12);
  feed.Answer(52001409, Numbered(30, {{30, "-0.75"}}), 12);
  feed.Answer(52001109, Numbered(33), 12);
  feed.Answer(52001109, Numbered(34), 12);
  // A query row is the same 31 members behind a Y, landing in slot 646 as the fourth call.
  feed.Answer(52001204, "Y:#:" + Numbered(31, {{31, "Q"}}), 12);
  ASSERT_EQ(rec.calls().size(), 4u);

  EXPECT_EQ(rec.calls()[0].slot, 651);
  const auto& plus = rec.calls()[0].as<MomTwapPlusRecord>();
  EXPECT_STREQ(plus.text_1, "1");
  // Member 24 is int_9, which requests leave to the server but pushes fill.
  EXPECT_EQ(plus.int_9, 24);
  EXPECT_STREQ(plus.text_8, "28");
  EXPECT_EQ(plus.int_11, 29);
  EXPECT_EQ(plus.int_12, 30);
  EXPECT_EQ(plus.flag_7, 'Q');
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "52001309;30"));

  EXPECT_EQ(rec.calls()[1].slot, 660);
  EXPECT_EQ(rec.calls()[1].as<MomTpovRecord>().int_11, 29);
  EXPECT_DOUBLE_EQ(rec.calls()[1].as<MomTpovRecord>().real_5, -0.75);

  EXPECT_EQ(rec.calls()[2].slot, 633);
  EXPECT_STREQ(rec.calls()[2].as<MomGridTradeRecord>().text_10, "33");
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "52001109;34"));

  EXPECT_EQ(rec.calls()[3].slot, 646);
  EXPECT_EQ(rec.calls()[3].as<MomTwapPlusRecord>().flag_7, 'Q');  // result + 31 members: a whole row
}

}  // namespace
}  // namespace tarnel::test
