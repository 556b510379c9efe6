// Deep-order, MOM and stock-option gateways: the caller's body carried unchanged, the answers and
// pushes delivered under their own kinds, and the credentials of the two log-ins kept out of the
// send lines.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>
#include <zmq.h>

#include <cstring>
#include <string>

#include "support.h"

namespace tarnel::test {
namespace {

// Deep-order requests use kind 11 and function ids 51xxxxxx. MOM requests (52xxxxxx) and
// stock-option requests (53xxxxxx) use kind 12. The body goes after the tag's separator as given,
// even when it holds separators or is empty.
TEST(GatewayRequests, BodyTravelsUnchangedAfterOneSeparator) {
  SendCapture cap;
  struct Case {
    int result;
    const char* expected;
  } cases[] = {
      {ReqCV_Deep_InsertOrder("tg", "acct=1:#:600000:#:B", 7),
       "u1:#:7:#:1:#:1:#:11:#:51000001:#:10.0.0.5:#:tg:#:acct=1:#:600000:#:B"},
      {ReqCV_MOM_QueryOrdersEx("q1", ":#:x:#:", 3), "u1:#:3:#:1:#:1:#:12:#:52000006:#:10.0.0.5:#:q1:#::#:x:#:"},
      {ReqCV_SOPITPDK_OrderEntrust_SO_XQEx("", "a:#:b", 7), "u1:#:7:#:1:#:1:#:12:#:53000005:#:10.0.0.5:#::#:a:#:b"},
      {ReqCV_SOPITPDK_Query_SO_MaxLockCoverVolume("t", "", 9), "u1:#:9:#:1:#:1:#:12:#:53000018:#:10.0.0.5:#:t:#:"},
      // The log-ins are masked only in the send lines; the message itself is whole.
      {ReqCV_MOM_TradeLoginEx("tg", "user:#:pw", 7), "u1:#:7:#:1:#:1:#:12:#:52000001:#:10.0.0.5:#:tg:#:user:#:pw"},
  };
  // Each call must produce exactly one captured message, in call order.
  ASSERT_EQ(cap.messages().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].result, 0);
    EXPECT_EQ(cap.messages()[i], cases[i].expected);
  }
}

TEST(GatewayRequests, NullAndOversizedArgumentsAreRefused) {
  SendCapture cap;
  LogCapture log;
  // The 2044 bytes plus the three-byte separator make 2047, the per-chunk limit.
  const std::string fits(2044, 'b');  // with its separator, exactly one 2047-byte chunk
  const std::string too_long(2045, 'b');
  EXPECT_EQ(ReqCV_Deep_QryOrder("t", fits.c_str(), 1), 0);
  EXPECT_EQ(cap.last(), "u1:#:1:#:1:#:1:#:11:#:51000003:#:10.0.0.5:#:t:#:" + fits);
  cap.clear();
  // One byte over returns -1, and a null tag or body is also refused. None of these refusals sends
  // anything, and each logs the function name followed by the GBK error text.
  EXPECT_EQ(ReqCV_Deep_QryOrder("t", too_long.c_str(), 1), -1);
  EXPECT_EQ(ReqCV_MOM_QueryFundInfoEx("t", nullptr, 1), -1);
  EXPECT_EQ(ReqCV_SOPITPDK_TradeLogout(nullptr, "", 1), -1);
  EXPECT_TRUE(cap.messages().empty());
  EXPECT_TRUE(log.Contains("ReqCV_Deep_QryOrder" + Gbk("参数错误")));
  EXPECT_TRUE(log.Contains("ReqCV_MOM_QueryFundInfoEx" + Gbk("参数错误")));
  EXPECT_TRUE(log.Contains("ReqCV_SOPITPDK_TradeLogout" + Gbk("参数错误")));
}

// The send path with a socket that has no peer: the frame is refused without blocking and the
// report line shows what the caller would see.
class SendLine : public ::testing::Test {
 protected:
  // The DEALER socket is never connected, so no frame can go out and every send fails. Linger 0
  // lets close and context termination return without waiting on queued frames. The socket is
  // installed under send_mutex, and both connected flags are raised so the requests reach the send
  // step.
  void SetUp() override {
    LibraryState& s = State();
    std::strcpy(s.user, "u1");
    std::strcpy(s.local_ip, "10.0.0.5");
    ctx_ = zmq_ctx_new();
    void* socket = zmq_socket(ctx_, ZMQ_DEALER);
    int linger = 0;
    zmq_setsockopt(socket, ZMQ_LINGER, &linger, sizeof linger);
    std::lock_guard<std::mutex> lock(s.send_mutex);
    s.send_socket = socket;
    s.send_connected = 1;
    s.recv_connected = 1;
  }
  // The flags drop before the socket is closed under the mutex, and the context is terminated only
  // after its socket is closed.
  void TearDown() override {
    LibraryState& s = State();
    s.send_connected = 0;
    s.recv_connected = 0;
    std::lock_guard<std::mutex> lock(s.send_mutex);
    zmq_close(s.send_socket);
    s.send_socket = nullptr;
    zmq_ctx_term(ctx_);
  }
  void* ctx_ = nullptr;
};

// Each failed send logs the whole plaintext. The bodies of the MOM and stock-option trade log-ins
// (52000001, 53000001) are replaced by "***", while other bodies such as 52000003 appear in full.
TEST_F(SendLine, LogInBodiesAreMasked) {
  LogCapture log;
  const std::string failed = Gbk("发送消息失败(-1字节): [");
  EXPECT_LT(ReqCV_MOM_TradeLoginEx("tg", "user:#:secret", 7), 0);
  EXPECT_LT(ReqCV_SOPITPDK_TradeLoginEx("tg", "user:#:secret", 7), 0);
  EXPECT_LT(ReqCV_MOM_QueryAccInfoEx("tg", "user:#:open", 7), 0);
  EXPECT_TRUE(log.Contains(failed + "u1:#:7:#:1:#:1:#:12:#:52000001:#:10.0.0.5:#:tg:#:***]"));
  EXPECT_TRUE(log.Contains(failed + "u1:#:7:#:1:#:1:#:12:#:53000001:#:10.0.0.5:#:tg:#:***]"));
  EXPECT_TRUE(log.Contains(failed + "u1:#:7:#:1:#:1:#:12:#:52000003:#:10.0.0.5:#:tg:#:user:#:open]"));
  // No log line anywhere may contain the password text.
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

// One acknowledgement case gives the function id, kind and slot to feed, the answer body, and the
// ok flag and text the slot should receive.
struct EchoCase {
  std::int32_t func_id;
  std::int32_t kind;
  int slot;
  const char* body;
  bool ok;
  const char* text;
};

// A kAckEcho slot takes ok from field one, where Y or N in either case is accepted, and text from
// field two, or empty when the body has one field. Any other first field gives ok false with a
// fixed error text in place of field two.
TEST(GatewayAnswers, AcknowledgementsEchoFieldTwo) {
  const EchoCase cases[] = {
      {51000001, 11, 604, "Y:#:accepted", true, "accepted"},
      {51000002, 11, 605, "n:#:too late:#:x", false, "too late"},
      {52000001, 12, 608, "N:#:bad password", false, "bad password"},
      {52000014, 12, 621, "y", true, ""},
      {53000015, 12, 675, "Y:#:20240105", true, "20240105"},
      {53000017, 12, 677, "OK:#:5", false, "DidAva: Response result Error(Not Y/N)"},
  };
  for (const auto& c : cases) {
    Recorder rec;
    rec.Arm(c.slot, Shape::kAckEcho);
    Feed feed(rec);
    feed.Answer(c.func_id, c.body, c.kind);
    ASSERT_EQ(rec.calls().size(), 1u) << c.func_id;
    const Call& call = rec.calls()[0];
    EXPECT_EQ(call.slot, c.slot);
    EXPECT_EQ(call.ok, c.ok) << c.func_id;
    EXPECT_EQ(call.platform, 7);
    EXPECT_EQ(call.text, c.text) << c.func_id;
  }
}

TEST(GatewayAnswers, ListsDeliverFieldTwoPerEntry) {
  Recorder rec;
  // A list answer fills its slot once per entry, with Feed's total and index passed last.
  for (int slot : {606, 613, 680}) rec.Arm(slot, Shape::kQueryRow);
  LogCapture log;
  Feed feed(rec);
  const std::string long_payload(3000, 'p');
  feed.Answer(51000003, "Y:#:row one:#:ignored", 11, 2, 1);
  feed.Answer(51000003, "Y:#:" + long_payload, 11, 2, 2);
  // On a failed entry there is no text, and the error is field two cut to 1023 bytes, the same
  // bytes that are logged. Successful payloads keep all 3000 bytes.
  feed.Answer(52000006, "N:#:" + std::string(1100, 'r'), 12, 1, 1);
  feed.Answer(53000018, "Y:#:lock=3", 12);
  ASSERT_EQ(rec.calls().size(), 4u);
  const auto& first = rec.calls()[0];
  EXPECT_EQ(first.slot, 606);
  EXPECT_EQ(first.text, "row one");
  EXPECT_EQ(first.ok, true);
  EXPECT_EQ(first.error, std::nullopt);
  // last is false while index is below total. Entry 2 of 2 sets it.
  EXPECT_EQ(first.last, false);
  EXPECT_EQ(rec.calls()[1].text, long_payload);  // payloads are not cut
  EXPECT_EQ(rec.calls()[1].last, true);
  const auto& failed = rec.calls()[2];
  EXPECT_EQ(failed.slot, 613);
  EXPECT_EQ(failed.text, std::nullopt);
  EXPECT_EQ(failed.ok, false);
  EXPECT_EQ(failed.error, std::string(1023, 'r'));
  EXPECT_EQ(failed.last, true);
  EXPECT_TRUE(log.Contains(std::string(1023, 'r')));
  EXPECT_EQ(rec.calls()[3].slot, 680);
  EXPECT_EQ(rec.calls()[3].text, "lock=3");
}

TEST(GatewayAnswers, EmptyListsGiveTheNoRecordsText) {
  const std::string none = Gbk("未查到相关记录");
  const struct {
    std::int32_t func_id, kind;
    int slot;
  } cases[] = {{51000004, 11, 607}, {52000002, 12, 609}, {53000011, 12, 671}};
  for (const auto& c : cases) {
    Recorder rec;
    rec.Arm(c.slot, Shape::kQueryRow);
    LogCapture log;
    Feed feed(rec);
    // Total and index 0 with a bare "Y" stand for an empty list: one call with no text, ok true,
    // the no-records text as the error, last true, and the same text logged.
    feed.Answer(c.func_id, "Y", c.kind, 0, 0);
    ASSERT_EQ(rec.calls().size(), 1u) << c.func_id;
    const Call& call = rec.calls()[0];
    EXPECT_EQ(call.slot, c.slot);
    EXPECT_EQ(call.text, std::nullopt);
    EXPECT_EQ(call.ok, true);
    EXPECT_EQ(call.error, none);
    EXPECT_EQ(call.last, true);
    EXPECT_TRUE(log.Contains(none));
  }
}

TEST(GatewayAnswers, ListEntryWithoutPayloadIsDropped) {
  Recorder rec;
  rec.Arm(611, Shape::kQueryRow);
  LogCapture log;
  Feed feed(rec);
  // With a non-zero total, a single-field "Y" has no payload. It is refused as a bad body, and the
  // log line carries the function id and the field count, 1.
  feed.Answer(52000004, "Y", 12);
  EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadBody);
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "52000004;1"));
  EXPECT_TRUE(rec.calls().empty());
}

TEST(GatewayPushes, CodeAndPayload) {
  Recorder rec;
  for (int slot : {622, 623, 678, 679}) rec.Arm(slot, Shape::kCodeText);
  LogCapture log;
  Feed feed(rec);
  // A code-and-text push reads field one as the code and field two as the text, and ignores any
  // further field.
  feed.Answer(52000098, "12:#:order filled:#:extra", 12, 0, 0);  // pushes ignore total and index
  // A push with one field is refused and logged, so slot 623 never fires and only three calls are
  // made.
  feed.Answer(52000099, "3", 12);
  feed.Answer(53000098, "-4:#:", 12);
  // A non-numeric code is still delivered, as code 0.
  feed.Answer(53000099, "abc:#:not a number", 12);
  ASSERT_EQ(rec.calls().size(), 3u);
  EXPECT_EQ(rec.calls()[0].slot, 622);
  EXPECT_EQ(rec.calls()[0].code, 12);
  EXPECT_EQ(rec.calls()[0].text, "order filled");
  EXPECT_EQ(rec.calls()[1].slot, 678);
  EXPECT_EQ(rec.calls()[1].code, -4);
  EXPECT_EQ(rec.calls()[1].text, "");
  EXPECT_EQ(rec.calls()[2].slot, 679);
  EXPECT_EQ(rec.calls()[2].code, 0);
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "52000099;1"));
}

TEST(GatewayAnswers, OnlyTheirOwnKindDelivers) {
  Recorder rec;
  rec.Arm(604, Shape::kAckEcho);
  rec.Arm(608, Shape::kAckEcho);
  rec.Arm(622, Shape::kCodeText);
  LogCapture log;
  Feed feed(rec);
  const std::string plain = "u1:#:7:#:1:#:1:#:12:#:51000001:#:10.0.0.5:#:t:#:Y:#:ok";
  // Plain feeds the plaintext without a topic. Function 51000001 under kind 12 instead of 11 is
  // refused, and the log shows the topic "u1" and a space in front of the plaintext.
  feed.Plain(plain);
  EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadFunction);
  EXPECT_TRUE(log.Contains(Gbk("!无效功能消息:") + "u1 " + plain));
  // MOM answers are refused under kind 1 or 11, and a MOM push under kind 1, so no slot ever
  // fires.
  for (std::int32_t kind : {1, 11}) {
    feed.Answer(52000001, "Y:#:ok", kind);
    EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadFunction) << kind;
  }
  feed.Answer(52000098, "1:#:p", 1);
  EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadFunction);
  EXPECT_TRUE(rec.calls().empty());
}

}  // namespace
}  // namespace tarnel::test
