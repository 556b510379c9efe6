// Early-generation algorithmic orders of S04, S05 and S07: request plaintexts (no tag), the orders
// that differ between requests and answers, volume queries and the volume-detail update, with the
// expected texts and field lists written out by hand.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>

#include <cstring>

#include "codec/cipher.h"
#include "algo_expect.h"
#include "support.h"

namespace tarnel::test {
namespace {

// Checks the early S04, S05 and S07 algorithmic orders end to end. Requests carry no tag, and each
// strategy sends its fields in its own order, which differs from the order of the same record in
// answers and pushes. Rows and pushes must rebuild records byte for byte. The Make helpers give
// every member a value named for it, and the k*Sent and k*Row strings are those records written in
// request order and in answer order. Volume queries answer with VolumeRecord rows, and the
// volume-detail update answers through a callback that takes the record by value, captured in
// g_volume_calls.
S04TwapOrderRecord MakeS04Twap() {
  S04TwapOrderRecord r;
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.text_1, "O1");
  std::strcpy(r.text_2, "T2");
  std::strcpy(r.text_3, "T3");
  // S04 flags travel as their character codes: '1' as 49, 'B' as 66 and 'C' as 67 in kS04TwapSent.
  r.flag_1 = '1';
  r.flag_2 = 'B';
  std::strcpy(r.text_4, "T4");
  std::strcpy(r.text_5, "T5");
  r.int_1 = 1;
  r.flag_3 = 'C';
  r.int_2 = 2;
  r.int_3 = 3;
  r.int_4 = 4;
  return r;
}

S04TpovOrderRecord MakeS04Tpov() {
  S04TpovOrderRecord r;
  // memset zeroes padding and unused text bytes, so the whole-object comparisons in the row and
  // push tests see zeros there.
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.text_1, "O1");
  std::strcpy(r.text_2, "T2");
  std::strcpy(r.text_3, "T3");
  r.flag_1 = '1';
  r.int_1 = 1;
  r.real_1 = 10.5;
  // flag_2 'D' comes back as 68 in kS04TpovRow, but the S04 TPOV update body leaves it out.
  r.flag_2 = 'D';
  return r;
}

// Every member of the S05/S07 records gets a value that names it; reserved stays zero.
template <typename Rec>
Rec MakeOrder() {
  Rec r;
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.text_1, "O1");
  r.flag_1 = 'a';
  std::strcpy(r.text_2, "T2");
  r.flag_2 = 'b';
  std::strcpy(r.text_3, "T3");
  std::strcpy(r.text_4, "T4");
  r.int_1 = 1;
  r.int_2 = 2;
  r.int_3 = 3;
  r.int_4 = 4;
  r.flag_3 = 'c';
  r.int_5 = 5;
  std::strcpy(r.text_5, "T5");
  r.int_6 = 6;
  r.flag_4 = 'd';
  r.real_1 = 10.5;
  std::strcpy(r.text_6, "T6");
  std::strcpy(r.text_7, "T7");
  std::strcpy(r.text_8, "T8");
  std::strcpy(r.text_9, "T9");
  std::strcpy(r.text_10, "T10");
  // These four members exist only in some records: the VWAP strings carry T11 and T12, and the
  // TPOV strings carry 7 and 0.25. if constexpr lets one template build all three S05 types.
  if constexpr (requires { &Rec::text_11; }) std::strcpy(r.text_11, "T11");
  if constexpr (requires { &Rec::text_12; }) std::strcpy(r.text_12, "T12");
  if constexpr (requires { &Rec::int_7; }) r.int_7 = 7;
  if constexpr (requires { &Rec::real_2; }) r.real_2 = 0.25;
  return r;
}

// The header of an early-generation request: platform 7, no tag.
std::string Req(std::string_view func_id, std::string_view body) {
  // The body is appended right after the address field, so every body begins with its own
  // separator and a query without arguments ends in an empty field.
  return "u1:#:7:#:1:#:1:#:1:#:" + std::string(func_id) + ":#:10.0.0.5:#:" + std::string(body);
}

const std::string kS04TwapSent = ":#:O1:#:T2:#:T3:#:49:#:66:#:T4:#:T5:#:1:#:67:#:2:#:3:#:4";
// S05 and S07 flags travel as characters (a, b, d), unlike S04 codes. TWAP requests skip int_3,
// int_4, flag_3 and int_5, which rows carry after int_2.
const std::string kTwapSent = ":#:O1:#:a:#:T2:#:b:#:T3:#:T4:#:1:#:2:#:T5:#:6:#:d:#:10.500000:#:T6:#:T7:#:T8:#:T9:#:T10";
// VWAP sends T6 and T7 before T5; its rows put them right after int_1.
const std::string kVwapSent =
    ":#:O1:#:a:#:T2:#:b:#:T3:#:T4:#:1:#:2:#:T6:#:T7:#:T5:#:6:#:d:#:10.500000:#:T8:#:T9:#:T10:#:T11:#:T12";
// TPOV sends no T3 or T4 and puts int_7 and real_2 right after int_1.
const std::string kTpovSent = ":#:O1:#:a:#:T2:#:b:#:1:#:7:#:0.250000:#:2:#:T5:#:6:#:d:#:10.500000:#:T6:#:T7:#:T8:#:T9:#:T10";
// TWAPOV fills the TPOV record but sends T3 and T4, and puts int_7 and real_2 after them.
const std::string kTwapovSent =
    ":#:O1:#:a:#:T2:#:b:#:T3:#:T4:#:1:#:7:#:0.250000:#:2:#:T5:#:6:#:d:#:10.500000:#:T6:#:T7:#:T8:#:T9:#:T10";

// Answer fields of the same records (query rows after the result field, pushes from field 1).
const std::string kS04TwapRow = "O1:#:T2:#:T3:#:49:#:66:#:T4:#:T5:#:1:#:67:#:2:#:3:#:4";
// Reals come back in short form (10.5), while requests send six decimals.
const std::string kS04TpovRow = "O1:#:T2:#:T3:#:49:#:1:#:10.5:#:68";
const std::string kTwapRow = "O1:#:a:#:T2:#:b:#:T3:#:T4:#:1:#:2:#:3:#:4:#:c:#:5:#:T5:#:6:#:d:#:10.5:#:T6:#:T7:#:T8:#:T9:#:T10";
const std::string kVwapRow =
    "O1:#:a:#:T2:#:b:#:T3:#:T4:#:1:#:T6:#:T7:#:2:#:3:#:4:#:c:#:5:#:T5:#:6:#:d:#:10.5:#:T8:#:T9:#:T10:#:T11:#:T12";
// TPOV rows carry T3 and T4, which TPOV requests leave out.
const std::string kTpovRow =
    "O1:#:a:#:T2:#:b:#:T3:#:T4:#:1:#:7:#:0.25:#:2:#:3:#:4:#:c:#:5:#:T5:#:6:#:d:#:10.5:#:T6:#:T7:#:T8:#:T9:#:T10";
// TWAPOV answers move T3 and T4 to the end, 23 fields in all.
const std::string kTwapovRow =
    "O1:#:a:#:T2:#:b:#:1:#:7:#:0.25:#:2:#:3:#:4:#:c:#:5:#:T5:#:6:#:d:#:10.5:#:T6:#:T7:#:T8:#:T9:#:T10:#:T3:#:T4";

// Every request returns 0 and sends its own body order. The S07 update and TPOVVA reuse the S05
// records and bodies. Both volume-detail updates send text_2 before text_1 and int_1.
TEST(EarlyAlgoRequests, BodiesCarryNoTagAndTheirOwnOrder) {
  SendCapture cap;
  const auto s04twap = MakeS04Twap();
  const auto s04tpov = MakeS04Tpov();
  const auto twap = MakeOrder<S05TwapOrderRecord>();
  const auto vwap = MakeOrder<S05VwapOrderRecord>();
  const auto tpov = MakeOrder<S05TpovOrderRecord>();
  VolumeRecord volume{};
  std::strcpy(volume.text_1, "V1");
  volume.int_1 = 5;
  std::strcpy(volume.text_2, "T2");

  struct Case {
    int result;
    std::string expected;
  } cases[] = {
      {ReqCV_S04_AddTWAPOrder(&s04twap, 7), Req("14000020", kS04TwapSent)},
      {ReqCV_S04_UptTPOVOrder(&s04tpov, 7), Req("14000031", ":#:O1:#:T2:#:T3:#:49:#:1:#:10.500000")},
      {ReqCV_S05_AddTWAPOrder(&twap, 7), Req("15000020", kTwapSent)},
      {ReqCV_S07_UptTWAPPLUSOrder(&twap, 7), Req("17000051", kTwapSent)},
      {ReqCV_S05_AddVWAPOrder(&vwap, 7), Req("15000030", kVwapSent)},
      {ReqCV_S07_UptVWAPPLUSOrder(&vwap, 7), Req("17000061", kVwapSent)},
      {ReqCV_S05_AddTPOVOrder(&tpov, 7), Req("15000010", kTpovSent)},
      {ReqCV_S07_AddTPOVVAOrder(&tpov, 7), Req("17000070", kTpovSent)},
      {ReqCV_S05_AddTWAPOVOrder(&tpov, 7), Req("15000040", kTwapovSent)},
      {ReqCV_S04_DelTPOVOrder("O1", 7), Req("14000032", ":#:O1")},
      {ReqCV_S05_RunTWAPOVOrder("O2", 7), Req("15000044", ":#:O2")},
      {ReqCV_S07_StopVWAPOrder("O3", 7), Req("17000035", ":#:O3")},
      {ReqCV_S05_QryTWAPPLUSOrder(7), Req("15000053", ":#:")},
      {ReqCV_S05_QryTWAPOrderVolume("O4", 7), Req("15000026", ":#:O4")},
      {ReqCV_S07_QryTWAPOrderVolumeDetail("O5", 7), Req("17000027", ":#:O5")},
      {ReqCV_S05_QryVWAPOrderVolume("O6", 7), Req("15000036", ":#:O6")},
      {ReqCV_S07_QryVWAPOrderVolumeDetail("O7", 7), Req("17000037", ":#:O7")},
      {ReqCV_S05_UptTWAPOrderVolumeDetail(&volume, 7), Req("15000028", ":#:T2:#:V1:#:5")},
      {ReqCV_S07_UptTWAPOrderVolumeDetail(&volume, 7), Req("17000028", ":#:T2:#:V1:#:5")},
  };
  // The capture must hold exactly one message per case, so any refused or extra send shows up as a
  // count mismatch before any body is compared.
  ASSERT_EQ(cap.messages().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].result, 0) << i;
    EXPECT_EQ(cap.messages()[i], cases[i].expected) << i;
  }
}

TEST(EarlyAlgoRequests, CodeFlagsTravelAsNumbersEvenWhenZero) {
  SendCapture cap;
  auto order = MakeS04Twap();
  order.flag_2 = '\0';
  // 0xB0 is 176, which as a signed char is -80 (176 minus 256).
  order.flag_3 = static_cast<char>(0xB0);  // a byte above 127 travels sign-extended
  // flag_2 set to zero still takes its field as 0 rather than an empty field.
  ReqCV_S04_AddTWAPOrder(&order, 7);
  EXPECT_EQ(cap.last(), Req("14000020", ":#:O1:#:T2:#:T3:#:49:#:0:#:T4:#:T5:#:1:#:-80:#:2:#:3:#:4"));
}

// Empty or null ids, null records, and an update whose id is empty each return -1. No message is
// sent, and the log holds the function name followed by the parameter-error text.
TEST(EarlyAlgoRequests, MissingArgumentsAreRefused) {
  SendCapture cap;
  LogCapture log;
  auto twap = MakeOrder<S05TwapOrderRecord>();
  twap.text_1[0] = '\0';
  EXPECT_EQ(ReqCV_S07_QryVWAPOrderVolume("", 7), -1);
  EXPECT_EQ(ReqCV_S05_QryTWAPOrderVolumeDetail(nullptr, 7), -1);
  EXPECT_EQ(ReqCV_S05_UptTWAPOrder(&twap, 7), -1);
  EXPECT_EQ(ReqCV_S05_UptTWAPOrderVolumeDetail(nullptr, 7), -1);
  EXPECT_EQ(ReqCV_S04_RunTWAPOrder(nullptr, 7), -1);
  EXPECT_EQ(ReqCV_S07_StopTPOVOrder("", 7), -1);
  EXPECT_EQ(ReqCV_S05_AddVWAPOrder(nullptr, 7), -1);
  EXPECT_TRUE(cap.messages().empty());
  for (const char* name : {"ReqCV_S07_QryVWAPOrderVolume", "ReqCV_S05_QryTWAPOrderVolumeDetail",
                           "ReqCV_S05_UptTWAPOrder", "ReqCV_S05_UptTWAPOrderVolumeDetail", "ReqCV_S04_RunTWAPOrder",
                           "ReqCV_S07_StopTPOVOrder", "ReqCV_S05_AddVWAPOrder"})
    EXPECT_TRUE(log.Contains(name + Gbk("参数错误"))) << name;

  EXPECT_EQ(ReqCV_S05_AddTWAPOrder(&twap, 7), 0);  // only the update checks the key
  // The body starts ":#::#:" because the empty id still takes its field.
  EXPECT_EQ(cap.last(), Req("15000020", ":#::#:a:#:T2:#:b:#:T3:#:T4:#:1:#:2:#:T5:#:6:#:d:#:10.500000:#:T6:#:T7:#:T8:#:T9:#:T10"));
}

TEST(EarlyAlgoAnswers, OperationsAnswerWithText) {
  // Each case gives id, slot, answer body, expected text, ok and error. Z is neither Y nor N and
  // fails with the fixed error, and a bare Y gives empty text.
  const AckTextCase cases[] = {
      {14000020, 85, "Y:#:added", "added", true, ""},
      {15000045, 104, "N:#:not running", "", false, "not running"},
      {17000071, 175, "y:#:updated", "updated", true, ""},
      {15000032, 139, "Z", "", false, "DidAva: Response result Error(Not Y/N)"},
      {17000024, 185, "Y", "", true, ""},
  };
  ExpectAckTexts(cases);
}

// An S04 TWAP row needs result plus 12 fields. The short answer has 12 in all and is logged with
// that count. The TPOV row with an extra field passes under the at-least rule. Since the answer
// strings hold the Make values, each record must equal them byte for byte.
TEST(EarlyAlgoAnswers, QueryRowsFillInAnswerOrder) {
  Recorder rec;
  rec.Arm(88, Shape::kQueryRow, sizeof(S04TwapOrderRecord));
  rec.Arm(140, Shape::kQueryRow, sizeof(S05VwapOrderRecord));
  rec.Arm(177, Shape::kQueryRow, sizeof(S05TpovOrderRecord));
  LogCapture log;
  Feed feed(rec);
  feed.Answer(14000023, "Y:#:" + kS04TwapRow);
  feed.Answer(14000023, "Y:#:O1:#:T2:#:T3:#:49:#:66:#:T4:#:T5:#:1:#:67:#:2:#:3");  // 12 fields
  feed.Answer(15000033, "Y:#:" + kVwapRow);
  feed.Answer(17000073, "Y:#:" + kTpovRow + ":#:extra");
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "14000023;12"));
  ASSERT_EQ(rec.calls().size(), 3u);
  const auto s04 = MakeS04Twap();
  const auto vwap = MakeOrder<S05VwapOrderRecord>();
  const auto tpov = MakeOrder<S05TpovOrderRecord>();
  EXPECT_EQ(rec.calls()[0].as<S04TwapOrderRecord>().flag_1, '1');
  ExpectSameBytes(rec.calls()[0].record, &s04, sizeof s04);
  ExpectSameBytes(rec.calls()[1].record, &vwap, sizeof vwap);
  ExpectSameBytes(rec.calls()[2].record, &tpov, sizeof tpov);
  for (const Call& call : rec.calls()) EXPECT_EQ(call.last, true);
}

// Several push ids share one layout and record; the S05 TWAP shape serves three ids. TPOV and
// TWAPOV pushes fill the same S05TpovOrderRecord from two different field orders.
TEST(EarlyAlgoPushes, EveryStrategyIsFilledInFull) {
  const auto twap = MakeOrder<S05TwapOrderRecord>();
  const auto vwap = MakeOrder<S05VwapOrderRecord>();
  const auto tpov = MakeOrder<S05TpovOrderRecord>();
  ExpectPush(94000001, 91, kS04TwapRow, MakeS04Twap());
  ExpectPush(94000002, 98, kS04TpovRow, MakeS04Tpov());
  ExpectPush(95000001, 122, kTwapRow, twap);
  ExpectPush(95000002, 112, kTpovRow, tpov);
  ExpectPush(95000003, 145, kVwapRow, vwap);
  ExpectPush(95000004, 105, kTwapovRow, tpov);
  ExpectPush(95000005, 129, kTwapRow, twap);
  ExpectPush(95000006, 136, kVwapRow, vwap);
  ExpectPush(97000001, 190, kTwapRow, twap);
  ExpectPush(97000002, 173, kTpovRow, tpov);
  ExpectPush(97000003, 213, kVwapRow, vwap);
  ExpectPush(97000004, 197, kTwapRow, twap);
  ExpectPush(97000005, 204, kVwapRow, vwap);
  ExpectPush(97000006, 180, kTpovRow, tpov);
}

// Neither the 22-field nor the 24-field push reaches slot 105, and each is logged with its own
// count.
TEST(EarlyAlgoPushes, PushesNeedTheExactCount) {
  Recorder rec;
  rec.Arm(105, Shape::kRecord, sizeof(S05TpovOrderRecord));
  LogCapture log;
  Feed feed(rec);
  feed.Answer(95000004, kTwapovRow.substr(0, kTwapovRow.rfind(":#:")));
  feed.Answer(95000004, kTwapovRow + ":#:x");
  EXPECT_TRUE(rec.calls().empty());
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "95000004;22"));
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "95000004;24"));
}

TEST(EarlyAlgoAnswers, VolumeQueriesAnswerWithVolumeRows) {
  const struct {
    std::int32_t func_id;
    int slot;
  } queries[] = {{15000026, 119}, {15000027, 120}, {15000036, 143}, {15000037, 144},
                 {17000026, 187}, {17000027, 188}, {17000036, 211}, {17000037, 212}};
  // Each volume query row is result plus three fields. The two-field row is logged with count 3,
  // result included, and the empty series gives no record and the empty-order text.
  for (const auto& q : queries) {
    Recorder rec;
    rec.Arm(q.slot, Shape::kQueryRow, sizeof(VolumeRecord));
    LogCapture log;
    Feed feed(rec);
    feed.Answer(q.func_id, "Y:#:O1:#:5:#:T2");
    feed.Answer(q.func_id, "Y:#:O1:#:5");
    feed.Answer(q.func_id, "Y", 1, 0, 0);
    ASSERT_EQ(rec.calls().size(), 2u) << q.func_id;
    const auto& row = rec.calls()[0].as<VolumeRecord>();
    EXPECT_STREQ(row.text_1, "O1");
    EXPECT_EQ(row.int_1, 5);
    EXPECT_STREQ(row.text_2, "T2");
    EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + std::to_string(q.func_id) + ";3"));
    EXPECT_FALSE(rec.calls()[1].has_record);
    EXPECT_EQ(rec.calls()[1].error, Gbk("查询条件单为空"));
  }
}

// The volume-detail update hands its record over by value, a shape the shared recorder does not
// have.
struct VolumeCall {
  int slot;
  bool ok;
  std::int32_t platform;
  VolumeRecord record;
  // "(null)" stands for a null error pointer, so it can be told apart from an empty string.
  std::string error;
};
// This is shared by every OnVolumeAck instance; the test clears it before feeding.
std::vector<VolumeCall> g_volume_calls;

// N is the slot number, so each slot records its own calls while all instances keep the signature
// the receiver calls.
template <int N>
void OnVolumeAck(bool ok, std::int32_t platform, VolumeRecord record, const char* error) {
  g_volume_calls.push_back({N, ok, platform, record, error != nullptr ? error : "(null)"});
}

// Bypasses the Recorder with raw slots, and encrypts each plaintext with EncryptTransport before
// Process. A full Y fills text_2, text_1 and int_1 in answer order; a Y with only text_2 leaves
// the rest zero. N or an unknown result gives ok false with a zero record. The error is N's
// reason, or the fixed text for an unknown result, or empty for a bare n.
TEST(EarlyAlgoAnswers, VolumeDetailUpdateAnswersWithTheRecordByValue) {
  SlotTable slots{};
  // The cast erases the signature, so OnVolumeAck must match the one the receiver uses when it
  // calls these slots.
  slots[121] = reinterpret_cast<Slot>(&OnVolumeAck<121>);
  slots[189] = reinterpret_cast<Slot>(&OnVolumeAck<189>);
  Receiver receiver("u1", 'W', &slots);
  // Builds the whole plaintext with the header, the tag field t and the body, then sends it as a
  // frame after "u1 ".
  auto feed = [&](std::string_view func_id, std::string_view body) {
    receiver.Process("u1 " + EncryptTransport("u1:#:7:#:1:#:1:#:1:#:" + std::string(func_id) + ":#:10.0.0.5:#:t:#:" +
                                              std::string(body)));
  };
  g_volume_calls.clear();
  feed("15000028", "Y:#:T2:#:V1:#:5");
  feed("17000028", "y:#:T2");
  feed("15000028", "N:#:locked:#:V1:#:5");
  feed("17000028", "OK:#:T2:#:V1:#:5");
  feed("15000028", "n");
  ASSERT_EQ(g_volume_calls.size(), 5u);

  const VolumeCall& full = g_volume_calls[0];
  EXPECT_EQ(full.slot, 121);
  EXPECT_TRUE(full.ok);
  EXPECT_EQ(full.platform, 7);
  EXPECT_STREQ(full.record.text_1, "V1");
  EXPECT_EQ(full.record.int_1, 5);
  EXPECT_STREQ(full.record.text_2, "T2");
  EXPECT_EQ(full.error, "");

  const VolumeCall& partial = g_volume_calls[1];
  EXPECT_EQ(partial.slot, 189);
  EXPECT_TRUE(partial.ok);
  EXPECT_STREQ(partial.record.text_2, "T2");
  EXPECT_STREQ(partial.record.text_1, "");
  EXPECT_EQ(partial.record.int_1, 0);

  // A value-initialized record that every failure's record must match byte for byte.
  const VolumeRecord zero{};
  const struct {
    int slot;
    const char* error;
  } failures[] = {{121, "locked"}, {189, "DidAva: Response result Error(Not Y/N)"}, {121, ""}};
  for (std::size_t i = 0; i < std::size(failures); ++i) {
    const VolumeCall& call = g_volume_calls[2 + i];
    EXPECT_EQ(call.slot, failures[i].slot);
    EXPECT_FALSE(call.ok);
    EXPECT_EQ(call.error, failures[i].error);
    EXPECT_EQ(std::memcmp(&call.record, &zero, sizeof zero), 0) << "the record stays empty on failure";
  }
}

}  // namespace
}  // namespace tarnel::test
