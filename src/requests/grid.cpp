// Grid trading: four families over two records, eight requests each, answers and state pushes.
#include <tarnel/grid.h>

#include "requests/strategy.h"

namespace tarnel {
namespace {

// Answer order: memory order with flag_4 and flag_5 moved behind text_12 (requests send them
// there too); the S19 record adds three members behind those.
#define TARNEL_GRID_FIELDS(R)                                                                              \
  TARNEL_TEXT(R, text_1), TARNEL_CHAR(R, flag_1), TARNEL_TEXT(R, text_2), TARNEL_CHAR(R, flag_2),          \
      ServerOnly(TARNEL_REAL(R, real_1)), TARNEL_REAL(R, real_2), TARNEL_REAL(R, real_3),                  \
      TARNEL_REAL(R, real_4), TARNEL_INT(R, int_1), TARNEL_INT(R, int_2), ServerOnly(TARNEL_INT(R, int_3)), \
      ServerOnly(TARNEL_INT(R, int_4)), TARNEL_INT(R, int_5), TARNEL_REAL(R, real_5), TARNEL_REAL(R, real_6), \
      TARNEL_INT(R, int_6), TARNEL_TEXT(R, text_3), TARNEL_TEXT(R, text_4), TARNEL_CHAR(R, flag_3),        \
      ServerOnly(TARNEL_CHAR(R, flag_6)), ServerOnly(TARNEL_INT(R, int_7)), ServerOnly(TARNEL_INT(R, int_8)), \
      ServerOnly(TARNEL_INT(R, int_9)), ServerOnly(TARNEL_INT(R, int_10)), ServerOnly(TARNEL_INT(R, int_11)), \
      ServerOnly(TARNEL_TEXT(R, text_5)), ServerOnly(TARNEL_TEXT(R, text_6)), TARNEL_TEXT(R, text_7),      \
      TARNEL_TEXT(R, text_8), TARNEL_TEXT(R, text_9), TARNEL_TEXT(R, text_10), TARNEL_TEXT(R, text_11),   \
      TARNEL_INT(R, int_12), TARNEL_TEXT(R, text_12), TARNEL_CHAR(R, flag_4), TARNEL_CHAR(R, flag_5)

TARNEL_DESCRIBE_RECORD(kS15Grid, S15GridTradeRecord, TARNEL_GRID_FIELDS(S15GridTradeRecord));
TARNEL_DESCRIBE_RECORD(kS19Grid, S19GridTradeRecord, TARNEL_GRID_FIELDS(S19GridTradeRecord),
                       TARNEL_INT(S19GridTradeRecord, int_13), TARNEL_REAL(S19GridTradeRecord, real_7),
                       TARNEL_CHAR(S19GridTradeRecord, flag_7));
#undef TARNEL_GRID_FIELDS

static_assert(kS15Grid.request.size() == 25 && kS15Grid.answer.size() == 36);
static_assert(kS19Grid.request.size() == 28 && kS19Grid.answer.size() == 39);
static_assert(sizeof(S15GridTradeRecord) == 440 && offsetof(S15GridTradeRecord, real_1) == 72 &&
              offsetof(S15GridTradeRecord, real_5) == 128 && offsetof(S15GridTradeRecord, int_7) == 172 &&
              offsetof(S15GridTradeRecord, int_12) == 308 && offsetof(S15GridTradeRecord, text_12) == 312);
static_assert(sizeof(S19GridTradeRecord) == 456 && offsetof(S19GridTradeRecord, int_13) == 172 &&
              offsetof(S19GridTradeRecord, real_7) == 176 && offsetof(S19GridTradeRecord, flag_6) == 185 &&
              offsetof(S19GridTradeRecord, int_12) == 324 && offsetof(S19GridTradeRecord, text_12) == 328);

// Slots run Add, Upt, Del, Qry, Run, Stop, End, AddAndRun (the operation codes 0 to 7), then push.
constexpr SlotUse kGridSlots[] = {
    {0, Reply::kAck}, {1, Reply::kAck}, {2, Reply::kAck}, {3, Reply::kRows}, {4, Reply::kAck},
    {5, Reply::kAck}, {6, Reply::kAck}, {7, Reply::kAck}, {0, Reply::kPush},
};

}  // namespace
}  // namespace tarnel

// base is the Add identifier; first_slot the Add answer slot.
#define TARNEL_GRID_FAMILY(F, base, first_slot, Rec, desc, push_id) \
  TARNEL_EXPORT_ORDER_OPS(F, GridTrade, base, Rec, desc)            \
  TARNEL_EXPORT_KEY(F##_StopGridTrade, base + 5)                    \
  TARNEL_FAMILY_HANDLERS(F, base, first_slot, ::tarnel::kGridSlots, desc, push_id);

TARNEL_GRID_FAMILY(S15, 19120010, 310, S15GridTradeRecord, ::tarnel::kS15Grid, 99120002)
TARNEL_GRID_FAMILY(S16, 19130010, 319, S15GridTradeRecord, ::tarnel::kS15Grid, 99130002)
TARNEL_GRID_FAMILY(S19, 19160010, 392, S19GridTradeRecord, ::tarnel::kS19Grid, 99160001)
TARNEL_GRID_FAMILY(S20, 19170010, 401, S19GridTradeRecord, ::tarnel::kS19Grid, 99170001)
