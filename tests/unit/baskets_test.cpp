// Spot baskets: one message per row with its index and total, the refusals, and how row answers
// reach the caller.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>

#include <cstring>
#include <functional>
#include <vector>

#include "requests/request.h"
#include "support.h"

namespace tarnel::test {
namespace {

// Value-initialising zeroes the row before the keys are copied in, so each key is terminated and
// the bytes after it are zero.
SpotBasketRow Row(const char* a, const char* b, int32_t value) {
  SpotBasketRow r{};
  std::strcpy(r.row_key_a, a);
  std::strcpy(r.row_key_b, b);
  r.row_value = value;
  return r;
}

// The three rows have a positive value, a negative value, and an empty second key with value 0;
// the empty key travels as an empty field and the value as 0.
const SpotBasketRow kRows[] = {Row("600000", "SH", 100), Row("000001", "SZ", -5), Row("300750", "", 0)};

// Each case holds a label for failures, the call itself, its expected result and every message it
// should send, in order.
struct RequestCase {
  const char* what;
  std::function<int32_t()> call;
  int32_t result;
  std::vector<std::string> sent;
};

// Each row is its own message, and its header carries the row total and the row's 1-based index,
// for example 3 then 2 for the second of three rows. The field after the address stays empty where
// algorithmic requests put their tag. Deletes send the keys without the value.
TEST(BasketRequests, OneMessagePerRowAndTheSingleMessageForms) {
  const RequestCase cases[] = {
      {"G add, three rows", [] { return ReqCV_G_AddSpotBasket("bk", kRows, 3, 7); }, 0,
       {"u1:#:7:#:3:#:1:#:1:#:10000100:#:10.0.0.5:#::#:bk:#:600000:#:SH:#:100",
        "u1:#:7:#:3:#:2:#:1:#:10000100:#:10.0.0.5:#::#:bk:#:000001:#:SZ:#:-5",
        "u1:#:7:#:3:#:3:#:1:#:10000100:#:10.0.0.5:#::#:bk:#:300750:#::#:0"}},
      {"G update", [] { return ReqCV_G_UptSpotBasket("bk", kRows, 1, 7); }, 0,
       {"u1:#:7:#:1:#:1:#:1:#:10000101:#:10.0.0.5:#::#:bk:#:600000:#:SH:#:100"}},
      {"G delete names rows by their keys", [] { return ReqCV_G_DelSpotBasket("bk", kRows, 2, 7); }, 0,
       {"u1:#:7:#:2:#:1:#:1:#:10000102:#:10.0.0.5:#::#:bk:#:600000:#:SH",
        "u1:#:7:#:2:#:2:#:1:#:10000102:#:10.0.0.5:#::#:bk:#:000001:#:SZ"}},
      {"G query", [] { return ReqCV_G_QrySpotBasket("bk", 7); }, 0,
       {"u1:#:7:#:1:#:1:#:1:#:10000103:#:10.0.0.5:#::#:bk"}},
      {"G query without a name", [] { return ReqCV_G_QrySpotBasket(nullptr, 7); }, 0,
       {"u1:#:7:#:1:#:1:#:1:#:10000103:#:10.0.0.5:#::#:"}},
      {"G query with an empty name", [] { return ReqCV_G_QrySpotBasket("", 7); }, 0,
       {"u1:#:7:#:1:#:1:#:1:#:10000103:#:10.0.0.5:#::#:"}},
      {"G group delete", [] { return ReqCV_G_DelSpotBasketGroup("grp", 7); }, 0,
       {"u1:#:7:#:1:#:1:#:1:#:10000104:#:10.0.0.5:#::#:grp"}},
      {"S01 add", [] { return ReqCV_S01_AddSpotBasket("bk", kRows + 1, 1, 3); }, 0,
       {"u1:#:3:#:1:#:1:#:1:#:11000010:#:10.0.0.5:#::#:bk:#:000001:#:SZ:#:-5"}},
      {"S01 delete of the whole basket", [] { return ReqCV_S01_DelSpotBasket("bk", nullptr, 0, 7); }, 0,
       {"u1:#:7:#:1:#:1:#:1:#:11000012:#:10.0.0.5:#::#:bk"}},
      {"S01 delete of two rows", [] { return ReqCV_S01_DelSpotBasket("bk", kRows, 2, 7); }, 0,
       {"u1:#:7:#:2:#:1:#:1:#:11000012:#:10.0.0.5:#::#:bk:#:600000:#:SH",
        "u1:#:7:#:2:#:2:#:1:#:11000012:#:10.0.0.5:#::#:bk:#:000001:#:SZ"}},
      {"S04 update", [] { return ReqCV_S04_UptSpotBasket("b4", kRows, 1, 7); }, 0,
       {"u1:#:7:#:1:#:1:#:1:#:14000011:#:10.0.0.5:#::#:b4:#:600000:#:SH:#:100"}},
      {"S04 delete with a negative count", [] { return ReqCV_S04_DelSpotBasket("b4", kRows, -1, 7); }, 0,
       {"u1:#:7:#:1:#:1:#:1:#:14000012:#:10.0.0.5:#::#:b4"}},
      {"S04 query", [] { return ReqCV_S04_QrySpotBasket("b4", 7); }, 0,
       {"u1:#:7:#:1:#:1:#:1:#:14000013:#:10.0.0.5:#::#:b4"}},
      {"S06 add", [] { return ReqCV_S06_AddSpotBasket("b6", kRows + 2, 1, 7); }, 0,
       {"u1:#:7:#:1:#:1:#:1:#:16000010:#:10.0.0.5:#::#:b6:#:300750:#::#:0"}},
      {"S06 delete", [] { return ReqCV_S06_DelSpotBasket("b6", kRows, 1, 7); }, 0,
       {"u1:#:7:#:1:#:1:#:1:#:16000012:#:10.0.0.5:#::#:b6:#:600000:#:SH"}},
      {"S06 query without a name", [] { return ReqCV_S06_QrySpotBasket(nullptr, 7); }, 0,
       {"u1:#:7:#:1:#:1:#:1:#:16000013:#:10.0.0.5:#::#:"}},
  };
  // A fresh SendCapture per case keeps only that case's messages. Deletes with null rows and count
  // 0, or with a negative count, send one message that names only the basket. Null or empty query
  // names are sent as an empty field.
  for (const auto& c : cases) {
    SendCapture cap;
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(cap.messages(), c.sent) << c.what;
  }
}

// Every row is sent even when an earlier one fails; the result is the sum of the send results,
// held at the lowest int32 rather than wrapping round to a positive "success".
TEST(BasketRequests, ResultIsTheSumOfTheSends) {
  // Static locals let the captureless lambda read and change them; every send returns whatever
  // result is set below.
  static int sends;
  static int result;
  sends = 0;
  SetSendFunction([](std::string_view) {
    ++sends;
    return result;
  });
  // Three rows at -903 each sum to -2709.
  result = -903;
  EXPECT_EQ(ReqCV_G_AddSpotBasket("bk", kRows, 3, 7), -2709);
  EXPECT_EQ(sends, 3);
  // Two rows at -1500000000 sum to -3000000000, which is below INT32_MIN (-2147483648), so the
  // result is held at INT32_MIN.
  result = -1500000000;
  EXPECT_EQ(ReqCV_S01_DelSpotBasket("bk", kRows, 2, 7), INT32_MIN);
  SetSendFunction(nullptr);
}

// The body is the separator, the 2025-character name and the row fields: 3 + 2025 + 9 + 5 + 5 =
// 2047 bytes, and it still goes out as one message.
TEST(BasketRequests, ABodyOfExactly2047BytesTravels) {
  SendCapture cap;
  const std::string name(2025, 'n');
  EXPECT_EQ(ReqCV_G_UptSpotBasket(name.c_str(), kRows + 1, 1, 7), 0);
  EXPECT_EQ(cap.last(), "u1:#:7:#:1:#:1:#:1:#:10000101:#:10.0.0.5:#::#:" + name + ":#:000001:#:SZ:#:-5");
}

// Filling the whole row with k leaves both keys without terminators, yet each is sent as exactly
// 32 characters, so reading stops at the key's width instead of running into the next member.
TEST(BasketRequests, KeysAreReadUpToTheirWidth) {
  SendCapture cap;
  SpotBasketRow row;
  std::memset(&row, 'k', sizeof row);
  row.row_value = 1;
  ReqCV_S04_AddSpotBasket("b", &row, 1, 7);
  EXPECT_EQ(cap.last(), "u1:#:7:#:1:#:1:#:1:#:14000010:#:10.0.0.5:#::#:b:#:" + std::string(32, 'k') + ":#:" +
                            std::string(32, 'k') + ":#:1");
}

TEST(BasketRequests, BadArgumentsAreRefusedAndNothingIsSent) {
  // Bodies of 2044, 2047 and 2048 bytes: the last row does not fit one body chunk, so no row may
  // leave, not even the ones that would fit.
  const std::string big(2025, 'n');
  // With the 2025-character name, this order makes the bodies grow as 2044, 2047 and 2048 bytes.
  // Only the last row is too long; the 2047-byte test above shows that one byte less still
  // travels.
  const SpotBasketRow growing[] = {kRows[2], kRows[1], kRows[0]};
  const struct {
    const char* name;
    std::function<int32_t()> call;
  } cases[] = {
      {"ReqCV_G_AddSpotBasket", [] { return ReqCV_G_AddSpotBasket("bk", kRows, 0, 7); }},
      {"ReqCV_G_AddSpotBasket", [] { return ReqCV_G_AddSpotBasket("bk", nullptr, 1, 7); }},
      {"ReqCV_G_UptSpotBasket", [] { return ReqCV_G_UptSpotBasket("", kRows, 1, 7); }},
      {"ReqCV_G_DelSpotBasket", [] { return ReqCV_G_DelSpotBasket(nullptr, kRows, 1, 7); }},
      {"ReqCV_G_DelSpotBasketGroup", [] { return ReqCV_G_DelSpotBasketGroup("", 7); }},
      {"ReqCV_G_DelSpotBasketGroup", [] { return ReqCV_G_DelSpotBasketGroup(nullptr, 7); }},
      {"ReqCV_S01_AddSpotBasket", [] { return ReqCV_S01_AddSpotBasket("bk", kRows, -3, 7); }},
      {"ReqCV_S04_UptSpotBasket", [] { return ReqCV_S04_UptSpotBasket(nullptr, kRows, 1, 7); }},
      {"ReqCV_S01_DelSpotBasket", [] { return ReqCV_S01_DelSpotBasket(nullptr, nullptr, 0, 7); }},
      {"ReqCV_S06_DelSpotBasket", [] { return ReqCV_S06_DelSpotBasket("bk", nullptr, 2, 7); }},
      {"ReqCV_S06_AddSpotBasket", [&] { return ReqCV_S06_AddSpotBasket(big.c_str(), growing, 3, 7); }},
  };
  // The cases cover counts of zero or below, null rows with a positive count, null or empty names
  // and an oversized row. Each is passed to ExpectRefused with the name of the function it calls.
  for (const auto& c : cases) ExpectRefused(c.name, c.call);
}

// Each change answer is fed a success and then a lowercase n refusal. The text after the separator
// becomes the text on success and the error on refusal, and the other one is left empty.
TEST(BasketAnswers, ChangesAnswerWithText) {
  const struct {
    std::int32_t func_id;
    int slot;
  } cases[] = {{10000100, 12}, {10000101, 14}, {10000102, 13}, {10000104, 16}, {11000010, 17}, {11000011, 19},
               {11000012, 18}, {14000010, 81}, {14000011, 83}, {14000012, 82}, {16000010, 146}, {16000011, 148},
               {16000012, 147}};
  for (const auto& c : cases) {
    Recorder rec;
    rec.Arm(c.slot, Shape::kAckText);
    Feed feed(rec);
    feed.Answer(c.func_id, "Y:#:done");
    feed.Answer(c.func_id, "n:#:no such basket");
    ASSERT_EQ(rec.calls().size(), 2u) << c.func_id;
    EXPECT_EQ(rec.calls()[0].slot, c.slot);
    EXPECT_EQ(rec.calls()[0].text, "done");
    EXPECT_EQ(rec.calls()[0].ok, true);
    EXPECT_EQ(rec.calls()[0].error, "");
    EXPECT_EQ(rec.calls()[1].text, "");
    EXPECT_EQ(rec.calls()[1].ok, false);
    EXPECT_EQ(rec.calls()[1].error, "no such basket");
  }
}

struct QueryCase {
  std::int32_t func_id;
  int slot;
  const char* empty;     // UTF-8
  std::size_t reason;    // characters of a long reason that reach the caller
};
// Most series cut a refusal reason to 31 characters, but 14000013 passes the whole 40-character
// reason used below. The global basket query has its own empty-result text.
const QueryCase kQueries[] = {
    {10000103, 15, "查询全局篮子为空", 31},
    {11000013, 20, "查询篮子为空", 31},
    {14000013, 84, "查询篮子为空", 40},
    {16000013, 149, "查询篮子为空", 31},
};

// The last three arguments are the row total 3, the row index and the platform 9, so only the
// third row is last. Row two shows a 40-character key cut to 31, an empty second key, and 12abc
// read as 12. Row three shows the basket name cut to 1023 characters, a non-number value read as 0
// and a fifth field ignored.
TEST(BasketAnswers, RowsOfASeries) {
  for (const auto& q : kQueries) {
    Recorder rec;
    rec.Arm(q.slot, Shape::kQueryRow2, sizeof(SpotBasketRow));
    Feed feed(rec);
    const std::string long_name(1100, 'm');
    feed.Answer(q.func_id, "Y:#:bk:#:600000:#:SH:#:100", 1, 3, 1, 9);
    feed.Answer(q.func_id, "Y:#:bk:#:" + std::string(40, 'a') + ":#::#:12abc", 1, 3, 2, 9);
    feed.Answer(q.func_id, "Y:#:" + long_name + ":#:a:#:b:#:lots:#:extra", 1, 3, 3, 9);
    ASSERT_EQ(rec.calls().size(), 3u) << q.func_id;
    const Call& first = rec.calls()[0];
    EXPECT_EQ(first.key, "bk");
    EXPECT_EQ(first.ok, true);
    EXPECT_EQ(first.platform, 9);
    EXPECT_EQ(first.error, std::nullopt);
    EXPECT_EQ(first.last, false);
    EXPECT_STREQ(first.as<SpotBasketRow>().row_key_a, "600000");
    EXPECT_STREQ(first.as<SpotBasketRow>().row_key_b, "SH");
    EXPECT_EQ(first.as<SpotBasketRow>().row_value, 100);
    const Call& second = rec.calls()[1];
    EXPECT_EQ(second.last, false);
    EXPECT_EQ(std::string(second.as<SpotBasketRow>().row_key_a), std::string(31, 'a'));
    EXPECT_STREQ(second.as<SpotBasketRow>().row_key_b, "");
    EXPECT_EQ(second.as<SpotBasketRow>().row_value, 12);
    const Call& third = rec.calls()[2];
    EXPECT_EQ(third.last, true);
    EXPECT_EQ(third.key, std::string(1023, 'm'));
    EXPECT_EQ(third.as<SpotBasketRow>().row_value, 0);  // not a number
  }
}

// For each series, Y with total and index 0 is an empty result: no key or record, the series' GBK
// empty text, and last set. N cuts its reason to q.reason characters. A 4-field row is one short
// of the 5 a row needs, so it is logged with ;4 and produces no call, which leaves two calls.
TEST(BasketAnswers, EmptyRefusedAndShortAnswers) {
  for (const auto& q : kQueries) {
    Recorder rec;
    rec.Arm(q.slot, Shape::kQueryRow2, sizeof(SpotBasketRow));
    LogCapture log;
    Feed feed(rec);
    const std::string reason = "0123456789012345678901234567890123456789";  // 40 characters
    feed.Answer(q.func_id, "Y", 1, 0, 0);
    feed.Answer(q.func_id, "N:#:" + reason);
    feed.Answer(q.func_id, "Y:#:bk:#:a:#:b");
    ASSERT_EQ(rec.calls().size(), 2u) << q.func_id;
    const Call& empty = rec.calls()[0];
    EXPECT_EQ(empty.key, std::nullopt);
    EXPECT_FALSE(empty.has_record);
    EXPECT_EQ(empty.ok, true);
    EXPECT_EQ(empty.error, Gbk(q.empty));
    EXPECT_EQ(empty.last, true);
    const Call& refused = rec.calls()[1];
    EXPECT_EQ(refused.key, std::nullopt);
    EXPECT_FALSE(refused.has_record);
    EXPECT_EQ(refused.ok, false);
    EXPECT_EQ(refused.error, reason.substr(0, q.reason)) << q.func_id;
    EXPECT_EQ(refused.last, true);
    EXPECT_TRUE(log.Contains(Gbk(q.empty)));
    EXPECT_TRUE(log.Contains(reason.substr(0, q.reason)));
    EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + std::to_string(q.func_id) + ";4"));
  }
}

}  // namespace
}  // namespace tarnel::test
