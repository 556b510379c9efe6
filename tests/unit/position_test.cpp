// Position management: request plaintexts written out by hand, the slot of every answer and push,
// and the members that each answer field fills.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>

#include <cstring>

#include "support.h"

namespace tarnel::test {
namespace {

// Every expected body in BodiesAreExact starts with this head, followed by the request code and
// then the fields.
constexpr char kHead[] = "u1:#:7:#:1:#:1:#:1:#:";  // user, platform 7, total 1, index 1, kind 1

// Every member set; the server-filled ones (int_2, int_3; in S26 flag_5, int_5, int_6) must never
// travel.
S11PosManRecord PosMan11() {
  // Each member gets a distinct value so its position in the body can be seen; 91, 92 and 'E' vs
  // the others show which members are sent: 91 and 92 never appear in kAfterId11.
  return S11PosManRecord{
      .text_1 = "M1", .flag_1 = 'A', .text_2 = "600000", .flag_2 = 'B', .int_1 = 1, .flag_3 = 'C', .real_1 = 1.5,
      .real_2 = -2.0, .flag_4 = 'D', .text_3 = "t3", .text_4 = "t4", .text_5 = "t5", .text_6 = "t6",
      .flag_5 = 'E', .int_2 = 91, .int_3 = 92, .flag_6 = 'F', .text_7 = "t7", .text_8 = "t8", .text_9 = "t9",
      .text_10 = "t10", .text_11 = "t11", .text_12 = "t12"
  };
}

// The server-filled members hold 'Z', 95 and 96, none of which occurs in kBody26.
S26PosManRecord PosMan26() {
  return S26PosManRecord{
      .text_1 = "N1", .flag_1 = 'A', .text_2 = "600000", .flag_2 = 'B', .int_1 = 1, .flag_3 = 'C', .real_1 = 1.5,
      .real_2 = 2.5, .int_2 = 2, .flag_4 = 'D', .text_3 = "t3", .text_4 = "t4", .text_5 = "t5", .real_3 = 3.5,
      .real_4 = 4.5, .real_5 = 5.5, .real_6 = 6.5, .int_3 = 3, .int_4 = 4, .flag_5 = 'Z', .int_5 = 95,
      .int_6 = 96, .flag_6 = 'F', .text_6 = "t6", .text_7 = "t7", .text_8 = "t8", .text_9 = "t9",
      .text_10 = "t10", .text_11 = "t11"
  };
}

// The 21 (S11/S12) and 26 (S26/S27) body fields after the strategy id.
const std::string kAfterId11 =
    ":#:A:#:600000:#:B:#:1:#:C:#:1.500000:#:-2.000000:#:D:#:t3:#:t4:#:t5:#:t6:#:E:#:F:#:t7:#:t8:#:t9:#:t10"
    ":#:t11:#:t12";
// Unlike kAfterId11 this starts with the id ":#:N1", so S26/S27 expectations append it right after
// the caller field; doubles appear with six decimals, 1.5 as 1.500000.
const std::string kBody26 =
    ":#:N1:#:A:#:600000:#:B:#:1:#:C:#:1.500000:#:2.500000:#:2:#:D:#:t3:#:t4:#:t5:#:3.500000:#:4.500000"
    ":#:5.500000:#:6.500000:#:3:#:4:#:F:#:t6:#:t7:#:t8:#:t9:#:t10:#:t11";

TEST(PosManRequests, BodiesAreExact) {
  SendCapture cap;
  const auto p11 = PosMan11();
  const auto p26 = PosMan26();
  // A copy of p11 whose id is made empty by a leading NUL.
  auto no_id = p11;
  no_id.text_1[0] = '\0';
  ExpectSent(cap, {
      {ReqCV_S11_AddPosMan("tg", &p11, 7), std::string(kHead) + "19000120:#:10.0.0.5:#:tg:#:M1" + kAfterId11},
      {ReqCV_S11_AddAndRunPosMan("tg", &p11, 7), std::string(kHead) + "19000126:#:10.0.0.5:#:tg:#:M1" + kAfterId11},
      // No update check in this family: an empty id is sent.
      {ReqCV_S11_UptPosMan("tg", &no_id, 7), std::string(kHead) + "19000125:#:10.0.0.5:#:tg:#:" + kAfterId11},
      {ReqCV_S12_AddPosMan("tg", &p11, 7), std::string(kHead) + "19000130:#:10.0.0.5:#:tg:#:M1" + kAfterId11},
      {ReqCV_S12_StopPosMan("tg", "M1", 7), std::string(kHead) + "19000131:#:10.0.0.5:#:tg:#:M1"},
      {ReqCV_S12_QryPosMan("tg", 7), std::string(kHead) + "19000133:#:10.0.0.5:#:tg:#:"},
      {ReqCV_S26_AddPosMan("tg", &p26, 7), std::string(kHead) + "19230120:#:10.0.0.5:#:tg" + kBody26},
      {ReqCV_S26_RunPosMan("tg", "N1", 7), std::string(kHead) + "19230124:#:10.0.0.5:#:tg:#:N1"},
      {ReqCV_S27_UptPosMan("tg", &p26, 7), std::string(kHead) + "19240135:#:10.0.0.5:#:tg" + kBody26},
      {ReqCV_S27_AddAndRunPosMan("", &p26, 7), std::string(kHead) + "19240136:#:10.0.0.5:#:" + kBody26},
      {ReqCV_S27_DelPosMan("tg", "N2", 7), std::string(kHead) + "19240132:#:10.0.0.5:#:tg:#:N2"},
  });
}

// Each call gets an empty id or a null record and is paired with the function name the refusal is
// expected to be logged under; SendCapture must see nothing.
TEST(PosManRequests, RefusedArgumentsSendNothing) {
  SendCapture cap;
  LogCapture log;
  ExpectRefused(cap, log, {
      {ReqCV_S26_DelPosMan("tg", "", 7), "ReqCV_S26_DelPosMan"},
      {ReqCV_S11_RunPosMan("tg", nullptr, 7), "ReqCV_S11_RunPosMan"},
      {ReqCV_S27_StopPosMan("tg", "", 7), "ReqCV_S27_StopPosMan"},
      {ReqCV_S12_AddPosMan("tg", nullptr, 7), "ReqCV_S12_AddPosMan"},
      {ReqCV_S26_UptPosMan("tg", nullptr, 7), "ReqCV_S26_UptPosMan"},
  });
}

// Each entry holds a code, its slot, the answer shape and, for query rows and records, a field
// count; the slots run in blocks of eight per family (230–237, 238–245, 508–515, 516–523), and the
// code's last digit follows the mapping in the comment below, so Upt 5 gives 19000125 in slot 231.
TEST(PosManAnswers, EveryAnswerAndPushReachesItsSlot) {
  using enum Shape;
  // Slots run Add, Upt, Run, Stop, Del, Qry, AddAndRun, push; the codes Add 0, Stop 1, Del 2,
  // Qry 3, Run 4, Upt 5, AddAndRun 6.
  ExpectRoutes(
      {
          {19000120, 230, kAckText}, {19000125, 231, kAckText}, {19000124, 232, kAckText},
          {19000121, 233, kAckText}, {19000122, 234, kAckText}, {19000123, 235, kQueryRow, 24},
          {19000126, 236, kAckText}, {9900021, 237, kRecord, 23},
          {19000130, 238, kAckText}, {19000135, 239, kAckText}, {19000134, 240, kAckText},
          {19000131, 241, kAckText}, {19000132, 242, kAckText}, {19000133, 243, kQueryRow, 24},
          {19000136, 244, kAckText}, {9900031, 245, kRecord, 23},
          {19230120, 508, kAckText}, {19230125, 509, kAckText}, {19230124, 510, kAckText},
          {19230121, 511, kAckText}, {19230122, 512, kAckText}, {19230123, 513, kQueryRow, 30},
          {19230126, 514, kAckText}, {99230001, 515, kRecord, 29},
          {19240130, 516, kAckText}, {19240135, 517, kAckText}, {19240134, 518, kAckText},
          {19240131, 519, kAckText}, {19240132, 520, kAckText}, {19240133, 521, kQueryRow, 30},
          {19240136, 522, kAckText}, {99240001, 523, kRecord, 29},
      },
      Gbk("查询条件单为空"));
}

TEST(PosManAnswers, S11PushFillsEveryMember) {
  Recorder rec;
  // Only slot 237 is armed, expecting one S11 record of the struct's size.
  rec.Arm(237, Shape::kRecord, sizeof(S11PosManRecord));
  LogCapture log;
  Feed feed(rec);
  // Twenty-three fields, each a distinct value, so the field feeding each member can be checked
  // one by one.
  const std::string push = "P1:#:a:#:000001:#:b:#:5:#:c:#:7.5:#:8.5:#:d:#:f10:#:f11:#:f12:#:f13:#:e:#:15:#:16:#:f"
                           ":#:f18:#:f19:#:f20:#:f21:#:f22:#:f23";
  // The well-formed push is recorded; the next one, with a 24th field, is refused and logged as
  // "9900021;24", so exactly one call is recorded.
  feed.Answer(9900021, push);
  feed.Answer(9900021, push + ":#:x");
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "9900021;24"));
  ASSERT_EQ(rec.calls().size(), 1u);
  const auto& r = rec.calls()[0].as<S11PosManRecord>();
  EXPECT_STREQ(r.text_1, "P1");
  EXPECT_EQ(r.flag_1, 'a');
  EXPECT_STREQ(r.text_2, "000001");
  EXPECT_EQ(r.flag_2, 'b');
  EXPECT_EQ(r.int_1, 5);
  EXPECT_EQ(r.flag_3, 'c');
  EXPECT_DOUBLE_EQ(r.real_1, 7.5);
  EXPECT_DOUBLE_EQ(r.real_2, 8.5);
  EXPECT_EQ(r.flag_4, 'd');
  EXPECT_STREQ(r.text_3, "f10");
  EXPECT_STREQ(r.text_4, "f11");
  EXPECT_STREQ(r.text_5, "f12");
  EXPECT_STREQ(r.text_6, "f13");
  EXPECT_EQ(r.flag_5, 'e');
  EXPECT_EQ(r.int_2, 15);  // server-filled members from fields 15 and 16
  EXPECT_EQ(r.int_3, 16);
  EXPECT_EQ(r.flag_6, 'f');
  EXPECT_STREQ(r.text_7, "f18");
  EXPECT_STREQ(r.text_8, "f19");
  EXPECT_STREQ(r.text_9, "f20");
  EXPECT_STREQ(r.text_10, "f21");
  EXPECT_STREQ(r.text_11, "f22");
  EXPECT_STREQ(r.text_12, "f23");
}

// The leading "Y" field is not copied: text_1 comes from the second field, and the row has 30
// fields, one more than the 29 of the S26/S27 push.
TEST(PosManAnswers, S26RowFillsEveryMemberFromTheSecondField) {
  Recorder rec;
  // Slot 521 is the one the routing table gives to query code 19240133.
  rec.Arm(521, Shape::kQueryRow, sizeof(S26PosManRecord));
  Feed feed(rec);
  feed.Answer(19240133,
              "Y:#:P2:#:a:#:000002:#:b:#:5:#:c:#:7.5:#:8.5:#:9:#:d:#:f11:#:f12:#:f13:#:14.5:#:15.5:#:16.5:#:17.5"
              ":#:18:#:19:#:e:#:21:#:22:#:f:#:f24:#:f25:#:f26:#:f27:#:f28:#:f29");
  ASSERT_EQ(rec.calls().size(), 1u);
  const auto& r = rec.calls()[0].as<S26PosManRecord>();
  EXPECT_STREQ(r.text_1, "P2");
  EXPECT_EQ(r.flag_1, 'a');
  EXPECT_STREQ(r.text_2, "000002");
  EXPECT_EQ(r.flag_2, 'b');
  EXPECT_EQ(r.int_1, 5);
  EXPECT_EQ(r.flag_3, 'c');
  EXPECT_DOUBLE_EQ(r.real_1, 7.5);
  EXPECT_DOUBLE_EQ(r.real_2, 8.5);
  EXPECT_EQ(r.int_2, 9);
  EXPECT_EQ(r.flag_4, 'd');
  EXPECT_STREQ(r.text_3, "f11");
  EXPECT_STREQ(r.text_4, "f12");
  EXPECT_STREQ(r.text_5, "f13");
  EXPECT_DOUBLE_EQ(r.real_3, 14.5);
  EXPECT_DOUBLE_EQ(r.real_4, 15.5);
  EXPECT_DOUBLE_EQ(r.real_5, 16.5);
  EXPECT_DOUBLE_EQ(r.real_6, 17.5);
  EXPECT_EQ(r.int_3, 18);
  EXPECT_EQ(r.int_4, 19);
  EXPECT_EQ(r.flag_5, 'e');
  // Fields 21 and 22 fill the server-filled int_5 and int_6 on receipt, though requests never send
  // them.
  EXPECT_EQ(r.int_5, 21);
  EXPECT_EQ(r.int_6, 22);
  EXPECT_EQ(r.flag_6, 'f');
  EXPECT_STREQ(r.text_6, "f24");
  EXPECT_STREQ(r.text_7, "f25");
  EXPECT_STREQ(r.text_8, "f26");
  EXPECT_STREQ(r.text_9, "f27");
  EXPECT_STREQ(r.text_10, "f28");
  EXPECT_STREQ(r.text_11, "f29");
  // The only row of the answer is marked as the last.
  EXPECT_EQ(rec.calls()[0].last, true);
}

}  // namespace
}  // namespace tarnel::test
