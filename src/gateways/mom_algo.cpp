// MOM algorithm orders: the grid strategy and the Twap, TwapPlus and Tpov execution strategies,
// sent with the gateway header of kind 12 and answered under that kind only.
#include <tarnel/mom_algo.h>

#include <array>
#include <cstddef>

#include "receive/dispatch.h"
#include "requests/order_handlers.h"
#include "requests/request.h"

namespace tarnel {
namespace {

// Records are listed in memory order, which is also the answer order; requests leave out the
// members only the server fills.
constexpr Field Sent(Member m) { return Field(m); }
// Sent and Server only rename Field and ServerOnly, so each entry says in one word whether
// requests carry the member; the sent counts asserted below are the numbers of Sent entries.
constexpr Field Server(Member m) { return ServerOnly(m); }

// Joins two field lists end to end at compile time, a first then b, so TwapPlus and Tpov reuse the
// shared 29 and append their own; for TwapPlus, 29 + 2 gives 31 fields.
template <std::size_t N, std::size_t M>
constexpr std::array<Field, N + M> Concat(const std::array<Field, N>& a, const std::array<Field, M>& b) {
  std::array<Field, N + M> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = a[i];
  for (std::size_t i = 0; i < M; ++i) out[N + i] = b[i];
  return out;
}

// G fixes the record type so each grid entry names only its kind and member; TARNEL_##kind pastes
// to TARNEL_TEXT, TARNEL_CHAR, TARNEL_REAL or TARNEL_INT, and the macro is undefined right after
// the table.
#define G(kind, m) TARNEL_##kind(MomGridTradeRecord, m)
// 33 entries, 22 Sent and 11 Server; a member added to the record needs its entry at the matching
// position here and its counts and offsets updated in the asserts below.
constexpr Layout kGridLayout = MakeLayout(std::array<Field, 33>{{
    Sent(G(TEXT, text_1)),   Sent(G(TEXT, text_2)),   Sent(G(TEXT, text_3)),   Sent(G(CHAR, flag_1)),
    Server(G(REAL, real_1)), Sent(G(REAL, real_2)),   Sent(G(REAL, real_3)),   Sent(G(REAL, real_4)),
    Sent(G(INT, int_1)),     Sent(G(INT, int_2)),     Server(G(INT, int_3)),   Server(G(INT, int_4)),
    Sent(G(INT, int_5)),     Sent(G(REAL, real_5)),   Sent(G(REAL, real_6)),   Sent(G(INT, int_6)),
    Sent(G(TEXT, text_4)),   Sent(G(TEXT, text_5)),   Sent(G(CHAR, flag_2)),   Server(G(CHAR, flag_3)),
    Server(G(INT, int_7)),   Server(G(INT, int_8)),   Server(G(INT, int_9)),   Server(G(INT, int_10)),
    Server(G(INT, int_11)),  Server(G(TEXT, text_6)), Server(G(TEXT, text_7)), Sent(G(TEXT, text_8)),
    Sent(G(INT, int_12)),    Sent(G(TEXT, text_9)),   Sent(G(CHAR, flag_4)),   Sent(G(CHAR, flag_5)),
    Sent(G(TEXT, text_10)),
}});
#undef G

// The 29 members the three execution strategies share; their layouts agree up to int_11.
#define T(kind, m) TARNEL_##kind(Rec, m)
// A template over the record, so one list serves Twap, TwapPlus and Tpov, which use the same
// member names: each instantiation binds them to that record's own offsets; 24 of the 29 are Sent.
template <typename Rec>
constexpr std::array<Field, 29> TwapFields() {
  return {{
      Sent(T(TEXT, text_1)), Sent(T(TEXT, text_2)), Sent(T(TEXT, text_3)),   Sent(T(INT, int_1)),
      Sent(T(CHAR, flag_1)), Sent(T(REAL, real_1)), Sent(T(CHAR, flag_2)),   Sent(T(TEXT, text_4)),
      Sent(T(TEXT, text_5)), Sent(T(INT, int_2)),   Sent(T(INT, int_3)),     Server(T(INT, int_4)),
      Server(T(INT, int_5)), Server(T(INT, int_6)), Server(T(CHAR, flag_3)), Sent(T(CHAR, flag_4)),
      Sent(T(CHAR, flag_5)), Sent(T(CHAR, flag_6)), Sent(T(REAL, real_2)),   Sent(T(REAL, real_3)),
      Sent(T(REAL, real_4)), Sent(T(INT, int_7)),   Sent(T(INT, int_8)),     Server(T(INT, int_9)),
      Sent(T(TEXT, text_6)), Sent(T(INT, int_10)),  Sent(T(TEXT, text_7)),   Sent(T(TEXT, text_8)),
      Sent(T(INT, int_11)),
  }};
}
#undef T

// Twap uses the shared 29 as they are; TwapPlus appends int_12 and flag_7 for 31 fields, and Tpov
// appends real_5 for 30, both after int_11.
constexpr Layout kTwapLayout = MakeLayout(TwapFields<MomTwapRecord>());
constexpr Layout kTwapPlusLayout = MakeLayout(Concat(
    TwapFields<MomTwapPlusRecord>(),
    std::array<Field, 2>{{Sent(TARNEL_INT(MomTwapPlusRecord, int_12)), Sent(TARNEL_CHAR(MomTwapPlusRecord, flag_7))}}));
constexpr Layout kTpovLayout =
    MakeLayout(Concat(TwapFields<MomTpovRecord>(), std::array<Field, 1>{{Sent(TARNEL_REAL(MomTpovRecord, real_5))}}));

// Each description ties a name and the record's size to its layout; SendRecord and the query and
// push handlers below take these, so a layout and its record type must stay paired.
constexpr RecordDesc kGrid = Describe("MomGridTradeRecord", sizeof(MomGridTradeRecord), kGridLayout);
constexpr RecordDesc kTwap = Describe("MomTwapRecord", sizeof(MomTwapRecord), kTwapLayout);
constexpr RecordDesc kTwapPlus = Describe("MomTwapPlusRecord", sizeof(MomTwapPlusRecord), kTwapPlusLayout);
constexpr RecordDesc kTpov = Describe("MomTpovRecord", sizeof(MomTpovRecord), kTpovLayout);

// Pushes carry every member, requests the members callers fill.
static_assert(kGridLayout.sent == 22 && kTwapLayout.sent == 24 && kTwapPlusLayout.sent == 26 &&
              kTpovLayout.sent == 25);
// Natural alignment as callers compile it.
static_assert(sizeof(MomGridTradeRecord) == 1136 && offsetof(MomGridTradeRecord, real_1) == 64 &&
              offsetof(MomGridTradeRecord, int_12) == 232 && offsetof(MomGridTradeRecord, text_10) == 366);
// int_11 closes the shared part at 1136; TwapPlus's flag_7 and Tpov's real_5 sit at 1144, so both
// records end at 1152 against Twap's 1144.
static_assert(sizeof(MomTwapRecord) == 1144 && offsetof(MomTwapRecord, real_1) == 64 &&
              offsetof(MomTwapRecord, text_8) == 368 && offsetof(MomTwapRecord, int_11) == 1136);
static_assert(sizeof(MomTwapPlusRecord) == 1152 && offsetof(MomTwapPlusRecord, flag_7) == 1144);
static_assert(sizeof(MomTpovRecord) == 1152 && offsetof(MomTpovRecord, real_5) == 1144);
// These pin the sizes of the text buffers callers fill, so a change in the record definitions
// stops the build here.
static_assert(sizeof(MomGridTradeRecord::text_10) == 768 && sizeof(MomTwapRecord::text_8) == 768 &&
              sizeof(MomTwapRecord::text_2) == 8);

// Function id of the InitUser request and its answer, and the base of every strategy identifier.
constexpr std::int32_t kInitUser = 52001000;

// Strategy codes; an order request's identifier is 52001000 + 100 x code + operation.
enum Strategy : std::int32_t { kGridCode = 1, kTwapPlusCode = 2, kTwapCode = 3, kTpovCode = 4 };
// Operations run from 1 to 9 without gaps, which puts Add to AddAndRun on consecutive slots and
// kPush last; the grid's push is 52001000 + 100 x 1 + 9 = 52001109. Strategy codes do not follow
// slot order: TwapPlus has code 2, yet its handlers come after Twap's.
enum Operation : std::int32_t { kAdd = 1, kUpt, kDel, kQry, kRun, kStop, kEnd, kAddAndRun, kPush };

// The nine handlers of one strategy: Add to AddAndRun answer on consecutive slots from first_slot,
// the push follows them.
constexpr std::array<Handler, 9> StrategyHandlers(Strategy code, std::uint16_t first_slot, const RecordDesc& rec) {
  constexpr std::uint16_t k12 = KindBit(kKindGateway);
  std::array<Handler, 9> out{};
  for (std::int32_t op = kAdd; op <= kPush; ++op) {
    // For Twap (code 3) and kQry (4): 52001000 + 300 + 4 = 52001304, the same value Order computes
    // for the matching export.
    const std::int32_t id = kInitUser + 100 * code + op;
    // The slot counts from Add: Twap's first_slot 634 plus 4 - 1 puts its Qry answer on 637 and
    // its push on 642.
    const auto slot = static_cast<std::uint16_t>(first_slot + op - kAdd);
    // Only the query and the push take the record description, since they carry records, and the
    // other seven answer with text; per the asserts below, the query expects one field more than
    // the layout has (Twap 29 + 1 = 30), while the grid push expects exactly its 33.
    out[static_cast<std::size_t>(op - kAdd)] = op == kQry    ? orders::Rows(id, slot, rec, k12)
                                               : op == kPush ? orders::Push(id, slot, rec, k12)
                                                             : orders::AnswerText(id, slot, k12);
  }
  return out;
}

// InitUser answers on slot 624, right after the MOM trading pushes on 622 and 623, with the same
// echo shape a gateway kAck uses.
constexpr Handler kInitUserHandler[] = {
    {.func_id = kInitUser, .slot = 624, .shape = Shape::kAckEcho, .kinds = KindBit(kKindGateway)}};
// Nine slots per strategy: 625 to 633, 634 to 642, 643 to 651 and 652 to 660, so the stock-option
// family continues at 661.
constexpr auto kGridHandlers = StrategyHandlers(kGridCode, 625, kGrid);
constexpr auto kTwapHandlers = StrategyHandlers(kTwapCode, 634, kTwap);
constexpr auto kTwapPlusHandlers = StrategyHandlers(kTwapPlusCode, 643, kTwapPlus);
constexpr auto kTpovHandlers = StrategyHandlers(kTpovCode, 652, kTpov);
TARNEL_REGISTER_HANDLERS(kInitUserHandler);
TARNEL_REGISTER_HANDLERS(kGridHandlers);
TARNEL_REGISTER_HANDLERS(kTwapHandlers);
TARNEL_REGISTER_HANDLERS(kTwapPlusHandlers);
TARNEL_REGISTER_HANDLERS(kTpovHandlers);

// These pin the id and slot arithmetic above: changing a first_slot, a code or the Operation order
// fails the build here.
static_assert(kGridHandlers[8].func_id == 52001109 && kGridHandlers[8].slot == 633 && kGridHandlers[8].fields == 33);
static_assert(kTwapHandlers[8].slot == 642 && kTwapPlusHandlers[8].slot == 651 && kTpovHandlers[8].slot == 660);
static_assert(kTwapHandlers[3].fields == 30 && kTwapPlusHandlers[3].fields == 32 && kTpovHandlers[3].fields == 31);

// Builds the export with the same formula StrategyHandlers uses, so a request and the handlers for
// its answers agree on the function id; the two must change together.
constexpr Export Order(const char* name, Strategy code, Operation op) {
  return Export{name, kInitUser + 100 * code + op, kKindGateway};
}

}  // namespace
}  // namespace tarnel

// InitUser goes out bare under the base id itself, and its answer is served by the slot-624
// handler above.
int32_t ReqCV_MOMALGO_InitUser(int32_t platform) {
  return tarnel::SendBare({"ReqCV_MOMALGO_InitUser", tarnel::kInitUser, tarnel::kKindGateway}, "", platform);
}

// The eight requests of one strategy. Only the grid's update checks the key of its record.
#define TARNEL_MOMALGO_STRATEGY(family, strategy, Rec, desc, code, upt_check)                                   \
  int32_t ReqCV_MOMALGO_##family##_Add##strategy(const char* tag, const Rec* record, int32_t platform) {         \
    return tarnel::SendRecord(tarnel::Order("ReqCV_MOMALGO_" #family "_Add" #strategy, tarnel::code, tarnel::kAdd), \
                              tag, record, tarnel::desc, platform);                                             \
  }                                                                                                             \
  int32_t ReqCV_MOMALGO_##family##_Upt##strategy(const char* tag, const Rec* record, int32_t platform) {         \
    return tarnel::SendRecord(tarnel::Order("ReqCV_MOMALGO_" #family "_Upt" #strategy, tarnel::code, tarnel::kUpt), \
                              tag, record, tarnel::desc, platform, tarnel::Check::upt_check);                   \
  }                                                                                                             \
  int32_t ReqCV_MOMALGO_##family##_Del##strategy(const char* tag, const char* key, int32_t platform) {           \
    return tarnel::SendKey(tarnel::Order("ReqCV_MOMALGO_" #family "_Del" #strategy, tarnel::code, tarnel::kDel),  \
                           tag, key, platform);                                                                 \
  }                                                                                                             \
  int32_t ReqCV_MOMALGO_##family##_Qry##strategy(const char* tag, int32_t platform) {                           \
    return tarnel::SendBare(tarnel::Order("ReqCV_MOMALGO_" #family "_Qry" #strategy, tarnel::code, tarnel::kQry), \
                            tag, platform);                                                                     \
  }                                                                                                             \
  int32_t ReqCV_MOMALGO_##family##_Run##strategy(const char* tag, const char* key, int32_t platform) {           \
    return tarnel::SendKey(tarnel::Order("ReqCV_MOMALGO_" #family "_Run" #strategy, tarnel::code, tarnel::kRun),  \
                           tag, key, platform);                                                                 \
  }                                                                                                             \
  int32_t ReqCV_MOMALGO_##family##_Stop##strategy(const char* tag, const char* key, int32_t platform) {          \
    return tarnel::SendKey(tarnel::Order("ReqCV_MOMALGO_" #family "_Stop" #strategy, tarnel::code, tarnel::kStop), \
                           tag, key, platform);                                                                 \
  }                                                                                                             \
  int32_t ReqCV_MOMALGO_##family##_End##strategy(const char* tag, const char* key, int32_t platform) {           \
    return tarnel::SendKey(tarnel::Order("ReqCV_MOMALGO_" #family "_End" #strategy, tarnel::code, tarnel::kEnd),  \
                           tag, key, platform);                                                                 \
  }                                                                                                             \
  int32_t ReqCV_MOMALGO_##family##_AddAndRun##strategy(const char* tag, const Rec* record, int32_t platform) {   \
    return tarnel::SendRecord(                                                                                  \
        tarnel::Order("ReqCV_MOMALGO_" #family "_AddAndRun" #strategy, tarnel::code, tarnel::kAddAndRun), tag,   \
        record, tarnel::desc, platform);                                                                        \
  }

// Each invocation defines the eight exports of one strategy: Add, Upt and AddAndRun send the
// caller's record through its description, Del, Run, Stop and End send a key, and Qry sends only
// its tag; kPush gets no export, since its handler only receives.
TARNEL_MOMALGO_STRATEGY(S01, GridTrade, MomGridTradeRecord, kGrid, kGridCode, kKeyText1)
TARNEL_MOMALGO_STRATEGY(S02, Twap, MomTwapRecord, kTwap, kTwapCode, kNone)
TARNEL_MOMALGO_STRATEGY(S02, TwapPlus, MomTwapPlusRecord, kTwapPlus, kTwapPlusCode, kNone)
TARNEL_MOMALGO_STRATEGY(S02, Tpov, MomTpovRecord, kTpov, kTpovCode, kNone)
