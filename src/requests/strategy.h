// Pieces shared by the strategy families (orders, grids, conditional orders, position management,
// debt repayment): a record is listed once, in answer order, with the members that only the server
// fills marked; a family's answer and push slots come from one plan of its slot block; and every
// export is a one-line macro use naming its recipe.
//
// Why one list serves both directions: in these records the request body is the answer order with
// the server-filled members left out, so keeping two hand-written lists would only invite drift.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "receive/dispatch.h"
#include "requests/order_handlers.h"
#include "codec/record.h"
#include "requests/request.h"

namespace tarnel {

// ---- Answer and push slots -------------------------------------------------------------------

enum class Reply : std::uint8_t {
  kAck,   // AckText, acknowledgement-with-text rule
  kRows,  // QueryRow: at least members + 1 fields, "查询条件单为空" when empty
  kPush,  // Record: exactly as many fields as the record has members
};

// One slot of a family's block, in slot order: the operation code that is added to the family's
// base identifier, the reply, and (rows only) a record other than the family's own.
struct SlotUse {
  std::int32_t code;
  Reply reply;
  const RecordDesc* rows = nullptr;
};

constexpr Handler FamilyHandler(std::int32_t id, std::uint16_t slot, Reply reply, const RecordDesc& rec) {
  switch (reply) {
    case Reply::kAck:
      return orders::AnswerText(id, slot);
    case Reply::kRows:
      return orders::Rows(id, slot, rec);
    case Reply::kPush:
      break;
  }
  return orders::Push(id, slot, rec);
}

// A family's handlers: slot first_slot + i serves plan[i]; the push arrives as push_id.
template <std::size_t N>
constexpr std::array<Handler, N> FamilyHandlers(std::int32_t base, std::uint16_t first_slot, const SlotUse (&plan)[N],
                                                const RecordDesc& record, std::int32_t push_id) {
  std::array<Handler, N> t{};
  for (std::size_t i = 0; i < N; ++i) {
    const SlotUse& u = plan[i];
    const auto slot = static_cast<std::uint16_t>(first_slot + i);
    const std::int32_t id = u.reply == Reply::kPush ? push_id : base + u.code;
    t[i] = FamilyHandler(id, slot, u.reply, u.rows != nullptr ? *u.rows : record);
  }
  return t;
}

}  // namespace tarnel

// Registers the handlers of family F (file scope).
#define TARNEL_FAMILY_HANDLERS(F, base, first_slot, plan, desc, push_id)                                \
  static constexpr auto tarnel_##F##_handlers = ::tarnel::FamilyHandlers(base, first_slot, plan, desc, push_id); \
  TARNEL_REGISTER_HANDLERS(tarnel_##F##_handlers)

// ---- One-line exports (name without the ReqCV_ prefix) -----------------------------------------

// tag, record, platform: the record's request members.
#define TARNEL_EXPORT_RECORD(name, id, Rec, desc, check)                                          \
  int32_t ReqCV_##name(const char* tag, const Rec* record, int32_t platform) {                    \
    return ::tarnel::SendRecord({"ReqCV_" #name, id}, tag, record, desc, platform, ::tarnel::Check::check); \
  }
// tag, key, platform: ":#:" + key, refused when the key is null or empty.
#define TARNEL_EXPORT_KEY(name, id)                                       \
  int32_t ReqCV_##name(const char* tag, const char* key, int32_t platform) { \
    return ::tarnel::SendKey({"ReqCV_" #name, id}, tag, key, platform);   \
  }
// tag, platform: a lone ":#:".
#define TARNEL_EXPORT_BARE(name, id) \
  int32_t ReqCV_##name(const char* tag, int32_t platform) { return ::tarnel::SendBare({"ReqCV_" #name, id}, tag, platform); }

// The operations of the order-like families under their usual codes: Add 0, Upt 1 (refused without
// a key), Del 2, Qry 3, Run 4, End 6, AddAndRun 7. A family with Stop (code 5) adds it itself.
#define TARNEL_EXPORT_ORDER_OPS(F, Noun, base, Rec, desc)                \
  TARNEL_EXPORT_RECORD(F##_Add##Noun, base + 0, Rec, desc, kNone)       \
  TARNEL_EXPORT_RECORD(F##_Upt##Noun, base + 1, Rec, desc, kKeyText1)   \
  TARNEL_EXPORT_KEY(F##_Del##Noun, base + 2)                            \
  TARNEL_EXPORT_BARE(F##_Qry##Noun, base + 3)                           \
  TARNEL_EXPORT_KEY(F##_Run##Noun, base + 4)                            \
  TARNEL_EXPORT_KEY(F##_End##Noun, base + 6)                            \
  TARNEL_EXPORT_RECORD(F##_AddAndRun##Noun, base + 7, Rec, desc, kNone)
