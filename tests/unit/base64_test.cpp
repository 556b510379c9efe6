// Base64: the RFC 4648 test vectors both ways, and the decoder's stopping rule.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "codec/base64.h"

namespace tarnel::test {
namespace {

struct Vector {
  const char* plain;
  const char* encoded;
};

// RFC 4648, section 10, plus the two short texts the codec is usually checked with.
constexpr Vector kVectors[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},   {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"}, {"ab", "YWI="},
};

TEST(Base64, KnownVectorsBothWays) {
  for (const auto& v : kVectors) {
    const std::size_t n = std::strlen(v.plain);
    EXPECT_EQ(Base64Encode(v.plain, n), v.encoded) << v.plain;
    EXPECT_EQ(Base64Decode(v.encoded), v.plain) << v.encoded;

    // The buffer writer fills exactly 4 * ceil(n / 3) characters and its terminator.
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    Base64EncodeTo(v.plain, n, buf);
    EXPECT_STREQ(buf, v.encoded);
    EXPECT_EQ(buf[std::strlen(v.encoded) + 1], '#') << "wrote past its terminator for " << v.plain;
  }
}

// Bit by bit, as RFC 4648 describes it: six bits at a time, then padding.
std::string NaiveEncode(const std::string& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bits, out;
  for (unsigned char c : bytes)
    for (int b = 7; b >= 0; --b) bits.push_back((c >> b) & 1 ? '1' : '0');
  while (bits.size() % 6 != 0) bits.push_back('0');
  for (std::size_t i = 0; i < bits.size(); i += 6) out.push_back(alphabet[std::stoi(bits.substr(i, 6), nullptr, 2)]);
  while (out.size() % 4 != 0) out.push_back('=');
  return out;
}

// Every length up to a few blocks of the wide encoder and past them, random bytes, and the text
// written in place into a buffer that holds exactly it.
TEST(Base64, EncodingMatchesTheBitByBitDefinition) {
  std::mt19937 random(4648);
  for (std::size_t n = 0; n <= 100; ++n) {
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(random()));
    const std::string expected = NaiveEncode(bytes);
    EXPECT_EQ(Base64Encode(bytes.data(), n), expected) << n;
    std::string buf(expected.size() + 1, '#');
    Base64EncodeTo(bytes.data(), n, buf.data());
    EXPECT_EQ(buf, expected + '\0') << n;
  }
}

TEST(Base64, EveryByteValueRoundTrips) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  for (std::size_t n : {254u, 255u, 256u}) {
    const std::string encoded = Base64Encode(bytes.data(), n);
    EXPECT_EQ(encoded.size(), (n + 2) / 3 * 4);
    EXPECT_EQ(Base64Decode(encoded), bytes.substr(0, n));
  }
  std::string out = "kept:";
  Base64Append("abc", 3, out);
  EXPECT_EQ(out, "kept:YWJj");
}

TEST(Base64, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet) {
  const struct {
    const char* text;
    const char* plain;
  } cases[] = {
      {"Zm9v\nYmFy", "foo"},    // a line break ends the text
      {"Zm9v\r\n", "foo"},      // so does the line end of a file
      {"Zm9vYmFy Zm9v", "foobar"},
      {"Zm9v*YmFy", "foo"},
      {"Zm8=Zm9v", "fo"},       // the first "=" ends it, whatever follows
      {"Zm9vY", "foo"},         // a single leftover character gives nothing
      {"Zm9vYg", "foob"},       // two or three leftover characters give one or two bytes
      {"Zm9vYmE", "fooba"},
      {"=Zm9v", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64Decode(c.text), c.plain) << c.text;
}

}  // namespace
}  // namespace tarnel::test
