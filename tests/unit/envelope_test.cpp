// The message text: the three header builders, the 2047-byte limit of a header and of a body
// chunk, the answer envelope check and the body split.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "codec/envelope.h"
#include "codec/record.h"

namespace tarnel::test {
namespace {

const Identity kId{"u1", "10.0.0.5"};

// The header builders write the eight fields in one order: user, platform, total, index, kind,
// function id, local IP, then tag, with a separator after every field but the tag. BuildHeader
// takes platform, function id, tag, total and index and always writes kind 1. BuildGatewayHeader
// takes kind, platform, function id and tag. BuildAccountHeader writes kind 9 with an empty tag.
TEST(RequestHeader, BuildersWriteTheEightFields) {
  std::string common, gateway, account, tagged;
  ASSERT_TRUE(BuildHeader(common, kId, 7, 10000002, "", 1, 1));
  ASSERT_TRUE(BuildGatewayHeader(gateway, kId, 12, 9999, 10000000, ""));
  ASSERT_TRUE(BuildAccountHeader(account, kId, 3, 2000045));
  // A negative platform is written with its sign. Total 3 and index 2 land in the third and fourth
  // fields.
  ASSERT_TRUE(BuildHeader(tagged, kId, -5, 10000100, "tg", 3, 2));
  EXPECT_EQ(common, "u1:#:7:#:1:#:1:#:1:#:10000002:#:10.0.0.5:#:");
  EXPECT_EQ(gateway, "u1:#:9999:#:1:#:1:#:12:#:10000000:#:10.0.0.5:#:");
  EXPECT_EQ(account, "u1:#:3:#:1:#:1:#:9:#:2000045:#:10.0.0.5:#:");
  EXPECT_EQ(tagged, "u1:#:-5:#:3:#:2:#:1:#:10000100:#:10.0.0.5:#:tg");

  // A request without body fields adds its lone separator: two in a row after the empty tag.
  AppendRaw(common, kSep);
  // The empty tag leaves the header ending in a separator, so the added one makes ":#::#:".
  EXPECT_EQ(common, "u1:#:7:#:1:#:1:#:1:#:10000002:#:10.0.0.5:#::#:");
}

// The fixed part is 43 bytes, so a 2004-byte tag makes exactly 2047.
TEST(RequestHeader, LongerThan2047BytesIsRefusedNotCut) {
  const std::string fixed = "u1:#:7:#:1:#:1:#:1:#:10000002:#:10.0.0.5:#:";
  const std::string fits(2047 - fixed.size(), 't');
  std::string out = "before";
  ASSERT_TRUE(BuildHeader(out, kId, 7, 10000002, fits, 1, 1));
  // The builder appends to what the string already held, so the six bytes of "before" stay in
  // front and do not count toward the limit.
  EXPECT_EQ(out.size(), 6 + 2047u);
  out = "before";
  EXPECT_FALSE(BuildHeader(out, kId, 7, 10000002, fits + 't', 1, 1));
  EXPECT_EQ(out, "before") << "a refused header leaves the text as it was";
  // Kind 12 makes the fixed part 44 bytes. With a 2006-byte tag that gives 2050, over the limit,
  // so the gateway builder also refuses and leaves the text untouched.
  EXPECT_FALSE(BuildGatewayHeader(out, kId, 12, 7, 52000001, fits + "tt"));
  EXPECT_EQ(out, "before");
}

// The text arrays are far wider than a chunk, so only the length of the NUL-terminated content
// drives the limit check.
struct Wide {
  char text_1[4096];
  char flag_1;
  char text_2[4096];
};
// The first table makes one chunk of text plus flag. The second splits text_1 and text_2 into two
// chunks at TARNEL_CHUNK, and each chunk is measured on its own.
constexpr Member kWideOneChunk[] = {TARNEL_TEXT(Wide, text_1), TARNEL_CHAR(Wide, flag_1)};
constexpr Member kWideTwoChunks[] = {TARNEL_TEXT(Wide, text_1), TARNEL_CHUNK, TARNEL_TEXT(Wide, text_2)};

TEST(RequestBody, ChunkLongerThan2047BytesIsRefusedNotCut) {
  Wide w{};
  // ":#:" + 2040 bytes + ":#:" + flag = 2047 bytes: fits exactly; one byte more does not.
  std::string(2040, 'x').copy(w.text_1, 2040);
  w.flag_1 = 'Y';
  std::string out = "head";
  ASSERT_TRUE(AppendRecord(out, &w, kWideOneChunk));
  EXPECT_EQ(out, "head:#:" + std::string(2040, 'x') + ":#:Y");
  // Because w{} zeroed the array, writing byte 2040 extends the text to 2041 bytes and the chunk
  // to 2048.
  w.text_1[2040] = 'x';
  out = "head";
  EXPECT_FALSE(AppendRecord(out, &w, kWideOneChunk));
  EXPECT_EQ(out, "head");

  // The limit is per chunk: two full chunks make one longer message.
  std::string(2044, 'y').copy(w.text_1, 2044, 0);
  // text_1 is now 2044 bytes, since byte 2044 is still zero. Each chunk is ":#:" plus 2044 bytes,
  // which is 2047, and together they make 4094.
  std::string(2044, 'z').copy(w.text_2, 2044);
  out.clear();
  ASSERT_TRUE(AppendRecord(out, &w, kWideTwoChunks));
  EXPECT_EQ(out.size(), 2 * 2047u);
  w.text_2[2044] = 'z';
  out.clear();
  EXPECT_FALSE(AppendRecord(out, &w, kWideTwoChunks));
  // A refusal in the second chunk also drops the first chunk, so nothing is appended.
  EXPECT_TRUE(out.empty());
}

// Reals travel in fixed notation with six decimals, rounded to nearest with ties to even, as printf's
// "%.6f" writes them: hand-written cases at the edges, then a sweep against std::to_chars.
TEST(RequestBody, RealsHaveSixDecimals) {
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {10.52, "10.520000"},        {0.0, "0.000000"},           {-0.0, "-0.000000"},
      {0.0078125, "0.007812"},     {0.0234375, "0.023438"},     {-1e-7, "-0.000000"},
      {5e-7, "0.000000"},          {5.000001e-7, "0.000001"},   {2.5e-6, "0.000003"},
      {1e-300, "0.000000"},        {4.9e-324, "0.000000"},      {-123456.1234565, "-123456.123457"},
      {4503599627370495.5, "4503599627370495.500000"},          {9223372036854775808.0, "9223372036854775808.000000"},
      {1e19, "10000000000000000000.000000"},                    {-2147483648.0, "-2147483648.000000"},
  };
  // Every case is written as one field, so the output carries its leading separator. Negative
  // values, -1e-7 included, keep the minus sign even when they round to zero.
  for (const auto& c : cases) {
    std::string out;
    AppendReal(out, c.v);
    EXPECT_EQ(out, std::string(":#:") + c.text) << c.text;
  }
  // A fixed seed makes the 200000-value sweep repeat exactly from run to run.
  std::mt19937_64 random(20260422);
  for (int i = 0; i < 200000; ++i) {
    const int scale = static_cast<int>(random() % 40) - 20;  // magnitudes 1e-20 to 1e19
    // The top 53 bits scaled by 2^-53 give a mantissa in [0, 1), which is then multiplied by
    // 10^scale.
    double v = std::ldexp(static_cast<double>(random() >> 11), -53) * std::pow(10.0, scale);
    if (i % 3 == 0) v = std::round(v * 1e7) / 1e7 + (i % 2 ? 5e-7 : -5e-7);  // near a rounding edge
    if (random() & 1) v = -v;
    char expected[400];
    // std::to_chars in fixed format with precision 6 gives the reference text. The 400-byte buffer
    // is far longer than any value this sweep makes, which stays below 1e19.
    const auto r = std::to_chars(expected, expected + sizeof expected, v, std::chars_format::fixed, 6);
    std::string out;
    AppendReal(out, v);
    // ASSERT_EQ stops at the first mismatch, so one fault does not report thousands of failures.
    ASSERT_EQ(out, ":#:" + std::string(expected, r.ptr)) << v;
  }
}

TEST(AnswerEnvelope, AcceptedAnswerGivesHeaderAndBody) {
  ResponseHeader h;
  std::string_view body;
  // The text before the first space is a topic. The header is parsed from the plaintext after the
  // space, and its user must equal the expected "u1". The body is everything after the tag's
  // separator.
  ASSERT_EQ(ParseEnvelope("u1 u1:#:7:#:1:#:1:#:1:#:10000002:#:10.0.0.5:#:t:#:Y", "u1", h, body), EnvelopeResult::kOk);
  EXPECT_EQ(body, "Y");
  EXPECT_EQ(h.user, "u1");
  EXPECT_EQ(h.local_ip, "10.0.0.5");
  EXPECT_EQ(h.tag, "t");
  EXPECT_EQ(h.platform_n, 7);
  EXPECT_EQ(h.total_n, 1);
  EXPECT_EQ(h.index_n, 1);
  EXPECT_EQ(h.kind_n, 1);
  EXPECT_EQ(h.func_id_n, 10000002);

  // The header is the plaintext's: a separator inside the topic does not shift the body.
  ASSERT_EQ(ParseEnvelope("u1:#:x u1:#:7:#:0:#:0:#:5:#:90000001:#::#::#:A:#:B", "u1", h, body), EnvelopeResult::kOk);
  EXPECT_EQ(body, "A:#:B");
  EXPECT_EQ(h.kind_n, 5);
  EXPECT_EQ(h.total_n, 0);
}

// Numeric fields must be plain non-negative digits, so "-1", a leading space and an empty field
// are all kBadNumber. Answers therefore refuse the negative platform that requests may write. The
// user check is exact and case-sensitive, and text with no space at all, even an empty one, is
// kNoSpace.
TEST(AnswerEnvelope, RejectsMalformedAnswers) {
  const struct {
    const char* text;
    EnvelopeResult result;
  } cases[] = {
      {"u1:#:7:#:1:#:1:#:1:#:10000002:#:10.0.0.5:#:t:#:Y", EnvelopeResult::kNoSpace},
      {"u1 u1:#:7:#:1:#:1:#:1:#:10000002:#:10.0.0.5:#:t", EnvelopeResult::kTooFewSeparators},
      {"u1 u12:#:7:#:1:#:1:#:1:#:10000002:#:10.0.0.5:#:t:#:Y", EnvelopeResult::kWrongUser},
      {"u1 U1:#:7:#:1:#:1:#:1:#:10000002:#:10.0.0.5:#:t:#:Y", EnvelopeResult::kWrongUser},
      {"u1 u1:#:-1:#:1:#:1:#:1:#:10000002:#:10.0.0.5:#:t:#:Y", EnvelopeResult::kBadNumber},
      {"u1 u1:#: 7:#:1:#:1:#:1:#:10000002:#:10.0.0.5:#:t:#:Y", EnvelopeResult::kBadNumber},
      {"u1 u1:#:7:#::#:1:#:1:#:10000002:#:10.0.0.5:#:t:#:Y", EnvelopeResult::kBadNumber},
      {"u1 u1:#:7:#:1:#:1:#:1:#:1000000x:#:10.0.0.5:#:t:#:Y", EnvelopeResult::kBadNumber},
      {"u1 u1:#:7:#:1:#:1:#:1:#:10000002:#:10.0.0.5:#:t:#:", EnvelopeResult::kEmptyBody},
      {"", EnvelopeResult::kNoSpace},
  };
  for (const auto& c : cases) {
    ResponseHeader h;
    std::string_view body;
    EXPECT_EQ(ParseEnvelope(c.text, "u1", h, body), c.result) << c.text;
  }
}

TEST(AnswerEnvelope, BodySplitKeepsEmptyFields) {
  const struct {
    const char* body;
    std::vector<std::string_view> fields;
  } cases[] = {
      {"Y", {"Y"}},
      {"A:#::#:B", {"A", "", "B"}},
      {"A:#:", {"A", ""}},
      {":#:", {"", ""}},
      {"N:#:reason:#:x:y#:z", {"N", "reason", "x:y#:z"}},
  };
  // The vector is reused across cases, so each expectation holds only because SplitBody replaces
  // its contents.
  std::vector<std::string_view> fields;
  for (const auto& c : cases) {
    // Only the full three-byte ":#:" splits the body, and empty fields, including a trailing one,
    // are kept. In the last case, ":y#:" stays inside the third field.
    SplitBody(c.body, fields);
    EXPECT_EQ(fields, c.fields) << c.body;
  }
}

}  // namespace
}  // namespace tarnel::test
