#include "codec/base64.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// The decode table once per position in a group, each value already shifted into place and every
// byte outside the alphabet marked by a bit above the 24 that a valid group can set: one OR
// decodes a group and tells whether it was whole.
constexpr std::uint32_t kInvalid = 0x80000000u;
struct GroupTables {
  std::uint32_t t[4][256];
};
constexpr GroupTables MakeGroupTables() {
  GroupTables g{};
  for (int pos = 0; pos < 4; ++pos)
    for (int c = 0; c < 256; ++c)
      g.t[pos][c] = kDecode[c] < 0 ? kInvalid : std::uint32_t(kDecode[c]) << (18 - 6 * pos);
  return g;
}
constexpr GroupTables kGroups = MakeGroupTables();

// Every 12-bit value as its two alphabet characters: two lookups encode three bytes.
struct PairTable {
  char pairs[4096][2];
};
constexpr PairTable MakePairTable() {
  PairTable t{};
  for (int i = 0; i < 4096; ++i) {
    t.pairs[i][0] = kAlphabet[i >> 6];
    t.pairs[i][1] = kAlphabet[i & 63];
  }
  return t;
}
constexpr PairTable kPairs = MakePairTable();

#if defined(__x86_64__) || defined(__i386__)
// Twelve bytes to sixteen characters per step with SSSE3 byte shuffles: the shuffle spreads each
// three bytes over a 32-bit lane, two multiplies move the four 6-bit values into the lane's four
// bytes, and a sixteen-entry table indexed by the value's range gives what to add to reach its
// character. Reads sixteen bytes, so it stops while sixteen remain. Returns the bytes it took.
__attribute__((target("ssse3"))) std::size_t EncodeBlocks(const unsigned char* in, std::size_t n, char* out) {
  const __m128i spread = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  const __m128i offsets = _mm_setr_epi8(71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 65, 0, 0);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 12) {
    const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), spread);
    const __m128i hi = _mm_mulhi_epu16(_mm_and_si128(v, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
    const __m128i lo = _mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
    const __m128i values = _mm_or_si128(hi, lo);  // one 6-bit value per byte, in output order
    // Range of each value: 0 for A-Z, 1 for a-z, 2..11 for the digits, 12 for '+', 13 for '/'.
    __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));
    range = _mm_or_si128(range, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), values), _mm_set1_epi8(13)));
    const __m128i chars = _mm_add_epi8(values, _mm_shuffle_epi8(offsets, range));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chars);
    out += 16;
  }
  return i;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

void EncodeInto(const unsigned char* in, std::size_t n, char* out) {
  std::size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (n >= 16 && HasSsse3()) {
    i = EncodeBlocks(in, n, out);
    out += i / 3 * 4;
  }
#endif
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    std::memcpy(out, kPairs.pairs[v >> 12], 2);
    std::memcpy(out + 2, kPairs.pairs[v & 4095], 2);
    out += 4;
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

std::size_t Base64DecodeAppend(std::string_view text, std::string& out) {
  // Only the leading run of alphabet characters counts; anything from the first other byte on
  // ("=", a line break, a space) is ignored. Whole groups are decoded in the same pass that looks
  // for the end of that run.
  const std::size_t at = out.size();
  out.resize(at + text.size() / 4 * 3 + 3);
  char* o = out.data() + at;
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    const std::uint32_t v = kGroups.t[0][t[i]] | kGroups.t[1][t[i + 1]] | kGroups.t[2][t[i + 2]] | kGroups.t[3][t[i + 3]];
    if ((v & kInvalid) != 0) break;  // the run ends inside this group
    o[0] = static_cast<char>(v >> 16);
    o[1] = static_cast<char>(v >> 8);
    o[2] = static_cast<char>(v);
    o += 3;
  }
  std::size_t rest = 0;
  std::int32_t q[3] = {};
  while (rest < 3 && i + rest < size && kDecode[t[i + rest]] >= 0) {
    q[rest] = kDecode[t[i + rest]];
    ++rest;
  }
  if (rest >= 2) {
    const std::uint32_t v = (std::uint32_t(q[0]) << 18) | (std::uint32_t(q[1]) << 12) | (std::uint32_t(q[2]) << 6);
    *o++ = static_cast<char>(v >> 16);
    if (rest == 3) *o++ = static_cast<char>(v >> 8);
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out.size() - at;
}

std::size_t Base64Decode(std::string_view text, std::string& out) {
  out.clear();
  return Base64DecodeAppend(text, out);
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  Base64Decode(text, out);
  return out;
}

}  // namespace tarnel
