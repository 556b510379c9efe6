#include "codec/base64.h"

#include <array>

namespace tarnel {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}
constexpr auto kDecode = MakeDecodeTable();

void EncodeInto(const unsigned char* in, std::size_t n, char* out) {
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    *out++ = kAlphabet[v >> 18];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = kAlphabet[(v >> 6) & 63];
    *out++ = kAlphabet[v & 63];
  }
  if (n - i == 1) {
    const std::uint32_t v = std::uint32_t{in[i]} << 16;
    *out++ = kAlphabet[v >> 18];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = '=';
    *out++ = '=';
  } else if (n - i == 2) {
    const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8);
    *out++ = kAlphabet[v >> 18];
    *out++ = kAlphabet[(v >> 12) & 63];
    *out++ = kAlphabet[(v >> 6) & 63];
    *out++ = '=';
  }
}

}  // namespace

void Base64EncodeTo(const void* bytes, std::size_t n, char* out) {
  EncodeInto(static_cast<const unsigned char*>(bytes), n, out);
  out[Base64EncodedSize(n)] = '\0';
}

void Base64Append(const void* bytes, std::size_t n, std::string& out) {
  const std::size_t at = out.size();
  out.resize(at + Base64EncodedSize(n));
  EncodeInto(static_cast<const unsigned char*>(bytes), n, out.data() + at);
}

std::string Base64Encode(const void* bytes, std::size_t n) {
  std::string out;
  Base64Append(bytes, n, out);
  return out;
}

std::size_t Base64Decode(std::string_view text, std::string& out) {
  // Only the leading run of alphabet characters counts; anything from the first other byte on
  // ("=", a line break, a space) is ignored.
  std::size_t len = 0;
  while (len < text.size() && kDecode[static_cast<unsigned char>(text[len])] >= 0) ++len;
  out.resize(len / 4 * 3 + (len % 4 == 0 ? 0 : len % 4 - 1));
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 4 <= len; i += 4) {
    const std::uint32_t v = (std::uint32_t(kDecode[static_cast<unsigned char>(text[i])]) << 18) |
                            (std::uint32_t(kDecode[static_cast<unsigned char>(text[i + 1])]) << 12) |
                            (std::uint32_t(kDecode[static_cast<unsigned char>(text[i + 2])]) << 6) |
                            std::uint32_t(kDecode[static_cast<unsigned char>(text[i + 3])]);
    *o++ = static_cast<char>(v >> 16);
    *o++ = static_cast<char>(v >> 8);
    *o++ = static_cast<char>(v);
  }
  const std::size_t rest = len - i;
  if (rest >= 2) {
    std::uint32_t v = (std::uint32_t(kDecode[static_cast<unsigned char>(text[i])]) << 18) |
                      (std::uint32_t(kDecode[static_cast<unsigned char>(text[i + 1])]) << 12);
    if (rest == 3) v |= std::uint32_t(kDecode[static_cast<unsigned char>(text[i + 2])]) << 6;
    *o++ = static_cast<char>(v >> 16);
    if (rest == 3) *o++ = static_cast<char>(v >> 8);
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out.size();
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  Base64Decode(text, out);
  return out;
}

}  // namespace tarnel
