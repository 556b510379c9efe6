// Account commands, user-defined messages and the account data submissions: exact plaintexts, the
// data block on the wire, refusals, and what the answers hand to the caller.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>

#include <cstring>
#include <functional>
#include <vector>

#include "support.h"

namespace tarnel::test {
namespace {

// The flag and all three texts are distinct, so the expected bodies show that add, update and
// delete send all four in order, while the query sends only the flag and text_1.
AcctCommandRecord Command() {
  AcctCommandRecord r{};
  r.flag_1 = 'C';
  std::strcpy(r.text_1, "u");
  std::strcpy(r.text_2, "v");
  std::strcpy(r.text_3, "do it");
  return r;
}

// Three distinct texts, so the bodies show that add and update send them in record order after the
// empty tag.
UserDefineMsgRecord UserMsg() {
  UserDefineMsgRecord r{};
  std::strcpy(r.text_1, "m1");
  std::strcpy(r.text_2, "hello");
  std::strcpy(r.text_3, "m3");
  return r;
}

// Every text holds one letter, A for text_1 up to X for text_24.
template <typename Rec>
Rec Submission(const char* data_len, std::string_view data) {
  // Value-initialised, so every byte past a written letter or the copied data stays zero and each
  // text ends after its one character.
  Rec r{};
  char* texts[] = {r.text_1,  r.text_2,  r.text_3,  r.text_4,  r.text_5,  r.text_6,  r.text_7,  r.text_8,
                   r.text_9,  r.text_10, r.text_11, r.text_12, r.text_13, r.text_14, r.text_15, r.text_16,
                   r.text_17, r.text_18, r.text_19, r.text_20, r.text_21, r.text_22, r.text_23, r.text_24};
  // The letters mark each text's place on the wire: in a 2000045 body the data block sits between
  // R and S, in a 2000046 body between D and E.
  for (int i = 0; i < 24; ++i) texts[i][0] = static_cast<char>('A' + i);
  // data_len is a text, so tests can pass non-numbers and negatives; the block sent follows this
  // length, not the size of data.
  std::strcpy(r.data_len, data_len);
  // Copies exactly data.size() bytes, so an embedded zero byte survives; an empty view copies
  // nothing and leaves data all zero.
  std::memcpy(r.data, data.data(), data.size());
  return r;
}

// Namespace-scope constants, so the capture-less lambdas in the case table can take their
// addresses.
const AcctCommandRecord kCommand = Command();
const UserDefineMsgRecord kUserMsg = UserMsg();

TEST(AccountRequests, BodiesAreExact) {
  // Static locals need no capture, which keeps every lambda in the table capture-less.
  static const auto abc45 = Submission<AcctSubmit45Record>("3", "abc");
  static const auto abc46 = Submission<AcctSubmit46Record>("3", "abc");
  // Lengths "0", "three" and "-4" each send an empty block with length 0, even though data holds
  // "abc".
  static const auto zero = Submission<AcctSubmit45Record>("0", "abc");
  static const auto word = Submission<AcctSubmit46Record>("three", "abc");
  static const auto negative = Submission<AcctSubmit45Record>("-4", "abc");
  static const auto binary = Submission<AcctSubmit45Record>("3", std::string_view("\0\1\2", 3));
  const struct {
    std::function<int32_t()> call;
    const char* sent;
  } cases[] = {
      {[] { return ReqCV_ACCT_AddCommand(&kCommand, 7); }, "u1:#:7:#:1:#:1:#:1:#:10000091:#:10.0.0.5:#::#:C:#:u:#:v:#:do it"},
      {[] { return ReqCV_ACCT_UptCommand(&kCommand, 7); }, "u1:#:7:#:1:#:1:#:1:#:10000092:#:10.0.0.5:#::#:C:#:u:#:v:#:do it"},
      {[] { return ReqCV_ACCT_DelCommand(&kCommand, 7); }, "u1:#:7:#:1:#:1:#:1:#:10000093:#:10.0.0.5:#::#:C:#:u:#:v:#:do it"},
      // The query names its entry by the flag and the first text only.
      {[] { return ReqCV_ACCT_QryCommand(&kCommand, 7); }, "u1:#:7:#:1:#:1:#:1:#:10000094:#:10.0.0.5:#::#:C:#:u"},
      {[] { return ReqCV_AddUserDefineMsg(&kUserMsg, 7); },
       "u1:#:7:#:1:#:1:#:1:#:10000200:#:10.0.0.5:#::#:m1:#:hello:#:m3"},
      {[] { return ReqCV_UptUserDefineMsg(&kUserMsg, 7); },
       "u1:#:7:#:1:#:1:#:1:#:10000201:#:10.0.0.5:#::#:m1:#:hello:#:m3"},
      {[] { return ReqCV_DelUserDefineMsg("m1", 7); }, "u1:#:7:#:1:#:1:#:1:#:10000202:#:10.0.0.5:#::#:m1"},
      {[] { return ReqCV_QryUserDefineMsg("", 7); }, "u1:#:7:#:1:#:1:#:1:#:10000203:#:10.0.0.5:#::#:"},
      // Account header (kind 9, empty tag); the data block is its Base64 and that text's length.
      {[] { return ReqCV_ACCT_2000045(&abc45, 3); },
       "u1:#:3:#:1:#:1:#:9:#:2000045:#:10.0.0.5:#::#:A:#:B:#:C:#:D:#:E:#:F:#:G:#:H:#:I:#:J:#:K:#:L:#:M:#:N:#:O:#:P:#:"
       "Q:#:R:#:YWJj:#:4:#:S:#:T:#:U:#:V:#:W:#:X"},
      {[] { return ReqCV_ACCT_2000046(&abc46, 3); },
       "u1:#:3:#:1:#:1:#:9:#:2000046:#:10.0.0.5:#::#:A:#:B:#:C:#:D:#:YWJj:#:4:#:E:#:F:#:G:#:H:#:I:#:J:#:K:#:L:#:M:#:N:#:"
       "O:#:P:#:Q:#:R:#:S:#:T:#:U:#:V:#:W:#:X"},
      {[] { return ReqCV_ACCT_2000045(&zero, 3); },
       "u1:#:3:#:1:#:1:#:9:#:2000045:#:10.0.0.5:#::#:A:#:B:#:C:#:D:#:E:#:F:#:G:#:H:#:I:#:J:#:K:#:L:#:M:#:N:#:O:#:P:#:"
       "Q:#:R:#::#:0:#:S:#:T:#:U:#:V:#:W:#:X"},
      {[] { return ReqCV_ACCT_2000046(&word, 3); },
       "u1:#:3:#:1:#:1:#:9:#:2000046:#:10.0.0.5:#::#:A:#:B:#:C:#:D:#::#:0:#:E:#:F:#:G:#:H:#:I:#:J:#:K:#:L:#:M:#:N:#:"
       "O:#:P:#:Q:#:R:#:S:#:T:#:U:#:V:#:W:#:X"},
      {[] { return ReqCV_ACCT_2000045(&negative, 3); },
       "u1:#:3:#:1:#:1:#:9:#:2000045:#:10.0.0.5:#::#:A:#:B:#:C:#:D:#:E:#:F:#:G:#:H:#:I:#:J:#:K:#:L:#:M:#:N:#:O:#:P:#:"
       "Q:#:R:#::#:0:#:S:#:T:#:U:#:V:#:W:#:X"},
      // The data are bytes, not a text: a zero byte does not end them.
      {[] { return ReqCV_ACCT_2000045(&binary, 3); },
       "u1:#:3:#:1:#:1:#:9:#:2000045:#:10.0.0.5:#::#:A:#:B:#:C:#:D:#:E:#:F:#:G:#:H:#:I:#:J:#:K:#:L:#:M:#:N:#:O:#:P:#:"
       "Q:#:R:#:AAEC:#:4:#:S:#:T:#:U:#:V:#:W:#:X"},
  };
  // A fresh capture per case, so each check sees only that call's traffic: the call must return 0
  // and send exactly one body.
  for (const auto& c : cases) {
    SendCapture cap;
    EXPECT_EQ(c.call(), 0) << c.sent;
    EXPECT_EQ(cap.messages(), std::vector<std::string>{c.sent});
  }
}

// 768 bytes is the largest accepted block: 768 / 3 * 4 = 1024 Base64 characters, sent between D
// and E with length 1024.
TEST(AccountRequests, SubmissionDataUpTo768Bytes) {
  SendCapture cap;
  auto full = Submission<AcctSubmit46Record>("768", "");
  std::memset(full.data, 0xFF, 768);
  EXPECT_EQ(ReqCV_ACCT_2000046(&full, 3), 0);
  // Three 0xFF bytes encode as "////".
  EXPECT_NE(cap.last().find(":#:D:#:" + std::string(1024, '/') + ":#:1024:#:E:#:"), std::string::npos);

  // One byte over is refused by 2000045 as well; data stays empty, so the refusal rests on
  // data_len alone.
  auto over = Submission<AcctSubmit45Record>("769", "");
  ExpectRefused("ReqCV_ACCT_2000045", [&over] { return ReqCV_ACCT_2000045(&over, 3); });
  auto over46 = Submission<AcctSubmit46Record>("1000", "");
  ExpectRefused("ReqCV_ACCT_2000046", [&over46] { return ReqCV_ACCT_2000046(&over46, 3); });
}

// Each request that takes a record or a text must be refused when given null.
TEST(AccountRequests, NullArgumentsAreRefused) {
  ExpectRefused("ReqCV_ACCT_2000045", [] { return ReqCV_ACCT_2000045(nullptr, 3); });
  ExpectRefused("ReqCV_ACCT_2000046", [] { return ReqCV_ACCT_2000046(nullptr, 3); });
  ExpectRefused("ReqCV_ACCT_AddCommand", [] { return ReqCV_ACCT_AddCommand(nullptr, 3); });
  ExpectRefused("ReqCV_ACCT_QryCommand", [] { return ReqCV_ACCT_QryCommand(nullptr, 3); });
  ExpectRefused("ReqCV_UptUserDefineMsg", [] { return ReqCV_UptUserDefineMsg(nullptr, 3); });
  ExpectRefused("ReqCV_DelUserDefineMsg", [] { return ReqCV_DelUserDefineMsg(nullptr, 3); });
  ExpectRefused("ReqCV_QryUserDefineMsg", [] { return ReqCV_QryUserDefineMsg(nullptr, 3); });
}

// Commands 10000091 to 10000093 answer in slots 592 to 594 with a plain acknowledgement; user
// messages 10000200 to 10000202 use slots 598 to 600 and also pass back text.
TEST(AccountAnswers, Acknowledgements) {
  const struct {
    std::int32_t func_id;
    int slot;
    Shape shape;
  } cases[] = {
      {10000091, 592, Shape::kAck},     {10000092, 593, Shape::kAck},     {10000093, 594, Shape::kAck},
      {10000200, 598, Shape::kAckText}, {10000201, 599, Shape::kAckText}, {10000202, 600, Shape::kAckText},
  };
  for (const auto& c : cases) {
    Recorder rec;
    rec.Arm(c.slot, c.shape);
    Feed feed(rec);
    // Lowercase y counts as success, and the field after it becomes the kAckText text.
    feed.Answer(c.func_id, "y:#:stored");
    // After N the second field becomes the error message.
    feed.Answer(c.func_id, "N:#:not allowed");
    ASSERT_EQ(rec.calls().size(), 2u) << c.func_id;
    EXPECT_EQ(rec.calls()[0].ok, true);
    EXPECT_EQ(rec.calls()[0].error, "");
    EXPECT_EQ(rec.calls()[1].ok, false);
    EXPECT_EQ(rec.calls()[1].error, "not allowed");
    if (c.shape == Shape::kAckText) {
      EXPECT_EQ(rec.calls()[0].text, "stored");
    }
  }
}

// Row answers here carry three trailing numbers: the row sent with 2 and 1 comes back with last
// false, the one with 2 and 2 with last true, and 0 and 0 marks an empty result.
TEST(AccountAnswers, CommandQuery) {
  Recorder rec;
  rec.Arm(595, Shape::kQueryRow, sizeof(AcctCommandRecord));
  LogCapture log;
  Feed feed(rec);
  // Rejected before any callback and logged with the function number and its field count, 4.
  feed.Answer(10000094, "Y:#:C:#:u:#:v", 1, 1, 1);  // too short: four fields
  // The 1100 characters meant for text_3 are cut to 1023.
  feed.Answer(10000094, "Y:#:C:#:u:#:v:#:" + std::string(1100, 'x'), 1, 2, 1);
  // An empty flag field gives flag_1 zero, and the trailing empty field an empty text_3.
  feed.Answer(10000094, "Y:#::#:u2:#:v2:#:", 1, 2, 2);
  // A bare Y with 0 and 0 is a success with no record, carrying the empty-query text that is also
  // written to the log.
  feed.Answer(10000094, "Y", 1, 0, 0);
  // A 40-character refusal reason reaches the caller cut to 31 characters.
  feed.Answer(10000094, "N:#:" + std::string(40, 'r'));
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "10000094;4"));
  EXPECT_TRUE(log.Contains(Gbk("查询Command为空")));
  ASSERT_EQ(rec.calls().size(), 4u);
  const auto& a = rec.calls()[0].as<AcctCommandRecord>();
  EXPECT_EQ(a.flag_1, 'C');
  EXPECT_STREQ(a.text_1, "u");
  EXPECT_STREQ(a.text_2, "v");
  EXPECT_EQ(std::string(a.text_3), std::string(1023, 'x'));
  EXPECT_EQ(rec.calls()[0].last, false);
  EXPECT_EQ(rec.calls()[1].as<AcctCommandRecord>().flag_1, 0);
  EXPECT_STREQ(rec.calls()[1].as<AcctCommandRecord>().text_3, "");
  EXPECT_EQ(rec.calls()[1].last, true);
  EXPECT_EQ(rec.calls()[2].ok, true);
  EXPECT_FALSE(rec.calls()[2].has_record);
  EXPECT_EQ(rec.calls()[2].error, Gbk("查询Command为空"));
  EXPECT_EQ(rec.calls()[3].ok, false);
  EXPECT_EQ(rec.calls()[3].error, std::string(31, 'r'));
  EXPECT_EQ(rec.calls()[3].last, true);
}

// Slot 601 serves the user message query with the same short-body, cut-off and empty-result
// handling, under its own empty-query text.
TEST(AccountAnswers, UserMessageQuery) {
  Recorder rec;
  rec.Arm(601, Shape::kQueryRow, sizeof(UserDefineMsgRecord));
  LogCapture log;
  Feed feed(rec);
  feed.Answer(10000203, "Y:#:m1:#:hello", 1, 1, 1);  // too short: three fields
  // Without trailing numbers the row is still reported as the last one; the 600 characters meant
  // for text_2 keep 511.
  feed.Answer(10000203, "Y:#:m1:#:" + std::string(600, 'h') + ":#:m3");
  feed.Answer(10000203, "Y", 1, 0, 0);
  feed.Answer(10000203, "N:#:" + std::string(40, 'r'));
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "10000203;3"));
  ASSERT_EQ(rec.calls().size(), 3u);
  const auto& m = rec.calls()[0].as<UserDefineMsgRecord>();
  EXPECT_STREQ(m.text_1, "m1");
  EXPECT_EQ(std::string(m.text_2), std::string(511, 'h'));
  EXPECT_STREQ(m.text_3, "m3");
  EXPECT_EQ(rec.calls()[0].last, true);
  EXPECT_EQ(rec.calls()[1].slot, 601);
  EXPECT_EQ(rec.calls()[1].ok, true);
  EXPECT_EQ(rec.calls()[1].error, Gbk("查询FM_USER_QryMessage为空"));
  EXPECT_EQ(rec.calls()[1].last, true);
  EXPECT_EQ(rec.calls()[2].error, std::string(31, 'r'));
}

// Each submission answer yields one call, in slot 61 for 2000045 or 62 for 2000046, with a message
// and an extra text.
TEST(AccountAnswers, SubmissionResults) {
  const struct {
    std::int32_t func_id;
    int slot;
    std::string body;
    bool ok;
    std::string message;
    std::string extra;
    bool short_body;
  } cases[] = {
      {2000045, 61, "Y:#:accepted:#:ref-1", true, "accepted", "ref-1", false},
      {2000046, 62, "y:#:accepted", true, "accepted", "", false},
      {2000045, 61, "Y", true, "", "", true},
      {2000046, 62, "N:#:" + std::string(300, 'm') + ":#:" + std::string(40, 'e'), false, std::string(256, 'm'),
       std::string(32, 'e'), false},
      {2000045, 61, "n", false, "", "", true},
      {2000046, 62, "OK:#:x:#:y", false, "DidAva: Response result Error(Not Y/N)", "", false},
      {2000045, 61, "maybe", false, "DidAva: Response result Error(Not Y/N)", "", true},
  };
  // Y or y succeed and N or n fail; any other first field fails with the fixed Not Y/N message;
  // message keeps 256 characters and extra 32; a one-field body is still answered, with empty
  // texts.
  for (const auto& c : cases) {
    // Bodies run past 300 characters, so the trace names the case by its first 20 only.
    SCOPED_TRACE(c.body.substr(0, 20));
    Recorder rec;
    rec.ArmFlagRecord(c.slot, sizeof(AcctSubmitResult));
    LogCapture log;
    Feed feed(rec);
    // Kind 9 is the kind these answers are served under.
    feed.Answer(c.func_id, c.body, 9);
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].slot, c.slot);
    EXPECT_EQ(rec.calls()[0].ok, c.ok);
    EXPECT_EQ(std::string(rec.calls()[0].as<AcctSubmitResult>().message), c.message);
    EXPECT_EQ(std::string(rec.calls()[0].as<AcctSubmitResult>().extra), c.extra);
    // The short-body log line ends in the field count, so ";1" appears only for the one-field
    // bodies Y, n and maybe.
    EXPECT_EQ(log.Contains(Gbk("!无效数据体:") + std::to_string(c.func_id) + ";1"), c.short_body);
  }
}

// A submission under kind 1, or a neighbouring function number under kind 9, is turned away at
// dispatch and reaches no slot.
TEST(AccountAnswers, SubmissionsAreServedUnderKindNineOnly) {
  Recorder rec;
  rec.ArmFlagRecord(61, sizeof(AcctSubmitResult));
  Feed feed(rec);
  feed.Answer(2000045, "Y:#:ok", 1);
  EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadFunction);
  feed.Answer(2000047, "Y:#:ok", 9);
  EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadFunction);
  EXPECT_TRUE(rec.calls().empty());
}

}  // namespace
}  // namespace tarnel::test
