// The exact bytes that leave the library: transport and run-log cipher texts pinned to values that
// the `openssl enc -aes-128-cbc` command line produced for the default key pairs, a request's
// plaintext written out by hand, and run-log lines checked in full, timestamp included, down to the
// Base64 line in the log file. Faster code must keep every one of these bytes.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>

#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "codec/cipher.h"
#include "runlog/runlog.h"
#include "platform/platform.h"
#include "support.h"

namespace tarnel::test {
namespace {

// An S13 TWAP order whose members cover the field conversions: empty flag, extreme integers,
// negative and large reals, a GBK text.
S13TwapOrderRecord TwapOrder() {
  S13TwapOrderRecord r{};
  std::strcpy(r.text_1, "TW1");
  r.flag_1 = 'B';
  std::strcpy(r.text_2, "600000");
  r.flag_2 = 0;
  r.flag_3 = '1';
  r.real_1 = 10.5;
  r.flag_4 = '2';
  std::strcpy(r.text_3, "093000");
  std::strcpy(r.text_4, "145700");
  r.int_1 = 2147483647;
  r.int_2 = -2147483647 - 1;
  r.int_3 = 3;  // server-only members stay home
  r.flag_5 = 'Z';
  r.flag_6 = 'Y';
  r.flag_7 = 'N';
  r.flag_8 = 0;
  r.real_2 = -1.25;
  r.real_3 = 123456.789;
  r.real_4 = 0;
  r.int_6 = 60;
  std::strcpy(r.text_5, "SH");
  std::strcpy(r.text_6, "A1");
  std::strcpy(r.text_7, "X");
  std::strcpy(r.text_8, "Y2");
  std::strcpy(r.text_9, "note");
  r.int_10 = 0;
  std::strcpy(r.text_10, Gbk("备注 hello").c_str());
  return r;
}

std::string TwapPlaintext() {
  return "u1:#:7:#:1:#:1:#:1:#:19100020:#:10.0.0.5:#:tg:#:TW1:#:B:#:600000:#::#:1:#:10.500000:#:2:#:093000:#:"
         "145700:#:2147483647:#:-2147483648:#:Y:#:N:#::#:-1.250000:#:123456.789000:#:0.000000:#:60:#:SH:#:A1:#:X:#:"
         "Y2:#:note:#:0:#:" +
         Gbk("备注 hello");
}

TEST(ByteIdentity, RequestPlaintextIsFixed) {
  SendCapture cap;
  const S13TwapOrderRecord order = TwapOrder();
  EXPECT_EQ(ReqCV_S13_AddTWAPOrder("tg", &order, 7), 0);
  EXPECT_EQ(ReqCV_S13_AddTWAPOrder("tg", &order, 7), 0);  // reused buffers start clean
  ASSERT_EQ(cap.messages().size(), 2u);
  EXPECT_EQ(cap.messages()[0], TwapPlaintext());
  EXPECT_EQ(cap.messages()[1], TwapPlaintext());
}

TEST(ByteIdentity, TransportCipherTextsAreFixed) {
  const struct {
    std::string plain;
    const char* cipher;
  } cases[] = {
      {"", "t9L6RB6tKsGdE8K1cVbyBA=="},
      {"0123456789abcde", "CoMBIMJZ8vH1bMQe8K25cQ=="},
      {"0123456789abcdef", "0gA43cvZLqaDLUH3AKfPh39IWuMK5FPRPSjh3NRz1w8="},
      {"u1:#:7:#:1:#:1:#:1:#:19100020:#:10.0.0.5:#:tg:#:Y:#:accepted",
       "3D9JocdQUE8zSCrUIe3nZCBbcbVbqdCCvNqNk1T/q2oTLGPliw74ZsXbkEUKS1OmkAy3PDhYtjcSdHfS1+vgzw=="},
      {TwapPlaintext(),
       "3D9JocdQUE8zSCrUIe3nZCBbcbVbqdCCvNqNk1T/q2oTLGPliw74ZsXbkEUKS1OmsSwB0dcoR/cwrcuM1gh2r3lJz+tXysmWGPGhXTAahbqRbq"
       "U7hX6h/j7jDVO8d2UBP442+aKwq163UAhF7s0q0GFi3/bDx1lhCd69Tl8GbekKMNvu8Lj+/ZWhHjLcFU7BP7PcAmrCUka94vbXkfzcFpJuz/"
       "GHvZ0vC0ZYKVtMEYU7PNbjAbqq3nYEXP7rkyMgkPEBh8rYpJXfwW/HVS4OmYzvy2DdTotCaYqOD/xHNAi/me+2uHO++14rC8Fzz81J"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    // Twice: the second call runs on buffers and cipher state left behind by the first.
    EXPECT_EQ(EncryptTransport(c.plain), c.cipher);
    EXPECT_EQ(EncryptTransport(c.plain), c.cipher);
    EXPECT_EQ(DecryptTransport(c.cipher), c.plain);
    std::string out = "stale";
    DecryptTo(TransportCipher(), c.cipher, out);
    EXPECT_EQ(out, c.plain);
  }
  // The plaintext is a C text: it ends at its first NUL.
  EXPECT_EQ(EncryptTransport(std::string("0123456789abcde\0tail", 20)), "CoMBIMJZ8vH1bMQe8K25cQ==");
}

TEST(ByteIdentity, RunLogCipherTextIsFixed) {
  EXPECT_EQ(EncryptLog(Gbk("20260422,09:30:05 [默认]启动成功")),
            "cETmuUcUQtm7ZO79AhRCcBWrspcvMl2lQ2jciS0FecFZDqld+GbQyPUcvQ7oC3JT");
}

std::string Stamp(std::time_t t) {
  const std::tm tm = platform::LocalTime(t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d,%H:%M:%S", &tm);
  return buf;
}

struct FullLines {
  FullLines() { SetLogObserver(&Collect, this); }
  ~FullLines() { SetLogObserver(nullptr, nullptr); }
  static void Collect(std::string_view line, void* self) { static_cast<FullLines*>(self)->lines.emplace_back(line); }
  std::vector<std::string> lines;
};

TEST(ByteIdentity, RunLogLinesAreTimestampedToTheSecond) {
  ASSERT_EQ(RunLogState(), kRunLogOpen);
  const struct {
    std::uint32_t category, number;
    const char* text;
    std::string expected_tail;
  } cases[] = {
      {0, 0, "plain", Gbk("[默认]") + "plain"},
      {9, 12, "x", Gbk("[策略_12]") + "x"},
      {10, 0, "ten", Gbk("[默认]") + "ten"},
      {1, 4294967295u, "", Gbk("[股票行情_4294967295]")},
  };
  FullLines full;
  for (const auto& c : cases) {
    const std::time_t before = std::time(nullptr);
    WriteLogLine(c.text, c.category, c.number);
    const std::time_t after = std::time(nullptr);
    ASSERT_FALSE(full.lines.empty());
    const std::string& line = full.lines.back();
    EXPECT_TRUE(line == Stamp(before) + " " + c.expected_tail || line == Stamp(after) + " " + c.expected_tail)
        << Utf8(line);
  }
  // Across second boundaries every line carries the second it was written in.
  std::size_t boundaries = 0;
  std::time_t last = std::time(nullptr);
  while (boundaries < 2) {
    const std::time_t before = std::time(nullptr);
    LogText("tick");
    const std::time_t after = std::time(nullptr);
    const std::string& line = full.lines.back();
    EXPECT_TRUE(line == Stamp(before) + Gbk(" [默认]tick") || line == Stamp(after) + Gbk(" [默认]tick")) << line;
    if (after != last) ++boundaries;
    last = after;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(ByteIdentity, LogFileHoldsTheBase64OfEachLine) {
  ASSERT_EQ(RunLogState(), kRunLogOpen);
  std::mt19937_64 rng(std::random_device{}());
  const std::string text = "file check " + std::to_string(rng());
  FullLines full;
  LogText(text.c_str());
  ASSERT_EQ(full.lines.size(), 1u);
  const std::string expected = EncryptLog(full.lines[0]) + "\r\n";
  // The file is named after the local date at load.
  std::ifstream in("log/log" + Stamp(std::time(nullptr)).substr(0, 8) + "_tarnel.log", std::ios::binary);
  ASSERT_TRUE(in.good());
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find(expected), std::string::npos);
}

}  // namespace
}  // namespace tarnel::test
