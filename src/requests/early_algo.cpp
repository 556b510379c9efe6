// Early-generation algorithmic orders of S04, S05 and S07: their records, 94 requests and 108
// answer and push handlers, generated from the block table below and the export lists of the
// public header. These requests carry no tag.
#include <tarnel/early_algo.h>

#include <array>
#include <span>
#include <string_view>

#include "requests/order_handlers.h"
#include "requests/request.h"

namespace tarnel {
namespace {

using orders::Op;

// ---- Records -------------------------------------------------------------------------------

#define TXT(m) TARNEL_TEXT(R, m)
// FLG is used for the S05 and S07 flags and COD for the S04 flags. All five macros expect a local
// alias R naming the record type.
#define FLG(m) TARNEL_CHAR(R, m)
#define COD(m) TARNEL_CODE(R, m)
#define I32(m) TARNEL_INT(R, m)
#define DBL(m) TARNEL_REAL(R, m)

// S04 flags travel as the decimal value of their byte. TPOV sends all but its last member.
namespace s04twap {
using R = S04TwapOrderRecord;
// S04 TWAP sends and answers with this same list of twelve members.
constexpr Member kMembers[] = {TXT(text_1), TXT(text_2), TXT(text_3), COD(flag_1), COD(flag_2), TXT(text_4),
                            TXT(text_5), I32(int_1),  COD(flag_3), I32(int_2),  I32(int_3),  I32(int_4)};
}  // namespace s04twap
namespace s04tpov {
using R = S04TpovOrderRecord;
// Only the first six members go into the request, so flag_2 arrives in answers but is never sent.
constexpr Member kMembers[] = {TXT(text_1), TXT(text_2), TXT(text_3), COD(flag_1), I32(int_1), DBL(real_1), COD(flag_2)};
}  // namespace s04tpov

// The S05 and S07 records are sent in one order and come back in another.
namespace s05twap {
using R = S05TwapOrderRecord;
// The answer list inserts int_3, int_4, flag_3 and int_5 after int_2, which are answer-only
// members. That makes 17 request members against 21 answer members.
constexpr Member kRequest[] = {TXT(text_1), FLG(flag_1), TXT(text_2), FLG(flag_2), TXT(text_3),  TXT(text_4),
                               I32(int_1),  I32(int_2),  TXT(text_5), I32(int_6),  FLG(flag_4),  DBL(real_1),
                               TXT(text_6), TXT(text_7), TXT(text_8), TXT(text_9), TXT(text_10)};
constexpr Member kAnswer[] = {TXT(text_1), FLG(flag_1), TXT(text_2), FLG(flag_2), TXT(text_3), TXT(text_4),
                              I32(int_1),  I32(int_2),  I32(int_3),  I32(int_4),  FLG(flag_3), I32(int_5),
                              TXT(text_5), I32(int_6),  FLG(flag_4), DBL(real_1), TXT(text_6), TXT(text_7),
                              TXT(text_8), TXT(text_9), TXT(text_10)};
}  // namespace s05twap

namespace s05vwap {
using R = S05VwapOrderRecord;
// In the request, text_6 and text_7 follow int_2. In the answer they move up to follow int_1, and
// the same four answer-only members appear.
constexpr Member kRequest[] = {TXT(text_1), FLG(flag_1), TXT(text_2), FLG(flag_2), TXT(text_3),  TXT(text_4),
                               I32(int_1),  I32(int_2),  TXT(text_6), TXT(text_7), TXT(text_5),  I32(int_6),
                               FLG(flag_4), DBL(real_1), TXT(text_8), TXT(text_9), TXT(text_10), TXT(text_11),
                               TXT(text_12)};
constexpr Member kAnswer[] = {TXT(text_1), FLG(flag_1), TXT(text_2), FLG(flag_2),  TXT(text_3),  TXT(text_4),
                              I32(int_1),  TXT(text_6), TXT(text_7), I32(int_2),   I32(int_3),   I32(int_4),
                              FLG(flag_3), I32(int_5),  TXT(text_5), I32(int_6),   FLG(flag_4),  DBL(real_1),
                              TXT(text_8), TXT(text_9), TXT(text_10), TXT(text_11), TXT(text_12)};
}  // namespace s05vwap

// TPOV and TPOVVA; TWAPOV shares the record but sends text_3 and text_4 and answers with them last.
namespace s05tpov {
using R = S05TpovOrderRecord;
// TPOV requests leave out text_3 and text_4. The answer carries them after flag_2.
constexpr Member kRequest[] = {TXT(text_1), FLG(flag_1), TXT(text_2), FLG(flag_2), I32(int_1),  I32(int_7),
                               DBL(real_2), I32(int_2),  TXT(text_5), I32(int_6),  FLG(flag_4), DBL(real_1),
                               TXT(text_6), TXT(text_7), TXT(text_8), TXT(text_9), TXT(text_10)};
constexpr Member kAnswer[] = {TXT(text_1), FLG(flag_1), TXT(text_2), FLG(flag_2), TXT(text_3), TXT(text_4),
                              I32(int_1),  I32(int_7),  DBL(real_2), I32(int_2),  I32(int_3),  I32(int_4),
                              FLG(flag_3), I32(int_5),  TXT(text_5), I32(int_6),  FLG(flag_4), DBL(real_1),
                              TXT(text_6), TXT(text_7), TXT(text_8), TXT(text_9), TXT(text_10)};
// Here text_3 and text_4 are sent fifth and sixth, but the answer below returns them as its last
// two members.
constexpr Member kTwapovRequest[] = {TXT(text_1), FLG(flag_1), TXT(text_2), FLG(flag_2), TXT(text_3),
                                     TXT(text_4), I32(int_1),  I32(int_7),  DBL(real_2), I32(int_2),
                                     TXT(text_5), I32(int_6),  FLG(flag_4), DBL(real_1), TXT(text_6),
                                     TXT(text_7), TXT(text_8), TXT(text_9), TXT(text_10)};
constexpr Member kTwapovAnswer[] = {TXT(text_1), FLG(flag_1), TXT(text_2), FLG(flag_2), I32(int_1),  I32(int_7),
                                    DBL(real_2), I32(int_2),  I32(int_3),  I32(int_4),  FLG(flag_3), I32(int_5),
                                    TXT(text_5), I32(int_6),  FLG(flag_4), DBL(real_1), TXT(text_6), TXT(text_7),
                                    TXT(text_8), TXT(text_9), TXT(text_10), TXT(text_3), TXT(text_4)};
}  // namespace s05tpov

// The detail update sends text_2 first and is answered in the same order; query rows come in
// memory order.
namespace volume {
using R = VolumeRecord;
// The update sends text_2 before text_1. VolumeAck fills its record from this request list, so the
// update's answer is read in this same order.
constexpr Member kRequest[] = {TXT(text_2), TXT(text_1), I32(int_1)};
// This list follows memory order: text_1, int_1 at offset 32, text_2 at offset 36.
constexpr Member kAnswer[] = {TXT(text_1), I32(int_1), TXT(text_2)};
}  // namespace volume

#undef TXT
#undef FLG
#undef COD
#undef I32
#undef DBL

// S04 TWAP uses one member list for both directions.
constexpr RecordDesc kS04Twap{"S04TwapOrderRecord", sizeof(S04TwapOrderRecord), s04twap::kMembers, s04twap::kMembers};
// first(6) keeps the request one member shorter than the answer.
constexpr RecordDesc kS04Tpov{"S04TpovOrderRecord", sizeof(S04TpovOrderRecord), std::span(s04tpov::kMembers).first(6),
                              s04tpov::kMembers};
constexpr RecordDesc kS05Twap{"S05TwapOrderRecord", sizeof(S05TwapOrderRecord), s05twap::kRequest, s05twap::kAnswer};
constexpr RecordDesc kS05Vwap{"S05VwapOrderRecord", sizeof(S05VwapOrderRecord), s05vwap::kRequest, s05vwap::kAnswer};
constexpr RecordDesc kS05Tpov{"S05TpovOrderRecord", sizeof(S05TpovOrderRecord), s05tpov::kRequest, s05tpov::kAnswer};
// TWAPOV shares the record type and name with TPOV and differs only in its member lists.
constexpr RecordDesc kS05Twapov{"S05TpovOrderRecord", sizeof(S05TpovOrderRecord), s05tpov::kTwapovRequest,
                                s05tpov::kTwapovAnswer};
// One volume description serves the TWAP and VWAP volume requests of both S05 and S07.
constexpr RecordDesc kVolumeRecord{"VolumeRecord", sizeof(VolumeRecord), volume::kRequest, volume::kAnswer};

// Member counts of the answers, and the layout callers compile against.
static_assert(kS04Twap.answer.size() == 12 && kS04Tpov.answer.size() == 7);
// TWAPPLUS and VWAPPLUS reuse these same descriptions, so these counts hold for them too.
static_assert(kS05Twap.answer.size() == 21 && kS05Vwap.answer.size() == 23);
static_assert(kS05Tpov.answer.size() == 23 && kS05Twapov.answer.size() == 23);
static_assert(kS05Twap.request.size() == 17 && kS05Vwap.request.size() == 19);
static_assert(kS05Tpov.request.size() == 17 && kS05Twapov.request.size() == 19);
// These layout checks make a drift in the public header's structs fail here rather than misplace
// fields when records are filled.
static_assert(sizeof(S04TwapOrderRecord) == 136 && offsetof(S04TwapOrderRecord, flag_3) == 120);
static_assert(sizeof(S04TpovOrderRecord) == 120 && offsetof(S04TpovOrderRecord, flag_2) == 112);
static_assert(sizeof(S05TwapOrderRecord) == 256 && offsetof(S05TwapOrderRecord, reserved) == 104);
static_assert(sizeof(S05VwapOrderRecord) == 280 && offsetof(S05VwapOrderRecord, text_12) == 259);
static_assert(sizeof(S05TpovOrderRecord) == 272 && offsetof(S05TpovOrderRecord, real_2) == 200);
static_assert(sizeof(VolumeRecord) == 68 && offsetof(VolumeRecord, text_2) == 36);

// ---- Blocks --------------------------------------------------------------------------------

// After Stop, the TWAP and VWAP strategies of S05 and S07 have two volume queries (operations 6
// and 7); TWAP also has the volume-detail update (8).
enum VolumeOp : std::int32_t { kQryVolume = 6, kQryVolumeDetail = 7, kUptVolumeDetail = 8 };

// One strategy of one family: answer slots in operation order from first_slot, then the push slot.
struct Block {
  // These are matched as plain strings by BlockNamed against the stringized macro arguments of the
  // exports, so they must be spelled exactly as in the header's export lists.
  std::string_view family, strategy;
  std::int32_t base;  // function id of Add; operation n is base + n
  // The push handler registers under this id, which is separate from the base + n range.
  std::int32_t push_id;
  // push_slot must equal first_slot + kRegularOps + volume_ops; SlotsAreContiguous enforces this.
  std::uint16_t first_slot, push_slot;
  std::int32_t volume_ops;  // 0, 2 (the queries) or 3 (and the update)
  const RecordDesc* record;
};
// Rows are in slot order, not base order. For example, S05 TWAPOV comes first with base 15000040
// but slots 99 to 105.
constexpr Block kBlocks[] = {
    {"S04", "TWAP", 14000020, 94000001, 85, 91, 0, &kS04Twap},
    {"S04", "TPOV", 14000030, 94000002, 92, 98, 0, &kS04Tpov},
    {"S05", "TWAPOV", 15000040, 95000004, 99, 105, 0, &kS05Twapov},
    {"S05", "TPOV", 15000010, 95000002, 106, 112, 0, &kS05Tpov},
    {"S05", "TWAP", 15000020, 95000001, 113, 122, 3, &kS05Twap},
    {"S05", "TWAPPLUS", 15000050, 95000005, 123, 129, 0, &kS05Twap},
    {"S05", "VWAPPLUS", 15000060, 95000006, 130, 136, 0, &kS05Vwap},
    {"S05", "VWAP", 15000030, 95000003, 137, 145, 2, &kS05Vwap},
    {"S07", "TPOV", 17000010, 97000002, 167, 173, 0, &kS05Tpov},
    {"S07", "TPOVVA", 17000070, 97000006, 174, 180, 0, &kS05Tpov},
    {"S07", "TWAP", 17000020, 97000001, 181, 190, 3, &kS05Twap},
    {"S07", "TWAPPLUS", 17000050, 97000004, 191, 197, 0, &kS05Twap},
    {"S07", "VWAPPLUS", 17000060, 97000005, 198, 204, 0, &kS05Vwap},
    {"S07", "VWAP", 17000030, 97000003, 205, 213, 2, &kS05Vwap},
};

// Operations 0 through orders::kStop are the six regular ones: Add, Upt, Del, Qry, Run and Stop.
// The S04 TWAP row confirms the count, since 91 = 85 + 6 + 0.
constexpr std::int32_t kRegularOps = orders::kStop + 1;

// Each block must leave no gap and no overlap between its operation, volume and push slots.
// Otherwise the slot-by-slot fill of kEarlyAlgoHandlers would not end on push_slot.
constexpr bool SlotsAreContiguous() {
  for (const Block& b : kBlocks)
    if (b.push_slot != b.first_slot + kRegularOps + b.volume_ops) return false;
  return true;
}
// This check fails to compile if a row in kBlocks gets a slot wrong.
static_assert(SlotsAreContiguous());

// The volume-detail update answers with its acknowledgement and, on success, the volume record as
// the request sent it (fields 2, 3, 4: text_2, text_1, int_1), handed to the slot by value.
using VolumeAckSlot = void (*)(bool ok, std::int32_t platform, VolumeRecord record, const char* error_text);

// fields[0] carries the yes/no result. On yes, the record is filled from the remaining fields
// using the request member order. On no, fields[1], if present, becomes the error text. An empty
// body or any other result sets a fixed error.
void VolumeAck(DispatchContext& ctx, const Handler& h, const ResponseHeader& header,
               std::span<const std::string_view> fields) {
  // The record is zeroed here, so every failed answer hands the slot an all-zero record.
  VolumeRecord volume{};
  bool ok = false;
  if (fields.empty()) {
    CopyText(ctx.error, kTextSize, text::kBodyBlank);
  } else if (IsYes(fields[0])) {
    ok = true;
    FillRecord(&volume, h.record->request, fields.subspan(1));
  } else if (IsNo(fields[0])) {
    CopyText(ctx.error, kTextSize, fields.size() > 1 ? fields[1] : std::string_view{});
  } else {
    CopyText(ctx.error, kTextSize, text::kResultNotYN);
  }
  // The slot is invoked on both success and failure, but only if one is registered. Its registered
  // callback must match VolumeAckSlot, because the pointer is cast without a check.
  if (Slot slot = SlotAt(ctx, h.slot)) reinterpret_cast<VolumeAckSlot>(slot)(ok, header.platform_n, volume, ctx.error);
}

// Only the detail update (operation 8) needs the custom handler. The two volume queries, 6 and 7,
// are plain row answers over the volume record.
constexpr Handler VolumeHandler(const Block& b, std::int32_t op, std::uint16_t slot) {
  if (op == kUptVolumeDetail)
    return Handler{.func_id = b.base + op, .slot = slot, .shape = Shape::kCustom, .record = &kVolumeRecord,
                   .custom = VolumeAck};
  // Function ids follow the same base + n rule as the regular operations. For example, S07 TWAP's
  // detail query is 17000020 + 7 = 17000027.
  return orders::Rows(b.base + op, slot, kVolumeRecord);
}

// Each block contributes push_slot - first_slot + 1 handlers. That is 7 for each of the ten plain
// blocks, 10 for each of the two TWAP blocks and 9 for each of the two VWAP blocks, giving 70 + 20
// + 18 = 108.
constexpr std::size_t kHandlerCount = [] {
  std::size_t n = 0;
  for (const Block& b : kBlocks) n += static_cast<std::size_t>(b.push_slot - b.first_slot + 1);
  return n;
}();
// The count is pinned because the public header comment and the registration size both rely on it.
static_assert(kHandlerCount == 108);

// Handlers are laid out block by block, in the same slot order that SlotsAreContiguous verifies.
// For S05 TWAP this gives slots 113 to 118 for operations 0 to 5, slots 119 to 121 for ids
// 15000026 to 15000028, and slot 122 for push id 95000001.
constexpr auto kEarlyAlgoHandlers = [] {
  std::array<Handler, kHandlerCount> out{};
  std::size_t i = 0;
  for (const Block& b : kBlocks) {
    std::uint16_t slot = b.first_slot;
    for (std::int32_t op = 0; op < kRegularOps; ++op)
      out[i++] = orders::Operation(b.base, static_cast<Op>(op), slot++, *b.record);
    for (std::int32_t op = kQryVolume; op < kQryVolume + b.volume_ops; ++op) out[i++] = VolumeHandler(b, op, slot++);
    out[i++] = orders::Push(b.push_id, b.push_slot, *b.record);
  }
  return out;
}();
TARNEL_REGISTER_HANDLERS(kEarlyAlgoHandlers);

// This function is only reached from consteval callers. If no block matches, the throw cannot be
// evaluated at compile time, so a misspelled family or strategy fails the build.
constexpr const Block& BlockNamed(std::string_view family, std::string_view strategy) {
  for (const Block& b : kBlocks)
    if (b.family == family && b.strategy == strategy) return b;
  throw "no such block";
}

// The function id is the block's base plus the operation. For example, S05 TWAP's volume-detail
// update is 15000020 + 8 = 15000028.
consteval Export EarlyExport(const char* name, std::string_view family, std::string_view strategy, std::int32_t op) {
  return Export{name, BlockNamed(family, strategy).base + op};
}

// A TWAPPLUS order resolves to the same description object as TWAP, because both blocks point at
// kS05Twap.
consteval const RecordDesc& EarlyRecord(std::string_view family, std::string_view strategy) {
  return *BlockNamed(family, strategy).record;
}

}  // namespace
}  // namespace tarnel

// ---- Exports -------------------------------------------------------------------------------

#define TARNEL_EARLY_EXPORT(F, O, S, op) tarnel::EarlyExport("ReqCV_" #F "_" #O, #F, #S, op)
// S is used twice, in the exported name (for example, ReqCV_S05_AddTWAPOrder) and to look up the
// block. The export name and the block table therefore cannot drift apart.
#define TARNEL_EARLY_RECORD_OP(F, O, S, Rec, check)                                                       \
  int32_t ReqCV_##F##_##O##S##Order(const Rec* order, int32_t platform) {                                \
    return tarnel::SendRecord(TARNEL_EARLY_EXPORT(F, O##S##Order, S, tarnel::orders::k##O), "", order,     \
                              tarnel::EarlyRecord(#F, #S), platform, check);                              \
  }
// The order id goes out as the key, with an empty tag.
#define TARNEL_EARLY_KEY_OP(F, O, S, op)                                                  \
  int32_t ReqCV_##F##_##O(const char* order_id, int32_t platform) {                       \
    return tarnel::SendKey(TARNEL_EARLY_EXPORT(F, O, S, op), "", order_id, platform);     \
  }
// Each strategy gets six exports, one per regular operation. Add and Upt send the record,
// differing only in the check they pass: none for Add, kKeyText1 for Upt. Del, Run and Stop send
// an order id, and Qry sends nothing but the platform.
#define TARNEL_EARLY_DEFINE(F, S, Rec)                                                     \
  TARNEL_EARLY_RECORD_OP(F, Add, S, Rec, tarnel::Check::kNone)                             \
  TARNEL_EARLY_RECORD_OP(F, Upt, S, Rec, tarnel::Check::kKeyText1)                         \
  TARNEL_EARLY_KEY_OP(F, Del##S##Order, S, tarnel::orders::kDel)                             \
  int32_t ReqCV_##F##_Qry##S##Order(int32_t platform) {                                    \
    return tarnel::SendBare(TARNEL_EARLY_EXPORT(F, Qry##S##Order, S, tarnel::orders::kQry), "", platform); \
  }                                                                                        \
  TARNEL_EARLY_KEY_OP(F, Run##S##Order, S, tarnel::orders::kRun)                             \
  TARNEL_EARLY_KEY_OP(F, Stop##S##Order, S, tarnel::orders::kStop)
// Both TWAP and VWAP get the two volume queries, but only TWAP gets the detail update. This
// matches the volume_ops values of 3 and 2 in kBlocks.
#define TARNEL_EARLY_DEFINE_VOLUME(F)                                                                   \
  TARNEL_EARLY_KEY_OP(F, QryTWAPOrderVolume, TWAP, tarnel::kQryVolume)                                     \
  TARNEL_EARLY_KEY_OP(F, QryTWAPOrderVolumeDetail, TWAP, tarnel::kQryVolumeDetail)                         \
  TARNEL_EARLY_KEY_OP(F, QryVWAPOrderVolume, VWAP, tarnel::kQryVolume)                                     \
  TARNEL_EARLY_KEY_OP(F, QryVWAPOrderVolumeDetail, VWAP, tarnel::kQryVolumeDetail)                         \
  int32_t ReqCV_##F##_UptTWAPOrderVolumeDetail(const VolumeRecord* volume, int32_t platform) {          \
    return tarnel::SendRecord(TARNEL_EARLY_EXPORT(F, UptTWAPOrderVolumeDetail, TWAP, tarnel::kUptVolumeDetail), "", \
                              volume, tarnel::kVolumeRecord, platform);                                       \
  }

// Defined inside extern "C" so that a mismatch with the header's declarations fails to compile.
extern "C" {
// The header's export lists expand these macros once per family and strategy, so every definition
// here meets its extern "C" declaration.
TARNEL_EARLY_ALGO_ORDERS(TARNEL_EARLY_DEFINE)
TARNEL_EARLY_ALGO_VOLUMES(TARNEL_EARLY_DEFINE_VOLUME)
}
