// Algorithmic execution orders of S13 to S31: request plaintexts, answers and pushes, with the
// expected texts and field lists written out by hand, one case per record type and operation kind.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>

#include <cstring>

#include "algo_expect.h"
#include "support.h"

namespace tarnel::test {
namespace {

// Every member gets a value that names it, server-only members included (they must not travel in
// requests but must come back from answers).
template <typename Rec>
Rec MakeOrder() {
  // Zeroing the whole record before any member is set leaves padding, and every member a type
  // lacks, at zero, which the byte-for-byte comparison in ExpectSameBytes depends on.
  Rec r;
  std::memset(&r, 0, sizeof r);
  // Each member gets a distinct value, so a field decoded into the wrong member shows up as a byte
  // difference rather than passing by chance.
  std::strcpy(r.text_1, "O1");
  r.flag_1 = 'a';
  std::strcpy(r.text_2, "T2");
  r.flag_2 = 'b';
  r.flag_3 = 'c';
  r.real_1 = 10.5;
  r.flag_4 = 'd';
  std::strcpy(r.text_3, "T3");
  std::strcpy(r.text_4, "T4");
  r.int_1 = 1;
  r.int_2 = 2;
  r.int_3 = 3;
  r.int_4 = 4;
  r.int_5 = 5;
  r.flag_5 = 'e';
  r.flag_6 = 'f';
  r.flag_7 = 'g';
  r.flag_8 = 'h';
  r.real_2 = 0.25;
  r.real_3 = -1;
  r.real_4 = 2;
  r.int_6 = 6;
  // The requires checks compile an assignment only for record types that have that member, so one
  // template serves every generation and strategy; absent members stay zero.
  if constexpr (requires { &Rec::flag_9; }) r.flag_9 = 'i';
  if constexpr (requires { &Rec::int_7; }) r.int_7 = 7;
  if constexpr (requires { &Rec::int_8; }) r.int_8 = 8;
  if constexpr (requires { &Rec::int_9; }) r.int_9 = 9;
  std::strcpy(r.text_5, "T5");
  std::strcpy(r.text_6, "T6");
  std::strcpy(r.text_7, "T7");
  std::strcpy(r.text_8, "T8");
  std::strcpy(r.text_9, "T9");
  r.int_10 = 10;
  std::strcpy(r.text_10, "T10");
  if constexpr (requires { &Rec::int_11; }) r.int_11 = 11;
  if constexpr (requires { &Rec::int_12; }) r.int_12 = 12;
  if constexpr (requires { &Rec::int_13; }) r.int_13 = 13;
  if constexpr (requires { &Rec::real_5; }) r.real_5 = 5.5;
  if constexpr (requires { &Rec::flag_10; }) r.flag_10 = 'j';
  if constexpr (requires { &Rec::text_11; }) std::strcpy(r.text_11, "V1");
  if constexpr (requires { &Rec::text_12; }) std::strcpy(r.text_12, "V2");
  return r;
}

std::string Req(std::string_view func_id, std::string_view tag, std::string_view body) {
  return "u1:#:7:#:1:#:1:#:1:#:" + std::string(func_id) + ":#:10.0.0.5:#:" + std::string(tag) + std::string(body);
}

// Request fields of MakeOrder's records.
const std::string kSentHead =
    ":#:O1:#:a:#:T2:#:b:#:c:#:10.500000:#:d:#:T3:#:T4:#:1:#:2:#:f:#:g:#:h:#:0.250000:#:-1.000000:#:2.000000:#:6";
const std::string kSentTail = ":#:T5:#:T6:#:T7:#:T8:#:T9:#:10:#:T10";

// Answer fields of MakeOrder's records (query rows after the result field, pushes from field 1).
const std::string kRowHead = "O1:#:a:#:T2:#:b:#:c:#:10.5:#:d:#:T3:#:T4:#:1:#:2:#:3:#:4:#:5:#:e:#:f:#:g:#:h:#:0.25:#:-1:#:2:#:6";
// In answers, the head also carries the server-only int_3 to int_5 and flag_5, and reals are in
// shortest form, such as 10.5 and -1. The tail is the same text as kSentTail.
const std::string kRowTail = ":#:T5:#:T6:#:T7:#:T8:#:T9:#:10:#:T10";

TEST(AlgoRequests, BodiesFollowEachGenerationAndStrategy) {
  SendCapture cap;
  const auto s13twap = MakeOrder<S13TwapOrderRecord>();
  const auto s13vwap = MakeOrder<S13VwapOrderRecord>();
  const auto s13ice = MakeOrder<S13IceOrderRecord>();
  const auto s13tpov = MakeOrder<S13TpovOrderRecord>();
  const auto s17twap = MakeOrder<S17TwapOrderRecord>();
  const auto s17vwap = MakeOrder<S17VwapOrderRecord>();
  const auto s17ice = MakeOrder<S17IceOrderRecord>();
  const auto s17tpov = MakeOrder<S17TpovOrderRecord>();
  const auto s22twap = MakeOrder<S22TwapOrderRecord>();
  const auto s22vwap = MakeOrder<S22VwapOrderRecord>();
  const auto s22ice = MakeOrder<S22IceOrderRecord>();
  const auto s22tpov = MakeOrder<S22TpovOrderRecord>();
  const auto s24twap = MakeOrder<S24TwapOrderRecord>();
  const auto s30twap = MakeOrder<S30TwapOrderRecord>();
  const auto s30vwap = MakeOrder<S30VwapOrderRecord>();
  // S24 and S25 send int_7 without flag_9 after the head, and int_11, int_12 and flag_10 after the
  // tail. S30 and S31 append int_9 as the last field.
  const std::string g2 = ":#:i:#:7";  // flag_9, int_7; G3 and G5 send the same (int_8 stays home)
  // VWAP orders append text_11 and text_12 after the tail.
  const std::string vwap = ":#:V1:#:V2";
  // ICE orders append int_11 to int_13. TPOV orders append int_11 and real_5, with six decimals
  // like every request real.
  const std::string ice = ":#:11:#:12:#:13";
  const std::string tpov = ":#:11:#:5.500000";

  // Braced initialisation evaluates the calls in order, so the i-th captured message belongs to
  // case i. Each result is stored so it can be checked after all sends.
  struct Case {
    int result;
    std::string expected;
  } cases[] = {
      {ReqCV_S13_AddTWAPOrder("tg", &s13twap, 7), Req("19100020", "tg", kSentHead + kSentTail)},
      {ReqCV_S14_UptVWAPOrder("tg", &s13vwap, 7), Req("19110031", "tg", kSentHead + kSentTail + vwap)},
      {ReqCV_S13_AddICEOrder("tg", &s13ice, 7), Req("19100040", "tg", kSentHead + kSentTail + ice)},
      {ReqCV_S14_AddTPOVOrder("tg", &s13tpov, 7), Req("19110010", "tg", kSentHead + kSentTail + tpov)},
      {ReqCV_S17_AddTWAPOrder("tg", &s17twap, 7), Req("19140020", "tg", kSentHead + g2 + kSentTail)},
      {ReqCV_S18_UptVWAPOrder("tg", &s17vwap, 7), Req("19150031", "tg", kSentHead + g2 + kSentTail + vwap)},
      {ReqCV_S17_AddICEOrder("tg", &s17ice, 7), Req("19140040", "tg", kSentHead + g2 + kSentTail + ice)},
      {ReqCV_S18_AddTPOVOrder("tg", &s17tpov, 7), Req("19150010", "tg", kSentHead + g2 + kSentTail + tpov)},
      {ReqCV_S22_AddAndRunICEOrder("tg", &s22ice, 7), Req("19190047", "tg", kSentHead + g2 + kSentTail + ice)},
      {ReqCV_S23_AddTWAPOrder("tg", &s22twap, 7), Req("19200020", "tg", kSentHead + g2 + kSentTail)},
      {ReqCV_S22_UptVWAPOrder("tg", &s22vwap, 7), Req("19190031", "tg", kSentHead + g2 + kSentTail + vwap)},
      {ReqCV_S23_AddAndRunTPOVOrder("tg", &s22tpov, 7), Req("19200017", "tg", kSentHead + g2 + kSentTail + tpov)},
      {ReqCV_S24_AddTWAPOrder("tg", &s24twap, 7), Req("19210020", "tg", kSentHead + ":#:7" + kSentTail + ":#:11:#:12:#:j")},
      {ReqCV_S25_AddAndRunTWAPOrder("", &s24twap, 7), Req("19220027", "", kSentHead + ":#:7" + kSentTail + ":#:11:#:12:#:j")},
      {ReqCV_S30_AddTWAPOrder("tg", &s30twap, 7), Req("19250020", "tg", kSentHead + g2 + kSentTail + ":#:9")},
      {ReqCV_S31_AddAndRunVWAPOrder("tg", &s30vwap, 7), Req("19260037", "tg", kSentHead + g2 + kSentTail + vwap + ":#:9")},
      {ReqCV_S13_DelTWAPOrder("tg", "O1", 7), Req("19100022", "tg", ":#:O1")},
      {ReqCV_S14_RunVWAPOrder("tg", "O2", 7), Req("19110034", "tg", ":#:O2")},
      {ReqCV_S22_StopICEOrder("tg", "O3", 7), Req("19190045", "tg", ":#:O3")},
      {ReqCV_S31_EndVWAPOrder("tg", "O4", 7), Req("19260036", "tg", ":#:O4")},
      {ReqCV_S17_QryTPOVOrder("", 7), Req("19140013", "", ":#:")},
      {ReqCV_S25_QryTWAPOrder("q", 7), Req("19220023", "q", ":#:")},
  };
  // Asserting the count first keeps the loop's indexing inside both arrays; streaming i names the
  // failing case by its position.
  ASSERT_EQ(cap.messages().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].result, 0) << i;
    EXPECT_EQ(cap.messages()[i], cases[i].expected) << i;
  }
}

// Clearing text_1 (the O1 that deletes also take) makes the update return -1, send nothing and log
// its name followed by the GBK parameter-error text. An add with the same record still sends, with
// its first field empty.
TEST(AlgoRequests, OnlyUpdatesNeedTheOrderId) {
  SendCapture cap;
  LogCapture log;
  auto order = MakeOrder<S13TwapOrderRecord>();
  order.text_1[0] = '\0';
  EXPECT_EQ(ReqCV_S13_UptTWAPOrder("tg", &order, 7), -1);
  EXPECT_TRUE(cap.messages().empty());
  EXPECT_TRUE(log.Contains("ReqCV_S13_UptTWAPOrder" + Gbk("参数错误")));

  EXPECT_EQ(ReqCV_S13_AddTWAPOrder("tg", &order, 7), 0);
  EXPECT_EQ(cap.last(), Req("19100020", "tg",
                            ":#::#:a:#:T2:#:b:#:c:#:10.500000:#:d:#:T3:#:T4:#:1:#:2:#:f:#:g:#:h:#:0.250000:#:"
                            "-1.000000:#:2.000000:#:6" + kSentTail));
}

// A null or empty order id, a null record and a null query tag each give -1 before anything is
// sent, and each function logs its own name with the error text.
TEST(AlgoRequests, MissingArgumentsAreRefused) {
  SendCapture cap;
  LogCapture log;
  EXPECT_EQ(ReqCV_S13_DelTWAPOrder("tg", "", 7), -1);
  EXPECT_EQ(ReqCV_S22_RunICEOrder("tg", nullptr, 7), -1);
  EXPECT_EQ(ReqCV_S24_AddTWAPOrder("tg", nullptr, 7), -1);
  EXPECT_EQ(ReqCV_S30_UptVWAPOrder("tg", nullptr, 7), -1);
  EXPECT_EQ(ReqCV_S14_QryICEOrder(nullptr, 7), -1);
  EXPECT_TRUE(cap.messages().empty());
  for (const char* name : {"ReqCV_S13_DelTWAPOrder", "ReqCV_S22_RunICEOrder", "ReqCV_S24_AddTWAPOrder",
                           "ReqCV_S30_UptVWAPOrder", "ReqCV_S14_QryICEOrder"})
    EXPECT_TRUE(log.Contains(name + Gbk("参数错误"))) << name;
}

// Zero flags travel as empty fields, as flag_1 and flag_8 show. text_10 is filled with x and has
// no terminator, yet it is sent as exactly 128 characters, so the writer reads no further than the
// member's width.
TEST(AlgoRequests, ZeroFlagsTravelEmptyAndTextsStopAtTheirWidth) {
  SendCapture cap;
  auto order = MakeOrder<S13TwapOrderRecord>();
  order.flag_1 = '\0';
  order.flag_8 = '\0';
  std::memset(order.text_10, 'x', sizeof order.text_10);
  ReqCV_S13_AddTWAPOrder("tg", &order, 7);
  EXPECT_EQ(cap.last(), Req("19100020", "tg",
                            ":#:O1:#::#:T2:#:b:#:c:#:10.500000:#:d:#:T3:#:T4:#:1:#:2:#:f:#:g:#::#:0.250000:#:"
                            "-1.000000:#:2.000000:#:6:#:T5:#:T6:#:T7:#:T8:#:T9:#:10:#:" +
                                std::string(128, 'x')));
}

// ExpectAckTexts also checks the platform 7. Y or y succeeds, with the text after the separator. N
// or n fails, with that text as the error. A result that is neither, such as OK, fails with a
// fixed message and no text.
TEST(AlgoAnswers, OperationsAnswerWithText) {
  const AckTextCase cases[] = {
      {19100020, 246, "Y:#:added", "added", true, ""},
      {19100011, 271, "OK", "", false, "DidAva: Response result Error(Not Y/N)"},
      {19200021, 455, "y", "", true, ""},
      {19150045, 381, "N:#:not running", "", false, "not running"},
      {19190027, 425, "Y:#:running", "running", true, ""},
      {19210026, 496, "n", "", false, ""},
      {19250026, 546, "Y:#:ended", "ended", true, ""},
      {19260037, 574, "Y:#:started", "started", true, ""},
  };
  ExpectAckTexts(cases);
}

// A 30-field row is the Y result plus 22 head fields and 7 tail fields. One extra field is
// ignored, but a row one field short is logged with its id and count 29 and never reaches the
// caller. The last two arguments, 2 then 1 and later 2 then 2, are the total and the index, so
// only the second row is last.
TEST(AlgoAnswers, QueryRowsNeedEveryMember) {
  Recorder rec;
  rec.Arm(249, Shape::kQueryRow, sizeof(S13TwapOrderRecord));
  LogCapture log;
  Feed feed(rec);
  const auto want = MakeOrder<S13TwapOrderRecord>();
  const std::string row = "Y:#:" + kRowHead + kRowTail;  // 30 fields
  feed.Answer(19100023, row, 1, 2, 1);
  feed.Answer(19100023, row + ":#:extra", 1, 2, 2);
  feed.Answer(19100023, row.substr(0, row.rfind(":#:")));  // 29 fields
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "19100023;29"));
  ASSERT_EQ(rec.calls().size(), 2u);
  EXPECT_EQ(rec.calls()[0].last, false);
  EXPECT_EQ(rec.calls()[1].last, true);
  for (const Call& call : rec.calls()) {
    EXPECT_EQ(call.ok, true);
    EXPECT_EQ(call.error, std::nullopt);
    ExpectSameBytes(call.record, &want, sizeof want);
  }
}

// A refusal's reason reaches the caller cut from 1100 to 1023 characters, with no record. A Y
// answer with total and index 0 is an empty result: no record, success, the GBK empty-query text
// as the error, and marked last; the same text is also logged.
TEST(AlgoAnswers, QueryFailureAndEmptyAnswer) {
  Recorder rec;
  rec.Arm(249, Shape::kQueryRow, sizeof(S13TwapOrderRecord));
  rec.Arm(439, Shape::kQueryRow, sizeof(S22IceOrderRecord));
  LogCapture log;
  Feed feed(rec);
  feed.Answer(19100023, "N:#:" + std::string(1100, 'r'));
  feed.Answer(19190043, "Y", 1, 0, 0);
  ASSERT_EQ(rec.calls().size(), 2u);
  EXPECT_EQ(rec.calls()[0].ok, false);
  EXPECT_EQ(rec.calls()[0].error, std::string(1023, 'r'));
  EXPECT_FALSE(rec.calls()[0].has_record);
  const Call& empty = rec.calls()[1];
  EXPECT_EQ(empty.slot, 439);
  EXPECT_FALSE(empty.has_record);
  EXPECT_EQ(empty.ok, true);
  EXPECT_EQ(empty.error, Gbk("查询条件单为空"));
  EXPECT_EQ(empty.last, true);
  EXPECT_TRUE(log.Contains(Gbk("查询条件单为空")));
}

// S30 rows put flag_9, int_7 and int_8 between head and tail, then text_11 and text_12, with int_9
// last. A full byte match with MakeOrder therefore shows that every field landed in its member.
TEST(AlgoAnswers, GenerationFiveRowsCarryInt9Last) {
  Recorder rec;
  rec.Arm(552, Shape::kQueryRow, sizeof(S30VwapOrderRecord));
  Feed feed(rec);
  feed.Answer(19250033, "Y:#:" + kRowHead + ":#:i:#:7:#:8" + kRowTail + ":#:V1:#:V2:#:9");
  ASSERT_EQ(rec.calls().size(), 1u);
  const auto want = MakeOrder<S30VwapOrderRecord>();
  ExpectSameBytes(rec.calls()[0].record, &want, sizeof want);
}

// Expects the push to decode into exactly the record that MakeOrder builds for Rec.
template <typename Rec>
void ExpectOrderPush(std::int32_t id, int slot, const std::string& body) {
  ExpectPush(id, slot, body, MakeOrder<Rec>());
}

// Pushes have no result field, so each body starts with the head. From S22 on, the generation
// fields carry int_8, which requests leave out. Push reals are in shortest form, so real_5 arrives
// as 5.5. The two S24 pushes use different ids and slots but fill the same record type.
TEST(AlgoPushes, EveryRecordTypeIsFilledInFull) {
  const std::string g2 = ":#:i:#:7";
  const std::string g3 = ":#:i:#:7:#:8";
  const std::string vwap = ":#:V1:#:V2";
  const std::string ice = ":#:11:#:12:#:13";
  const std::string tpov = ":#:11:#:5.5";
  ExpectOrderPush<S13TwapOrderRecord>(99100001, 253, kRowHead + kRowTail);
  ExpectOrderPush<S13VwapOrderRecord>(99110003, 293, kRowHead + kRowTail + vwap);
  ExpectOrderPush<S13IceOrderRecord>(99100004, 269, kRowHead + kRowTail + ice);
  ExpectOrderPush<S13TpovOrderRecord>(99110002, 309, kRowHead + kRowTail + tpov);
  ExpectOrderPush<S17TwapOrderRecord>(99140001, 335, kRowHead + g2 + kRowTail);
  ExpectOrderPush<S17VwapOrderRecord>(99150003, 375, kRowHead + g2 + kRowTail + vwap);
  ExpectOrderPush<S17IceOrderRecord>(99140004, 351, kRowHead + g2 + kRowTail + ice);
  ExpectOrderPush<S17TpovOrderRecord>(99150002, 391, kRowHead + g2 + kRowTail + tpov);
  ExpectOrderPush<S22TwapOrderRecord>(99190001, 426, kRowHead + g3 + kRowTail);
  ExpectOrderPush<S22VwapOrderRecord>(99200003, 471, kRowHead + g3 + kRowTail + vwap);
  ExpectOrderPush<S22IceOrderRecord>(99190004, 444, kRowHead + g3 + kRowTail + ice);
  ExpectOrderPush<S22TpovOrderRecord>(99200002, 489, kRowHead + g3 + kRowTail + tpov);
  ExpectOrderPush<S24TwapOrderRecord>(99210001, 498, kRowHead + ":#:7:#:8" + kRowTail + ":#:11:#:12:#:j");
  ExpectOrderPush<S24TwapOrderRecord>(99220001, 507, kRowHead + ":#:7:#:8" + kRowTail + ":#:11:#:12:#:j");
  ExpectOrderPush<S30TwapOrderRecord>(99270001, 548, kRowHead + g3 + kRowTail + ":#:9");
  ExpectOrderPush<S30VwapOrderRecord>(99280003, 575, kRowHead + g3 + kRowTail + vwap + ":#:9");
}

// The 33 fields are 22 head fields, flag_9, int_7, int_8, 7 tail fields and one last field. int_9
// takes 33 from that last field, while int_8 and text_5 keep their own positions, so nothing
// shifted.
TEST(AlgoPushes, Int9ComesFromTheLastField) {
  Recorder rec;
  rec.Arm(566, Shape::kRecord, sizeof(S30TwapOrderRecord));
  Feed feed(rec);
  feed.Answer(99280001, kRowHead + ":#:i:#:7:#:8" + kRowTail + ":#:33");  // 33 fields
  ASSERT_EQ(rec.calls().size(), 1u);
  const auto& r = rec.calls()[0].as<S30TwapOrderRecord>();
  EXPECT_EQ(r.int_9, 33);
  EXPECT_EQ(r.int_8, 8);
  EXPECT_STREQ(r.text_5, "T5");
}

// Unlike query rows, pushes with one field too many (30) or one too few (28, with text_10 missing)
// are dropped. Each is logged with its id and field count.
TEST(AlgoPushes, PushesNeedTheExactCount) {
  Recorder rec;
  rec.Arm(253, Shape::kRecord, sizeof(S13TwapOrderRecord));
  LogCapture log;
  Feed feed(rec);
  feed.Answer(99100001, kRowHead + kRowTail + ":#:extra");
  feed.Answer(99100001, kRowHead + ":#:T5:#:T6:#:T7:#:T8:#:T9:#:10");
  EXPECT_TRUE(rec.calls().empty());
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "99100001;30"));
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "99100001;28"));
}

}  // namespace
}  // namespace tarnel::test
