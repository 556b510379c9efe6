/* libtarnel: conditional orders (S09 and S32 for stock accounts, S10 and S33 for margin accounts).
 * Plain C99.
 *
 * Add and Upt (S09 and S10 only) send the whole order record; Cancel and Del name the order by its
 * id and refuse a null or empty id; Qry asks for every order, one answer row each; the two limit
 * queries send their tag a second time as the body and answer with CondOrderLimitRecord rows.
 * Refused requests return -1, write "<export name>参数错误" to the run log and send nothing.
 *
 * Callback slots (answer slot names are "OnRsp" + the export name without "ReqCV_"):
 *   family  Add  Upt  Cancel Del  Qry  push  limit  rapid limit
 *   S09     214  215  216    217  218  219   220    221      push OnRtnS09_CondOrder (9900001)
 *   S10     222  223  224    225  226  227   228    229      push OnRtnS10_CondOrder (9900011)
 *   S32     576  577* 578    579  580  581   582    583      push OnRtnS32_CondOrder (99281001)
 *   S33     584  585* 586    587  588  589   590    591      push OnRtnS33_CondOrder (99282001)
 * (*) S32 and S33 have no update request; the server's messages 19261016 and 19262016 reach the
 * AckText slots 577 OnRtn19261016 and 585 OnRtn19262016.
 * Add, Upt, Cancel and Del answer with AckText; Qry and the limit queries with QueryRow rows.
 */
#ifndef TARNEL_CONDITIONAL_H
#define TARNEL_CONDITIONAL_H

#include "tarnel/api.h"

TARNEL_BEGIN_DECLS

/* Conditional order. Requests send the members in memory order except that flag_2, flag_8 and
 * int_1 travel last, in that order (after text_12); answers fill the members in that same order:
 * a push carries 29 fields, a query row 30 (the result first). */
typedef struct CondOrderRecord {
  char text_1[32]; /* order id */
  char flag_1;
  char text_2[31];
  char flag_2; /* travels third from last */
  char flag_3;
  char flag_4;
  double real_1;
  char text_3[31];
  char text_4[31];
  char flag_5;
  char text_5[9];
  char text_6[9];
  char flag_6;
  char flag_7;
  char flag_8;   /* travels second from last */
  int32_t int_1; /* travels last */
  double real_2;
  int32_t int_2;
  int32_t int_3;
  int32_t int_4;
  char flag_9;
  char flag_10;
  char flag_11;
  char text_7[16];
  char text_8[16];
  char text_9[11];
  char text_10[21];
  char text_11[32];
  char text_12[128];
} CondOrderRecord;

/* Row of the limit queries: answer fields 2, 3 and 4. */
typedef struct CondOrderLimitRecord {
  char text_1[128];
  int32_t int_1;
  int32_t int_2;
} CondOrderLimitRecord;

TARNEL_API int32_t ReqCV_S09_AddCondOrder(const char* tag, const CondOrderRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S09_UptCondOrder(const char* tag, const CondOrderRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S09_CancelCondOrder(const char* tag, const char* order_id, int32_t platform);
TARNEL_API int32_t ReqCV_S09_DelCondOrder(const char* tag, const char* order_id, int32_t platform);
TARNEL_API int32_t ReqCV_S09_QryCondOrder(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_S09_QryStockCondOrderLimit(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_S09_QryStockRapidCondOrderLimit(const char* tag, int32_t platform);

TARNEL_API int32_t ReqCV_S10_AddCondOrder(const char* tag, const CondOrderRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S10_UptCondOrder(const char* tag, const CondOrderRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S10_CancelCondOrder(const char* tag, const char* order_id, int32_t platform);
TARNEL_API int32_t ReqCV_S10_DelCondOrder(const char* tag, const char* order_id, int32_t platform);
TARNEL_API int32_t ReqCV_S10_QryCondOrder(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_S10_QryMarginCondOrderLimit(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_S10_QryMarginRapidCondOrderLimit(const char* tag, int32_t platform);

TARNEL_API int32_t ReqCV_S32_AddCondOrder(const char* tag, const CondOrderRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S32_CancelCondOrder(const char* tag, const char* order_id, int32_t platform);
TARNEL_API int32_t ReqCV_S32_DelCondOrder(const char* tag, const char* order_id, int32_t platform);
TARNEL_API int32_t ReqCV_S32_QryCondOrder(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_S32_QryStockCondOrderLimit(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_S32_QryStockRapidCondOrderLimit(const char* tag, int32_t platform);

TARNEL_API int32_t ReqCV_S33_AddCondOrder(const char* tag, const CondOrderRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S33_CancelCondOrder(const char* tag, const char* order_id, int32_t platform);
TARNEL_API int32_t ReqCV_S33_DelCondOrder(const char* tag, const char* order_id, int32_t platform);
TARNEL_API int32_t ReqCV_S33_QryCondOrder(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_S33_QryMarginCondOrderLimit(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_S33_QryMarginRapidCondOrderLimit(const char* tag, int32_t platform);

TARNEL_END_DECLS

#endif
