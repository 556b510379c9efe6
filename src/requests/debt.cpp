// Automatic debt repayment: three families over two records, seven requests each, answers and
// pushes.
#include <tarnel/debt.h>

#include "requests/strategy.h"

namespace tarnel {
namespace {

using D = S21AutoDebtRecord;
// The three ServerOnly members are counted in the answer description but not in the request, which
// is why the assertions below expect 19 answer members against 16 request members.
TARNEL_DESCRIBE_RECORD(kS21AutoDebt, S21AutoDebtRecord, TARNEL_TEXT(D, text_1), TARNEL_CHAR(D, flag_1),
                       TARNEL_TEXT(D, text_2), TARNEL_INT(D, int_1), TARNEL_CHAR(D, flag_2), TARNEL_REAL(D, real_1),
                       TARNEL_TEXT(D, text_3), TARNEL_TEXT(D, text_4), TARNEL_TEXT(D, text_5),
                       ServerOnly(TARNEL_CHAR(D, flag_3)), ServerOnly(TARNEL_INT(D, int_2)),
                       ServerOnly(TARNEL_INT(D, int_3)), TARNEL_TEXT(D, text_6), TARNEL_TEXT(D, text_7),
                       TARNEL_TEXT(D, text_8), TARNEL_TEXT(D, text_9), TARNEL_TEXT(D, text_10), TARNEL_INT(D, int_4),
                       TARNEL_TEXT(D, text_11));

using E = S28AutoDebtRecord;
// This record has the same shape as the S21 one with real_2 and text_6 added, so each list is two
// members longer: 18 in the request and 21 in the answer, with the same three ServerOnly members
// kept out of the request.
TARNEL_DESCRIBE_RECORD(kS28AutoDebt, S28AutoDebtRecord, TARNEL_TEXT(E, text_1), TARNEL_CHAR(E, flag_1),
                       TARNEL_TEXT(E, text_2), TARNEL_INT(E, int_1), TARNEL_CHAR(E, flag_2), TARNEL_REAL(E, real_1),
                       TARNEL_REAL(E, real_2), TARNEL_TEXT(E, text_3), TARNEL_TEXT(E, text_4), TARNEL_TEXT(E, text_5),
                       TARNEL_TEXT(E, text_6), ServerOnly(TARNEL_CHAR(E, flag_3)), ServerOnly(TARNEL_INT(E, int_2)),
                       ServerOnly(TARNEL_INT(E, int_3)), TARNEL_TEXT(E, text_7), TARNEL_TEXT(E, text_8),
                       TARNEL_TEXT(E, text_9), TARNEL_TEXT(E, text_10), TARNEL_TEXT(E, text_11), TARNEL_INT(E, int_4),
                       TARNEL_TEXT(E, text_12));

// Adding or dropping a member in either description breaks these counts, so they must be changed
// together with the member lists above.
static_assert(kS21AutoDebt.request.size() == 16 && kS21AutoDebt.answer.size() == 19);
static_assert(kS28AutoDebt.request.size() == 18 && kS28AutoDebt.answer.size() == 21);
// The size and a few offsets are pinned so that a change to the public struct layout fails the
// build here instead of shifting members when records are filled.
static_assert(sizeof(S21AutoDebtRecord) == 344 && offsetof(S21AutoDebtRecord, real_1) == 72 &&
              offsetof(S21AutoDebtRecord, int_2) == 108 && offsetof(S21AutoDebtRecord, int_4) == 212 &&
              offsetof(S21AutoDebtRecord, text_11) == 216);
// The extra real_2 sits right after real_1 (72 + 8 = 80), so int_2, int_4 and the last text land
// 20 bytes later than in the S21 record.
static_assert(sizeof(S28AutoDebtRecord) == 368 && offsetof(S28AutoDebtRecord, real_2) == 80 &&
              offsetof(S28AutoDebtRecord, int_2) == 128 && offsetof(S28AutoDebtRecord, int_4) == 232 &&
              offsetof(S28AutoDebtRecord, text_12) == 236);

// Operation codes Add 0, Upt 1, Del 2, Qry 3, Run 4, End 6, AddAndRun 7 (5 is unused); the slots
// run in that order, then push.
constexpr SlotUse kAutoDebtSlots[] = {
    {0, Reply::kAck}, {1, Reply::kAck}, {2, Reply::kAck}, {3, Reply::kRows},
    {4, Reply::kAck}, {6, Reply::kAck}, {7, Reply::kAck}, {0, Reply::kPush},
};

}  // namespace
}  // namespace tarnel

// base is the Add identifier; first_slot the Add answer slot.
#define TARNEL_AUTODEBT_FAMILY(F, base, first_slot, Rec, desc, push_id) \
  TARNEL_EXPORT_ORDER_OPS(F, AutoDebt, base, Rec, desc)                 \
  TARNEL_FAMILY_HANDLERS(F, base, first_slot, ::tarnel::kAutoDebtSlots, desc, push_id);

// S29 reuses the S21 record and its description under its own identifiers. Each family uses eight
// slots, so S28 takes slots 524 to 531 and S29 starts at 532.
TARNEL_AUTODEBT_FAMILY(S21, 19180010, 410, S21AutoDebtRecord, ::tarnel::kS21AutoDebt, 99180001)
TARNEL_AUTODEBT_FAMILY(S28, 19240140, 524, S28AutoDebtRecord, ::tarnel::kS28AutoDebt, 99250001)
TARNEL_AUTODEBT_FAMILY(S29, 19240150, 532, S21AutoDebtRecord, ::tarnel::kS21AutoDebt, 99260001)
