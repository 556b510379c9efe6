/* libtarnel: position management (families S11, S12, S26, S27). Plain C99.
 *
 * Every family has seven requests: Add, AddAndRun and Upt send the whole record (none of them
 * checks it beyond a null pointer); Run, Stop and Del name the strategy by text_1 and refuse a null
 * or empty id; Qry asks for every strategy, one answer row each. Refused requests return -1,
 * write "<export name>参数错误" to the run log and send nothing.
 *
 * Callback slots (answer slot names are "OnRsp" + the export name without "ReqCV_"):
 *   family  Add  Upt  Run  Stop Del  Qry  AddAndRun  push (id)
 *   S11     230  231  232  233  234  235  236        237 OnRtnS11_PosMan (9900021)
 *   S12     238  239  240  241  242  243  244        245 OnRtnS12_PosMan (9900031)
 *   S26     508  509  510  511  512  513  514        515 OnRtnS26_PosMan (99230001)
 *   S27     516  517  518  519  520  521  522        523 OnRtnS27_PosMan (99240001)
 * Answers to Qry are QueryRow rows of the family's record; the others are AckText answers.
 */
#ifndef TARNEL_POSITION_H
#define TARNEL_POSITION_H

#include "tarnel/api.h"

TARNEL_BEGIN_DECLS

/* Record of S11 and S12. Requests send the members in memory order, leaving out the [server]
 * members; answers fill every member in memory order: a push carries 23 fields, a query row 24. */
typedef struct S11PosManRecord {
  char text_1[32]; /* strategy id */
  char flag_1;
  char text_2[31];
  char flag_2;
  int32_t int_1;
  char flag_3;
  double real_1;
  double real_2;
  char flag_4;
  char text_3[9];
  char text_4[9];
  char text_5[9];
  char text_6[9];
  char flag_5;
  int32_t int_2; /* [server] */
  int32_t int_3; /* [server] */
  char flag_6;
  char text_7[16];
  char text_8[16];
  char text_9[11];
  char text_10[21];
  char text_11[32];
  char text_12[128];
} S11PosManRecord;

/* Record of S26 and S27, sent and filled like S11PosManRecord: a push carries 29 fields, a query
 * row 30. */
typedef struct S26PosManRecord {
  char text_1[32]; /* strategy id */
  char flag_1;
  char text_2[31];
  char flag_2;
  int32_t int_1;
  char flag_3;
  double real_1;
  double real_2;
  int32_t int_2;
  char flag_4;
  char text_3[9];
  char text_4[9];
  char text_5[9];
  double real_3;
  double real_4;
  double real_5;
  double real_6;
  int32_t int_3;
  int32_t int_4;
  char flag_5;   /* [server] */
  int32_t int_5; /* [server] */
  int32_t int_6; /* [server] */
  char flag_6;
  char text_6[16];
  char text_7[16];
  char text_8[11];
  char text_9[21];
  char text_10[32];
  char text_11[128];
} S26PosManRecord;

TARNEL_API int32_t ReqCV_S11_AddPosMan(const char* tag, const S11PosManRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S11_AddAndRunPosMan(const char* tag, const S11PosManRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S11_UptPosMan(const char* tag, const S11PosManRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S11_RunPosMan(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S11_StopPosMan(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S11_DelPosMan(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S11_QryPosMan(const char* tag, int32_t platform);

TARNEL_API int32_t ReqCV_S12_AddPosMan(const char* tag, const S11PosManRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S12_AddAndRunPosMan(const char* tag, const S11PosManRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S12_UptPosMan(const char* tag, const S11PosManRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S12_RunPosMan(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S12_StopPosMan(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S12_DelPosMan(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S12_QryPosMan(const char* tag, int32_t platform);

TARNEL_API int32_t ReqCV_S26_AddPosMan(const char* tag, const S26PosManRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S26_AddAndRunPosMan(const char* tag, const S26PosManRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S26_UptPosMan(const char* tag, const S26PosManRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S26_RunPosMan(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S26_StopPosMan(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S26_DelPosMan(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S26_QryPosMan(const char* tag, int32_t platform);

TARNEL_API int32_t ReqCV_S27_AddPosMan(const char* tag, const S26PosManRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S27_AddAndRunPosMan(const char* tag, const S26PosManRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S27_UptPosMan(const char* tag, const S26PosManRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S27_RunPosMan(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S27_StopPosMan(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S27_DelPosMan(const char* tag, const char* strategy_id, int32_t platform);
TARNEL_API int32_t ReqCV_S27_QryPosMan(const char* tag, int32_t platform);

TARNEL_END_DECLS

#endif
