// The message text in both directions: request headers and body chunks, and the answer envelope
// check with its body split. Pure functions over bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

inline constexpr std::string_view kSep = ":#:";

// A header or a body chunk that would pass this many bytes is refused, never cut.
inline constexpr std::size_t kChunkLimit = 2047;

// Who is asking: the user name and local address that every request header carries.
struct Identity {
  std::string_view user;
  std::string_view local_ip;
};

inline constexpr std::int32_t kKindCommon = 1;
inline constexpr std::int32_t kKindAccount = 9;
inline constexpr std::int32_t kKindDeep = 11;
inline constexpr std::int32_t kKindGateway = 12;

// The requests that carry log-in data: whoever prints or logs one shows its header and "***"
// in place of the body.
constexpr bool CarriesCredentials(std::int32_t func_id) {
  switch (func_id) {
    case 10000003: case 10000005: case 10000006: case 10000009: case 10000020:  // system log-ins
    case 52000001: case 53000001:                                                // counter log-ins
      return true;
    default:
      return false;
  }
}

// Append the eight header fields to out. They return false, leaving out unchanged, when the header
// would pass kChunkLimit bytes.
bool BuildHeader(std::string& out, const Identity& id, std::int32_t platform, std::int32_t func_id,
                 std::string_view tag, std::int32_t total, std::int32_t index);
bool BuildGatewayHeader(std::string& out, const Identity& id, std::int32_t kind, std::int32_t platform,
                        std::int32_t func_id, std::string_view tag);
bool BuildAccountHeader(std::string& out, const Identity& id, std::int32_t platform, std::int32_t func_id);

// Body field writers: each appends the separator and one value.
void AppendText(std::string& out, const char* text, std::size_t width);  // stops at NUL or width
void AppendText(std::string& out, std::string_view text);
void AppendChar(std::string& out, char c);  // a zero byte travels as an empty field
void AppendCode(std::string& out, char c);  // the byte's signed value in decimal
void AppendInt(std::string& out, std::int32_t v);
void AppendReal(std::string& out, double v);  // fixed notation, six decimals
void AppendRaw(std::string& out, std::string_view bytes);

// The same writers over a raw buffer, returning the end of what they wrote: a text takes at most
// its width and a number at most kNumberRoom bytes beside the separator.
inline constexpr std::size_t kNumberRoom = 400;  // the widest double in fixed notation, six decimals
char* PutText(char* p, const char* text, std::size_t width);
char* PutChar(char* p, char c);
char* PutCode(char* p, char c);
char* PutInt(char* p, std::int32_t v);
char* PutReal(char* p, double v);

// The parsed header of a received message. Texts point into the received buffer.
struct ResponseHeader {
  std::string_view user, platform, total, index, kind, func_id, local_ip, tag;
  std::int32_t platform_n = -1, total_n = -1, index_n = -1, kind_n = -1, func_id_n = -1;
};

enum class EnvelopeResult {
  kOk,
  kNoSpace,
  kTooFewSeparators,
  kWrongUser,
  kBadNumber,
  kEmptyBody,
};

// Checks "topic SPACE plaintext" against the own user name and extracts the header and the body.
// header is reset first; numbers that were converted before a failure stay set (the keep-alive
// echo is recognised by its function id even though its body is empty).
EnvelopeResult ParseEnvelope(std::string_view text, std::string_view own_user, ResponseHeader& header,
                             std::string_view& body);

// Splits the body at every separator; every piece is a field, empty ones included.
void SplitBody(std::string_view body, std::vector<std::string_view>& fields);

// atoi on a field that is not terminated: leading white space, a sign, digits; anything else ends it.
std::int32_t FieldToInt(std::string_view field);
// atof in the "C" locale on a field that is not terminated.
double FieldToReal(std::string_view field);

}  // namespace tarnel
