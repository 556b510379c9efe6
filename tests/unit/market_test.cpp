// Market data subscriptions: the character of each record travels before its text, all quote
// items go in one message, and only the quote subscription is answered.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>

#include <cstring>
#include <vector>

#include "support.h"

namespace tarnel::test {
namespace {

// Builds one subscription item. A '\0' flag travels as an empty field, as in :#::#:000001.
MarketItem Item(char flag, const std::string& text) {
  MarketItem m{};
  m.flag_1 = flag;
  std::strcpy(m.text_1, text.c_str());
  return m;
}

// IOPV bodies put flag_1 before text_1 (S:#:510050). The last argument, 7 then 8, becomes the
// second header field.
TEST(MarketRequests, IopvSendsTheCharacterFirst) {
  SendCapture cap;
  SecurityKey key{};
  std::strcpy(key.text_1, "510050");
  key.flag_1 = 'S';
  EXPECT_EQ(ReqCV_SubIOPV(&key, 7), 0);
  EXPECT_EQ(ReqCV_UnSubIOPV(&key, 8), 0);
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"u1:#:7:#:1:#:1:#:1:#:40000001:#:10.0.0.5:#::#:S:#:510050",
                                                      "u1:#:8:#:1:#:1:#:1:#:40000002:#:10.0.0.5:#::#:S:#:510050"}));
  ExpectRefused("ReqCV_SubIOPV", [] { return ReqCV_SubIOPV(nullptr, 7); });
}

TEST(MarketRequests, QuoteItemsTravelInOneMessage) {
  SendCapture cap;
  const MarketItem two[] = {Item('A', "600000"), Item('\0', "000001")};
  EXPECT_EQ(ReqCV_StockSubMarket(two, 2, 7), 0);
  EXPECT_EQ(cap.last(), "u1:#:7:#:1:#:1:#:1:#:10000300:#:10.0.0.5:#::#:A:#:600000:#::#:000001");

  // A hundred items: 200 fields, more than one body chunk could hold.
  std::vector<MarketItem> items;
  // The expected text covers only the first 100 items. The 101st is built but never passed.
  std::string expected = "u1:#:7:#:1:#:1:#:1:#:10000300:#:10.0.0.5:#:";
  for (int i = 0; i < 101; ++i) {
    // S, six digits and 23 x's make 30 characters, so 100 items give 200 fields in a single
    // message.
    const std::string text = "S" + std::to_string(100000 + i) + std::string(23, 'x');  // 30 characters
    items.push_back(Item('Z', text));
    if (i < 100) expected += ":#:Z:#:" + text;
  }
  EXPECT_EQ(ReqCV_StockSubMarket(items.data(), 100, 7), 0);
  EXPECT_EQ(cap.last(), expected);
  // There are two messages in all: the earlier two-item request and the hundred-item one.
  EXPECT_EQ(cap.messages().size(), 2u);
}

TEST(MarketRequests, ItemCountOutsideOneToAHundredIsRefused) {
  // The vector really holds 101 items, so in the first case only the count is out of range, not
  // the array.
  const std::vector<MarketItem> items(101, Item('Z', "600000"));
  ExpectRefused("ReqCV_StockSubMarket", [&items] { return ReqCV_StockSubMarket(items.data(), 101, 7); });
  ExpectRefused("ReqCV_StockSubMarket", [&items] { return ReqCV_StockSubMarket(items.data(), 0, 7); });
  ExpectRefused("ReqCV_StockSubMarket", [&items] { return ReqCV_StockSubMarket(items.data(), -1, 7); });
  ExpectRefused("ReqCV_StockSubMarket", [] { return ReqCV_StockSubMarket(nullptr, 1, 7); });
}

// Only 10000300 reaches its slot, and the answer's last argument, 4, is copied into the call's
// platform. Answers to the IOPV ids are bad functions, logged with the user and the whole incoming
// plaintext, and add no calls.
TEST(MarketAnswers, OnlyTheQuoteSubscriptionIsAnswered) {
  Recorder rec;
  rec.Arm(603, Shape::kAck);
  LogCapture log;
  Feed feed(rec);
  feed.Answer(10000300, "Y", 1, 1, 1, 4);
  feed.Answer(10000300, "N:#:too many");
  ASSERT_EQ(rec.calls().size(), 2u);
  EXPECT_EQ(rec.calls()[0].ok, true);
  EXPECT_EQ(rec.calls()[0].platform, 4);
  EXPECT_EQ(rec.calls()[0].error, "");
  EXPECT_EQ(rec.calls()[1].ok, false);
  EXPECT_EQ(rec.calls()[1].error, "too many");
  for (std::int32_t id : {40000001, 40000002}) {
    feed.Answer(id, "Y");
    EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadFunction) << id;
    EXPECT_TRUE(log.Contains(Gbk("!无效功能消息:") + "u1 u1:#:7:#:1:#:1:#:1:#:" + std::to_string(id) +
                             ":#:10.0.0.5:#:t:#:Y"));
  }
  EXPECT_EQ(rec.calls().size(), 2u);
}

}  // namespace
}  // namespace tarnel::test
