// The receive path's own rules, on handlers registered by this test under identifiers no family
// uses: the frame checks, the acknowledgement, echo and query rules, pushes, member conversions.
#include <gtest/gtest.h>

#include <cstring>

#include "receive/dispatch.h"
#include "support.h"
#include "texts.h"

namespace tarnel::test {
namespace {

// Registers a private handler table and drives a receiver through it to check rules that all
// families share. These are frame length and format checks, envelope rejections, acknowledgements
// with text or echo, query series with empty and failure answers, keyed rows and pushes, filtering
// by kind, and member conversions into Row. Row pairs with kRowAnswer, which maps answer fields to
// members in order through text, character, code-character, integer and real conversions. The last
// test walks every handler AllHandlers returns and checks slot range, record size, custom
// callbacks and duplicate ids.
struct Row {
  char text_1[9];
  char flag_1;  // character
  char flag_2;  // code character
  std::int32_t int_1;
  double real_1;
};
// Field n of an answer fills the n-th entry. TEXT cuts to the member's width less one, CHAR keeps
// the first character, CODE turns a decimal number into a character, INT and REAL parse leading
// numbers.
constexpr Member kRowAnswer[] = {TARNEL_TEXT(Row, text_1), TARNEL_CHAR(Row, flag_1), TARNEL_CODE(Row, flag_2),
                                 TARNEL_INT(Row, int_1), TARNEL_REAL(Row, real_1)};
// The size given here is what the consistency test compares against kMaxRecordSize.
constexpr RecordDesc kRow{"Row", sizeof(Row), {}, kRowAnswer};

// Each id maps to slot 100 plus its distance from 77000001: kAckText gets 100 and kAtLeastPush
// gets 107.
constexpr std::int32_t kAckText = 77000001, kEcho = 77000002, kQuery31 = 77000003, kQuery2 = 77000004,
                       kPush = 77000005, kPush2 = 77000006, kCode = 77000007, kAtLeastPush = 77000008;
// The query handlers accept at least their count: 6 is result plus the five Row fields, and 7 adds
// a key. kPush and kPush2 need exactly 5, or 6 with the key. reason_width and key_width of 32 cut
// reasons and keys to 31 characters. kPush is served under kinds 1 and 8, and kCode only under
// kind 12.
constexpr Handler kTestHandlers[] = {
    {.func_id = kAckText, .slot = 100, .shape = Shape::kAckText},
    {.func_id = kEcho, .slot = 101, .shape = Shape::kAckEcho},
    {.func_id = kQuery31, .slot = 102, .shape = Shape::kQueryRow, .record = &kRow, .count = CountRule::kAtLeast,
     .fields = 6, .empty_text = text::kEmptyOrder, .reason_width = 32},
    {.func_id = kQuery2, .slot = 103, .shape = Shape::kQueryRow2, .record = &kRow, .count = CountRule::kAtLeast,
     .fields = 7, .empty_text = text::kEmptyBasket, .key_width = 32},
    {.func_id = kPush, .slot = 104, .shape = Shape::kRecord, .kinds = KindBit(1) | KindBit(8), .record = &kRow,
     .count = CountRule::kExactly, .fields = 5},
    {.func_id = kPush2, .slot = 105, .shape = Shape::kRecord2, .record = &kRow, .count = CountRule::kExactly,
     .fields = 6, .key_width = 32},
    {.func_id = kCode, .slot = 106, .shape = Shape::kCodeText, .kinds = KindBit(12), .count = CountRule::kAtLeast,
     .fields = 2},
    {.func_id = kAtLeastPush, .slot = 107, .shape = Shape::kRecord, .record = &kRow, .count = CountRule::kAtLeast,
     .fields = 2},
};
TARNEL_REGISTER_HANDLERS(kTestHandlers);

// "u1 " is three bytes, too short to hold the topic and one payload byte. It is logged with its
// length and contents and never decrypted; an empty frame gets the same outcome.
TEST(Frames, TooShortForTopicAndOneByteIsReportedNotDecrypted) {
  Recorder rec;
  LogCapture log;
  Receiver receiver("u1", 'W', rec.table());
  EXPECT_EQ(receiver.Process("u1 "), FrameOutcome::kTooShort);
  EXPECT_EQ(log.lines(), std::vector<std::string>{Gbk("!接收错误消息(3字节): [u1 ]")});
  EXPECT_EQ(receiver.Process(""), FrameOutcome::kTooShort);
}

TEST(Frames, GarbageIsRefusedAsBadFormat) {
  Recorder rec;
  LogCapture log;
  Receiver receiver("u1", 'W', rec.table());
  // Each payload either cannot decode or does not decrypt to a message, so each is refused as bad
  // format and no slot is called.
  const std::string frames[] = {"u1 x", "u1 " + std::string(100, 'A'), "u1 not base64 at all"};
  for (auto f : frames) EXPECT_EQ(receiver.Process(f), FrameOutcome::kBadFormat) << f;
  // Valid Base64 of text that was never encrypted does not pass as a message.
  EXPECT_EQ(receiver.Process("u1 dTE6IzoxOiM6MTojOjE6IzoxOiM6MTAwMDAwNDE6IzppcDojOnQ6IzpZ"), FrameOutcome::kBadFormat);
  EXPECT_TRUE(rec.calls().empty());
}

// Each plaintext breaks one envelope rule: a signed or space-led platform, an empty body, only
// seven separators, or a user other than the receiver's u1. Each is refused and logged as "u1 "
// followed by the plaintext.
TEST(Frames, EnvelopeRejectionsAreLoggedWithTheWholeBuffer) {
  Recorder rec;
  rec.Arm(100, Shape::kAckText);
  LogCapture log;
  Feed feed(rec);
  const std::string cases[] = {
      "u1:#:-1:#:1:#:1:#:1:#:77000001:#:ip:#:t:#:Y",   // sign
      "u1:#: 7:#:1:#:1:#:1:#:77000001:#:ip:#:t:#:Y",   // space
      "u1:#:7:#:1:#:1:#:1:#:77000001:#:ip:#:t:#:",      // empty body
      "u1:#:7:#:1:#:1:#:1:#:77000001:#:ip:#:t",         // seven separators
      "u2:#:7:#:1:#:1:#:1:#:77000001:#:ip:#:t:#:Y",     // another user
  };
  for (const auto& plain : cases) {
    // Clearing before each case makes Contains match only the line logged for this case.
    log.clear();
    EXPECT_EQ(feed.Plain(plain), FrameOutcome::kBadFormat) << plain;
    EXPECT_TRUE(log.Contains(Gbk("!错误格式消息:") + "u1 " + plain)) << plain;
  }
  EXPECT_TRUE(rec.calls().empty());
}

// Slot 100 is not armed, so the answer parses and dispatches but reaches no callback. The only log
// line is the one for the received message.
TEST(Dispatch, NullSlotIsParsedButNothingIsCalledOrLogged) {
  Recorder rec;
  LogCapture log;
  Feed feed(rec);
  EXPECT_EQ(feed.Answer(kAckText, "Y:#:fine"), FrameOutcome::kDispatched);
  EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kNullSlot);
  ASSERT_EQ(log.lines().size(), 1u);  // the received-message line alone
  EXPECT_EQ(log.lines()[0].rfind(Gbk("接收消息(")), 0u);
}

// For text acknowledgements, a bare Y gives ok with empty text and error, and a lower-case y still
// delivers its text, cut to 1023 characters. A result other than Y or N, such as OK, gives ok
// false with the fixed error, and N puts its reason in error. Echo answers put the second field in
// text whether ok or not, and for a bad result the fixed error goes into text too.
TEST(Dispatch, AcknowledgementWithTextAndEchoRules) {
  Recorder rec;
  rec.Arm(100, Shape::kAckText);
  rec.Arm(101, Shape::kAckEcho);
  Feed feed(rec);
  feed.Answer(kAckText, "Y");
  feed.Answer(kAckText, "y:#:" + std::string(1500, 'x'));
  feed.Answer(kAckText, "OK:#:what");
  feed.Answer(kAckText, "N:#:why");
  feed.Answer(kEcho, "Y:#:echoed");
  feed.Answer(kEcho, "N:#:refused");
  feed.Answer(kEcho, "K");
  const auto& c = rec.calls();
  ASSERT_EQ(c.size(), 7u);
  EXPECT_EQ(c[0].ok, true);
  EXPECT_EQ(c[0].text, "");
  EXPECT_EQ(c[0].error, "");
  EXPECT_EQ(c[1].text, std::string(1023, 'x'));
  EXPECT_EQ(c[2].ok, false);
  EXPECT_EQ(c[2].text, "");
  EXPECT_EQ(c[2].error, "DidAva: Response result Error(Not Y/N)");
  EXPECT_EQ(c[3].error, "why");
  EXPECT_EQ(c[4].text, "echoed");
  EXPECT_EQ(c[5].ok, false);
  EXPECT_EQ(c[5].text, "refused");
  EXPECT_EQ(c[6].text, "DidAva: Response result Error(Not Y/N)");
}

TEST(Dispatch, QueryRuleSeriesEmptyFailureAndShortRows) {
  Recorder rec;
  rec.Arm(102, Shape::kQueryRow, sizeof(Row));
  LogCapture log;
  Feed feed(rec);
  // "abcdefghijk" is cut to 8 characters, "Zq" keeps Z, 48 becomes the code character '0', and
  // "12x" parses its leading 12. Index 1 of total 3 is not last.
  feed.Answer(kQuery31, "Y:#:abcdefghijk:#:Zq:#:48:#:12x:#:10.5", 1, 3, 1);
  // An empty field leaves flag_1 zero, 65 becomes 'A', "nope" gives 0 and "-1e3" reads as -1000.
  // The seventh field passes the at-least rule.
  feed.Answer(kQuery31, "n:#:b:#::#:65:#:nope:#:-1e3:#:extra", 1, 3, 2);  // "n" is a row, not a failure
  feed.Answer(kQuery31, "Y:#:c:#:C:#:0:#:7:#:0", 1, 3, 3);
  // Result plus four fields is 5, below the 6 kQuery31 needs, so it is logged with count 5 and no
  // call is made.
  feed.Answer(kQuery31, "Y:#:a:#:b:#:c:#:d", 1, 3, 3);  // one field short
  EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadBody);
  // Total 0 marks an empty series, so the body is not parsed and the slot gets no record.
  feed.Answer(kQuery31, "ignored", 1, 0, 0);
  // Forty characters of reason exceed reason_width 32, so 31 reach the slot.
  feed.Answer(kQuery31, "N:#:" + std::string(40, 'r'));
  const auto& c = rec.calls();
  ASSERT_EQ(c.size(), 5u);
  const Row& r1 = c[0].as<Row>();
  EXPECT_STREQ(r1.text_1, "abcdefgh");
  EXPECT_EQ(r1.flag_1, 'Z');
  EXPECT_EQ(r1.flag_2, '0');
  EXPECT_EQ(r1.int_1, 12);
  EXPECT_DOUBLE_EQ(r1.real_1, 10.5);
  EXPECT_EQ(c[0].last, false);
  EXPECT_EQ(c[0].error, std::nullopt);
  const Row& r2 = c[1].as<Row>();
  EXPECT_EQ(r2.flag_1, 0);
  EXPECT_EQ(r2.flag_2, 'A');
  EXPECT_EQ(r2.int_1, 0);
  EXPECT_DOUBLE_EQ(r2.real_1, -1000.0);
  EXPECT_EQ(c[1].last, false);
  EXPECT_EQ(c[2].last, true);
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "77000003;5"));
  // Empty series: no row, ok, the empty-answer text, last.
  EXPECT_FALSE(c[3].has_record);
  EXPECT_EQ(c[3].ok, true);
  EXPECT_EQ(c[3].error, Gbk("查询条件单为空"));
  EXPECT_EQ(c[3].last, true);
  EXPECT_TRUE(log.Contains(Gbk("查询条件单为空")));
  // Failure: the reason cut to this query's width.
  EXPECT_EQ(c[4].ok, false);
  EXPECT_EQ(c[4].error, std::string(31, 'r'));
  EXPECT_EQ(c[4].last, true);
}

TEST(Dispatch, KeyedRowsAndPushes) {
  Recorder rec;
  rec.Arm(103, Shape::kQueryRow2, sizeof(Row));
  rec.Arm(104, Shape::kRecord, sizeof(Row));
  rec.Arm(105, Shape::kRecord2, sizeof(Row));
  rec.Arm(106, Shape::kCodeText);
  rec.Arm(107, Shape::kRecord, sizeof(Row));
  Feed feed(rec);
  // The 40-character key is cut to 31 by key_width, and the Row fields follow it, so 49 becomes
  // flag_2 '1'.
  feed.Answer(kQuery2, "Y:#:" + std::string(40, 'k') + ":#:t:#:F:#:49:#:3:#:2.5");
  // An empty keyed series has no key and no record. It carries kBasket's empty text, not the
  // empty-order one.
  feed.Answer(kQuery2, "x", 1, 0, 0);
  // Kind 8 is among kPush's kinds, so the push is accepted and 50 becomes '2'.
  feed.Answer(kPush, "p:#:F:#:50:#:9:#:1.25", 8);
  feed.Answer(kPush, "p:#:F:#:50:#:9:#:1.25:#:extra");  // pushes need the exact count
  feed.Answer(kPush2, "name:#:p:#:F:#:50:#:9:#:1.25");
  // kCode reads the leading number of "12abc" as code 12 and takes the next field as text. It is
  // served only under kind 12.
  feed.Answer(kCode, "12abc:#:payload:#:more", 12);
  feed.Answer(kCode, "1:#:x", 1);  // not served under kind 1
  EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadFunction);
  // With the at-least rule, a two-field push fills text_1 and flag_1 and leaves int_1 zero.
  feed.Answer(kAtLeastPush, "q:#:G");
  const auto& c = rec.calls();
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[0].key, std::string(31, 'k'));
  EXPECT_STREQ(c[0].as<Row>().text_1, "t");
  EXPECT_EQ(c[0].as<Row>().flag_2, '1');
  EXPECT_EQ(c[1].key, std::nullopt);
  EXPECT_FALSE(c[1].has_record);
  EXPECT_EQ(c[1].error, Gbk("查询篮子为空"));
  EXPECT_STREQ(c[2].as<Row>().text_1, "p");
  EXPECT_EQ(c[2].as<Row>().flag_2, '2');
  EXPECT_EQ(c[3].key, "name");
  EXPECT_EQ(c[3].as<Row>().int_1, 9);
  EXPECT_EQ(c[4].code, 12);
  EXPECT_EQ(c[4].text, "payload");
  EXPECT_EQ(c[5].as<Row>().flag_1, 'G');
  EXPECT_EQ(c[5].as<Row>().int_1, 0);
}

TEST(Dispatch, EveryRegisteredHandlerIsConsistent) {
  // No identifier is served twice under one kind, slots exist, records fit the receive buffer.
  const auto all = AllHandlers();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Handler& h = *all[i];
    EXPECT_LT(h.slot, kSlotCount) << h.func_id;
    if (h.record != nullptr) {
      EXPECT_LE(h.record->size, kMaxRecordSize) << h.func_id;
    }
    if (h.shape == Shape::kCustom) {
      EXPECT_NE(h.custom, nullptr) << h.func_id;
    }
    // Only the handlers directly after i with the same id are compared, so this check depends on
    // AllHandlers returning handlers grouped by func_id.
    for (std::size_t j = i + 1; j < all.size() && all[j]->func_id == h.func_id; ++j)
      EXPECT_EQ(h.kinds & all[j]->kinds, 0) << "identifier served twice: " << h.func_id;
  }
}

}  // namespace
}  // namespace tarnel::test
