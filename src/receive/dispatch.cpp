/*
 * Routes one received response to the handler registered for its function id and kind, then
 * decodes its fields according to the handler's shape and calls the matching slot. Handler tables
 * are added through HandlerRegistration; the first lookup builds, once, a list sorted by function
 * id and an open-addressed table over it, so only tables registered before that lookup are ever
 * seen. Dispatch gates the kind, answers keep-alives, finds the handler, checks its record size
 * and hands over to Apply. Texts and records are written into the caller's DispatchContext and the
 * thread's reused buffers.
 */
#include "receive/dispatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/platform.h"
#include "runlog/runlog.h"
#include "texts.h"

namespace tarnel {
namespace {

// Kinds the dispatcher serves at all; any other kind is an unknown platform.
constexpr std::uint16_t kServedKinds = KindBit(1) | KindBit(5) | KindBit(8) | KindBit(9) | KindBit(11) | KindBit(12);
// A kind-1 message with this function id is reported as a keep-alive before any handler lookup.
constexpr std::int32_t kKeepAliveId = 88888888;

struct Registry {
  std::vector<std::span<const Handler>> tables;
  std::vector<const Handler*> sorted;  // by func_id, built on first lookup
  // Open addressing from func_id to its first entry in `sorted` (a run of equal ids follows it):
  // one probe or two per received message instead of a binary search over every handler.
  struct Slot {
    std::int32_t func_id;
    std::uint32_t first;  // kEmpty when unused
  };
  static constexpr std::uint32_t kEmpty = 0xffffffffu;
  std::vector<Slot> slots;
  // Table size minus one; the size is a power of two, so `& mask` wraps a probe index, e.g. 63 for
  // 64 slots.
  std::uint32_t mask = 0;
  std::once_flag built;
};

Registry& GetRegistry() {
  // Never destroyed: a receive thread may still dispatch while the process exits.
  static Registry* r = new Registry;
  return *r;
}

// Folds the high bits of the product into the low ones, because the mask keeps only the low bits.
std::uint32_t Hash(std::int32_t func_id) {
  const std::uint32_t h = static_cast<std::uint32_t>(func_id) * 2654435761u;
  return h ^ (h >> 16);
}

Registry& Built() {
  Registry& r = GetRegistry();
  // stable_sort keeps registration order within one func_id, so the handler registered first wins
  // a tie in FindHandler. The table is the smallest power of two of at least 16 and at least twice
  // the handler count: 20 handlers give 16, 32, then 64. Slots hold distinct ids only, so at most
  // half are used and every probe reaches an empty slot; with no handlers all 16 stay empty.
  std::call_once(r.built, [&r] {
    for (auto table : r.tables)
      for (const Handler& h : table) r.sorted.push_back(&h);
    std::stable_sort(r.sorted.begin(), r.sorted.end(),
                     [](const Handler* a, const Handler* b) { return a->func_id < b->func_id; });
    std::size_t size = 16;
    while (size < r.sorted.size() * 2) size *= 2;
    r.slots.assign(size, Registry::Slot{0, Registry::kEmpty});
    r.mask = static_cast<std::uint32_t>(size - 1);
    for (std::size_t i = 0; i < r.sorted.size(); ++i) {
      // Only the first entry of a run of equal ids gets a slot; FindHandler walks the run from
      // there.
      if (i > 0 && r.sorted[i - 1]->func_id == r.sorted[i]->func_id) continue;
      std::uint32_t at = Hash(r.sorted[i]->func_id) & r.mask;
      while (r.slots[at].first != Registry::kEmpty) at = (at + 1) & r.mask;
      r.slots[at] = {r.sorted[i]->func_id, static_cast<std::uint32_t>(i)};
    }
  });
  return r;
}

const std::vector<const Handler*>& Index() { return Built().sorted; }

void LogWithBuffer(const char* prefix, std::string_view buffer) {
  // The thread's line buffer is reused, so no allocation once it has grown.
  std::string& line = platform::ThreadBuffer(platform::Buffer::kLine);
  line.assign(prefix);
  line.append(buffer);
  LogText(std::string_view(line));
}

// The acknowledgement family of rules. `answer` receives field 2 on success (AckText, AckValue,
// echo), `error` the reason or the library's own text on failure. Returns ok.
bool AckRule(std::span<const std::string_view> fields, char* answer, char* error) {
  // Example: {"Y","done"} gives answer "done" and true; {"n"} gives an empty error and false;
  // {"X"} gives kResultNotYN.
  if (fields.empty()) {
    CopyText(error, kTextSize, text::kBodyBlank);
    return false;
  }
  const std::string_view second = fields.size() > 1 ? fields[1] : std::string_view{};
  if (IsYes(fields[0])) {
    if (answer != nullptr) CopyText(answer, kTextSize, second);
    return true;
  }
  if (IsNo(fields[0])) {
    CopyText(error, kTextSize, second);
    return false;
  }
  CopyText(error, kTextSize, text::kResultNotYN);
  return false;
}

// kNone accepts any field count; the others compare against h.fields.
bool CountFits(const Handler& h, std::size_t n) {
  switch (h.count) {
    case CountRule::kNone:
      return true;
    case CountRule::kExactly:
      return n == h.fields;
    case CountRule::kAtLeast:
      return n >= h.fields;
  }
  return false;
}

void ZeroRecord(DispatchContext& ctx, const Handler& h) {
  // Dispatch has already rejected records larger than kMaxRecordSize.
  if (h.record != nullptr) std::memset(ctx.record, 0, h.record->size);
}

void Fill(DispatchContext& ctx, const Handler& h, std::span<const std::string_view> fields) {
  if (h.record != nullptr) FillRecord(ctx.record, h.record->answer, fields);
}

// A false from CallSlot is reported as kNullSlot.
DispatchOutcome Called(bool called) { return called ? DispatchOutcome::kCalled : DispatchOutcome::kNullSlot; }

// Field 2 whole, terminated, in the receive thread's payload buffer (no width: payloads are the
// counter's texts and may be long).
const char* PayloadText(std::span<const std::string_view> fields) {
  // The returned pointer stays valid only until the next PayloadText or other use of this buffer
  // on the same thread.
  std::string& payload = platform::ThreadBuffer(platform::Buffer::kPayload);
  payload.assign(fields.size() > 1 ? fields[1] : std::string_view{});
  return payload.c_str();
}

DispatchOutcome QueryRule(DispatchContext& ctx, const Handler& h, const ResponseHeader& hdr,
                          std::span<const std::string_view> fields) {
  // Checks run in order: an empty result, an "N" refusal (upper case only here), the field count,
  // then the row. Two-key shapes take their key from field 2 and fill the record from field 3 on.
  const bool two = h.shape == Shape::kQueryRow2;
  auto call = [&](const char* key, const void* row, bool ok, const char* err, bool last) {
    return two ? CallSlot(ctx, h.slot, key, row, ok, hdr.platform_n, err, last)
               : CallSlot(ctx, h.slot, row, ok, hdr.platform_n, err, last);
  };
  // Zero rows: the empty text is logged and also passed as the final call's text, with ok true.
  if (hdr.total_n == 0 && hdr.index_n == 0) {
    LogText(h.empty_text);
    return Called(call(nullptr, nullptr, true, h.empty_text, true));
  }
  if (!fields.empty() && fields[0] == "N") {
    CopyText(ctx.error, h.reason_width, fields.size() > 1 ? fields[1] : std::string_view{});
    LogText(ctx.error);
    return Called(call(nullptr, nullptr, false, ctx.error, true));
  }
  if (!CountFits(h, fields.size())) {
    LogBadBody(h.func_id, fields.size());
    return DispatchOutcome::kBadBody;
  }
  ZeroRecord(ctx, h);
  auto rest = fields.subspan(1);
  if (two) {
    std::memset(ctx.key, 0, sizeof ctx.key);
    if (!rest.empty()) CopyText(ctx.key, h.key_width, rest[0]);
    rest = rest.empty() ? rest : rest.subspan(1);
  }
  Fill(ctx, h, rest);
  // Without a record descriptor the row is field 2 as text.
  const void* row = h.record != nullptr ? static_cast<const void*>(ctx.record) : PayloadText(fields);
  // last is true on the final row, e.g. index 3 of total 3.
  return Called(call(ctx.key, row, true, nullptr, hdr.index_n == hdr.total_n));
}

DispatchOutcome Apply(DispatchContext& ctx, const Handler& h, const ResponseHeader& hdr,
                      std::span<const std::string_view> fields) {
  // Cleared so a slot reads empty strings where the rule wrote nothing.
  ctx.text[0] = '\0';
  ctx.error[0] = '\0';
  switch (h.shape) {
    case Shape::kAck: {
      const bool ok = AckRule(fields, nullptr, ctx.error);
      return Called(CallSlot(ctx, h.slot, ok, hdr.platform_n, static_cast<const char*>(ctx.error)));
    }
    case Shape::kAckText: {
      const bool ok = AckRule(fields, ctx.text, ctx.error);
      return Called(CallSlot(ctx, h.slot, static_cast<const char*>(ctx.text), ok, hdr.platform_n,
                             static_cast<const char*>(ctx.error)));
    }
    case Shape::kAckEcho: {
      // The echo rule puts field 2 into one text on success and failure alike.
      bool ok = AckRule(fields, ctx.text, ctx.error);
      // On failure the reason takes the place of the echoed text.
      if (!ok) std::memcpy(ctx.text, ctx.error, kTextSize);
      return Called(CallSlot(ctx, h.slot, ok, hdr.platform_n, static_cast<const char*>(ctx.text)));
    }
    case Shape::kAckValue: {
      const bool ok = AckRule(fields, ctx.text, ctx.error);
      return Called(CallSlot(ctx, h.slot, ok, hdr.platform_n, static_cast<const char*>(ctx.text)));
    }
    case Shape::kLoadAck: {
      const bool ok = AckRule(fields, nullptr, ctx.error);
      // Load acknowledgements pass the header's function id rather than the platform number.
      return Called(CallSlot(ctx, h.slot, hdr.func_id_n, ok, static_cast<const char*>(ctx.error)));
    }
    case Shape::kQueryRow:
    case Shape::kQueryRow2:
      return QueryRule(ctx, h, hdr, fields);
    case Shape::kRecord:
    case Shape::kRecord2: {
      if (!CountFits(h, fields.size())) {
        LogBadBody(h.func_id, fields.size());
        return DispatchOutcome::kBadBody;
      }
      ZeroRecord(ctx, h);
      if (h.shape == Shape::kRecord) {
        Fill(ctx, h, fields);
        return Called(CallSlot(ctx, h.slot, static_cast<const void*>(ctx.record)));
      }
      // The first field is the key; the rest fill the record.
      std::memset(ctx.key, 0, sizeof ctx.key);
      CopyText(ctx.key, h.key_width, fields[0]);
      Fill(ctx, h, fields.subspan(1));
      return Called(CallSlot(ctx, h.slot, static_cast<const char*>(ctx.key), static_cast<const void*>(ctx.record)));
    }
    case Shape::kRecordAck: {
      ZeroRecord(ctx, h);
      // The record is zeroed first, so a refusal reaches the slot with an all-zero record.
      const bool ok = AckRule(fields, nullptr, ctx.error);
      if (ok) Fill(ctx, h, fields.subspan(1));
      return Called(CallSlot(ctx, h.slot, static_cast<const void*>(ctx.record), ok, static_cast<const char*>(ctx.error)));
    }
    case Shape::kCodeText: {
      if (!CountFits(h, fields.size())) {
        LogBadBody(h.func_id, fields.size());
        return DispatchOutcome::kBadBody;
      }
      // The code comes from field 1, and is 0 when there are no fields.
      const std::int32_t code = fields.empty() ? 0 : FieldToInt(fields[0]);
      return Called(CallSlot(ctx, h.slot, code, PayloadText(fields)));
    }
    case Shape::kCustom:
      // A custom handler does all of its own work, and the outcome is always kCalled.
      h.custom(ctx, h, hdr, fields);
      return DispatchOutcome::kCalled;
  }
  return DispatchOutcome::kNullSlot;
}

}  // namespace

// Only the span is kept and the index stores pointers into it, so the table must outlive every
// lookup.
HandlerRegistration::HandlerRegistration(std::span<const Handler> table) { GetRegistry().tables.push_back(table); }

// Probes from the hash until an empty slot; on the id's slot, scans its run for the first handler
// whose kind mask has this kind. E.g. id 7 registered for kind 1 and then kind 5: a kind-5 lookup
// skips the first entry.
const Handler* FindHandler(std::int32_t func_id, std::int32_t kind) {
  if (kind < 0 || kind > 15) return nullptr;
  const Registry& r = Built();
  for (std::uint32_t at = Hash(func_id) & r.mask;; at = (at + 1) & r.mask) {
    const Registry::Slot& slot = r.slots[at];
    if (slot.first == Registry::kEmpty) return nullptr;
    if (slot.func_id != func_id) continue;
    for (std::size_t i = slot.first; i < r.sorted.size() && r.sorted[i]->func_id == func_id; ++i)
      if ((r.sorted[i]->kinds & KindBit(kind)) != 0) return r.sorted[i];
    return nullptr;
  }
}

// Sorted by func_id; builds the index if no lookup has yet.
std::span<const Handler* const> AllHandlers() { return Index(); }

void LogBadBody(std::int32_t func_id, std::size_t count) {
  char line[64];
  // Written as prefix, id, ';', count; snprintf truncates at 64 bytes.
  std::snprintf(line, sizeof line, "%s%d;%zu", text::kBadBody, func_id, count);
  LogText(line);
}

bool IsYes(std::string_view f) { return f == "Y" || f == "y"; }
bool IsNo(std::string_view f) { return f == "N" || f == "n"; }

Slot SlotAt(const DispatchContext& ctx, int slot) {
  // Null when there is no slot table or the index is outside 0 to kSlotCount - 1.
  if (ctx.slots == nullptr || slot < 0 || slot >= kSlotCount) return nullptr;
  return (*ctx.slots)[static_cast<std::size_t>(slot)];
}

DispatchOutcome Dispatch(DispatchContext& ctx, const ResponseHeader& header, std::span<const std::string_view> fields,
                         std::string_view buffer) {
  const std::int32_t kind = header.kind_n;
  // The kind gate runs first, so an unserved kind is logged with the raw buffer even for the
  // keep-alive id.
  if (kind < 0 || kind > 15 || (kServedKinds & KindBit(kind)) == 0) {
    LogWithBuffer(text::kBadKind, buffer);
    return DispatchOutcome::kBadKind;
  }
  if (kind == 1 && header.func_id_n == kKeepAliveId) return DispatchOutcome::kKeepAlive;
  const Handler* h = FindHandler(header.func_id_n, kind);
  if (h == nullptr) {
    LogWithBuffer(text::kBadFunction, buffer);
    return DispatchOutcome::kBadFunction;
  }
  if (h->record != nullptr && h->record->size > kMaxRecordSize) {
    // A record that does not fit the receive buffer is never filled (the handler table test
    // keeps this from happening).
    LogBadBody(h->func_id, fields.size());
    return DispatchOutcome::kBadBody;
  }
  return Apply(ctx, *h, header, fields);
}

}  // namespace tarnel
