/* libtarnel: grid trading (families S15, S16, S19, S20). Plain C99.
 *
 * Every family has eight requests: Add, AddAndRun and Upt send the whole grid record (Upt refuses
 * an empty text_1, the grid id); Del, Run, Stop and End name the grid by its id (refused when it
 * is null or empty); Qry asks for every grid, one answer row each. Refused requests return -1,
 * write "<export name>参数错误" to the run log and send nothing.
 *
 * Callback slots (answer slot names are "OnRsp" + the export name without "ReqCV_"):
 *   family  Add  Upt  Del  Qry  Run  Stop End  AddAndRun  push (id)
 *   S15     310  311  312  313  314  315  316  317        318 OnRtnS15_GridTrade (99120002)
 *   S16     319  320  321  322  323  324  325  326        327 OnRtnS16_GridTrade (99130002)
 *   S19     392  393  394  395  396  397  398  399        400 OnRtnS19_GridTrade (99160001)
 *   S20     401  402  403  404  405  406  407  408        409 OnRtnS20_GridTrade (99170001)
 * Answers to Qry are QueryRow rows of the family's record; the others are AckText answers.
 */
#ifndef TARNEL_GRID_H
#define TARNEL_GRID_H

#include "tarnel/api.h"

TARNEL_BEGIN_DECLS

/* Grid record of S15 and S16. Members marked [server] are never sent; the server fills them in
 * answers and pushes. Requests send the other members in memory order, except that flag_4 and
 * flag_5 travel last (after text_12). Answers fill every member in memory order with flag_4 and
 * flag_5 last: a push carries 36 fields, a query row 37 (the result first). */
typedef struct S15GridTradeRecord {
  char text_1[32]; /* grid id */
  char flag_1;
  char text_2[31];
  char flag_2;
  double real_1; /* [server] */
  double real_2;
  double real_3;
  double real_4;
  int32_t int_1;
  int32_t int_2;
  int32_t int_3; /* [server] */
  int32_t int_4; /* [server] */
  int32_t int_5;
  double real_5;
  double real_6;
  int32_t int_6;
  char text_3[9];
  char text_4[9];
  char flag_3;
  char flag_4; /* travels after text_12 */
  char flag_5; /* travels after flag_4 */
  char flag_6; /* [server] */
  int32_t int_7;  /* [server] */
  int32_t int_8;  /* [server] */
  int32_t int_9;  /* [server] */
  int32_t int_10; /* [server] */
  int32_t int_11; /* [server] */
  char text_5[9]; /* [server] */
  char text_6[9]; /* [server] */
  char text_7[16];
  char text_8[16];
  char text_9[11];
  char text_10[21];
  char text_11[32];
  int32_t int_12;
  char text_12[128];
} S15GridTradeRecord;

/* Grid record of S19 and S20: the S15 record with int_13, real_7 and flag_7, which travel (and
 * fill) after flag_4 and flag_5, in that order. A push carries 39 fields, a query row 40. */
typedef struct S19GridTradeRecord {
  char text_1[32]; /* grid id */
  char flag_1;
  char text_2[31];
  char flag_2;
  double real_1; /* [server] */
  double real_2;
  double real_3;
  double real_4;
  int32_t int_1;
  int32_t int_2;
  int32_t int_3; /* [server] */
  int32_t int_4; /* [server] */
  int32_t int_5;
  double real_5;
  double real_6;
  int32_t int_6;
  char text_3[9];
  char text_4[9];
  char flag_3;
  char flag_4; /* travels after text_12 */
  char flag_5; /* travels after flag_4 */
  int32_t int_13; /* travels after flag_5 */
  double real_7;  /* travels after int_13 */
  char flag_7;    /* travels last */
  char flag_6;    /* [server] */
  int32_t int_7;  /* [server] */
  int32_t int_8;  /* [server] */
  int32_t int_9;  /* [server] */
  int32_t int_10; /* [server] */
  int32_t int_11; /* [server] */
  char text_5[9]; /* [server] */
  char text_6[9]; /* [server] */
  char text_7[16];
  char text_8[16];
  char text_9[11];
  char text_10[21];
  char text_11[32];
  int32_t int_12;
  char text_12[128];
} S19GridTradeRecord;

TARNEL_API int32_t ReqCV_S15_AddGridTrade(const char* tag, const S15GridTradeRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S15_AddAndRunGridTrade(const char* tag, const S15GridTradeRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S15_UptGridTrade(const char* tag, const S15GridTradeRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S15_DelGridTrade(const char* tag, const char* grid_id, int32_t platform);
TARNEL_API int32_t ReqCV_S15_QryGridTrade(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_S15_RunGridTrade(const char* tag, const char* grid_id, int32_t platform);
TARNEL_API int32_t ReqCV_S15_StopGridTrade(const char* tag, const char* grid_id, int32_t platform);
TARNEL_API int32_t ReqCV_S15_EndGridTrade(const char* tag, const char* grid_id, int32_t platform);

TARNEL_API int32_t ReqCV_S16_AddGridTrade(const char* tag, const S15GridTradeRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S16_AddAndRunGridTrade(const char* tag, const S15GridTradeRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S16_UptGridTrade(const char* tag, const S15GridTradeRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S16_DelGridTrade(const char* tag, const char* grid_id, int32_t platform);
TARNEL_API int32_t ReqCV_S16_QryGridTrade(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_S16_RunGridTrade(const char* tag, const char* grid_id, int32_t platform);
TARNEL_API int32_t ReqCV_S16_StopGridTrade(const char* tag, const char* grid_id, int32_t platform);
TARNEL_API int32_t ReqCV_S16_EndGridTrade(const char* tag, const char* grid_id, int32_t platform);

TARNEL_API int32_t ReqCV_S19_AddGridTrade(const char* tag, const S19GridTradeRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S19_AddAndRunGridTrade(const char* tag, const S19GridTradeRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S19_UptGridTrade(const char* tag, const S19GridTradeRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S19_DelGridTrade(const char* tag, const char* grid_id, int32_t platform);
TARNEL_API int32_t ReqCV_S19_QryGridTrade(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_S19_RunGridTrade(const char* tag, const char* grid_id, int32_t platform);
TARNEL_API int32_t ReqCV_S19_StopGridTrade(const char* tag, const char* grid_id, int32_t platform);
TARNEL_API int32_t ReqCV_S19_EndGridTrade(const char* tag, const char* grid_id, int32_t platform);

TARNEL_API int32_t ReqCV_S20_AddGridTrade(const char* tag, const S19GridTradeRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S20_AddAndRunGridTrade(const char* tag, const S19GridTradeRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S20_UptGridTrade(const char* tag, const S19GridTradeRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S20_DelGridTrade(const char* tag, const char* grid_id, int32_t platform);
TARNEL_API int32_t ReqCV_S20_QryGridTrade(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_S20_RunGridTrade(const char* tag, const char* grid_id, int32_t platform);
TARNEL_API int32_t ReqCV_S20_StopGridTrade(const char* tag, const char* grid_id, int32_t platform);
TARNEL_API int32_t ReqCV_S20_EndGridTrade(const char* tag, const char* grid_id, int32_t platform);

TARNEL_END_DECLS

#endif
