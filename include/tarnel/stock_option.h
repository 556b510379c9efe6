/* libtarnel: stock-option trading through the option counter, carried through the gateway under
 * message kind 12. Plain C99.
 *
 * Each request takes a tag, the body in the counter's own format and the platform number. The
 * library sends the body unchanged after one ":#:" and never looks inside it; a null tag or body,
 * or a body longer than 2044 bytes, is refused with -1. ReqCV_SOPITPDK_TradeLoginEx carries log-in
 * data: the library's own send line shows only its header and "***".
 *
 * Answers (only under kind 12), with the same shapes as the MOM trading requests:
 *   acknowledgements (log-in and log-out, the Entrust and Withdraw requests, GetTradeDate,
 *     TradableQty_SO_SDJSEx): (bool ok, int32_t platform, const char* text);
 *   lists (the Query requests): (const char* payload, bool ok, int32_t platform,
 *     const char* error_text, bool last).
 * Slots 661 to 677 answer the requests below up to ReqCV_SOPITPDK_TradableQty_SO_SDJSEx in their
 * order; pushes 53000098 (slot 678) and 53000099 (slot 679) are (int32_t code, const char* payload);
 * ReqCV_SOPITPDK_Query_SO_MaxLockCoverVolume is answered on slot 680.
 */
#ifndef TARNEL_STOCK_OPTION_H
#define TARNEL_STOCK_OPTION_H

#include "tarnel/api.h"

TARNEL_BEGIN_DECLS

TARNEL_API int32_t ReqCV_SOPITPDK_TradeLoginEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_TradeLogout(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_OrderEntrust_SO_KPJY_ASYNCEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_OrderWithdraw_SO_KPJY_ASYNCEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_OrderEntrust_SO_XQEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_OrderWithdraw_SO_XQEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_OrderEntrust_SO_SDJSEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_Query_SO_HYDM(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_Query_SO_HYZH(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_Query_SO_BZJXX(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_QueryPosition_SO_HYCC_FY(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_QueryOrders_SO_DRWT(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_QueryMatchs_SO_FBCJ(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_QueryPosition_SO_BDZQCC(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_GetTradeDate(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_OrderWithdraw_SO_SDJSEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_TradableQty_SO_SDJSEx(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_SOPITPDK_Query_SO_MaxLockCoverVolume(const char* tag, const char* body, int32_t platform);

TARNEL_END_DECLS

#endif
