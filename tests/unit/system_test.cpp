// System and log-in requests, the registration answer and the system pushes: exact plaintexts
// written out by hand, and the callback arguments each answer produces.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>

#include <cstring>

#include "support.h"

namespace tarnel::test {
namespace {

constexpr char kHead[] = "u1:#:7:#:1:#:1:#:1:#:";  // user, platform 7, total 1, index 1, kind 1

TEST(SystemRequests, BodiesAreExact) {
  SendCapture cap;
  TradeAccount acct{};
  // Each reserved_1 is filled with "NOTSENT" so that, if a request serialized it, the text would
  // appear in its expected plaintext; none of the expectations contain it.
  std::strcpy(acct.text_1, "A1");
  acct.flag_1 = 'S';
  std::strcpy(acct.reserved_1, "NOTSENT");
  std::strcpy(acct.text_2, "pw");
  std::strcpy(acct.text_3, "x");
  // LoginFuture interleaves its inputs: fut text_1..3, then the string argument, then extra
  // text_1..2, then fut text_4..5, then the flag, giving F1 B2 P3 ex E1 E2 Q4 L5 N.
  FutureAccount fut{};
  std::strcpy(fut.text_1, "F1");
  std::strcpy(fut.text_2, "B2");
  std::strcpy(fut.text_3, "P3");
  std::strcpy(fut.text_4, "Q4");
  std::strcpy(fut.text_5, "L5");
  FutureAccountExtra extra{};
  std::strcpy(extra.reserved_1, "NOTSENT");
  std::strcpy(extra.text_1, "E1");
  std::strcpy(extra.text_2, "E2");
  // LoginAll sends text_1, then flag_1, then text_2..5, so the fields read a b c d e f.
  LoginAllRequest all{};
  std::strcpy(all.text_1, "a");
  all.flag_1 = 'b';
  std::strcpy(all.text_2, "c");
  std::strcpy(all.text_3, "d");
  std::strcpy(all.text_4, "e");
  std::strcpy(all.text_5, "f");
  SysLoginRequest sys{};
  sys.flag_1 = 'A';
  std::strcpy(sys.text_1, "usr");
  std::strcpy(sys.text_2, "pwd");

  // A braced aggregate initializer evaluates its elements in order, so each request is sent as its
  // row is built and messages()[i] lines up with cases[i].
  struct Case {
    int result;
    std::string expected;
  } cases[] = {
      {ReqCV_LOADDATA(7), std::string(kHead) + "10000002:#:10.0.0.5:#::#:"},
      {ReqCV_LoginAll(&all, 7), std::string(kHead) + "10000003:#:10.0.0.5:#::#:a:#:b:#:c:#:d:#:e:#:f"},
      {ReqCV_LoginStock("tg", &acct, "ex", 'Y', 7), std::string(kHead) + "10000005:#:10.0.0.5:#:tg:#:A1:#:S:#:pw:#:x:#:ex:#:Y"},
      {ReqCV_LoginFuture("tg", &fut, &extra, "ex", 'N', 7),
       std::string(kHead) + "10000006:#:10.0.0.5:#:tg:#:F1:#:B2:#:P3:#:ex:#:E1:#:E2:#:Q4:#:L5:#:N"},
      {ReqCV_LoginMargin("tg", &acct, "ex", 'Y', 7), std::string(kHead) + "10000009:#:10.0.0.5:#:tg:#:A1:#:S:#:pw:#:x:#:ex:#:Y"},
      {ReqCV_LogSysLogin(&sys, 7), std::string(kHead) + "10000020:#:10.0.0.5:#::#:A:#:usr:#:pwd"},
      {ReqCV_ISSTOCKINIT(7), std::string(kHead) + "10000021:#:10.0.0.5:#::#:"},
      {ReqCV_ISFUTUREINIT(7), std::string(kHead) + "10000022:#:10.0.0.5:#::#:"},
      {ReqCV_ISMARGININIT(7), std::string(kHead) + "10000024:#:10.0.0.5:#::#:"},
      {ReqCV_GetRequestID(7), std::string(kHead) + "10000041:#:10.0.0.5:#::#:"},
      {ReqCV_LogoutStock("tg", 7), std::string(kHead) + "10000014:#:10.0.0.5:#:tg:#:"},
      {ReqCV_LogoutFuture("tg", 7), std::string(kHead) + "10000015:#:10.0.0.5:#:tg:#:"},
      {ReqCV_LogoutMargin("tg", 7), std::string(kHead) + "10000017:#:10.0.0.5:#:tg:#:"},
  };
  // Every one of the thirteen calls must produce exactly one captured message before the bodies
  // are compared by index.
  ASSERT_EQ(cap.messages().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].result, 0);
    EXPECT_EQ(cap.messages()[i], cases[i].expected);
  }
}

// Everything left empty becomes an empty field between separators: the empty tag, the zero flag_1
// and text_3 of the zero-initialized account, and the '\0' flag argument, which is why the
// plaintext ends in ":#:".
TEST(SystemRequests, ZeroFlagTravelsAsEmptyField) {
  SendCapture cap;
  TradeAccount acct{};
  std::strcpy(acct.text_1, "A1");
  std::strcpy(acct.text_2, "pw");
  ReqCV_LoginStock("", &acct, "ex", '\0', 7);
  EXPECT_EQ(cap.last(), std::string(kHead) + "10000005:#:10.0.0.5:#::#:A1:#::#:pw:#::#:ex:#:");
}

// With no terminator anywhere, text_1 is read for 32 bytes and text_2 for 256; flag_1 is set back
// to 'A' after the fill so only the texts run to their widths.
TEST(SystemRequests, UnterminatedTextIsReadUpToItsWidth) {
  SendCapture cap;
  SysLoginRequest sys;
  std::memset(&sys, 'z', sizeof sys);
  sys.flag_1 = 'A';
  ReqCV_LogSysLogin(&sys, 7);
  EXPECT_EQ(cap.last(), std::string(kHead) + "10000020:#:10.0.0.5:#::#:A:#:" + std::string(32, 'z') + ":#:" +
                            std::string(256, 'z'));
}

// Each null pointer makes the request return -1 before anything is sent; the run log gets one
// entry per request, made of the request's name followed by the GBK text.
TEST(SystemRequests, NullArgumentsAreRefused) {
  SendCapture cap;
  LogCapture log;
  TradeAccount acct{};
  EXPECT_EQ(ReqCV_LoginStock("t", nullptr, "x", 'Y', 1), -1);
  EXPECT_EQ(ReqCV_LoginMargin("t", &acct, nullptr, 'Y', 1), -1);
  EXPECT_EQ(ReqCV_LoginAll(nullptr, 1), -1);
  EXPECT_EQ(ReqCV_LogoutStock(nullptr, 1), -1);
  EXPECT_TRUE(cap.messages().empty());
  EXPECT_TRUE(log.Contains("ReqCV_LoginStock" + Gbk("参数错误")));
  EXPECT_TRUE(log.Contains("ReqCV_LoginMargin" + Gbk("参数错误")));
  EXPECT_TRUE(log.Contains("ReqCV_LoginAll" + Gbk("参数错误")));
  EXPECT_TRUE(log.Contains("ReqCV_LogoutStock" + Gbk("参数错误")));
}

// A 2100-character argument makes the body too long; the request returns -1 and nothing is sent,
// rather than a shortened body going out. An overlong tag is refused in the same way.
TEST(SystemRequests, OversizedBodyIsRefusedNotCut) {
  SendCapture cap;
  LogCapture log;
  TradeAccount acct{};
  const std::string extra(2100, 'e');
  EXPECT_EQ(ReqCV_LoginStock("t", &acct, extra.c_str(), 'Y', 1), -1);
  EXPECT_TRUE(cap.messages().empty());
  EXPECT_TRUE(log.Contains("ReqCV_LoginStock" + Gbk("参数错误")));
  const std::string tag(2100, 't');
  EXPECT_EQ(ReqCV_LogoutStock(tag.c_str(), 1), -1);
}

// A row names the answer's function id, the slot it is expected to reach, the answer body, and the
// ok flag and error text that slot must receive.
struct AckCase {
  std::int32_t func_id;
  int slot;
  const char* body;
  bool ok;
  const char* error;
};

// A first field of Y or y means success with an empty error, and any further fields are ignored. N
// or n means failure, with the second field, or "", as the error. Any other first field, such as
// "OK" or "X", fails with the fixed text held in blank_or_bad.
TEST(SystemAnswers, AcknowledgementRule) {
  const std::string blank_or_bad = "DidAva: Response result Error(Not Y/N)";
  const AckCase cases[] = {
      {10000003, 2, "Y", true, ""},          {10000005, 3, "y", true, ""},
      {10000006, 4, "N:#:bad password", false, "bad password"},
      {10000009, 5, "N", false, ""},         {10000004, 6, "OK", false, "DidAva: Response result Error(Not Y/N)"},
      {10000007, 7, "n:#:r", false, "r"},    {10000021, 9, "Y:#:ignored", true, ""},
      {10000022, 10, "Y", true, ""},         {10000024, 11, "X:#:y", false, "DidAva: Response result Error(Not Y/N)"},
  };
  // A fresh Recorder and Feed per row keep one answer's call out of the next row's count.
  for (const auto& c : cases) {
    Recorder rec;
    rec.Arm(c.slot, Shape::kAck);
    Feed feed(rec);
    feed.Answer(c.func_id, c.body);
    ASSERT_EQ(rec.calls().size(), 1u) << c.func_id;
    const Call& call = rec.calls()[0];
    EXPECT_EQ(call.slot, c.slot);
    EXPECT_EQ(call.ok, c.ok) << c.func_id;
    EXPECT_EQ(call.platform, 7);
    EXPECT_EQ(call.error, c.error) << c.func_id;
  }
}

// The load-data shape also passes the answer's function id as code, next to the usual
// acknowledgement fields.
TEST(SystemAnswers, LoadDataPassesTheFunctionId) {
  Recorder rec;
  rec.Arm(1, Shape::kLoadAck);
  Feed feed(rec);
  feed.Answer(10000002, "N:#:not yet");
  ASSERT_EQ(rec.calls().size(), 1u);
  EXPECT_EQ(rec.calls()[0].code, 10000002);
  EXPECT_EQ(rec.calls()[0].ok, false);
  EXPECT_EQ(rec.calls()[0].error, "not yet");
}

// On failure the value text is left empty even though the body carries "no ids left".
TEST(SystemAnswers, GetRequestIdGivesTheTextOnSuccessOnly) {
  Recorder rec;
  rec.Arm(8, Shape::kAckValue);
  Feed feed(rec);
  feed.Answer(10000041, "Y:#:12345");
  feed.Answer(10000041, "N:#:no ids left");
  ASSERT_EQ(rec.calls().size(), 2u);
  EXPECT_EQ(rec.calls()[0].ok, true);
  EXPECT_EQ(rec.calls()[0].text, "12345");
  EXPECT_EQ(rec.calls()[1].ok, false);
  EXPECT_EQ(rec.calls()[1].text, "");
}

// "Y:#:A" has no fields 3 and 4, so both texts come out empty. Lowercase y is also accepted. The
// 300-character field arrives cut to 255 characters. On N the record is left zeroed (flag_1 is 0),
// and the text after the error, "ignored", goes nowhere.
TEST(SystemAnswers, SysLoginFillsItsRecordOnYes) {
  Recorder rec;
  rec.Arm(596, Shape::kRecordAck, sizeof(SysLoginInfo));
  Feed feed(rec);
  feed.Answer(10000020, "Y:#:A");
  feed.Answer(10000020, "y:#:B:#:user:#:" + std::string(300, 'i'));
  feed.Answer(10000020, "N:#:locked:#:ignored");
  ASSERT_EQ(rec.calls().size(), 3u);
  const auto& a = rec.calls()[0].as<SysLoginInfo>();
  EXPECT_EQ(a.flag_1, 'A');
  EXPECT_STREQ(a.text_1, "");
  EXPECT_STREQ(a.text_2, "");
  const auto& b = rec.calls()[1].as<SysLoginInfo>();
  EXPECT_EQ(b.flag_1, 'B');
  EXPECT_STREQ(b.text_1, "user");
  EXPECT_EQ(std::string(b.text_2), std::string(255, 'i'));
  EXPECT_EQ(rec.calls()[2].ok, false);
  EXPECT_EQ(rec.calls()[2].error, "locked");
  EXPECT_EQ(rec.calls()[2].as<SysLoginInfo>().flag_1, 0);
}

// A request with id 10000015 exists (LogoutFuture), yet its answer has no handler: it is rejected
// as kBadFunction, and the log entry quotes the whole frame, user prefix included.
TEST(SystemAnswers, LogoutAnswersAreNotDispatched) {
  Recorder rec;
  LogCapture log;
  Feed feed(rec);
  const std::string plain = "u1:#:7:#:1:#:1:#:1:#:10000015:#:10.0.0.5:#:t:#:Y";
  feed.Plain(plain);
  EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadFunction);
  EXPECT_TRUE(log.Contains(Gbk("!无效功能消息:") + "u1 " + plain));
}

// Registration fills the members in a fixed order of its own rather than in field order. For
// example, text_2 gets field 12 and text_5 gets field 17; field 1 ("Y") is the acknowledgement.
TEST(Registration, KindOneFillsTheRecordByItsFieldTable) {
  Recorder rec;
  rec.Arm(0, Shape::kRecordAck, sizeof(SystemInfoRecord));
  Feed feed(rec);
  // Field k (k = 2..20) holds "f<k>".
  std::string body = "Y";
  for (int k = 2; k <= 20; ++k) body += ":#:f" + std::to_string(k);
  feed.Answer(10000000, body);
  ASSERT_EQ(rec.calls().size(), 1u);
  const auto& r = rec.calls()[0].as<SystemInfoRecord>();
  const char* members[] = {r.text_1,  r.text_2,  r.text_3,  r.text_4,  r.text_5,  r.text_6,  r.text_7,
                           r.text_8,  r.text_9,  r.text_10, r.text_11, r.text_12, r.text_13, r.text_14,
                           r.text_15, r.text_16, r.text_17, r.text_18, r.text_19};
  const char* expected[] = {"f2", "f12", "f3", "f13", "f17", "f4",  "f5", "f15", "f19", "f6",
                            "f7", "f8",  "f9", "f16", "f20", "f10", "f11", "f14", "f18"};
  for (int i = 0; i < 19; ++i) EXPECT_STREQ(members[i], expected[i]) << "member " << i + 1;
  EXPECT_EQ(rec.calls()[0].ok, true);
}

// A 1100-character error is cut to 1023, and "maybe" fails with the fixed text. Kind 12 only
// echoes: its second field becomes the error text even on success, and the record stays empty, so
// "f3" is not parsed.
TEST(Registration, KindOneFailuresAndKindTwelveEcho) {
  Recorder rec;
  rec.Arm(0, Shape::kRecordAck, sizeof(SystemInfoRecord));
  Feed feed(rec);
  feed.Answer(10000000, "N:#:" + std::string(1100, 'r'));
  feed.Answer(10000000, "maybe");
  feed.Answer(10000000, "Y:#:registered:#:f3", 12);
  feed.Answer(10000000, "N:#:refused", 12);
  ASSERT_EQ(rec.calls().size(), 4u);
  EXPECT_EQ(rec.calls()[0].error, std::string(1023, 'r'));
  EXPECT_EQ(rec.calls()[1].error, "DidAva: Response result Error(Not Y/N)");
  EXPECT_EQ(rec.calls()[2].ok, true);
  EXPECT_EQ(rec.calls()[2].error, "registered");
  EXPECT_STREQ(rec.calls()[2].as<SystemInfoRecord>().text_1, "");
  EXPECT_EQ(rec.calls()[3].ok, false);
  EXPECT_EQ(rec.calls()[3].error, "refused");
}

// Field 1 is "0" and field k is "k" for k = 2..63, so the body has 63 fields. Kinds 8 and 1 reach
// slot 45, kind 5 is an unknown function, and kind 3 is an unknown kind. A 64th field is rejected
// as a bad body, so the call count stays at two.
TEST(SystemPushes, KindsSelectTheHandlerSet) {
  Recorder rec;
  rec.Arm(45, Shape::kRecord, sizeof(Push90000001Record));
  LogCapture log;
  Feed feed(rec);
  std::string body = "0";
  for (int k = 2; k <= 63; ++k) body += ":#:" + std::to_string(k);
  EXPECT_EQ(feed.Answer(90000001, body, 8), FrameOutcome::kDispatched);
  EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kCalled);
  feed.Answer(90000001, body, 1);
  EXPECT_EQ(rec.calls().size(), 2u);
  feed.Answer(90000001, body, 5);
  EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadFunction);
  feed.Answer(90000001, body, 3);
  EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadKind);
  feed.Answer(90000001, body + ":#:64", 1);
  EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadBody);
  // The bad-body log entry names the function id and the field count it received.
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "90000001;64"));
  EXPECT_EQ(rec.calls().size(), 2u);

  // Members in memory order: five texts, two code characters (fields 6, 7), two texts of 5,
  // a double (field 10), an int (field 11).
  const auto& r = rec.calls()[0].as<Push90000001Record>();
  EXPECT_STREQ(r.text_1, "0");
  EXPECT_STREQ(r.text_5, "5");
  // The code characters hold the numeric value of their field ("6" becomes 6), not its first
  // character as in the 90000005 record below.
  EXPECT_EQ(r.flag_1, 6);
  EXPECT_EQ(r.flag_2, 7);
  // The two texts of 5 take fields 8 and 9, so text_7, the second of them, holds "9"; text_35
  // takes field 63, the last.
  EXPECT_STREQ(r.text_7, "9");
  EXPECT_DOUBLE_EQ(r.real_1, 10.0);
  EXPECT_EQ(r.int_1, 11);
  EXPECT_STREQ(r.text_35, "63");
}

// Each record has its own order and conversions: 99990001 starts with its code character; "Fx"
// keeps only 'F'; reserved_1 is never filled. In 90000000 an empty field gives flag 0, "ZZ" gives
// 'Z', and the answer is still delivered with its sixth field "extra".
TEST(SystemPushes, RecordsWithTheirOwnFieldOrder) {
  Recorder rec;
  rec.Arm(597, Shape::kRecord, sizeof(Push99990001Record));
  rec.Arm(47, Shape::kRecord, sizeof(Push90000005Record));
  rec.Arm(51, Shape::kRecord, sizeof(Push90000000Record));
  Feed feed(rec);
  feed.Answer(99990001, "Q:#:600000:#:10.5:#:-2.25");
  feed.Answer(90000005, "a:#:b:#:c:#:d:#:e:#:Fx:#:42", 8);
  feed.Answer(90000000, "name:#::#:ZZ:#:d:#:e:#:extra");
  ASSERT_EQ(rec.calls().size(), 3u);
  const auto& p = rec.calls()[0].as<Push99990001Record>();
  EXPECT_EQ(p.flag_1, 'Q');
  EXPECT_STREQ(p.text_1, "600000");
  EXPECT_DOUBLE_EQ(p.real_1, 10.5);
  EXPECT_DOUBLE_EQ(p.real_2, -2.25);
  const auto& f = rec.calls()[1].as<Push90000005Record>();
  EXPECT_STREQ(f.text_5, "e");
  EXPECT_EQ(f.flag_1, 'F');
  EXPECT_EQ(f.int_1, 42);
  EXPECT_EQ(f.reserved_1[0], 0);
  const auto& z = rec.calls()[2].as<Push90000000Record>();
  EXPECT_STREQ(z.text_1, "name");
  EXPECT_EQ(z.flag_1, 0);
  EXPECT_EQ(z.flag_2, 'Z');
}

}  // namespace
}  // namespace tarnel::test
