/* libtarnel: automatic debt repayment (families S21, S28, S29). Plain C99.
 *
 * Every family has seven requests (there is no stop): Add, AddAndRun and Upt send the whole
 * record (Upt refuses an empty text_1, the strategy id); Del, Run and End name the strategy by its
 * id and refuse a null or empty id; Qry asks for every strategy, one answer row each. Refused
 * requests return -1, write "<export name>参数错误" to the run log and send nothing.
 *
 * Callback slots (answer slot names are "OnRsp" + the export name without "ReqCV_"):
 *   family  Add  Upt  Del  Qry  Run  End  AddAndRun  push (id)
 *   S21     410  411  412  413  414  415  416        417 OnRtnS21_AutoDebt (99180001)
 *   S28     524  525  526  527  528  529  530        531 OnRtnS28_AutoDebt (99250001)
 *   S29     532  533  534  535  536  537  538        539 OnRtnS29_AutoDebt (99260001)
 * Answers to Qry are QueryRow rows of the family's record; the others are AckText answers.
 */
#ifndef TARNEL_DEBT_H
#define TARNEL_DEBT_H

#include "tarnel/api.h"

TARNEL_BEGIN_DECLS

/* Record of S21 and S29. Requests send the members in memory order, leaving out the [server]
 * members; answers fill every member in memory order: a push carries 19 fields, a query row 20. */
typedef struct S21AutoDebtRecord {
  char text_1[32]; /* strategy id */
  char flag_1;
  char text_2[31];
  int32_t int_1;
  char flag_2;
  double real_1;
  char text_3[9];
  char text_4[9];
  char text_5[9];
  char flag_3;   /* [server] */
  int32_t int_2; /* [server] */
  int32_t int_3; /* [server] */
  char text_6[16];
  char text_7[16];
  char text_8[11];
  char text_9[21];
  char text_10[32];
  int32_t int_4;
  char text_11[128];
} S21AutoDebtRecord;

/* Record of S28, sent and filled like S21AutoDebtRecord: a push carries 21 fields, a query row 22. */
typedef struct S28AutoDebtRecord {
  char text_1[32]; /* strategy id */
  char flag_1;
  char text_2[31];
  int32_t int_1;
  char flag_2;
  double real_1;
  double real_2;
  char text_3[9];
  char text_4[9];
  char text_5[9];
  char text_6[9];
  char flag_3;   /* [server] */
  int32_t int_2; /* [server] */
  int32_t int_3; /* [server] */
  char text_7[16];
  char text_8[16];
  char text_9[11];
  char text_10[21];
  char text_11[32];
  int32_t int_4;
  char text_12[128];
} S28AutoDebtRecord;

TARNEL_API int32_t ReqCV_S21_AddAutoDebt(const char* tag, const S21AutoDebtRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S21_AddAndRunAutoDebt(const char* tag, const S21AutoDebtRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S21_UptAutoDebt(const char* tag, const S21AutoDebtRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S21_DelAutoDebt(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S21_QryAutoDebt(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_S21_RunAutoDebt(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S21_EndAutoDebt(const char* tag, const char* strategy_id, int32_t platform);

TARNEL_API int32_t ReqCV_S28_AddAutoDebt(const char* tag, const S28AutoDebtRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S28_AddAndRunAutoDebt(const char* tag, const S28AutoDebtRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S28_UptAutoDebt(const char* tag, const S28AutoDebtRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S28_DelAutoDebt(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S28_QryAutoDebt(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_S28_RunAutoDebt(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S28_EndAutoDebt(const char* tag, const char* strategy_id, int32_t platform);

TARNEL_API int32_t ReqCV_S29_AddAutoDebt(const char* tag, const S21AutoDebtRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S29_AddAndRunAutoDebt(const char* tag, const S21AutoDebtRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S29_UptAutoDebt(const char* tag, const S21AutoDebtRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S29_DelAutoDebt(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S29_QryAutoDebt(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_S29_RunAutoDebt(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S29_EndAutoDebt(const char* tag, const char* strategy_id, int32_t platform);

TARNEL_END_DECLS

#endif
