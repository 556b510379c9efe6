// Instruments, combination orders, fee parameters and the request-id map of S01, S02, S03, S06.
#include <tarnel/instruments.h>

#include <cstddef>
#include <iterator>

#include "receive/dispatch.h"
#include "requests/request.h"
#include "texts.h"

namespace tarnel {
namespace {

// ---- Records -------------------------------------------------------------------------------

// The server takes the two flags of an instrument the other way round from how it answers them.
constexpr Member kInstrumentWire[] = {
    TARNEL_TEXT(InstrumentRecord, text_1), TARNEL_TEXT(InstrumentRecord, text_2), TARNEL_TEXT(InstrumentRecord, text_3),
    TARNEL_TEXT(InstrumentRecord, text_4), TARNEL_CHAR(InstrumentRecord, flag_2), TARNEL_CHAR(InstrumentRecord, flag_1),
    TARNEL_INT(InstrumentRecord, int_1),   TARNEL_INT(InstrumentRecord, int_2),
};
// Same eight members as kInstrumentWire but with flag_1 before flag_2. None of the six doubles
// appears here, so a query row fills only texts, flags and integers. The S01 and S06 query
// handlers expect 9 fields: these eight plus one.
constexpr Member kInstrumentAnswer[] = {
    TARNEL_TEXT(InstrumentRecord, text_1), TARNEL_TEXT(InstrumentRecord, text_2), TARNEL_TEXT(InstrumentRecord, text_3),
    TARNEL_TEXT(InstrumentRecord, text_4), TARNEL_CHAR(InstrumentRecord, flag_1), TARNEL_CHAR(InstrumentRecord, flag_2),
    TARNEL_INT(InstrumentRecord, int_1),   TARNEL_INT(InstrumentRecord, int_2),
};
// The state push carries the members in memory order up to the last double, no integers.
constexpr Member kInstrumentPush[] = {
    TARNEL_TEXT(InstrumentRecord, text_1), TARNEL_TEXT(InstrumentRecord, text_2), TARNEL_TEXT(InstrumentRecord, text_3),
    TARNEL_TEXT(InstrumentRecord, text_4), TARNEL_CHAR(InstrumentRecord, flag_1), TARNEL_CHAR(InstrumentRecord, flag_2),
    TARNEL_REAL(InstrumentRecord, real_1), TARNEL_REAL(InstrumentRecord, real_2), TARNEL_REAL(InstrumentRecord, real_3),
    TARNEL_REAL(InstrumentRecord, real_4), TARNEL_REAL(InstrumentRecord, real_5), TARNEL_REAL(InstrumentRecord, real_6),
};
// AddInstrument and UptInstrument of S01 and S06 write kInstrumentWire, and query answers read
// kInstrumentAnswer. The same InstrumentRecord therefore goes out with flag_2 first and comes back
// with flag_1 first.
constexpr RecordDesc kInstrument{"InstrumentRecord", sizeof(InstrumentRecord), kInstrumentWire, kInstrumentAnswer};
// Same struct, but with no request members. Only the push handlers 91000001 and 96000001 use it,
// each expecting exactly 12 fields, one per kInstrumentPush member. The doubles reach the caller
// through pushes, while int_1 and int_2 arrive only in query rows.
constexpr RecordDesc kInstrumentState{"InstrumentRecord", sizeof(InstrumentRecord), {}, kInstrumentPush};

// S02 requests carry just flag_1 and text_2. Both ReqCV_S02_AddInstrument and
// ReqCV_S02_DelInstrument send the whole record through this list, so a delete is also identified
// by those two members.
constexpr Member kS02InstrumentWire[] = {TARNEL_CHAR(S02InstrumentRecord, flag_1), TARNEL_TEXT(S02InstrumentRecord, text_2)};
// Nine members. The S02 instrument query handler asks for 10 fields, these nine plus one.
constexpr Member kS02InstrumentAnswer[] = {
    TARNEL_CHAR(S02InstrumentRecord, flag_1), TARNEL_TEXT(S02InstrumentRecord, text_2),
    TARNEL_TEXT(S02InstrumentRecord, text_3), TARNEL_REAL(S02InstrumentRecord, real_1),
    TARNEL_REAL(S02InstrumentRecord, real_2), TARNEL_REAL(S02InstrumentRecord, real_3),
    TARNEL_REAL(S02InstrumentRecord, real_4), TARNEL_REAL(S02InstrumentRecord, real_5),
    TARNEL_CHAR(S02InstrumentRecord, flag_2),
};
constexpr RecordDesc kS02Instrument{"S02InstrumentRecord", sizeof(S02InstrumentRecord), kS02InstrumentWire,
                                    kS02InstrumentAnswer};

// Six members ending with real_1. The S03 instrument query expects 7 fields, one more than this
// list.
constexpr Member kS03InstrumentAnswer[] = {
    TARNEL_TEXT(S03InstrumentRecord, text_1), TARNEL_TEXT(S03InstrumentRecord, text_2),
    TARNEL_TEXT(S03InstrumentRecord, text_3), TARNEL_CHAR(S03InstrumentRecord, flag_1),
    TARNEL_CHAR(S03InstrumentRecord, flag_2), TARNEL_REAL(S03InstrumentRecord, real_1),
};
// Requests send the answer's members but the last.
constexpr RecordDesc kS03Instrument{"S03InstrumentRecord", sizeof(S03InstrumentRecord),
                                    std::span<const Member>(kS03InstrumentAnswer, 5), kS03InstrumentAnswer};

// Used by AddCombOrder and ManualCombOrder of S01 and S06. Of the nine answer members it sends
// five, so int_2, flag_3, int_3 and real_2 are only ever filled by the server.
constexpr Member kCombOrderWire[] = {
    TARNEL_TEXT(CombOrderRecord, text_1), TARNEL_CHAR(CombOrderRecord, flag_1), TARNEL_INT(CombOrderRecord, int_1),
    TARNEL_REAL(CombOrderRecord, real_1), TARNEL_CHAR(CombOrderRecord, flag_4),
};
// Upt follows the order's name with the first four members of Add.
constexpr std::span<const Member> kCombOrderUptWire{kCombOrderWire, 4};
// Nine members, as the std::size assertion checks. NamedQuery asks for 11 fields: these nine, the
// result field and the order's name. The kRecord2 push asks for exactly 10.
constexpr Member kCombOrderAnswer[] = {
    TARNEL_TEXT(CombOrderRecord, text_1), TARNEL_CHAR(CombOrderRecord, flag_1), TARNEL_INT(CombOrderRecord, int_1),
    TARNEL_INT(CombOrderRecord, int_2),   TARNEL_REAL(CombOrderRecord, real_1), TARNEL_CHAR(CombOrderRecord, flag_3),
    TARNEL_INT(CombOrderRecord, int_3),   TARNEL_CHAR(CombOrderRecord, flag_4), TARNEL_REAL(CombOrderRecord, real_2),
};
// One descriptor serves S01 and S06 alike: their AddCombOrder and ManualCombOrder requests, the
// NamedQuery handlers 11000033 and 16000033, and the pushes 91000002 and 96000002.
constexpr RecordDesc kCombOrder{"CombOrderRecord", sizeof(CombOrderRecord), kCombOrderWire, kCombOrderAnswer};

// Differs from kCombOrderWire only by sending flag_2 right after flag_1, six members against five.
// S03 callers must therefore fill flag_2, which S01 and S06 never send.
constexpr Member kS03CombOrderWire[] = {
    TARNEL_TEXT(CombOrderRecord, text_1), TARNEL_CHAR(CombOrderRecord, flag_1), TARNEL_CHAR(CombOrderRecord, flag_2),
    TARNEL_INT(CombOrderRecord, int_1),   TARNEL_REAL(CombOrderRecord, real_1), TARNEL_CHAR(CombOrderRecord, flag_4),
};
// Adds flag_2 to the nine members of kCombOrderAnswer, giving ten. The S03 query handler expects
// 12 fields and its push 11, each one more than the S01 counts of 11 and 10.
constexpr Member kS03CombOrderAnswer[] = {
    TARNEL_TEXT(CombOrderRecord, text_1), TARNEL_CHAR(CombOrderRecord, flag_1), TARNEL_CHAR(CombOrderRecord, flag_2),
    TARNEL_INT(CombOrderRecord, int_1),   TARNEL_INT(CombOrderRecord, int_2),   TARNEL_REAL(CombOrderRecord, real_1),
    TARNEL_CHAR(CombOrderRecord, flag_3), TARNEL_INT(CombOrderRecord, int_3),   TARNEL_CHAR(CombOrderRecord, flag_4),
    TARNEL_REAL(CombOrderRecord, real_2),
};
// Same CombOrderRecord type and size as kCombOrder; only the member lists differ.
// ReqCV_S03_AddCombOrder and ReqCV_S03_ManualCombOrder both send through it.
constexpr RecordDesc kS03CombOrder{"CombOrderRecord", sizeof(CombOrderRecord), kS03CombOrderWire, kS03CombOrderAnswer};

// S02 has its own record type. Its Manual request takes entries 2 to 6 of this list: text_2,
// flag_1, int_1, real_1 and flag_2. text_1, int_2, int_3 and flag_3 therefore arrive only in
// answers. The S02 query expects 10 fields and its push exactly 9, one per member.
constexpr Member kS02CombOrderAnswer[] = {
    TARNEL_TEXT(S02CombOrderRecord, text_1), TARNEL_TEXT(S02CombOrderRecord, text_2),
    TARNEL_CHAR(S02CombOrderRecord, flag_1), TARNEL_INT(S02CombOrderRecord, int_1),
    TARNEL_REAL(S02CombOrderRecord, real_1), TARNEL_CHAR(S02CombOrderRecord, flag_2),
    TARNEL_INT(S02CombOrderRecord, int_2),   TARNEL_INT(S02CombOrderRecord, int_3),
    TARNEL_CHAR(S02CombOrderRecord, flag_3),
};
// Manual sends members 2 to 6.
constexpr RecordDesc kS02CombOrder{"S02CombOrderRecord", sizeof(S02CombOrderRecord),
                                   std::span<const Member>(kS02CombOrderAnswer + 1, 5), kS02CombOrderAnswer};

// One list serves both directions. The fee query expects 5 fields, these four plus one. Every
// entry of an AddFeeParam or UptFeeParam call is sent with all four members.
constexpr Member kFeeParamMembers[] = {
    TARNEL_TEXT(FeeParamRecord, text_1), TARNEL_TEXT(FeeParamRecord, text_2), TARNEL_CHAR(FeeParamRecord, flag_1),
    TARNEL_REAL(FeeParamRecord, real_1),
};
// A delete names its fee parameter by the two texts.
constexpr std::span<const Member> kFeeParamKeys{kFeeParamMembers, 2};
constexpr RecordDesc kFeeParam{"FeeParamRecord", sizeof(FeeParamRecord), kFeeParamMembers, kFeeParamMembers};

// Answer only: ReqCV_S01_QryReqIDMap sends no record, and its handler takes 3 fields, the two
// texts plus one.
constexpr Member kReqIdMapAnswer[] = {TARNEL_TEXT(ReqIdMapRecord, text_1), TARNEL_TEXT(ReqIdMapRecord, text_2)};
constexpr RecordDesc kReqIdMap{"ReqIdMapRecord", sizeof(ReqIdMapRecord), {}, kReqIdMapAnswer};

// The layouts front ends compiled against this header rely on.
static_assert(offsetof(InstrumentRecord, flag_2) == 129 && offsetof(InstrumentRecord, real_1) == 136 &&
              offsetof(InstrumentRecord, int_1) == 184 && sizeof(InstrumentRecord) == 192);
// real_1 at 96 and flag_2 at 136 leave 40 bytes, room for the five doubles real_1 to real_5. A
// size of 144 leaves 7 bytes after flag_2.
static_assert(offsetof(S02InstrumentRecord, text_2) == 33 && offsetof(S02InstrumentRecord, real_1) == 96 &&
              offsetof(S02InstrumentRecord, flag_2) == 136 && sizeof(S02InstrumentRecord) == 144);
// text_2 at 34 and text_3 at 65 give text_2 31 bytes. real_1 at 96 with a size of 104 makes it the
// struct's last 8 bytes.
static_assert(offsetof(S03InstrumentRecord, text_2) == 34 && offsetof(S03InstrumentRecord, text_3) == 65 &&
              offsetof(S03InstrumentRecord, real_1) == 96 && sizeof(S03InstrumentRecord) == 104);
// The S01, S03 and S06 descriptors all read this one layout. real_2 at 72 with a size of 80 is its
// last member.
static_assert(offsetof(CombOrderRecord, int_1) == 36 && offsetof(CombOrderRecord, real_1) == 48 &&
              offsetof(CombOrderRecord, int_3) == 60 && offsetof(CombOrderRecord, real_2) == 72 &&
              sizeof(CombOrderRecord) == 80);
// flag_3 at 92 with a size of 96 leaves 3 bytes after the last member.
static_assert(offsetof(S02CombOrderRecord, int_1) == 68 && offsetof(S02CombOrderRecord, flag_2) == 80 &&
              offsetof(S02CombOrderRecord, flag_3) == 92 && sizeof(S02CombOrderRecord) == 96);
static_assert(offsetof(FeeParamRecord, real_1) == 72 && sizeof(FeeParamRecord) == 80 && sizeof(ReqIdMapRecord) == 64);
// These counts fix the field numbers written into kInstrumentHandlers. kInstrumentState pushes
// take 12, kCombOrder takes 11 in queries and 10 in pushes, kS03CombOrder takes 12 and 11, and
// kS02CombOrder takes 10 and 9. Adding a member means changing the handler entries as well.
static_assert(std::size(kInstrumentPush) == 12 && std::size(kCombOrderAnswer) == 9 &&
              std::size(kS03CombOrderAnswer) == 10 && std::size(kS02CombOrderAnswer) == 9);

// ---- Request recipes -----------------------------------------------------------------------

// A query text may be absent: the query then carries an empty field.
int SendQuery(const Export& e, const char* text, std::int32_t platform) {
  // Only a null pointer takes the bare path. A non-null pointer, even to an empty string, is
  // handed to SendTexts as a one-element list.
  return text != nullptr ? SendTexts(e, "", platform, {text}) : SendBare(e, "", platform);
}

// The order's name, then the record's update members; the name is required.
int SendNamedRecord(const Export& e, const char* name, const CombOrderRecord* record, std::int32_t platform) {
  // All checks run before a Message exists, so a null or empty name or a null record is refused
  // without building anything.
  if (name == nullptr || *name == '\0' || record == nullptr) return Refuse(e.name);
  Message m;
  // Common has to succeed before any text is appended. The name is appended straight after it so
  // that it comes before every record member.
  if (!m.Common(platform, e.func_id, "")) return Refuse(e.name);
  AppendText(m.text(), std::string_view(name));
  // kCombOrderUptWire writes only text_1, flag_1, int_1 and real_1; flag_4 of the Add list is left
  // out. Because || stops at the first failure, BodyFits is checked only after the record has been
  // written.
  if (!m.Record(record, kCombOrderUptWire) || !m.BodyFits()) return Refuse(e.name);
  return m.Send();
}

// Every record in one message, each formatted as a chunk of its own.
int SendFees(const Export& e, const FeeParamRecord* records, std::int32_t count, std::span<const Member> members,
             std::int32_t platform) {
  if (records == nullptr || count < 1) return Refuse(e.name);
  Message m;
  if (!m.Common(platform, e.func_id, "")) return Refuse(e.name);
  // The members span decides what each record contributes: all four kFeeParamMembers for Add and
  // Upt, only the two texts of kFeeParamKeys for Del. A single failing record refuses the whole
  // call before Send is reached.
  for (std::int32_t i = 0; i < count; ++i)
    if (!m.Record(&records[i], members)) return Refuse(e.name);
  return m.Send();
}

// ---- Answers and pushes --------------------------------------------------------------------

constexpr Handler Ack(std::int32_t id, std::uint16_t slot, Shape shape = Shape::kAckText) {
  // Shape defaults to kAckText. Only the fee-parameter acknowledgements (ids ending 40 to 42 in
  // S01 and S06) pass kAck.
  return Handler{.func_id = id, .slot = slot, .shape = shape};
}
// Every query of these strategies cuts a refusal's reason to 31 characters.
constexpr Handler Query(std::int32_t id, std::uint16_t slot, const RecordDesc& rec, std::uint16_t fields,
                        const char* empty) {
  // Unlike orders::Rows, the field count comes from each entry rather than from the record.
  // kAtLeast still accepts rows that carry more fields than that.
  return Handler{.func_id = id, .slot = slot, .shape = Shape::kQueryRow, .record = &rec,
                 .count = CountRule::kAtLeast, .fields = fields, .empty_text = empty, .reason_width = 32};
}
// Combination-order queries hand the order's name (field 2) beside the record.
constexpr Handler NamedQuery(std::int32_t id, std::uint16_t slot, const RecordDesc& rec, std::uint16_t fields) {
  // Only the shape and the key width change. The field count, the 32-wide reason and kEmptyOrder
  // all come from Query, and the name is given a width of 1024, against 32 in Push.
  Handler h = Query(id, slot, rec, fields, text::kEmptyOrder);
  h.shape = Shape::kQueryRow2;
  h.key_width = 1024;
  return h;
}
constexpr Handler Push(std::int32_t id, std::uint16_t slot, const RecordDesc& rec, std::uint16_t fields,
                       Shape shape = Shape::kRecord) {
  // kExactly makes the field count strict, unlike the queries. No empty text or reason width is
  // set, and the key width is 32.
  return Handler{.func_id = id, .slot = slot, .shape = shape, .record = &rec, .count = CountRule::kExactly,
                 .fields = fields, .key_width = 32};
}

// Each entry maps an id to a callback slot, and slots do not always follow id order. In S01, Upt
// 11000021 answers at slot 23 and Del 11000022 at slot 22; the fee Upt 11000041 and Del 11000042
// swap in the same way (35 and 34). S06 repeats both swaps at 152/151 and 163/162. The push ids
// 91000001 and 91000002 match no request.
constexpr Handler kInstrumentHandlers[] = {
    // S01
    Ack(11000020, 21), Ack(11000021, 23), Ack(11000022, 22), Query(11000023, 24, kInstrument, 9, text::kEmptyInstrument),
    Ack(11000030, 25), Ack(11000031, 26), Ack(11000032, 27), NamedQuery(11000033, 28, kCombOrder, 11),
    Ack(11000034, 29), Ack(11000035, 30), Ack(11000036, 31),
    Ack(11000040, 33, Shape::kAck), Ack(11000041, 35, Shape::kAck), Ack(11000042, 34, Shape::kAck),
    Query(11000043, 36, kFeeParam, 5, text::kEmptyFee),
    Query(11000051, 32, kReqIdMap, 3, text::kEmptyReqIdMap),
    Push(91000001, 48, kInstrumentState, 12), Push(91000002, 49, kCombOrder, 10, Shape::kRecord2),
    // S02
    Ack(12000010, 63), Ack(12000012, 64), Query(12000013, 66, kS02Instrument, 10, text::kEmptyInstrument),
    Ack(12000020, 67), Query(12000021, 68, kS02CombOrder, 10, text::kEmptyOrder),
    Push(92000002, 70, kS02CombOrder, 9),
    // S03
    Ack(13000010, 71), Ack(13000012, 72), Query(13000013, 73, kS03Instrument, 7, text::kEmptyInstrument),
    Ack(13000020, 74), Ack(13000022, 75), NamedQuery(13000023, 76, kS03CombOrder, 12),
    Ack(13000024, 77), Ack(13000025, 78), Ack(13000026, 79),
    Push(93000002, 80, kS03CombOrder, 11, Shape::kRecord2),
    // S06
    Ack(16000020, 150), Ack(16000021, 152), Ack(16000022, 151), Query(16000023, 153, kInstrument, 9, text::kEmptyInstrument),
    Ack(16000030, 154), Ack(16000031, 155), Ack(16000032, 156), NamedQuery(16000033, 157, kCombOrder, 11),
    Ack(16000034, 158), Ack(16000035, 159), Ack(16000036, 160),
    Ack(16000040, 161, Shape::kAck), Ack(16000041, 163, Shape::kAck), Ack(16000042, 162, Shape::kAck),
    Query(16000043, 164, kFeeParam, 5, text::kEmptyFee),
    Push(96000001, 165, kInstrumentState, 12), Push(96000002, 166, kCombOrder, 10, Shape::kRecord2),
};
TARNEL_REGISTER_HANDLERS(kInstrumentHandlers);

}  // namespace
}  // namespace tarnel

// ---- Exports -------------------------------------------------------------------------------

// S01 and S06 share one set of instrument, combination-order and fee requests; base is the
// store's identifier block (base + 20 is AddInstrument).
#define TARNEL_INSTRUMENT_STORE(S, base)                                                                            \
  int32_t ReqCV_##S##_AddInstrument(const InstrumentRecord* record, int32_t platform) {                             \
    return tarnel::SendRecord({"ReqCV_" #S "_AddInstrument", base + 20}, "", record, tarnel::kInstrument, platform); \
  }                                                                                                                 \
  int32_t ReqCV_##S##_UptInstrument(const InstrumentRecord* record, int32_t platform) {                             \
    return tarnel::SendRecord({"ReqCV_" #S "_UptInstrument", base + 21}, "", record, tarnel::kInstrument, platform); \
  }                                                                                                                 \
  int32_t ReqCV_##S##_DelInstrument(const char* text, int32_t platform) {                                           \
    return tarnel::SendKey({"ReqCV_" #S "_DelInstrument", base + 22}, "", text, platform);                          \
  }                                                                                                                 \
  int32_t ReqCV_##S##_QryInstrument(const char* text, int32_t platform) {                                           \
    return tarnel::SendQuery({"ReqCV_" #S "_QryInstrument", base + 23}, text, platform);                            \
  }                                                                                                                 \
  int32_t ReqCV_##S##_AddCombOrder(const CombOrderRecord* record, int32_t platform) {                               \
    return tarnel::SendRecord({"ReqCV_" #S "_AddCombOrder", base + 30}, "", record, tarnel::kCombOrder, platform);   \
  }                                                                                                                 \
  int32_t ReqCV_##S##_UptCombOrder(const char* name, const CombOrderRecord* record, int32_t platform) {             \
    return tarnel::SendNamedRecord({"ReqCV_" #S "_UptCombOrder", base + 31}, name, record, platform);               \
  }                                                                                                                 \
  int32_t ReqCV_##S##_DelCombOrder(const char* name, int32_t platform) {                                            \
    return tarnel::SendKey({"ReqCV_" #S "_DelCombOrder", base + 32}, "", name, platform);                           \
  }                                                                                                                 \
  int32_t ReqCV_##S##_QryCombOrder(int32_t platform) {                                                              \
    return tarnel::SendBare({"ReqCV_" #S "_QryCombOrder", base + 33}, "", platform);                                \
  }                                                                                                                 \
  int32_t ReqCV_##S##_RunCombOrder(const char* name, int32_t platform) {                                            \
    return tarnel::SendKey({"ReqCV_" #S "_RunCombOrder", base + 34}, "", name, platform);                           \
  }                                                                                                                 \
  int32_t ReqCV_##S##_StopCombOrder(const char* name, int32_t platform) {                                           \
    return tarnel::SendKey({"ReqCV_" #S "_StopCombOrder", base + 35}, "", name, platform);                          \
  }                                                                                                                 \
  int32_t ReqCV_##S##_ManualCombOrder(const CombOrderRecord* record, int32_t platform) {                            \
    return tarnel::SendRecord({"ReqCV_" #S "_ManualCombOrder", base + 36}, "", record, tarnel::kCombOrder, platform); \
  }                                                                                                                 \
  int32_t ReqCV_##S##_AddFeeParam(const FeeParamRecord* records, int32_t count, int32_t platform) {                 \
    return tarnel::SendFees({"ReqCV_" #S "_AddFeeParam", base + 40}, records, count, tarnel::kFeeParamMembers,      \
                            platform);                                                                              \
  }                                                                                                                 \
  int32_t ReqCV_##S##_UptFeeParam(const FeeParamRecord* records, int32_t count, int32_t platform) {                 \
    return tarnel::SendFees({"ReqCV_" #S "_UptFeeParam", base + 41}, records, count, tarnel::kFeeParamMembers,      \
                            platform);                                                                              \
  }                                                                                                                 \
  int32_t ReqCV_##S##_DelFeeParam(const FeeParamRecord* records, int32_t count, int32_t platform) {                 \
    return tarnel::SendFees({"ReqCV_" #S "_DelFeeParam", base + 42}, records, count, tarnel::kFeeParamKeys,         \
                            platform);                                                                              \
  }                                                                                                                 \
  int32_t ReqCV_##S##_QryFeeParam(int32_t platform) {                                                               \
    return tarnel::SendBare({"ReqCV_" #S "_QryFeeParam", base + 43}, "", platform);                                 \
  }

// S01 expands to the ids 11000020 to 11000043, and S06 to 16000020 to 16000043. Each id matches an
// entry in kInstrumentHandlers; for example, ReqCV_S06_QryCombOrder sends 16000033, which is
// answered at slot 157.
TARNEL_INSTRUMENT_STORE(S01, 11000000)
TARNEL_INSTRUMENT_STORE(S06, 16000000)
#undef TARNEL_INSTRUMENT_STORE

int32_t ReqCV_S01_QryReqIDMap(int32_t platform) { return tarnel::SendBare({"ReqCV_S01_QryReqIDMap", 11000051}, "", platform); }

int32_t ReqCV_S02_AddInstrument(const S02InstrumentRecord* record, int32_t platform) {
  return tarnel::SendRecord({"ReqCV_S02_AddInstrument", 12000010}, "", record, tarnel::kS02Instrument, platform);
}
// Delete sends the same two members as Add, flag_1 and text_2, instead of a key text.
int32_t ReqCV_S02_DelInstrument(const S02InstrumentRecord* record, int32_t platform) {
  return tarnel::SendRecord({"ReqCV_S02_DelInstrument", 12000012}, "", record, tarnel::kS02Instrument, platform);
}
int32_t ReqCV_S02_QryInstrument(const char* text, int32_t platform) {
  return tarnel::SendQuery({"ReqCV_S02_QryInstrument", 12000013}, text, platform);
}
int32_t ReqCV_S02_ManualCombOrder(const S02CombOrderRecord* record, int32_t platform) {
  return tarnel::SendRecord({"ReqCV_S02_ManualCombOrder", 12000020}, "", record, tarnel::kS02CombOrder, platform);
}
// Answered by the Query for 12000021 at slot 68, which expects ten fields per kS02CombOrder row.
int32_t ReqCV_S02_QryCombOrder(int32_t platform) { return tarnel::SendBare({"ReqCV_S02_QryCombOrder", 12000021}, "", platform); }

int32_t ReqCV_S03_AddInstrument(const S03InstrumentRecord* record, int32_t platform) {
  // kS03Instrument's request list stops before real_1, so only the texts and the two flags are
  // written.
  return tarnel::SendRecord({"ReqCV_S03_AddInstrument", 13000010}, "", record, tarnel::kS03Instrument, platform);
}
// Unlike S01 and S06, an empty text is sent as it is.
int32_t ReqCV_S03_DelInstrument(const char* text, int32_t platform) {
  return tarnel::SendTexts({"ReqCV_S03_DelInstrument", 13000012}, "", platform, {text});
}
int32_t ReqCV_S03_QryInstrument(const char* text, int32_t platform) {
  return tarnel::SendQuery({"ReqCV_S03_QryInstrument", 13000013}, text, platform);
}
int32_t ReqCV_S03_AddCombOrder(const CombOrderRecord* record, int32_t platform) {
  return tarnel::SendRecord({"ReqCV_S03_AddCombOrder", 13000020}, "", record, tarnel::kS03CombOrder, platform);
}
int32_t ReqCV_S03_DelCombOrder(const char* name, int32_t platform) {
  return tarnel::SendKey({"ReqCV_S03_DelCombOrder", 13000022}, "", name, platform);
}
// Answered by NamedQuery 13000023 at slot 76, which hands the order's name beside each ten-member
// row.
int32_t ReqCV_S03_QryCombOrder(int32_t platform) { return tarnel::SendBare({"ReqCV_S03_QryCombOrder", 13000023}, "", platform); }
int32_t ReqCV_S03_RunCombOrder(const char* name, int32_t platform) {
  return tarnel::SendKey({"ReqCV_S03_RunCombOrder", 13000024}, "", name, platform);
}
int32_t ReqCV_S03_StopCombOrder(const char* name, int32_t platform) {
  return tarnel::SendKey({"ReqCV_S03_StopCombOrder", 13000025}, "", name, platform);
}
int32_t ReqCV_S03_ManualCombOrder(const CombOrderRecord* record, int32_t platform) {
  // Uses the same six-member list as ReqCV_S03_AddCombOrder; only the id differs, 13000026,
  // acknowledged at slot 79.
  return tarnel::SendRecord({"ReqCV_S03_ManualCombOrder", 13000026}, "", record, tarnel::kS03CombOrder, platform);
}
