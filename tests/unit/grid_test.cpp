// Grid trading: request plaintexts written out by hand, the slot of every answer and push, and the
// members that each answer field fills.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>

#include <cstring>

#include "support.h"

namespace tarnel::test {
namespace {

constexpr char kHead[] = "u1:#:7:#:1:#:1:#:1:#:";  // user, platform 7, total 1, index 1, kind 1

// Every member set, the server-filled ones (which must never travel) included.
template <typename R>
R Grid() {
  // The values 99, 91 to 97, 'Z', "s5" and "s6" go into real_1, int_3, int_4, int_7 to int_11,
  // flag_6, text_5 and text_6. None of them may appear in the expected bodies, so any of these
  // members that travelled would show up as a mismatch.
  return R{
      .text_1 = "G1", .flag_1 = 'A', .text_2 = "600000", .flag_2 = 'B', .real_1 = 99.0, .real_2 = 1.5,
      .real_3 = 2.25, .real_4 = -3.0, .int_1 = 4, .int_2 = 5, .int_3 = 91, .int_4 = 92, .int_5 = 6,
      .real_5 = 7.5, .real_6 = 0.125, .int_6 = 8, .text_3 = "t3", .text_4 = "t4", .flag_3 = 'C', .flag_4 = 'D',
      .flag_5 = 'E', .flag_6 = 'Z', .int_7 = 93, .int_8 = 94, .int_9 = 95, .int_10 = 96, .int_11 = 97,
      .text_5 = "s5", .text_6 = "s6", .text_7 = "t7", .text_8 = "t8", .text_9 = "t9", .text_10 = "t10",
      .text_11 = "t11", .int_12 = 12, .text_12 = "t12"
  };
}

// S19/S20 records carry int_13, real_7 and flag_7 on top of the shared members.
S19GridTradeRecord Grid19() {
  auto r = Grid<S19GridTradeRecord>();
  r.int_13 = 13;
  r.real_7 = 8.25;
  r.flag_7 = 'F';
  return r;
}

// The 25 fields of an S15/S16 body: flag_4 and flag_5 after text_12.
const std::string kBody15 =
    ":#:G1:#:A:#:600000:#:B:#:1.500000:#:2.250000:#:-3.000000:#:4:#:5:#:6:#:7.500000:#:0.125000:#:8"
    ":#:t3:#:t4:#:C:#:t7:#:t8:#:t9:#:t10:#:t11:#:12:#:t12:#:D:#:E";
// S19/S20 add int_13, real_7 and flag_7 behind those.
const std::string kBody19 = kBody15 + ":#:13:#:8.250000:#:F";

TEST(GridRequests, BodiesAreExact) {
  SendCapture cap;
  const auto g15 = Grid<S15GridTradeRecord>();
  const auto g19 = Grid19();
  auto zero_flag = g15;
  zero_flag.flag_4 = '\0';
  // Each pair holds the call's result and the exact plaintext it must send. With an empty tag, the
  // header's trailing separator and the body's leading one make ":#::#:". Del, Run, Stop and End
  // send the grid id as the only body field, and Qry sends an empty one.
  ExpectSent(cap, {
      {ReqCV_S15_AddGridTrade("tg", &g15, 7), std::string(kHead) + "19120010:#:10.0.0.5:#:tg" + kBody15},
      {ReqCV_S15_AddAndRunGridTrade("tg", &g15, 7), std::string(kHead) + "19120017:#:10.0.0.5:#:tg" + kBody15},
      {ReqCV_S16_UptGridTrade("", &g15, 7), std::string(kHead) + "19130011:#:10.0.0.5:#:" + kBody15},
      {ReqCV_S19_AddGridTrade("tg", &g19, 7), std::string(kHead) + "19160010:#:10.0.0.5:#:tg" + kBody19},
      {ReqCV_S20_AddAndRunGridTrade("tg", &g19, 7), std::string(kHead) + "19170017:#:10.0.0.5:#:tg" + kBody19},
      {ReqCV_S15_DelGridTrade("tg", "G1", 7), std::string(kHead) + "19120012:#:10.0.0.5:#:tg:#:G1"},
      {ReqCV_S16_RunGridTrade("tg", "G2", 7), std::string(kHead) + "19130014:#:10.0.0.5:#:tg:#:G2"},
      {ReqCV_S19_StopGridTrade("tg", "G3", 7), std::string(kHead) + "19160015:#:10.0.0.5:#:tg:#:G3"},
      {ReqCV_S20_EndGridTrade("tg", "G4", 7), std::string(kHead) + "19170016:#:10.0.0.5:#:tg:#:G4"},
      {ReqCV_S20_QryGridTrade("tg", 7), std::string(kHead) + "19170013:#:10.0.0.5:#:tg:#:"},
      // A zero flag travels as an empty field; the fields behind it still travel.
      {ReqCV_S15_UptGridTrade("tg", &zero_flag, 7),
       std::string(kHead) + "19120011:#:10.0.0.5:#:tg" + kBody15.substr(0, kBody15.size() - 8) + ":#::#:E"},
  });
}

TEST(GridRequests, RefusedArgumentsSendNothing) {
  SendCapture cap;
  LogCapture log;
  auto no_id = Grid<S15GridTradeRecord>();
  no_id.text_1[0] = '\0';
  auto no_id19 = Grid19();
  no_id19.text_1[0] = '\0';
  // Each entry pairs a call that must be refused with the function name expected in the log. The
  // causes are a null or empty grid id, an Upt record whose text_1 is empty, a null record, and a
  // null tag.
  ExpectRefused(cap, log, {
      {ReqCV_S19_RunGridTrade("tg", "", 7), "ReqCV_S19_RunGridTrade"},
      {ReqCV_S16_DelGridTrade("tg", nullptr, 7), "ReqCV_S16_DelGridTrade"},
      {ReqCV_S15_StopGridTrade("tg", "", 7), "ReqCV_S15_StopGridTrade"},
      {ReqCV_S20_EndGridTrade("tg", "", 7), "ReqCV_S20_EndGridTrade"},
      {ReqCV_S15_UptGridTrade("tg", &no_id, 7), "ReqCV_S15_UptGridTrade"},
      {ReqCV_S20_UptGridTrade("tg", &no_id19, 7), "ReqCV_S20_UptGridTrade"},
      {ReqCV_S16_UptGridTrade("tg", nullptr, 7), "ReqCV_S16_UptGridTrade"},
      {ReqCV_S19_AddGridTrade("tg", nullptr, 7), "ReqCV_S19_AddGridTrade"},
      {ReqCV_S15_AddGridTrade(nullptr, &no_id, 7), "ReqCV_S15_AddGridTrade"},
  });
  // Only Upt checks the key: Add sends a record without one.
  EXPECT_EQ(ReqCV_S15_AddGridTrade("tg", &no_id, 7), 0);
  // Only the last Add was sent, because every refused call sends nothing.
  EXPECT_EQ(cap.messages().size(), 1u);
}

TEST(GridAnswers, EveryAnswerAndPushReachesItsSlot) {
  using enum Shape;
  // Each entry gives a function id, the slot it must reach, the slot's shape and, where there is
  // one, the field count it needs. Query rows need one field more than the matching push (37
  // against 36, 40 against 39) because of the result field in front.
  ExpectRoutes(
      {
          {19120010, 310, kAckText}, {19120011, 311, kAckText}, {19120012, 312, kAckText}, {19120013, 313, kQueryRow, 37},
          {19120014, 314, kAckText}, {19120015, 315, kAckText}, {19120016, 316, kAckText}, {19120017, 317, kAckText},
          {99120002, 318, kRecord, 36},
          {19130010, 319, kAckText}, {19130011, 320, kAckText}, {19130012, 321, kAckText}, {19130013, 322, kQueryRow, 37},
          {19130014, 323, kAckText}, {19130015, 324, kAckText}, {19130016, 325, kAckText}, {19130017, 326, kAckText},
          {99130002, 327, kRecord, 36},
          {19160010, 392, kAckText}, {19160011, 393, kAckText}, {19160012, 394, kAckText}, {19160013, 395, kQueryRow, 40},
          {19160014, 396, kAckText}, {19160015, 397, kAckText}, {19160016, 398, kAckText}, {19160017, 399, kAckText},
          {99160001, 400, kRecord, 39},
          {19170010, 401, kAckText}, {19170011, 402, kAckText}, {19170012, 403, kAckText}, {19170013, 404, kQueryRow, 40},
          {19170014, 405, kAckText}, {19170015, 406, kAckText}, {19170016, 407, kAckText}, {19170017, 408, kAckText},
          {99170001, 409, kRecord, 39},
      },
      Gbk("查询条件单为空"));
}

// Answer fields 1 to 39 as a push carries them (a query row has the result field in front). The
// S15/S16 record takes the first 36.
const std::string kPush19 =
    "G9:#:a:#:000001:#:b:#:1.25:#:2.5:#:3.75:#:4:#:9:#:10:#:11:#:12:#:13:#:14.5:#:15.5:#:16:#:f17:#:f18"
    ":#:c:#:d:#:21:#:22:#:23:#:24:#:25:#:f26:#:f27:#:f28:#:f29:#:f30:#:f31:#:f32:#:33:#:f34:#:e:#:f"
    ":#:37:#:38.5:#:g";
// Taking off the last three fields leaves the 36 that S15/S16 records take.
const std::string kPush15 = kPush19.substr(0, kPush19.size() - std::strlen(":#:37:#:38.5:#:g"));

// Answer fields come in a different order from request fields. Field 20 is flag_6, fields 35 and
// 36 are flag_4 and flag_5, and int_3 and int_4 are filled even though requests never send them.
// The real "4" in field 8 reads as 4.0.
template <typename R>
void ExpectGridFields(const R& r) {
  EXPECT_STREQ(r.text_1, "G9");
  EXPECT_EQ(r.flag_1, 'a');
  EXPECT_STREQ(r.text_2, "000001");
  EXPECT_EQ(r.flag_2, 'b');
  EXPECT_DOUBLE_EQ(r.real_1, 1.25);
  EXPECT_DOUBLE_EQ(r.real_2, 2.5);
  EXPECT_DOUBLE_EQ(r.real_3, 3.75);
  EXPECT_DOUBLE_EQ(r.real_4, 4.0);
  EXPECT_EQ(r.int_1, 9);
  EXPECT_EQ(r.int_2, 10);
  EXPECT_EQ(r.int_3, 11);
  EXPECT_EQ(r.int_4, 12);
  EXPECT_EQ(r.int_5, 13);
  EXPECT_DOUBLE_EQ(r.real_5, 14.5);
  EXPECT_DOUBLE_EQ(r.real_6, 15.5);
  EXPECT_EQ(r.int_6, 16);
  EXPECT_STREQ(r.text_3, "f17");
  EXPECT_STREQ(r.text_4, "f18");
  EXPECT_EQ(r.flag_3, 'c');
  EXPECT_EQ(r.flag_6, 'd');  // field 20
  EXPECT_EQ(r.int_7, 21);
  EXPECT_EQ(r.int_8, 22);
  EXPECT_EQ(r.int_9, 23);
  EXPECT_EQ(r.int_10, 24);
  EXPECT_EQ(r.int_11, 25);
  EXPECT_STREQ(r.text_5, "f26");
  EXPECT_STREQ(r.text_6, "f27");
  EXPECT_STREQ(r.text_7, "f28");
  EXPECT_STREQ(r.text_8, "f29");
  EXPECT_STREQ(r.text_9, "f30");
  EXPECT_STREQ(r.text_10, "f31");
  EXPECT_STREQ(r.text_11, "f32");
  EXPECT_EQ(r.int_12, 33);
  EXPECT_STREQ(r.text_12, "f34");
  EXPECT_EQ(r.flag_4, 'e');  // field 35
  EXPECT_EQ(r.flag_5, 'f');  // field 36
}

TEST(GridAnswers, PushesFillEveryMember) {
  Recorder rec;
  // The third argument gives the size of the record the slot copies out.
  rec.Arm(318, Shape::kRecord, sizeof(S15GridTradeRecord));
  rec.Arm(400, Shape::kRecord, sizeof(S19GridTradeRecord));
  rec.Arm(327, Shape::kRecord, sizeof(S15GridTradeRecord));
  LogCapture log;
  Feed feed(rec);
  feed.Answer(99120002, kPush15);
  feed.Answer(99160001, kPush19);
  // An S16 push needs exactly 36 fields, so 37 are refused and logged with ";37", and slot 327
  // stays silent.
  feed.Answer(99130002, kPush15 + ":#:x");  // 37 fields: S16 pushes need exactly 36
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "99130002;37"));
  ASSERT_EQ(rec.calls().size(), 2u);
  EXPECT_EQ(rec.calls()[0].slot, 318);
  ExpectGridFields(rec.calls()[0].as<S15GridTradeRecord>());
  EXPECT_EQ(rec.calls()[1].slot, 400);
  const auto& r19 = rec.calls()[1].as<S19GridTradeRecord>();
  ExpectGridFields(r19);
  EXPECT_EQ(r19.int_13, 37);
  EXPECT_DOUBLE_EQ(r19.real_7, 38.5);
  EXPECT_EQ(r19.flag_7, 'g');
}

TEST(GridAnswers, QueryRowsFillFromTheSecondField) {
  Recorder rec;
  rec.Arm(404, Shape::kQueryRow, sizeof(S19GridTradeRecord));
  rec.Arm(313, Shape::kQueryRow, sizeof(S15GridTradeRecord));
  LogCapture log;
  Feed feed(rec);
  // A query row may carry fields beyond the 40 it needs. This one has a trailing "extra" and is
  // still delivered with every member filled.
  feed.Answer(19170013, "Y:#:" + kPush19 + ":#:extra", 1, 2, 1);
  feed.Answer(19170013, "Y:#:" + kPush19, 1, 2, 2);
  // Cutting ":#:f" leaves 35 record fields plus the result, 36 in all, which is one short of the
  // 37 needed, so the row is refused and logged.
  feed.Answer(19120013, "Y:#:" + kPush15.substr(0, kPush15.size() - 4));  // 36 fields, one short
  feed.Answer(19120013, "N:#:" + std::string(1100, 'r'));
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "19120013;36"));
  ASSERT_EQ(rec.calls().size(), 3u);
  ExpectGridFields(rec.calls()[0].as<S19GridTradeRecord>());
  EXPECT_EQ(rec.calls()[0].as<S19GridTradeRecord>().flag_7, 'g');
  EXPECT_EQ(rec.calls()[0].last, false);
  EXPECT_EQ(rec.calls()[1].last, true);
  EXPECT_EQ(rec.calls()[2].ok, false);
  EXPECT_FALSE(rec.calls()[2].has_record);
  // A failed row delivers no record and an error cut to 1023 bytes.
  EXPECT_EQ(rec.calls()[2].error, std::string(1023, 'r'));
}

TEST(GridAnswers, AcknowledgementsCarryTheAnswerText) {
  Recorder rec;
  rec.Arm(405, Shape::kAckText);
  Feed feed(rec);
  // A kAckText slot gets field two as its text on Y with an empty error. On N, field two becomes
  // the error and the text is empty.
  feed.Answer(19170014, "Y:#:running");
  feed.Answer(19170014, "N:#:no such grid");
  ASSERT_EQ(rec.calls().size(), 2u);
  EXPECT_EQ(rec.calls()[0].text, "running");
  EXPECT_EQ(rec.calls()[0].error, "");
  EXPECT_EQ(rec.calls()[1].ok, false);
  EXPECT_EQ(rec.calls()[1].text, "");
  EXPECT_EQ(rec.calls()[1].error, "no such grid");
}

}  // namespace
}  // namespace tarnel::test
