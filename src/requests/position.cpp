// Position management: four families over two records, seven requests each, answers and pushes.
#include <tarnel/position.h>

#include "requests/strategy.h"

namespace tarnel {
namespace {

using P = S11PosManRecord;
// Twenty-three members, with int_2 and int_3 marked ServerOnly. Requests therefore write 21
// members and answers read 23, which is what the static_assert checks.
TARNEL_DESCRIBE_RECORD(kS11PosMan, S11PosManRecord, TARNEL_TEXT(P, text_1), TARNEL_CHAR(P, flag_1),
                       TARNEL_TEXT(P, text_2), TARNEL_CHAR(P, flag_2), TARNEL_INT(P, int_1), TARNEL_CHAR(P, flag_3),
                       TARNEL_REAL(P, real_1), TARNEL_REAL(P, real_2), TARNEL_CHAR(P, flag_4), TARNEL_TEXT(P, text_3),
                       TARNEL_TEXT(P, text_4), TARNEL_TEXT(P, text_5), TARNEL_TEXT(P, text_6), TARNEL_CHAR(P, flag_5),
                       ServerOnly(TARNEL_INT(P, int_2)), ServerOnly(TARNEL_INT(P, int_3)), TARNEL_CHAR(P, flag_6),
                       TARNEL_TEXT(P, text_7), TARNEL_TEXT(P, text_8), TARNEL_TEXT(P, text_9), TARNEL_TEXT(P, text_10),
                       TARNEL_TEXT(P, text_11), TARNEL_TEXT(P, text_12));

using Q = S26PosManRecord;
// Twenty-nine members, with flag_5, int_5 and int_6 marked ServerOnly, giving 26 request members
// and 29 answer members. The list is not S11's list with additions: the members after text_5 are
// arranged differently.
TARNEL_DESCRIBE_RECORD(kS26PosMan, S26PosManRecord, TARNEL_TEXT(Q, text_1), TARNEL_CHAR(Q, flag_1),
                       TARNEL_TEXT(Q, text_2), TARNEL_CHAR(Q, flag_2), TARNEL_INT(Q, int_1), TARNEL_CHAR(Q, flag_3),
                       TARNEL_REAL(Q, real_1), TARNEL_REAL(Q, real_2), TARNEL_INT(Q, int_2), TARNEL_CHAR(Q, flag_4),
                       TARNEL_TEXT(Q, text_3), TARNEL_TEXT(Q, text_4), TARNEL_TEXT(Q, text_5), TARNEL_REAL(Q, real_3),
                       TARNEL_REAL(Q, real_4), TARNEL_REAL(Q, real_5), TARNEL_REAL(Q, real_6), TARNEL_INT(Q, int_3),
                       TARNEL_INT(Q, int_4), ServerOnly(TARNEL_CHAR(Q, flag_5)), ServerOnly(TARNEL_INT(Q, int_5)),
                       ServerOnly(TARNEL_INT(Q, int_6)), TARNEL_CHAR(Q, flag_6), TARNEL_TEXT(Q, text_6),
                       TARNEL_TEXT(Q, text_7), TARNEL_TEXT(Q, text_8), TARNEL_TEXT(Q, text_9), TARNEL_TEXT(Q, text_10),
                       TARNEL_TEXT(Q, text_11));

static_assert(kS11PosMan.request.size() == 21 && kS11PosMan.answer.size() == 23);
static_assert(kS26PosMan.request.size() == 26 && kS26PosMan.answer.size() == 29);
// The offsets and sizes are checked here, so a header change that moves a member fails the build
// instead of silently shifting what a record sends or receives.
static_assert(sizeof(S11PosManRecord) == 376 && offsetof(S11PosManRecord, int_1) == 68 &&
              offsetof(S11PosManRecord, real_1) == 80 && offsetof(S11PosManRecord, int_2) == 136 &&
              offsetof(S11PosManRecord, text_12) == 241);
static_assert(sizeof(S26PosManRecord) == 408 && offsetof(S26PosManRecord, int_2) == 96 &&
              offsetof(S26PosManRecord, real_3) == 128 && offsetof(S26PosManRecord, int_5) == 172 &&
              offsetof(S26PosManRecord, text_11) == 277);

// This family numbers its operations Add 0, Stop 1, Del 2, Qry 3, Run 4, Upt 5, AddAndRun 6, and
// its slots run Add, Upt, Run, Stop, Del, Qry, AddAndRun, push.
constexpr SlotUse kPosManSlots[] = {
    {0, Reply::kAck}, {5, Reply::kAck},  {4, Reply::kAck}, {1, Reply::kAck},
    {2, Reply::kAck}, {3, Reply::kRows}, {6, Reply::kAck}, {0, Reply::kPush},
};

}  // namespace
}  // namespace tarnel

// base is the Add identifier; first_slot the Add answer slot.
#define TARNEL_POSMAN_FAMILY(F, base, first_slot, Rec, desc, push_id)            \
  TARNEL_EXPORT_RECORD(F##_AddPosMan, base + 0, Rec, desc, kNone)                \
  TARNEL_EXPORT_KEY(F##_StopPosMan, base + 1)                                    \
  TARNEL_EXPORT_KEY(F##_DelPosMan, base + 2)                                     \
  TARNEL_EXPORT_BARE(F##_QryPosMan, base + 3)                                    \
  TARNEL_EXPORT_KEY(F##_RunPosMan, base + 4)                                     \
  TARNEL_EXPORT_RECORD(F##_UptPosMan, base + 5, Rec, desc, kNone)                \
  TARNEL_EXPORT_RECORD(F##_AddAndRunPosMan, base + 6, Rec, desc, kNone)          \
  TARNEL_FAMILY_HANDLERS(F, base, first_slot, ::tarnel::kPosManSlots, desc, push_id);

// The first_slot values step by 8, one slot per kPosManSlots entry: S12 starts at 238 = 230 + 8
// and S27 at 516 = 508 + 8. S11 and S12 share kS11PosMan, and S26 and S27 share kS26PosMan. For
// S11 the ids run from 19000120 (Add) to 19000126 (AddAndRun), with Stop at 19000121 and Upt at
// 19000125.
TARNEL_POSMAN_FAMILY(S11, 19000120, 230, S11PosManRecord, ::tarnel::kS11PosMan, 9900021)
TARNEL_POSMAN_FAMILY(S12, 19000130, 238, S11PosManRecord, ::tarnel::kS11PosMan, 9900031)
TARNEL_POSMAN_FAMILY(S26, 19230120, 508, S26PosManRecord, ::tarnel::kS26PosMan, 99230001)
TARNEL_POSMAN_FAMILY(S27, 19240130, 516, S26PosManRecord, ::tarnel::kS26PosMan, 99240001)
