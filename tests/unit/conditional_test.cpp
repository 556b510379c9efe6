// Conditional orders: request plaintexts written out by hand, the slot of every answer and push,
// and the members that each answer field fills.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>

#include <cstring>

#include "support.h"

namespace tarnel::test {
namespace {

// Checks the conditional-order family in both directions. Each request function must return its
// result and send an exact plaintext: the shared header, the function id, the source address
// field, the tag, then the order id or the record's fields. Refused arguments must send nothing.
// On the receive side, each answer and push id must reach its own slot with the stated shape and
// field count, and pushes and query rows must fill CondOrderRecord members in wire order. Order()
// and kAfterId are paired: each member gets a distinct value, so a field in the wrong place shows
// up as a wrong token in the expected body.
constexpr char kHead[] = "u1:#:7:#:1:#:1:#:1:#:";  // user, platform 7, total 1, index 1, kind 1

// Every member set, each to a value of its own.
CondOrderRecord Order() {
  // Designated initializers must follow the declaration order of CondOrderRecord, so this list has
  // to be reordered whenever that struct's members are.
  return CondOrderRecord{
      .text_1 = "C1", .flag_1 = 'A', .text_2 = "600000", .flag_2 = 'X', .flag_3 = 'B', .flag_4 = 'C',
      .real_1 = 10.5, .text_3 = "t3", .text_4 = "t4", .flag_5 = 'D', .text_5 = "t5", .text_6 = "t6",
      .flag_6 = 'E', .flag_7 = 'F', .flag_8 = 'Y', .int_1 = -1, .real_2 = 2.5, .int_2 = 2, .int_3 = 3,
      .int_4 = 4, .flag_9 = 'G', .flag_10 = 'H', .flag_11 = 'I', .text_7 = "t7", .text_8 = "t8",
      .text_9 = "t9", .text_10 = "t10", .text_11 = "t11", .text_12 = "t12"
  };
}

// The 29 body fields after the order id: flag_2, flag_8 and int_1 come last.
const std::string kAfterId =
    ":#:A:#:600000:#:B:#:C:#:10.500000:#:t3:#:t4:#:D:#:t5:#:t6:#:E:#:F:#:2.500000:#:2:#:3:#:4:#:G:#:H:#:I"
    ":#:t7:#:t8:#:t9:#:t10:#:t11:#:t12:#:X:#:Y:#:-1";

TEST(CondOrderRequests, BodiesAreExact) {
  SendCapture cap;
  const auto order = Order();
  auto no_id = order;
  // Only the first byte of text_1 is cleared. The id reads as empty while every other member keeps
  // its value, so the S10 update body below differs from the others only by the absent C1.
  no_id.text_1[0] = '\0';
  // Each pair is the value a request returned and the plaintext it must have produced. Flags
  // travel as their characters and reals with six decimals (10.5 becomes 10.500000). An empty tag
  // still sends, leaving an empty field after the address. Queries without an id end with an empty
  // field.
  ExpectSent(cap, {
      {ReqCV_S09_AddCondOrder("tg", &order, 7), std::string(kHead) + "19000010:#:10.0.0.5:#:tg:#:C1" + kAfterId},
      {ReqCV_S09_UptCondOrder("tg", &order, 7), std::string(kHead) + "19000016:#:10.0.0.5:#:tg:#:C1" + kAfterId},
      // The update of this family checks nothing but the pointer.
      {ReqCV_S10_UptCondOrder("tg", &no_id, 7), std::string(kHead) + "19000116:#:10.0.0.5:#:tg:#:" + kAfterId},
      {ReqCV_S32_AddCondOrder("tg", &order, 7), std::string(kHead) + "19261010:#:10.0.0.5:#:tg:#:C1" + kAfterId},
      {ReqCV_S33_AddCondOrder("", &order, 7), std::string(kHead) + "19262010:#:10.0.0.5:#::#:C1" + kAfterId},
      {ReqCV_S09_CancelCondOrder("tg", "C1", 7), std::string(kHead) + "19000011:#:10.0.0.5:#:tg:#:C1"},
      {ReqCV_S10_DelCondOrder("tg", "C2", 7), std::string(kHead) + "19000112:#:10.0.0.5:#:tg:#:C2"},
      {ReqCV_S32_CancelCondOrder("tg", "C3", 7), std::string(kHead) + "19261011:#:10.0.0.5:#:tg:#:C3"},
      {ReqCV_S33_DelCondOrder("tg", "C4", 7), std::string(kHead) + "19262012:#:10.0.0.5:#:tg:#:C4"},
      {ReqCV_S09_QryCondOrder("tg", 7), std::string(kHead) + "19000013:#:10.0.0.5:#:tg:#:"},
      {ReqCV_S33_QryCondOrder("tg", 7), std::string(kHead) + "19262013:#:10.0.0.5:#:tg:#:"},
      // The limit queries carry their tag twice.
      {ReqCV_S09_QryStockCondOrderLimit("abc", 7), std::string(kHead) + "19000014:#:10.0.0.5:#:abc:#:abc"},
      {ReqCV_S09_QryStockRapidCondOrderLimit("a", 7), std::string(kHead) + "19000015:#:10.0.0.5:#:a:#:a"},
      {ReqCV_S10_QryMarginCondOrderLimit("b", 7), std::string(kHead) + "19000114:#:10.0.0.5:#:b:#:b"},
      {ReqCV_S10_QryMarginRapidCondOrderLimit("c", 7), std::string(kHead) + "19000115:#:10.0.0.5:#:c:#:c"},
      {ReqCV_S32_QryStockCondOrderLimit("d", 7), std::string(kHead) + "19261014:#:10.0.0.5:#:d:#:d"},
      {ReqCV_S32_QryStockRapidCondOrderLimit("e", 7), std::string(kHead) + "19261015:#:10.0.0.5:#:e:#:e"},
      {ReqCV_S33_QryMarginCondOrderLimit("f", 7), std::string(kHead) + "19262014:#:10.0.0.5:#:f:#:f"},
      {ReqCV_S33_QryMarginRapidCondOrderLimit("", 7), std::string(kHead) + "19262015:#:10.0.0.5:#::#:"},
  });
}

// Here only a null tag is refused: the last case of BodiesAreExact sends an empty tag as ":#::#:".
// Order ids are refused when empty or null. Each pair gives the call's result and the function
// name that ExpectRefused looks for.
TEST(CondOrderRequests, RefusedArgumentsSendNothing) {
  SendCapture cap;
  LogCapture log;
  ExpectRefused(cap, log, {
      {ReqCV_S09_CancelCondOrder("tg", "", 7), "ReqCV_S09_CancelCondOrder"},
      {ReqCV_S10_DelCondOrder("tg", nullptr, 7), "ReqCV_S10_DelCondOrder"},
      {ReqCV_S32_CancelCondOrder("tg", nullptr, 7), "ReqCV_S32_CancelCondOrder"},
      {ReqCV_S33_DelCondOrder("tg", "", 7), "ReqCV_S33_DelCondOrder"},
      {ReqCV_S09_AddCondOrder("tg", nullptr, 7), "ReqCV_S09_AddCondOrder"},
      {ReqCV_S10_UptCondOrder("tg", nullptr, 7), "ReqCV_S10_UptCondOrder"},
      {ReqCV_S09_QryStockCondOrderLimit(nullptr, 7), "ReqCV_S09_QryStockCondOrderLimit"},
      {ReqCV_S33_QryMarginRapidCondOrderLimit(nullptr, 7), "ReqCV_S33_QryMarginRapidCondOrderLimit"},
  });
}

// Each entry is function id, slot, shape and, for row and record shapes, the field count. Query
// rows have 30 fields, one more than the 29 of a push, because the result field comes first. Limit
// rows have 4. The final argument is the empty-order text that query slots are expected to carry
// for an empty series.
TEST(CondOrderAnswers, EveryAnswerAndPushReachesItsSlot) {
  using enum Shape;
  ExpectRoutes(
      {
          {19000010, 214, kAckText},      {19000016, 215, kAckText},      {19000011, 216, kAckText},
          {19000012, 217, kAckText},      {19000013, 218, kQueryRow, 30}, {9900001, 219, kRecord, 29},
          {19000014, 220, kQueryRow, 4},  {19000015, 221, kQueryRow, 4},
          {19000110, 222, kAckText},      {19000116, 223, kAckText},      {19000111, 224, kAckText},
          {19000112, 225, kAckText},      {19000113, 226, kQueryRow, 30}, {9900011, 227, kRecord, 29},
          {19000114, 228, kQueryRow, 4},  {19000115, 229, kQueryRow, 4},
          // 19261016 and 19262016 are sent by no request but still reach their slots.
          {19261010, 576, kAckText},      {19261016, 577, kAckText},      {19261011, 578, kAckText},
          {19261012, 579, kAckText},      {19261013, 580, kQueryRow, 30}, {99281001, 581, kRecord, 29},
          {19261014, 582, kQueryRow, 4},  {19261015, 583, kQueryRow, 4},
          {19262010, 584, kAckText},      {19262016, 585, kAckText},      {19262011, 586, kAckText},
          {19262012, 587, kAckText},      {19262013, 588, kQueryRow, 30}, {99282001, 589, kRecord, 29},
          {19262014, 590, kQueryRow, 4},  {19262015, 591, kQueryRow, 4},
      },
      Gbk("查询条件单为空"));
}

// Push fields 1 to 29 (a query row has the result field in front).
const std::string kPush =
    "P1:#:a:#:000001:#:b:#:c:#:6.5:#:f7:#:f8:#:d:#:f10:#:f11:#:e:#:f:#:14.25:#:15:#:16:#:17:#:g:#:h:#:i"
    ":#:f21:#:f22:#:f23:#:f24:#:f25:#:f26:#:j:#:k:#:29";

// Compares all 29 members with kPush. Every member follows push field order except flag_2, flag_8
// and int_1, which are read from fields 27 to 29. That is the same trailing position they take in
// kAfterId. Numbers arrive in short form (6.5, 14.25) and are compared by value.
void ExpectOrderFields(const CondOrderRecord& r) {
  EXPECT_STREQ(r.text_1, "P1");
  EXPECT_EQ(r.flag_1, 'a');
  EXPECT_STREQ(r.text_2, "000001");
  EXPECT_EQ(r.flag_3, 'b');
  EXPECT_EQ(r.flag_4, 'c');
  EXPECT_DOUBLE_EQ(r.real_1, 6.5);
  EXPECT_STREQ(r.text_3, "f7");
  EXPECT_STREQ(r.text_4, "f8");
  EXPECT_EQ(r.flag_5, 'd');
  EXPECT_STREQ(r.text_5, "f10");
  EXPECT_STREQ(r.text_6, "f11");
  EXPECT_EQ(r.flag_6, 'e');
  EXPECT_EQ(r.flag_7, 'f');
  EXPECT_DOUBLE_EQ(r.real_2, 14.25);
  EXPECT_EQ(r.int_2, 15);
  EXPECT_EQ(r.int_3, 16);
  EXPECT_EQ(r.int_4, 17);
  EXPECT_EQ(r.flag_9, 'g');
  EXPECT_EQ(r.flag_10, 'h');
  EXPECT_EQ(r.flag_11, 'i');
  EXPECT_STREQ(r.text_7, "f21");
  EXPECT_STREQ(r.text_8, "f22");
  EXPECT_STREQ(r.text_9, "f23");
  EXPECT_STREQ(r.text_10, "f24");
  EXPECT_STREQ(r.text_11, "f25");
  EXPECT_STREQ(r.text_12, "f26");
  EXPECT_EQ(r.flag_2, 'j');  // field 27
  EXPECT_EQ(r.flag_8, 'k');  // field 28
  EXPECT_EQ(r.int_1, 29);    // field 29
}

// Arms the S32 push slot 581 and the S09 query slot 226. Each receives one well-formed message and
// one with the wrong field count, so exactly two calls are recorded.
TEST(CondOrderAnswers, PushesAndRowsFillInWireOrder) {
  Recorder rec;
  rec.Arm(581, Shape::kRecord, sizeof(CondOrderRecord));
  rec.Arm(226, Shape::kQueryRow, sizeof(CondOrderRecord));
  LogCapture log;
  Feed feed(rec);
  feed.Answer(99281001, kPush);
  // kPush plus one field makes 30, which the exact 29-field push rule rejects. The log line ends
  // with the id and that count.
  feed.Answer(99281001, kPush + ":#:x");
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "99281001;30"));
  feed.Answer(19000113, "Y:#:" + kPush);
  // Cutting at the last separator drops field 29. That leaves the result field plus 28 fields, 29
  // in all, which is below the 30 a row needs.
  feed.Answer(19000113, "Y:#:" + kPush.substr(0, kPush.rfind(":#:")));  // 29 fields
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "19000113;29"));
  ASSERT_EQ(rec.calls().size(), 2u);
  EXPECT_EQ(rec.calls()[0].slot, 581);
  ExpectOrderFields(rec.calls()[0].as<CondOrderRecord>());
  EXPECT_EQ(rec.calls()[1].slot, 226);
  EXPECT_EQ(rec.calls()[1].last, true);
  ExpectOrderFields(rec.calls()[1].as<CondOrderRecord>());
}

// Drives the S09 rapid-limit slot through a two-row series, a short row, an empty series and a
// failure. The trailing Answer arguments are kind, series total and index: index 2 of total 2 is
// the last row, and total 0 is an empty series.
TEST(CondOrderAnswers, LimitRows) {
  Recorder rec;
  rec.Arm(221, Shape::kQueryRow, sizeof(CondOrderLimitRecord));
  LogCapture log;
  Feed feed(rec);
  // The 200-character first field is cut to 127 characters. Index 1 of total 2 leaves last false.
  feed.Answer(19000015, "Y:#:" + std::string(200, 'L') + ":#:100:#:-200", 1, 2, 1);
  // A fourth field beyond result plus three is accepted, since rows need at least their count.
  feed.Answer(19000015, "Y:#:lim:#:1:#:2:#:extra", 1, 2, 2);
  // Result plus two fields makes 3, below the 4 a limit row needs, so the row is logged with that
  // count and not delivered.
  feed.Answer(19000015, "Y:#:lim:#:1");
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "19000015;3"));
  // With total 0 the body is not read as a row. The slot gets no record, ok true, and the
  // empty-order text as error.
  feed.Answer(19000015, "Y", 1, 0, 0);
  EXPECT_TRUE(log.Contains(Gbk("查询条件单为空")));
  // A failure with default series values: ok false, the reason as error, and marked last.
  feed.Answer(19000015, "N:#:not allowed");
  ASSERT_EQ(rec.calls().size(), 4u);
  const auto& first = rec.calls()[0].as<CondOrderLimitRecord>();
  EXPECT_EQ(std::string(first.text_1), std::string(127, 'L'));
  EXPECT_EQ(first.int_1, 100);
  EXPECT_EQ(first.int_2, -200);
  EXPECT_EQ(rec.calls()[0].last, false);
  EXPECT_STREQ(rec.calls()[1].as<CondOrderLimitRecord>().text_1, "lim");
  EXPECT_EQ(rec.calls()[1].last, true);
  EXPECT_EQ(rec.calls()[2].ok, true);
  EXPECT_FALSE(rec.calls()[2].has_record);
  EXPECT_EQ(rec.calls()[2].error, Gbk("查询条件单为空"));
  EXPECT_EQ(rec.calls()[3].ok, false);
  EXPECT_EQ(rec.calls()[3].error, "not allowed");
  EXPECT_EQ(rec.calls()[3].last, true);
}

// 19261016 is sent by no request, yet slot 577 still answers. On Y the server's text goes to text.
// On N the reason goes only to error, and text stays empty.
TEST(CondOrderAnswers, UnrequestedUpdateAnswerCarriesTheServersTexts) {
  Recorder rec;
  rec.Arm(577, Shape::kAckText);
  Feed feed(rec);
  feed.Answer(19261016, "Y:#:changed");
  feed.Answer(19261016, "N:#:refused");
  ASSERT_EQ(rec.calls().size(), 2u);
  EXPECT_EQ(rec.calls()[0].text, "changed");
  EXPECT_EQ(rec.calls()[0].ok, true);
  EXPECT_EQ(rec.calls()[1].text, "");
  EXPECT_EQ(rec.calls()[1].error, "refused");
}

}  // namespace
}  // namespace tarnel::test
