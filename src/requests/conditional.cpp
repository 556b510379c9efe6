// Conditional orders: four families over one order record and one limit record.
#include <tarnel/conditional.h>

#include "requests/strategy.h"

namespace tarnel {
namespace {

using C = CondOrderRecord;
// Answer order is the wire order: flag_2, flag_8 and int_1 travel (and fill) last.
TARNEL_DESCRIBE_RECORD(kCondOrder, CondOrderRecord, TARNEL_TEXT(C, text_1), TARNEL_CHAR(C, flag_1),
                       TARNEL_TEXT(C, text_2), TARNEL_CHAR(C, flag_3), TARNEL_CHAR(C, flag_4), TARNEL_REAL(C, real_1),
                       TARNEL_TEXT(C, text_3), TARNEL_TEXT(C, text_4), TARNEL_CHAR(C, flag_5), TARNEL_TEXT(C, text_5),
                       TARNEL_TEXT(C, text_6), TARNEL_CHAR(C, flag_6), TARNEL_CHAR(C, flag_7), TARNEL_REAL(C, real_2),
                       TARNEL_INT(C, int_2), TARNEL_INT(C, int_3), TARNEL_INT(C, int_4), TARNEL_CHAR(C, flag_9),
                       TARNEL_CHAR(C, flag_10), TARNEL_CHAR(C, flag_11), TARNEL_TEXT(C, text_7), TARNEL_TEXT(C, text_8),
                       TARNEL_TEXT(C, text_9), TARNEL_TEXT(C, text_10), TARNEL_TEXT(C, text_11),
                       TARNEL_TEXT(C, text_12), TARNEL_CHAR(C, flag_2), TARNEL_CHAR(C, flag_8), TARNEL_INT(C, int_1));

using L = CondOrderLimitRecord;
TARNEL_DESCRIBE_RECORD(kCondLimit, CondOrderLimitRecord, TARNEL_TEXT(L, text_1), TARNEL_INT(L, int_1),
                       TARNEL_INT(L, int_2));

static_assert(kCondOrder.request.size() == 29 && kCondOrder.answer.size() == 29 && kCondLimit.answer.size() == 3);
static_assert(sizeof(CondOrderRecord) == 416 && offsetof(CondOrderRecord, real_1) == 72 &&
              offsetof(CondOrderRecord, int_1) == 164 && offsetof(CondOrderRecord, real_2) == 168 &&
              offsetof(CondOrderRecord, flag_9) == 188 && offsetof(CondOrderRecord, text_12) == 287);
static_assert(sizeof(CondOrderLimitRecord) == 136 && offsetof(CondOrderLimitRecord, int_2) == 132);

// Slots run Add, Upt, Cancel, Del, Qry, push, limit, rapid limit. Operation codes: Add 0, Cancel 1,
// Del 2, Qry 3, the limits 4 and 5, Upt 6 (which S32 and S33 only receive, never send).
constexpr SlotUse kCondSlots[] = {
    {0, Reply::kAck},  {6, Reply::kAck},  {1, Reply::kAck},
    {2, Reply::kAck},  {3, Reply::kRows}, {0, Reply::kPush},
    {4, Reply::kRows, &kCondLimit},       {5, Reply::kRows, &kCondLimit},
};

}  // namespace
}  // namespace tarnel

// The limit queries carry their tag twice: in the header and as the only body field.
#define TARNEL_COND_LIMIT(name, id)                                                       \
  int32_t ReqCV_##name(const char* tag, int32_t platform) {                               \
    return ::tarnel::SendTexts({"ReqCV_" #name, id}, tag, platform, {tag});               \
  }

// base is the Add identifier; Account names the limit queries (Stock or Margin).
#define TARNEL_COND_FAMILY(F, base, first_slot, Account, push_id)                                      \
  TARNEL_EXPORT_RECORD(F##_AddCondOrder, base + 0, CondOrderRecord, ::tarnel::kCondOrder, kNone)       \
  TARNEL_EXPORT_KEY(F##_CancelCondOrder, base + 1)                                                     \
  TARNEL_EXPORT_KEY(F##_DelCondOrder, base + 2)                                                        \
  TARNEL_EXPORT_BARE(F##_QryCondOrder, base + 3)                                                       \
  TARNEL_COND_LIMIT(F##_Qry##Account##CondOrderLimit, base + 4)                                        \
  TARNEL_COND_LIMIT(F##_Qry##Account##RapidCondOrderLimit, base + 5)                                   \
  TARNEL_FAMILY_HANDLERS(F, base, first_slot, ::tarnel::kCondSlots, ::tarnel::kCondOrder, push_id);

TARNEL_COND_FAMILY(S09, 19000010, 214, Stock, 9900001)
TARNEL_COND_FAMILY(S10, 19000110, 222, Margin, 9900011)
TARNEL_COND_FAMILY(S32, 19261010, 576, Stock, 99281001)
TARNEL_COND_FAMILY(S33, 19262010, 584, Margin, 99282001)

TARNEL_EXPORT_RECORD(S09_UptCondOrder, 19000016, CondOrderRecord, ::tarnel::kCondOrder, kNone)
TARNEL_EXPORT_RECORD(S10_UptCondOrder, 19000116, CondOrderRecord, ::tarnel::kCondOrder, kNone)
