/* libtarnel: MOM trading through the brokerage counter, carried through the gateway under message
 * kind 12. Plain C99.
 *
 * Each request takes a tag, the body in the counter's own format and the platform number. The
 * library sends the body unchanged after one ":#:" and never looks inside it; a null tag or body,
 * or a body longer than 2044 bytes, is refused with -1. ReqCV_MOM_TradeLoginEx carries log-in
 * data: the library's own send line shows only its header and "***".
 *
 * Answers (only under kind 12):
 *   acknowledgements (TradeLoginEx, TradableQtyEx and the four _ASync requests):
 *     (bool ok, int32_t platform, const char* text), text being the server's second field on
 *     success and failure alike;
 *   lists (the Query requests): (const char* payload, bool ok, int32_t platform,
 *     const char* error_text, bool last), one call per entry; an empty answer gives a null payload,
 *     ok true and the library's no-records text as error text.
 * Pushes 52000098 (slot 622) and 52000099 (slot 623): (int32_t code, const char* payload).
 * Slots 608 to 621 answer the requests below in their order.
 */
#ifndef TARNEL_MOM_H
#define TARNEL_MOM_H

#include "tarnel/api.h"

TARNEL_BEGIN_DECLS

TARNEL_API int32_t ReqCV_MOM_TradeLoginEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_MOM_QueryCusNodeinfo(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_MOM_QueryAccInfoEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_MOM_QueryPositionsEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_MOM_QueryFundInfoEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_MOM_QueryOrdersEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_MOM_QueryMatchsEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_MOM_TradableQtyEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_MOM_QueryALLETFXXEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_MOM_QueryETFShareEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_MOM_OrderEntrustEx_ASync(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_MOM_ETFEntrustEx_ASync(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_MOM_OrderWithdrawEx_ASync(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_MOM_ETFWithdrawEx_ASync(const char* tag, const char* body, int32_t platform);

TARNEL_END_DECLS

#endif
