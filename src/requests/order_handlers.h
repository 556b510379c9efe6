// The answers of every order-like family (algorithmic orders of both generations, grids,
// conditional orders, position management, debt repayment, MOM algorithm orders): acknowledged
// operations, query rows and state pushes, and the operation codes of the algorithmic families.
#pragma once

#include <cstdint>

#include "receive/dispatch.h"
#include "codec/record.h"
#include "texts.h"

namespace tarnel::orders {

// The last digit of an order request's function id.
enum Op : std::int32_t { kAdd = 0, kUpt = 1, kDel = 2, kQry = 3, kRun = 4, kStop = 5, kEnd = 6, kAddAndRun = 7 };

// Every order request except the query is acknowledged with a text.
constexpr Handler AnswerText(std::int32_t id, std::uint16_t slot, std::uint16_t kinds = kKind1) {
  return Handler{.func_id = id, .slot = slot, .shape = Shape::kAckText, .kinds = kinds};
}

// One row per message: the result field, then every member of the record; more fields are ignored.
constexpr Handler Rows(std::int32_t id, std::uint16_t slot, const RecordDesc& rec, std::uint16_t kinds = kKind1) {
  return Handler{.func_id = id, .slot = slot, .shape = Shape::kQueryRow, .kinds = kinds, .record = &rec,
                 .count = CountRule::kAtLeast,
                 .fields = static_cast<std::uint16_t>(rec.answer.size() + 1), .empty_text = text::kEmptyOrder};
}

// The order's state as the server pushes it: exactly one field per member.
constexpr Handler Push(std::int32_t id, std::uint16_t slot, const RecordDesc& rec, std::uint16_t kinds = kKind1) {
  return Handler{.func_id = id, .slot = slot, .shape = Shape::kRecord, .kinds = kinds, .record = &rec,
                 .count = CountRule::kExactly,
                 .fields = static_cast<std::uint16_t>(rec.answer.size())};
}

// The answer to one of the regular operations of an order strategy whose ids start at `base`.
constexpr Handler Operation(std::int32_t base, Op op, std::uint16_t slot, const RecordDesc& rec) {
  return op == kQry ? Rows(base + op, slot, rec) : AnswerText(base + op, slot);
}

}  // namespace tarnel::orders
