/* libtarnel: spot baskets in the global store (G_) and the stores of S01, S04 and S06. Plain C99.
 *
 * A basket is a named list of rows. Add, Upt and Del send one message per row (the header's total
 * is the row count, its index the row's 1-based position) and return the sum of the send results.
 * Texts are NUL-terminated 8-bit GBK strings.
 *
 * Answers: Add, Upt, Del and G_DelSpotBasketGroup answer with (answer_text, ok, platform,
 * error_text); the queries answer once per row with (basket_name, row, ok, platform, error_text,
 * last), or once with a null name and row for an empty basket or a refusal.
 */
#ifndef TARNEL_BASKETS_H
#define TARNEL_BASKETS_H

#include "tarnel/api.h"

TARNEL_BEGIN_DECLS

/* One basket row. A delete names a row by both keys. Query answers fill row_key_a from field 3,
 * row_key_b from field 4 and row_value from field 5 (a value that is not a number gives 0); the
 * basket name comes from field 2 (up to 1023 characters). */
typedef struct SpotBasketRow {
  char row_key_a[32];
  char row_key_b[32];
  int32_t row_value;
} SpotBasketRow;

/* Add, Upt and G_Del refuse (-1, nothing sent) a null or empty name, null rows or a count below 1. */
TARNEL_API int32_t ReqCV_G_AddSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_G_UptSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_G_DelSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform);
/* A null name queries with an empty body field. */
TARNEL_API int32_t ReqCV_G_QrySpotBasket(const char* name, int32_t platform);
/* Deletes a whole basket group; refuses a null or empty name. */
TARNEL_API int32_t ReqCV_G_DelSpotBasketGroup(const char* name, int32_t platform);

/* The strategy stores. Del with a count of 0 or less deletes the whole basket (rows is not read);
 * a null name, or null rows with a positive count, is refused. */
TARNEL_API int32_t ReqCV_S01_AddSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_S01_UptSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_S01_DelSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_S01_QrySpotBasket(const char* name, int32_t platform);
TARNEL_API int32_t ReqCV_S04_AddSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_S04_UptSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_S04_DelSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_S04_QrySpotBasket(const char* name, int32_t platform);
TARNEL_API int32_t ReqCV_S06_AddSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_S06_UptSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_S06_DelSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_S06_QrySpotBasket(const char* name, int32_t platform);

TARNEL_END_DECLS

#endif
