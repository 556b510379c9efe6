// The pass-through gateway shared by the deep-order, MOM and stock-option families: the caller's
// body, already in the counter's own format, travels unchanged after one separator under the
// gateway kinds, and the counter's answers come back as payload texts the library never parses.
// Each family is one table with a line per export; the macros below turn a line into its answer
// handler and into the export itself.
#pragma once

#include <cstdint>

#include "receive/dispatch.h"
#include "requests/request.h"
#include "texts.h"

namespace tarnel::gateway {

enum class Reply : std::uint8_t {
  kAck,    // echo rule: field 2 is the message text on success and failure alike
  kList,   // one call per entry, the entry being body field 2 whole
};

// Header of the export's kind, one separator, the body as given. A null tag or body, or a body
// that would pass the chunk limit, is refused.
int SendPassThrough(const Export& e, const char* tag, const char* body, std::int32_t platform);

// Answers are served only under the kind the request went out with.
constexpr Handler Answer(std::int32_t kind, std::int32_t func_id, std::uint16_t slot, Reply reply) {
  if (reply == Reply::kList)
    return Handler{.func_id = func_id, .slot = slot, .shape = Shape::kQueryRow, .kinds = KindBit(kind),
                   .count = CountRule::kAtLeast, .fields = 2, .empty_text = text::kEmptyGateway};
  return Handler{.func_id = func_id, .slot = slot, .shape = Shape::kAckEcho, .kinds = KindBit(kind)};
}

// The counters' own pushes: (code of field 1, payload of field 2).
constexpr Handler Push(std::int32_t func_id, std::uint16_t slot) {
  return Handler{.func_id = func_id, .slot = slot, .shape = Shape::kCodeText, .kinds = KindBit(kKindGateway),
                 .count = CountRule::kAtLeast, .fields = 2};
}

}  // namespace tarnel::gateway

// A family table line: X(export name, kind constant, function id, answer slot, Reply member).
#define TARNEL_GATEWAY_HANDLER(name, kind, id, slot, reply) \
  ::tarnel::gateway::Answer(::tarnel::kind, id, slot, ::tarnel::gateway::Reply::reply),

#define TARNEL_GATEWAY_EXPORT(name, kind, id, slot, reply)                                              \
  int32_t name(const char* tag, const char* body, int32_t platform) {                                   \
    return ::tarnel::gateway::SendPassThrough({#name, id, ::tarnel::kind}, tag, body, platform);        \
  }

// A whole family from its table: the answer handlers (plus any pushes given after the table),
// registered with the dispatcher, and one export per line.
#define TARNEL_GATEWAY_FAMILY(table, ...)                                            \
  namespace tarnel {                                                                 \
  namespace {                                                                        \
  constexpr Handler k##table[] = {table(TARNEL_GATEWAY_HANDLER) __VA_ARGS__};        \
  TARNEL_REGISTER_HANDLERS(k##table);                                                \
  }                                                                                  \
  }                                                                                  \
  table(TARNEL_GATEWAY_EXPORT)
