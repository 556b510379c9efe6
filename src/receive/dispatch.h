// The dispatcher: one table from function identifier to handler, and the answer rules that turn
// body fields into callback arguments. Pure: it needs no socket, only the parsed header, the body
// fields and a callback table, so tests and fuzzers drive it directly.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "codec/envelope.h"
#include "codec/record.h"
#include "transport/library.h"

namespace tarnel {

// The calling shapes of the callback slots.
enum class Shape : std::uint8_t {
  kAck,         // (ok, platform, error_text)                          acknowledgement rule
  kAckText,     // (answer_text, ok, platform, error_text)             acknowledgement-with-text rule
  kAckEcho,     // (ok, platform, text)                                echo rule
  kAckValue,    // (ok, platform, answer_text)                         acknowledgement-with-text, no error
  kLoadAck,     // (func_id, ok, error_text)                           acknowledgement rule
  kQueryRow,    // (row|null, ok, platform, error_text|null, last)     query rule; without a record
                //   the row is body field 2 as a text (the gateway lists)
  kQueryRow2,   // (key|null, row|null, ok, platform, error|null, last) query rule, key text first
  kRecord,      // (record)                                            push: fields from 1
  kRecord2,     // (key, record)                                       push: key field 1, record from 2
  kRecordAck,   // (record, ok, error_text)                            record-with-result rule
  kCodeText,    // (atoi(field 1), field 2)
  kCustom,      // the handler's own function decides (FlagRecord, VolumeAck)
};

enum class CountRule : std::uint8_t { kNone, kExactly, kAtLeast };

constexpr std::uint16_t KindBit(int kind) { return static_cast<std::uint16_t>(1u << kind); }
inline constexpr std::uint16_t kKind1 = KindBit(1);

struct DispatchContext;
struct Handler;
using CustomHandler = void (*)(DispatchContext& ctx, const Handler& h, const ResponseHeader& header,
                               std::span<const std::string_view> fields);

struct Handler {
  std::int32_t func_id = 0;
  std::uint16_t slot = 0;
  Shape shape = Shape::kAck;
  std::uint16_t kinds = kKind1;          // the header kinds under which this identifier is served
  const RecordDesc* record = nullptr;    // rows, pushes and record answers
  CountRule count = CountRule::kNone;    // body field count rule
  std::uint16_t fields = 0;              //   and its N
  const char* empty_text = nullptr;      // queries: the empty-answer text
  std::uint16_t reason_width = 1024;     // queries: reason buffer (32 or 1024 bytes)
  std::uint16_t key_width = 0;           // QueryRow2 / Record2: width of the key text
  CustomHandler custom = nullptr;        // Shape::kCustom
};

// Families register their tables at load time: TARNEL_REGISTER_HANDLERS(kBasketHandlers);
struct HandlerRegistration {
  explicit HandlerRegistration(std::span<const Handler> table);
};
#define TARNEL_REGISTER_HANDLERS_CAT2(a, b) a##b
#define TARNEL_REGISTER_HANDLERS_CAT(a, b) TARNEL_REGISTER_HANDLERS_CAT2(a, b)
#define TARNEL_REGISTER_HANDLERS(table) \
  static const ::tarnel::HandlerRegistration TARNEL_REGISTER_HANDLERS_CAT(tarnel_handlers_, __LINE__){table}

// The handler for an identifier under a kind, or null.
const Handler* FindHandler(std::int32_t func_id, std::int32_t kind);
// Every registered handler (for consistency checks).
std::span<const Handler* const> AllHandlers();

inline constexpr std::size_t kMaxRecordSize = 16384;
inline constexpr std::size_t kTextSize = 1024;

// Scratch storage of the receive thread, reused for every message.
struct DispatchContext {
  const SlotTable* slots = nullptr;
  alignas(16) unsigned char record[kMaxRecordSize];
  char text[kTextSize];
  char error[kTextSize];
  char key[kTextSize];
};

enum class DispatchOutcome {
  kCalled,       // one slot called
  kNullSlot,     // parsed; the slot is empty
  kKeepAlive,    // the keep-alive echo, dropped silently
  kBadKind,      // "!无效平台消息:"
  kBadFunction,  // "!无效功能消息:"
  kBadBody,      // "!无效数据体:"
};

// Selects the handler by kind and function id and applies its rule; `buffer` is the received text
// for the log lines.
DispatchOutcome Dispatch(DispatchContext& ctx, const ResponseHeader& header, std::span<const std::string_view> fields,
                         std::string_view buffer);

// Building blocks for custom handlers.
void LogBadBody(std::int32_t func_id, std::size_t count);
bool IsYes(std::string_view f);
bool IsNo(std::string_view f);
Slot SlotAt(const DispatchContext& ctx, int slot);

template <typename... Args>
bool CallSlot(const DispatchContext& ctx, int slot, Args... args) {
  Slot s = SlotAt(ctx, slot);
  if (s == nullptr) return false;
  reinterpret_cast<void (*)(Args...)>(s)(args...);
  return true;
}

}  // namespace tarnel
