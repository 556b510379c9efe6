// The bytes of the real send and receive path: frames taken straight off a bare ROUTER socket,
// answers published on a bare PUB socket, and the run-log lines of both directions written out in
// full, including where an over-long line is cut.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>
#include <zmq.h>

#include <chrono>
#include <cstring>
#include <string>

#include "codec/cipher.h"
#include "support.h"
#include "transport/library.h"

namespace tarnel::test {
namespace {

using namespace std::chrono_literals;

int BoundPort(void* sock) {
  char endpoint[64];
  std::size_t len = sizeof endpoint;
  zmq_getsockopt(sock, ZMQ_LAST_ENDPOINT, endpoint, &len);
  return std::atoi(std::strrchr(endpoint, ':') + 1);
}

class Wire : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = zmq_ctx_new();
    router_ = zmq_socket(ctx_, ZMQ_ROUTER);
    xpub_ = zmq_socket(ctx_, ZMQ_XPUB);
    const int timeout = 5000;
    zmq_setsockopt(router_, ZMQ_RCVTIMEO, &timeout, sizeof timeout);
    zmq_setsockopt(xpub_, ZMQ_RCVTIMEO, &timeout, sizeof timeout);
    ASSERT_EQ(zmq_bind(router_, "tcp://127.0.0.1:*"), 0);
    ASSERT_EQ(zmq_bind(xpub_, "tcp://127.0.0.1:*"), 0);
    rec_.ArmEvent(37);
    rec_.Arm(246, Shape::kAckText);
    ASSERT_EQ(ReqCV_Init("127.0.0.1", BoundPort(router_), BoundPort(xpub_), "u1", 'W',
                         reinterpret_cast<const CallbackTable*>(rec_.table())),
              0);
    ASSERT_TRUE(rec_.WaitFor(1, 37, 10s)) << "never connected";
    char sub[64];
    ASSERT_GT(zmq_recv(xpub_, sub, sizeof sub, 0), 0) << "no subscription";
    ASSERT_FALSE(Frame().empty()) << "no registration";
    ASSERT_TRUE(WaitForStartLines(log_, 10s));
    log_.clear();
  }
  void TearDown() override {
    ReqCV_Exit();
    zmq_close(router_);
    zmq_close(xpub_);
    zmq_ctx_term(ctx_);
  }

  // The payload of the next request frame (after the ROUTER's identity frame).
  std::string Frame() {
    char id[256];
    if (zmq_recv(router_, id, sizeof id, 0) < 0) return {};
    zmq_msg_t msg;
    zmq_msg_init(&msg);
    std::string out;
    if (zmq_msg_recv(&msg, router_, 0) >= 0) out.assign(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg));
    zmq_msg_close(&msg);
    return out;
  }

  static std::string Header(std::string_view kind, std::string_view func_id) {
    return "u1:#:7:#:1:#:1:#:" + std::string(kind) + ":#:" + std::string(func_id) + ":#:" + State().local_ip + ":#:tg";
  }

  // The run log's line for a sent message of `bytes` cipher bytes.
  static std::string SentLine(std::size_t bytes, std::string_view shown) {
    return Gbk("发送消息成功(") + std::to_string(bytes) + Gbk("字节): [") + std::string(shown) + "]";
  }

  void* ctx_ = nullptr;
  void* router_ = nullptr;
  void* xpub_ = nullptr;
  Recorder rec_;
  LogCapture log_;
};

TEST_F(Wire, RequestFramesAndTheirLogLines) {
  S13TwapOrderRecord order{};
  std::strcpy(order.text_1, "TW1");
  order.flag_1 = 'B';
  order.real_1 = 10.5;
  order.int_1 = -7;
  std::strcpy(order.text_10, Gbk("备注").c_str());
  const std::string twap = Header("1", "19100020") + ":#:TW1:#:B:#::#::#::#:10.500000:#::#::#::#:-7:#:0:#::#::#::#:" +
                           "0.000000:#:0.000000:#:0.000000:#:0:#::#::#::#::#::#:0:#:" + Gbk("备注");
  ASSERT_EQ(ReqCV_S13_AddTWAPOrder("tg", &order, 7), 0);
  const std::string frame = Frame();
  EXPECT_EQ(frame, EncryptTransport(twap));
  // 16-byte blocks with at least one byte of padding, four Base64 characters per three bytes.
  EXPECT_EQ(frame.size(), ((twap.size() / 16 + 1) * 16 + 2) / 3 * 4);

  // Log-in data never shows: the header and *** stand for the body.
  ASSERT_EQ(ReqCV_MOM_TradeLoginEx("tg", "acct:#:secret", 7), 0);
  const std::string login = Frame();
  EXPECT_EQ(login, EncryptTransport(Header("12", "52000001") + ":#:acct:#:secret"));

  // A line longer than its 2047-byte buffer is cut to 2046 bytes; the frame is whole.
  const std::string body(2000, 'q');
  ASSERT_EQ(ReqCV_MOM_QueryAccInfoEx("tg", body.c_str(), 7), 0);
  const std::string longer = Frame();
  const std::string long_plain = Header("12", "52000003") + ":#:" + body;
  EXPECT_EQ(longer, EncryptTransport(long_plain));

  EXPECT_EQ(log_.lines(), (std::vector<std::string>{
                              SentLine(frame.size(), twap),
                              SentLine(login.size(), Header("12", "52000001") + ":#:***"),
                              SentLine(longer.size(), long_plain).substr(0, 2046),
                          }));
}

TEST_F(Wire, AnswersReachTheCallbackAndTheLog) {
  const std::string answer = "u1:#:7:#:1:#:1:#:1:#:19100020:#:10.0.0.5:#:tg:#:Y:#:" + Gbk("已受理");
  const std::string frame = "u1 " + EncryptTransport(answer);
  const std::string long_answer = "u1:#:7:#:1:#:1:#:1:#:19100020:#:10.0.0.5:#:tg:#:N:#:" + std::string(1500, 'r');
  const std::string long_frame = "u1 " + EncryptTransport(long_answer);
  ASSERT_EQ(zmq_send(xpub_, frame.data(), frame.size(), 0), static_cast<int>(frame.size()));
  ASSERT_EQ(zmq_send(xpub_, long_frame.data(), long_frame.size(), 0), static_cast<int>(long_frame.size()));
  ASSERT_TRUE(rec_.WaitFor(2, 246, 10s));
  const auto calls = rec_.Snapshot();
  std::vector<Call> answers;
  for (const auto& c : calls)
    if (c.slot == 246) answers.push_back(c);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].text, Gbk("已受理"));
  EXPECT_EQ(answers[0].ok, true);
  EXPECT_EQ(answers[0].platform, 7);
  EXPECT_EQ(answers[1].ok, false);
  EXPECT_EQ(answers[1].error, std::string(1023, 'r'));  // the reason buffer holds 1023 bytes
  // The received-message line shows the topic and the plaintext; its buffer holds 1023 bytes.
  const auto received = [](std::size_t bytes, const std::string& plain) {
    return (Gbk("接收消息(") + std::to_string(bytes) + Gbk("字节): [u1 ") + plain + "]").substr(0, 1023);
  };
  EXPECT_EQ(log_.lines(), (std::vector<std::string>{received(frame.size(), answer),
                                                    received(long_frame.size(), long_answer)}));
}

}  // namespace
}  // namespace tarnel::test
