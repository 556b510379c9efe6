/*
 * Formats request headers and body fields around the ":#:" separator, and parses answers back into
 * header fields, body fields and numbers. Headers are assembled in a stack buffer and appended
 * only if they fit kChunkLimit. The Put writers fill a caller's buffer and return its new end;
 * each Append writer runs its Put counterpart over a small local buffer. An answer passes through
 * ParseEnvelope for the header and body, then SplitBody, whose fields FieldToInt and FieldToReal
 * convert with atoi- and atof-like rules, integers clamped to 32 bits.
 */
#include "codec/envelope.h"

#include <charconv>
#include <cstring>
#include <limits>

#include "platform/platform.h"

namespace tarnel {
namespace {

// 11 characters fit the widest int32, -2147483648.
char* PutNumber(char* p, std::int32_t v) { return std::to_chars(p, p + 11, v).ptr; }

char* PutBytes(char* p, std::string_view s) {
  if (!s.empty()) std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

char* PutSep(char* p) {
  std::memcpy(p, kSep.data(), kSep.size());
  return p + kSep.size();
}

bool AppendHeader(std::string& out, const Identity& id, std::int32_t platform, std::int32_t total,
                  std::int32_t index, std::int32_t kind, std::int32_t func_id, std::string_view tag) {
  // The tag ends at its first NUL, as a C string would.
  tag = tag.substr(0, std::min(tag.find('\0'), tag.size()));
  // Seven separators and five numbers of at most 11 characters each.
  constexpr std::size_t kFixed = 7 * kSep.size() + 5 * 11;
  // Checking the variable parts first guarantees buf can hold the whole header before anything is
  // written; the later check then covers numbers and separators too.
  if (id.user.size() + id.local_ip.size() + tag.size() > kChunkLimit) return false;
  char buf[kChunkLimit + kFixed];
  char* p = PutSep(PutBytes(buf, id.user));
  p = PutSep(PutNumber(p, platform));
  p = PutSep(PutNumber(p, total));
  p = PutSep(PutNumber(p, index));
  p = PutSep(PutNumber(p, kind));
  p = PutSep(PutNumber(p, func_id));
  p = PutSep(PutBytes(p, id.local_ip));
  p = PutBytes(p, tag);
  // out is touched only here, so a refused header leaves it unchanged.
  if (static_cast<std::size_t>(p - buf) > kChunkLimit) return false;
  out.append(buf, p);
  return true;
}

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Numbers beyond 32 bits saturate, as atoi does on the system's home platform.
std::int32_t Saturate(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

std::int64_t AccumulateDigits(std::string_view s, std::size_t& i) {
  std::int64_t v = 0;
  // Capping at 2^40 keeps long digit strings from overflowing while staying above every int32, so
  // Saturate still yields the limit: "99999999999999" gives 2147483647.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min<std::int64_t>(v * 10 + (s[i] - '0'), 1LL << 40);
  return v;
}

}  // namespace

bool BuildHeader(std::string& out, const Identity& id, std::int32_t platform, std::int32_t func_id,
                 std::string_view tag, std::int32_t total, std::int32_t index) {
  // The arguments are reordered into wire order, with total and index before kind, which is fixed
  // to kKindCommon.
  return AppendHeader(out, id, platform, total, index, kKindCommon, func_id, tag);
}

bool BuildGatewayHeader(std::string& out, const Identity& id, std::int32_t kind, std::int32_t platform,
                        std::int32_t func_id, std::string_view tag) {
  // Gateway headers always state chunk 1 of 1.
  return AppendHeader(out, id, platform, 1, 1, kind, func_id, tag);
}

bool BuildAccountHeader(std::string& out, const Identity& id, std::int32_t platform, std::int32_t func_id) {
  // With no tag, the header ends with the local address and its trailing separator.
  return AppendHeader(out, id, platform, 1, 1, kKindAccount, func_id, {});
}

void AppendText(std::string& out, const char* text, std::size_t width) {
  out.append(kSep);
  // strnlen stops at width, so a fixed-width field filled to the end without a NUL is copied whole
  // and never read past.
  out.append(text, strnlen(text, width));
}

void AppendText(std::string& out, std::string_view text) {
  out.append(kSep);
  out.append(text.substr(0, std::min(text.find('\0'), text.size())));
}


char* PutText(char* p, const char* text, std::size_t width) {
  p = PutSep(p);
  const std::size_t n = strnlen(text, width);
  std::memcpy(p, text, n);
  return p + n;
}

char* PutChar(char* p, char c) {
  p = PutSep(p);
  // A zero byte leaves only the separator, the empty field that FillRecord reads back as 0.
  if (c != '\0') *p++ = c;
  return p;
}

// The byte goes out as signed: 0xFF writes -1.
char* PutCode(char* p, char c) { return std::to_chars(PutSep(p), p + 24, static_cast<signed char>(c)).ptr; }

char* PutInt(char* p, std::int32_t v) { return std::to_chars(PutSep(p), p + 24, v).ptr; }

void AppendChar(std::string& out, char c) {
  char buf[8];
  out.append(buf, PutChar(buf, c));
}

void AppendCode(std::string& out, char c) {
  char buf[24];
  out.append(buf, PutCode(buf, c));
}

void AppendInt(std::string& out, std::int32_t v) {
  char buf[24];
  out.append(buf, PutInt(buf, v));
}

namespace {

// What std::to_chars(fixed, 6) writes for a finite double below 2^63 in magnitude, without its
// general algorithm (a large share of a request's formatting): the binary value m * 2^e times 10^6
// is exact in 128 bits, then rounded to the nearest integer, ties to even. Null for other values.
char* SixDecimals(char* p, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7ff) return nullptr;  // infinite or not a number
  // Normal numbers get the implicit leading bit and e = biased - 1075, so v equals m * 2^e
  // exactly; subnormals use the bare fraction with e = -1074.
  const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int e = biased == 0 ? -1074 : biased - 1075;
  // With m below 2^53 and e at most 10 the value stays below 2^63; anything larger goes to the
  // general path.
  if (e > 10) return nullptr;
  const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * 1000000u;  // below 2^73
  unsigned __int128 q;
  if (e >= 0) {
    q = scaled << e;
  } else if (e <= -74) {
    q = 0;  // below half a millionth
  } else {
    const int s = -e;
    q = scaled >> s;
    const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << s) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (s - 1);
    // Example 1.5: m = 3 * 2^51, e = -52, and scaled >> 52 gives 1500000 with no remainder,
    // written as 1.500000. A remainder of exactly half rounds to an even q.
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  }
  // The sign comes from the bit itself, so -0.0 and negatives that round to zero still print a
  // minus.
  if ((bits >> 63) != 0) *p++ = '-';
  // Prices and quantities fit 64 bits, whose division costs a fraction of the 128-bit one's.
  std::uint64_t whole;
  std::uint32_t decimals;
  if ((q >> 64) == 0) {
    const auto q64 = static_cast<std::uint64_t>(q);
    whole = q64 / 1000000u;
    decimals = static_cast<std::uint32_t>(q64 % 1000000u);
  } else {
    whole = static_cast<std::uint64_t>(q / 1000000u);
    decimals = static_cast<std::uint32_t>(q % 1000000u);
  }
  p = std::to_chars(p, p + 24, whole).ptr;
  *p++ = '.';
  // The six decimals are written from right to left, keeping leading zeros: 42 becomes .000042.
  for (int i = 5; i >= 0; --i) {
    p[i] = static_cast<char>('0' + decimals % 10);
    decimals /= 10;
  }
  return p + 6;
}

}  // namespace

char* PutReal(char* p, double v) {
  p = PutSep(p);
  char* end = SixDecimals(p, v);
  // Values that SixDecimals declines take the library's general fixed formatting, with the same
  // six decimals.
  return end != nullptr ? end : std::to_chars(p, p + kNumberRoom, v, std::chars_format::fixed, 6).ptr;
}

void AppendReal(std::string& out, double v) {
  char buf[kNumberRoom + 3];
  out.append(buf, PutReal(buf, v));
}

void AppendRaw(std::string& out, std::string_view bytes) { out.append(bytes); }

EnvelopeResult ParseEnvelope(std::string_view text, std::string_view own_user, ResponseHeader& h,
                             std::string_view& body) {
  h = ResponseHeader{};
  body = {};
  // The first space ends the topic; any later space belongs to the plaintext.
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return EnvelopeResult::kNoSpace;
  const std::string_view plain = text.substr(space + 1);

  std::string_view parts[8];
  std::size_t pos = 0;
  // Each of the eight header fields must be followed by a separator, the tag included, and the
  // body begins after the eighth.
  for (auto& part : parts) {
    const std::size_t sep = plain.find(kSep, pos);
    if (sep == std::string_view::npos) return EnvelopeResult::kTooFewSeparators;
    part = plain.substr(pos, sep - pos);
    pos = sep + kSep.size();
  }
  h.user = parts[0];
  h.platform = parts[1];
  h.total = parts[2];
  h.index = parts[3];
  h.kind = parts[4];
  h.func_id = parts[5];
  h.local_ip = parts[6];
  h.tag = parts[7];

  // The user is checked before any number is converted, so on kWrongUser every number stays -1.
  if (h.user != own_user) return EnvelopeResult::kWrongUser;
  const std::pair<std::string_view, std::int32_t*> numbers[] = {
      {h.platform, &h.platform_n}, {h.total, &h.total_n}, {h.index, &h.index_n},
      {h.kind, &h.kind_n},         {h.func_id, &h.func_id_n},
  };
  for (const auto& [txt, value] : numbers) {
    // Only plain digits pass, so a sign or a space gives kBadNumber; the numbers before the
    // failing one stay set.
    if (!IsDigits(txt)) return EnvelopeResult::kBadNumber;
    std::size_t i = 0;
    *value = Saturate(AccumulateDigits(txt, i));
  }
  body = plain.substr(pos);
  // All five numbers are set by now, so an empty body still carries its function id.
  if (body.empty()) return EnvelopeResult::kEmptyBody;
  return EnvelopeResult::kOk;
}

void SplitBody(std::string_view body, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t pos = 0;
  for (;;) {
    const std::size_t sep = body.find(kSep, pos);
    if (sep == std::string_view::npos) {
      // The last piece is kept even if empty: a trailing separator yields an empty final field,
      // and an empty body yields one empty field.
      fields.push_back(body.substr(pos));
      return;
    }
    fields.push_back(body.substr(pos, sep - pos));
    pos = sep + kSep.size();
  }
}

std::int32_t FieldToInt(std::string_view f) {
  std::size_t i = 0;
  while (i < f.size() && (f[i] == ' ' || (f[i] >= '\t' && f[i] <= '\r'))) ++i;
  bool neg = false;
  if (i < f.size() && (f[i] == '+' || f[i] == '-')) neg = f[i++] == '-';
  const std::int64_t v = AccumulateDigits(f, i);
  // Digits stop at the first non-digit: " -12x" gives -12, and a field with no digits gives 0.
  return Saturate(neg ? -v : v);
}

double FieldToReal(std::string_view f) {
  char buf[128];
  // Fields longer than 127 bytes are cut before parsing, since ParseDouble takes a terminated
  // string.
  const std::size_t n = std::min(f.size(), sizeof buf - 1);
  if (n != 0) std::memcpy(buf, f.data(), n);
  buf[n] = '\0';
  return platform::ParseDouble(buf);
}

}  // namespace tarnel
