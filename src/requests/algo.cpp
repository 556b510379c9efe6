// Algorithmic execution orders of S13 to S31: fifteen record types, 224 requests and 254 answer and
// push handlers, all generated from the family and strategy tables below and from the export list
// of the public header.
#include <tarnel/algo.h>

#include <array>
#include <span>
#include <string_view>

#include "requests/order_handlers.h"
#include "requests/request.h"

namespace tarnel {
namespace {

using orders::Op;

// ---- Records -------------------------------------------------------------------------------

struct MemberList {
  std::array<Member, 40> at{};
  std::size_t size = 0;
  constexpr void Add(Member m) { at[size++] = m; }
  constexpr std::span<const Member> view() const { return {at.data(), size}; }
};

enum class Side : bool { kRequest, kAnswer };

#define TARNEL_IF_MEMBER(m, KIND) \
  if constexpr (requires { &Rec::m; }) l.Add(TARNEL_##KIND(Rec, m))

// All fifteen records share one member order; a record simply lacks the members its generation or
// strategy does not have. Members only the server fills travel in answers alone, and int_9, which
// later generations placed in the middle of the record, always travels last.
template <typename Rec>
constexpr MemberList OrderMembers(Side side) {
  const bool answer = side == Side::kAnswer;
  MemberList l;
  l.Add(TARNEL_TEXT(Rec, text_1));
  l.Add(TARNEL_CHAR(Rec, flag_1));
  l.Add(TARNEL_TEXT(Rec, text_2));
  l.Add(TARNEL_CHAR(Rec, flag_2));
  l.Add(TARNEL_CHAR(Rec, flag_3));
  l.Add(TARNEL_REAL(Rec, real_1));
  l.Add(TARNEL_CHAR(Rec, flag_4));
  l.Add(TARNEL_TEXT(Rec, text_3));
  l.Add(TARNEL_TEXT(Rec, text_4));
  l.Add(TARNEL_INT(Rec, int_1));
  l.Add(TARNEL_INT(Rec, int_2));
  if (answer) {
    l.Add(TARNEL_INT(Rec, int_3));
    l.Add(TARNEL_INT(Rec, int_4));
    l.Add(TARNEL_INT(Rec, int_5));
    l.Add(TARNEL_CHAR(Rec, flag_5));
  }
  l.Add(TARNEL_CHAR(Rec, flag_6));
  l.Add(TARNEL_CHAR(Rec, flag_7));
  l.Add(TARNEL_CHAR(Rec, flag_8));
  l.Add(TARNEL_REAL(Rec, real_2));
  l.Add(TARNEL_REAL(Rec, real_3));
  l.Add(TARNEL_REAL(Rec, real_4));
  l.Add(TARNEL_INT(Rec, int_6));
  TARNEL_IF_MEMBER(flag_9, CHAR);
  TARNEL_IF_MEMBER(int_7, INT);
  if (answer) TARNEL_IF_MEMBER(int_8, INT);
  l.Add(TARNEL_TEXT(Rec, text_5));
  l.Add(TARNEL_TEXT(Rec, text_6));
  l.Add(TARNEL_TEXT(Rec, text_7));
  l.Add(TARNEL_TEXT(Rec, text_8));
  l.Add(TARNEL_TEXT(Rec, text_9));
  l.Add(TARNEL_INT(Rec, int_10));
  l.Add(TARNEL_TEXT(Rec, text_10));
  // Strategy extensions, in this order where present: TWAP of S24 int_11 int_12 flag_10, VWAP
  // text_11 text_12, ICE int_11 int_12 int_13, TPOV int_11 real_5.
  TARNEL_IF_MEMBER(int_11, INT);
  TARNEL_IF_MEMBER(int_12, INT);
  TARNEL_IF_MEMBER(int_13, INT);
  TARNEL_IF_MEMBER(real_5, REAL);
  TARNEL_IF_MEMBER(flag_10, CHAR);
  TARNEL_IF_MEMBER(text_11, TEXT);
  TARNEL_IF_MEMBER(text_12, TEXT);
  TARNEL_IF_MEMBER(int_9, INT);
  return l;
}
#undef TARNEL_IF_MEMBER

template <typename Rec>
struct OrderLists {
  static constexpr MemberList request = OrderMembers<Rec>(Side::kRequest);
  static constexpr MemberList answer = OrderMembers<Rec>(Side::kAnswer);
};

// The record's descriptor, checked against the number of fields a request sends and the number of
// members an answer fills.
#define TARNEL_ALGO_RECORD(Rec, sent, members)                                                             \
  constexpr RecordDesc k##Rec{#Rec, sizeof(Rec), OrderLists<Rec>::request.view(), OrderLists<Rec>::answer.view()}; \
  static_assert(OrderLists<Rec>::request.size == (sent) && OrderLists<Rec>::answer.size == (members))

TARNEL_ALGO_RECORD(S13TwapOrderRecord, 25, 29);
TARNEL_ALGO_RECORD(S13VwapOrderRecord, 27, 31);
TARNEL_ALGO_RECORD(S13IceOrderRecord, 28, 32);
TARNEL_ALGO_RECORD(S13TpovOrderRecord, 27, 31);
TARNEL_ALGO_RECORD(S17TwapOrderRecord, 27, 31);
TARNEL_ALGO_RECORD(S17VwapOrderRecord, 29, 33);
TARNEL_ALGO_RECORD(S17IceOrderRecord, 30, 34);
TARNEL_ALGO_RECORD(S17TpovOrderRecord, 29, 33);
TARNEL_ALGO_RECORD(S22TwapOrderRecord, 27, 32);
TARNEL_ALGO_RECORD(S22VwapOrderRecord, 29, 34);
TARNEL_ALGO_RECORD(S22IceOrderRecord, 30, 35);
TARNEL_ALGO_RECORD(S22TpovOrderRecord, 29, 34);
TARNEL_ALGO_RECORD(S24TwapOrderRecord, 29, 34);
TARNEL_ALGO_RECORD(S30TwapOrderRecord, 28, 33);
TARNEL_ALGO_RECORD(S30VwapOrderRecord, 30, 35);
#undef TARNEL_ALGO_RECORD

// The layout callers compile against.
static_assert(sizeof(S13TwapOrderRecord) == 384 && offsetof(S13TwapOrderRecord, real_2) == 128);
static_assert(offsetof(S13TwapOrderRecord, text_10) == 256 && sizeof(S13TwapOrderRecord::text_10) == 128);
static_assert(sizeof(S30TwapOrderRecord) == 400 && offsetof(S30TwapOrderRecord, int_9) == 168);
static_assert(offsetof(S24TwapOrderRecord, flag_10) == 400 && sizeof(S13VwapOrderRecord::text_12) == 9);

// ---- Families --------------------------------------------------------------------------------

struct Family {
  std::string_view name;
  std::int32_t base;         // function id = base + strategy code + operation
  std::int32_t push_family;  // push id = 99, these two digits, 000, the strategy's push digit
  std::uint16_t first_slot, last_slot;
};
constexpr Family kFamilies[] = {
    {"S13", 19100000, 10, 246, 277}, {"S14", 19110000, 11, 278, 309}, {"S17", 19140000, 14, 328, 359},
    {"S18", 19150000, 15, 360, 391}, {"S22", 19190000, 19, 418, 453}, {"S23", 19200000, 20, 454, 489},
    {"S24", 19210000, 21, 490, 498}, {"S25", 19220000, 22, 499, 507}, {"S30", 19250000, 27, 540, 557},
    {"S31", 19260000, 28, 558, 575},
};

struct Strategy {
  std::string_view name;
  std::int32_t code;
  std::int32_t push;
};
constexpr Strategy kStrategies[] = {{"TPOV", 10, 2}, {"TWAP", 20, 1}, {"VWAP", 30, 3}, {"ICE", 40, 4}};

// One strategy of one family: its answer slots (Add to End, AddAndRun where the family has it),
// then its push slot. The header's export list gives the blocks in slot order.
struct Block {
  std::string_view family, strategy;
  const RecordDesc* record;
  bool add_and_run;
};
#define TARNEL_ALGO_BLOCK(F, S, Rec) Block{#F, #S, &k##Rec, false},
#define TARNEL_ALGO_BLOCK_RUN(F, S, Rec) Block{#F, #S, &k##Rec, true},
constexpr Block kBlocks[] = {TARNEL_ALGO_ORDERS(TARNEL_ALGO_BLOCK, TARNEL_ALGO_BLOCK_RUN)};
#undef TARNEL_ALGO_BLOCK
#undef TARNEL_ALGO_BLOCK_RUN

constexpr const Family& FamilyNamed(std::string_view name) {
  for (const Family& f : kFamilies)
    if (f.name == name) return f;
  throw "no such family";
}

constexpr const Strategy& StrategyNamed(std::string_view name) {
  for (const Strategy& s : kStrategies)
    if (s.name == name) return s;
  throw "no such strategy";
}

constexpr std::uint16_t Operations(const Block& b) { return b.add_and_run ? 8 : 7; }

constexpr std::uint16_t FirstSlot(std::size_t block) {
  const Family& f = FamilyNamed(kBlocks[block].family);
  std::uint16_t slot = f.first_slot;
  for (std::size_t i = 0; i < block; ++i)
    if (kBlocks[i].family == f.name) slot += Operations(kBlocks[i]) + 1;
  return slot;
}

constexpr bool BlocksFillTheirFamilies() {
  for (const Family& f : kFamilies) {
    std::uint16_t end = f.first_slot;
    for (const Block& b : kBlocks)
      if (b.family == f.name) end += Operations(b) + 1;
    if (end != f.last_slot + 1) return false;
  }
  return true;
}
static_assert(BlocksFillTheirFamilies());

constexpr std::size_t kHandlerCount = [] {
  std::size_t n = 0;
  for (const Block& b : kBlocks) n += Operations(b) + 1;
  return n;
}();

constexpr auto kAlgoHandlers = [] {
  std::array<Handler, kHandlerCount> out{};
  std::size_t i = 0;
  for (std::size_t k = 0; k < std::size(kBlocks); ++k) {
    const Block& b = kBlocks[k];
    const Family& f = FamilyNamed(b.family);
    const Strategy& s = StrategyNamed(b.strategy);
    std::uint16_t slot = FirstSlot(k);
    for (std::int32_t op = 0; op < Operations(b); ++op)
      out[i++] = orders::Operation(f.base + s.code, static_cast<Op>(op), slot++, *b.record);
    out[i++] = orders::Push(99000000 + f.push_family * 10000 + s.push, slot, *b.record);
  }
  return out;
}();
static_assert(kHandlerCount == 254);
TARNEL_REGISTER_HANDLERS(kAlgoHandlers);

consteval Export AlgoExport(const char* name, std::string_view family, std::string_view strategy, Op op) {
  return Export{name, FamilyNamed(family).base + StrategyNamed(strategy).code + op};
}

}  // namespace
}  // namespace tarnel

// ---- Exports -------------------------------------------------------------------------------

#define TARNEL_ALGO_EXPORT(F, O, S) \
  tarnel::AlgoExport("ReqCV_" #F "_" #O #S "Order", #F, #S, tarnel::orders::k##O)
#define TARNEL_ALGO_RECORD_OP(F, O, S, Rec, check)                                                     \
  int32_t ReqCV_##F##_##O##S##Order(const char* tag, const Rec* order, int32_t platform) {            \
    return tarnel::SendRecord(TARNEL_ALGO_EXPORT(F, O, S), tag, order, tarnel::k##Rec, platform, check); \
  }
#define TARNEL_ALGO_KEY_OP(F, O, S)                                                          \
  int32_t ReqCV_##F##_##O##S##Order(const char* tag, const char* order_id, int32_t platform) { \
    return tarnel::SendKey(TARNEL_ALGO_EXPORT(F, O, S), tag, order_id, platform);              \
  }
#define TARNEL_ALGO_DEFINE(F, S, Rec)                                          \
  TARNEL_ALGO_RECORD_OP(F, Add, S, Rec, tarnel::Check::kNone)                  \
  TARNEL_ALGO_RECORD_OP(F, Upt, S, Rec, tarnel::Check::kKeyText1)              \
  TARNEL_ALGO_KEY_OP(F, Del, S)                                                \
  int32_t ReqCV_##F##_Qry##S##Order(const char* tag, int32_t platform) {       \
    return tarnel::SendBare(TARNEL_ALGO_EXPORT(F, Qry, S), tag, platform);     \
  }                                                                            \
  TARNEL_ALGO_KEY_OP(F, Run, S)                                                \
  TARNEL_ALGO_KEY_OP(F, Stop, S)                                               \
  TARNEL_ALGO_KEY_OP(F, End, S)
#define TARNEL_ALGO_DEFINE_RUN(F, S, Rec) \
  TARNEL_ALGO_DEFINE(F, S, Rec)           \
  TARNEL_ALGO_RECORD_OP(F, AddAndRun, S, Rec, tarnel::Check::kNone)

// The same list declared them in the header; defining them inside extern "C" makes any mismatch of
// name or parameters a compile error instead of a silently mangled extra function.
extern "C" {
TARNEL_ALGO_ORDERS(TARNEL_ALGO_DEFINE, TARNEL_ALGO_DEFINE_RUN)
}
