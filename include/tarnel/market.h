/* libtarnel: market data subscriptions. Plain C99.
 *
 * Texts are NUL-terminated 8-bit GBK strings; a char[31] member holds at most 30 characters.
 * ReqCV_StockSubMarket is answered with (ok, platform, error_text); the IOPV requests get no
 * answer through the callback table.
 */
#ifndef TARNEL_MARKET_H
#define TARNEL_MARKET_H

#include "tarnel/api.h"

TARNEL_BEGIN_DECLS

/* The security of an IOPV subscription: flag_1 travels first, then text_1. */
typedef struct SecurityKey {
  char text_1[31];
  char flag_1;
} SecurityKey;

/* One stock of a quote subscription: flag_1, then text_1. */
typedef struct MarketItem {
  char flag_1;
  char text_1[31];
} MarketItem;

TARNEL_API int32_t ReqCV_SubIOPV(const SecurityKey* key, int32_t platform);
TARNEL_API int32_t ReqCV_UnSubIOPV(const SecurityKey* key, int32_t platform);
/* All items travel in one message; null items or a count outside 1..100 is refused (-1, nothing
 * sent). */
TARNEL_API int32_t ReqCV_StockSubMarket(const MarketItem* items, int32_t count, int32_t platform);

TARNEL_END_DECLS

#endif
