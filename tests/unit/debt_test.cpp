// Automatic debt repayment: request plaintexts written out by hand, the slot of every answer and
// push, and the members that each answer field fills.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>

#include <cstring>

#include "support.h"

namespace tarnel::test {
namespace {

// Checks the automatic-debt families S21, S28 and S29. S21 and S29 requests share one 16-field
// body built from S21AutoDebtRecord; S28 sends 18 fields from its own record, with real_2 as field
// 7. Refused arguments send nothing. Answers and pushes must reach their slots, and S28 pushes and
// S21-shaped query rows must fill every member, including the three that requests leave out.
// Debt21 and Debt28 give those members the values Z, 92 and 93, which no expected body contains.
constexpr char kHead[] = "u1:#:7:#:1:#:1:#:1:#:";  // user, platform 7, total 1, index 1, kind 1

// Every member set; the server-filled ones (flag_3, int_2, int_3) must never travel.
S21AutoDebtRecord Debt21() {
  // kBody21 follows this member order except that t5 is followed directly by t6. t11 comes after
  // int_4, as in the struct.
  return S21AutoDebtRecord{
      .text_1 = "D1", .flag_1 = 'A', .text_2 = "600000", .int_1 = 1, .flag_2 = 'B', .real_1 = 1.5,
      .text_3 = "t3", .text_4 = "t4", .text_5 = "t5", .flag_3 = 'Z', .int_2 = 92, .int_3 = 93, .text_6 = "t6",
      .text_7 = "t7", .text_8 = "t8", .text_9 = "t9", .text_10 = "t10", .int_4 = 4, .text_11 = "t11"
  };
}

// Unlike S21, this record adds real_2 after real_1 and text_12 at the end, and declares text_6
// before the server-filled members rather than after them. kBody28 again skips Z, 92 and 93.
S28AutoDebtRecord Debt28() {
  return S28AutoDebtRecord{
      .text_1 = "E1", .flag_1 = 'A', .text_2 = "600000", .int_1 = 1, .flag_2 = 'B', .real_1 = 1.5,
      .real_2 = 2.75, .text_3 = "t3", .text_4 = "t4", .text_5 = "t5", .text_6 = "t6", .flag_3 = 'Z',
      .int_2 = 92, .int_3 = 93, .text_7 = "t7", .text_8 = "t8", .text_9 = "t9", .text_10 = "t10",
      .text_11 = "t11", .int_4 = 4, .text_12 = "t12"
  };
}

// 16 fields (S21/S29) and 18 fields (S28, real_2 as field 7).
const std::string kBody21 = ":#:D1:#:A:#:600000:#:1:#:B:#:1.500000:#:t3:#:t4:#:t5:#:t6:#:t7:#:t8:#:t9:#:t10:#:4:#:t11";
const std::string kBody28 =
    ":#:E1:#:A:#:600000:#:1:#:B:#:1.500000:#:2.750000:#:t3:#:t4:#:t5:#:t6:#:t7:#:t8:#:t9:#:t10:#:t11:#:4:#:t12";

// kBody21 serves the S21 add, add-and-run and update and the S29 add-and-run and update; only the
// function id differs. Run, end and delete send the id after the tag. Bodies are appended straight
// after the tag because each kBody starts with its own separator, and an empty tag leaves an empty
// field (the S29 add-and-run case).
TEST(AutoDebtRequests, BodiesAreExact) {
  SendCapture cap;
  const auto d21 = Debt21();
  const auto d28 = Debt28();
  ExpectSent(cap, {
      {ReqCV_S21_AddAutoDebt("tg", &d21, 7), std::string(kHead) + "19180010:#:10.0.0.5:#:tg" + kBody21},
      {ReqCV_S21_AddAndRunAutoDebt("tg", &d21, 7), std::string(kHead) + "19180017:#:10.0.0.5:#:tg" + kBody21},
      {ReqCV_S21_UptAutoDebt("tg", &d21, 7), std::string(kHead) + "19180011:#:10.0.0.5:#:tg" + kBody21},
      {ReqCV_S21_EndAutoDebt("tg", "D1", 7), std::string(kHead) + "19180016:#:10.0.0.5:#:tg:#:D1"},
      {ReqCV_S21_QryAutoDebt("tg", 7), std::string(kHead) + "19180013:#:10.0.0.5:#:tg:#:"},
      {ReqCV_S28_AddAutoDebt("tg", &d28, 7), std::string(kHead) + "19240140:#:10.0.0.5:#:tg" + kBody28},
      {ReqCV_S28_RunAutoDebt("tg", "E1", 7), std::string(kHead) + "19240144:#:10.0.0.5:#:tg:#:E1"},
      {ReqCV_S28_EndAutoDebt("tg", "E1", 7), std::string(kHead) + "19240146:#:10.0.0.5:#:tg:#:E1"},
      {ReqCV_S29_AddAndRunAutoDebt("", &d21, 7), std::string(kHead) + "19240157:#:10.0.0.5:#:" + kBody21},
      {ReqCV_S29_UptAutoDebt("tg", &d21, 7), std::string(kHead) + "19240151:#:10.0.0.5:#:tg" + kBody21},
      {ReqCV_S29_DelAutoDebt("tg", "D2", 7), std::string(kHead) + "19240152:#:10.0.0.5:#:tg:#:D2"},
  });
}

TEST(AutoDebtRequests, RefusedArgumentsSendNothing) {
  SendCapture cap;
  LogCapture log;
  // Only text_1's first byte is cleared, so the S29 and S28 updates see an empty id while the rest
  // of the record is still filled.
  auto no_id21 = Debt21();
  no_id21.text_1[0] = '\0';
  auto no_id28 = Debt28();
  no_id28.text_1[0] = '\0';
  ExpectRefused(cap, log, {
      {ReqCV_S29_UptAutoDebt("tg", &no_id21, 7), "ReqCV_S29_UptAutoDebt"},
      {ReqCV_S28_UptAutoDebt("tg", &no_id28, 7), "ReqCV_S28_UptAutoDebt"},
      {ReqCV_S21_DelAutoDebt("tg", "", 7), "ReqCV_S21_DelAutoDebt"},
      {ReqCV_S28_RunAutoDebt("tg", nullptr, 7), "ReqCV_S28_RunAutoDebt"},
      {ReqCV_S29_EndAutoDebt("tg", "", 7), "ReqCV_S29_EndAutoDebt"},
      {ReqCV_S21_AddAutoDebt("tg", nullptr, 7), "ReqCV_S21_AddAutoDebt"},
  });
}

// Each family's query rows have one field more than its pushes: 20 against 19 for S21 and S29, and
// 22 against 21 for S28. Pushes in turn have three fields more than request bodies (19 against 16,
// 21 against 18), for the server-filled members.
TEST(AutoDebtAnswers, EveryAnswerAndPushReachesItsSlot) {
  using enum Shape;
  ExpectRoutes(
      {
          {19180010, 410, kAckText}, {19180011, 411, kAckText}, {19180012, 412, kAckText},
          {19180013, 413, kQueryRow, 20}, {19180014, 414, kAckText}, {19180016, 415, kAckText},
          {19180017, 416, kAckText}, {99180001, 417, kRecord, 19},
          {19240140, 524, kAckText}, {19240141, 525, kAckText}, {19240142, 526, kAckText},
          {19240143, 527, kQueryRow, 22}, {19240144, 528, kAckText}, {19240146, 529, kAckText},
          {19240147, 530, kAckText}, {99250001, 531, kRecord, 21},
          {19240150, 532, kAckText}, {19240151, 533, kAckText}, {19240152, 534, kAckText},
          {19240153, 535, kQueryRow, 20}, {19240154, 536, kAckText}, {19240156, 537, kAckText},
          {19240157, 538, kAckText}, {99260001, 539, kRecord, 19},
      },
      Gbk("查询条件单为空"));
  // Code 5 (stop) does not exist in this family.
  Recorder rec;
  LogCapture log;
  Feed feed(rec);
  // 19180015 lies between registered ids 19180014 and 19180016 but has no handler, so dispatch
  // ends with kBadFunction.
  feed.Answer(19180015, "Y:#:ok");
  EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadFunction);
}

// One 21-field push goes to the S28 push id, which takes it, and to the S21 push id, which needs
// 19 and so logs and drops it. Only the S28 call is recorded.
TEST(AutoDebtAnswers, S28PushFillsEveryMember) {
  Recorder rec;
  rec.Arm(531, Shape::kRecord, sizeof(S28AutoDebtRecord));
  rec.Arm(417, Shape::kRecord, sizeof(S21AutoDebtRecord));
  LogCapture log;
  Feed feed(rec);
  // Values name their position (f8 is field 8, 13 is field 13), so any shift between wire order
  // and member order shows as a mismatch.
  const std::string push = "P1:#:a:#:000001:#:4:#:b:#:6.5:#:7.5:#:f8:#:f9:#:f10:#:f11:#:c:#:13:#:14:#:f15:#:f16"
                           ":#:f17:#:f18:#:f19:#:20:#:f21";
  feed.Answer(99250001, push);
  feed.Answer(99180001, push);  // 21 fields: S21 pushes need exactly 19
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "99180001;21"));
  ASSERT_EQ(rec.calls().size(), 1u);
  EXPECT_EQ(rec.calls()[0].slot, 531);
  const auto& r = rec.calls()[0].as<S28AutoDebtRecord>();
  EXPECT_STREQ(r.text_1, "P1");
  EXPECT_EQ(r.flag_1, 'a');
  EXPECT_STREQ(r.text_2, "000001");
  EXPECT_EQ(r.int_1, 4);
  EXPECT_EQ(r.flag_2, 'b');
  EXPECT_DOUBLE_EQ(r.real_1, 6.5);
  EXPECT_DOUBLE_EQ(r.real_2, 7.5);
  EXPECT_STREQ(r.text_3, "f8");
  EXPECT_STREQ(r.text_4, "f9");
  EXPECT_STREQ(r.text_5, "f10");
  EXPECT_STREQ(r.text_6, "f11");
  EXPECT_EQ(r.flag_3, 'c');  // fields 12 to 14: the server-filled members
  EXPECT_EQ(r.int_2, 13);
  EXPECT_EQ(r.int_3, 14);
  EXPECT_STREQ(r.text_7, "f15");
  EXPECT_STREQ(r.text_8, "f16");
  EXPECT_STREQ(r.text_9, "f17");
  EXPECT_STREQ(r.text_10, "f18");
  EXPECT_STREQ(r.text_11, "f19");
  EXPECT_EQ(r.int_4, 20);
  EXPECT_STREQ(r.text_12, "f21");
}

// Slot 535 of id 19240153 fills an S21AutoDebtRecord. After the result Y come 19 fields in
// declaration order, with the server-filled members at fields 10 to 12 of the row.
TEST(AutoDebtAnswers, S21RowFillsEveryMemberFromTheSecondField) {
  Recorder rec;
  rec.Arm(535, Shape::kQueryRow, sizeof(S21AutoDebtRecord));
  Feed feed(rec);
  feed.Answer(19240153, "Y:#:P2:#:a:#:000002:#:4:#:b:#:6.5:#:f7:#:f8:#:f9:#:c:#:11:#:12:#:f13:#:f14:#:f15:#:f16"
                        ":#:f17:#:18:#:f19");
  ASSERT_EQ(rec.calls().size(), 1u);
  const auto& r = rec.calls()[0].as<S21AutoDebtRecord>();
  EXPECT_STREQ(r.text_1, "P2");
  EXPECT_EQ(r.flag_1, 'a');
  EXPECT_STREQ(r.text_2, "000002");
  EXPECT_EQ(r.int_1, 4);
  EXPECT_EQ(r.flag_2, 'b');
  EXPECT_DOUBLE_EQ(r.real_1, 6.5);
  EXPECT_STREQ(r.text_3, "f7");
  EXPECT_STREQ(r.text_4, "f8");
  EXPECT_STREQ(r.text_5, "f9");
  EXPECT_EQ(r.flag_3, 'c');
  EXPECT_EQ(r.int_2, 11);
  EXPECT_EQ(r.int_3, 12);
  EXPECT_STREQ(r.text_6, "f13");
  EXPECT_STREQ(r.text_7, "f14");
  EXPECT_STREQ(r.text_8, "f15");
  EXPECT_STREQ(r.text_9, "f16");
  EXPECT_STREQ(r.text_10, "f17");
  EXPECT_EQ(r.int_4, 18);
  EXPECT_STREQ(r.text_11, "f19");
  EXPECT_EQ(rec.calls()[0].ok, true);
  EXPECT_EQ(rec.calls()[0].last, true);
}

}  // namespace
}  // namespace tarnel::test
