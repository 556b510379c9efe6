/* libtarnel: MOM algorithm orders (a grid strategy and the Twap, TwapPlus and Tpov execution
 * strategies), carried through the gateway under message kind 12. Plain C99.
 *
 * Texts are NUL-terminated 8-bit GBK strings; a "text of N" member holds at most N - 1 characters
 * (an unterminated member is sent up to its width). Members marked "server" are never sent: only
 * answers and pushes fill them. A flag that holds 0 travels as an empty field. text_1 is the key:
 * Del, Run, Stop and End name the grid or order by it.
 *
 * Requests return the send result, or -1 (nothing sent, one refusal line in the run log) for a
 * null tag, record or key, an empty key, an empty text_1 in ReqCV_MOMALGO_S01_UptGridTrade, or a
 * body longer than the 2047-byte chunk limit.
 *
 * Answers (only under kind 12):
 *   InitUser (slot 624): (bool ok, int32_t platform, const char* text).
 *   Add, Upt, Del, Run, Stop, End, AddAndRun: (const char* answer_text, bool ok, int32_t platform,
 *     const char* error_text).
 *   Qry: (const Rec* row, bool ok, int32_t platform, const char* error_text, bool last), one call
 *     per order; an empty answer gives a null row, ok true and the no-orders text as error text.
 *   Pushes: (const Rec* record).
 * Slots, in the order Add, Upt, Del, Qry, Run, Stop, End, AddAndRun, push:
 *   grid 625-633, Twap 634-642, TwapPlus 643-651, Tpov 652-660.
 */
#ifndef TARNEL_MOM_ALGO_H
#define TARNEL_MOM_ALGO_H

#include "tarnel/api.h"

TARNEL_BEGIN_DECLS

/* Grid strategy (S01). Pushes carry 33 fields, query rows at least 34. */
typedef struct MomGridTradeRecord {
  char text_1[32]; /* grid id */
  char text_2[8];
  char text_3[16];
  char flag_1;
  double real_1; /* server */
  double real_2;
  double real_3;
  double real_4;
  int32_t int_1;
  int32_t int_2;
  int32_t int_3; /* server */
  int32_t int_4; /* server */
  int32_t int_5;
  double real_5;
  double real_6;
  int32_t int_6;
  char text_4[9];
  char text_5[9];
  char flag_2;
  char flag_3;   /* server */
  int32_t int_7;  /* server */
  int32_t int_8;  /* server */
  int32_t int_9;  /* server */
  int32_t int_10; /* server */
  int32_t int_11; /* server */
  char text_6[9]; /* server */
  char text_7[9]; /* server */
  char text_8[32];
  int32_t int_12;
  char text_9[128];
  char flag_4;
  char flag_5;
  char text_10[768];
} MomGridTradeRecord;

/* The members the three execution strategies (S02) share, in memory order; each record starts
 * with them, so their layouts agree up to int_11. */
#define TARNEL_MOM_ORDER_MEMBERS                                                                   \
  char text_1[32]; /* order id */                                                                  \
  char text_2[8];                                                                                  \
  char text_3[16];                                                                                 \
  int32_t int_1;                                                                                   \
  char flag_1;                                                                                     \
  double real_1;                                                                                   \
  char flag_2;                                                                                     \
  char text_4[32];                                                                                 \
  char text_5[32];                                                                                 \
  int32_t int_2;                                                                                   \
  int32_t int_3;                                                                                   \
  int32_t int_4; /* server */                                                                      \
  int32_t int_5; /* server */                                                                      \
  int32_t int_6; /* server */                                                                      \
  char flag_3;   /* server */                                                                      \
  char flag_4;                                                                                     \
  char flag_5;                                                                                     \
  char flag_6;                                                                                     \
  double real_2;                                                                                   \
  double real_3;                                                                                   \
  double real_4;                                                                                   \
  int32_t int_7;                                                                                   \
  int32_t int_8;                                                                                   \
  int32_t int_9; /* server */                                                                      \
  char text_6[32];                                                                                 \
  int32_t int_10;                                                                                  \
  char text_7[128];                                                                                \
  char text_8[768];                                                                                \
  int32_t int_11;

/* Twap. Pushes carry 29 fields, query rows at least 30. */
typedef struct MomTwapRecord {
  TARNEL_MOM_ORDER_MEMBERS
} MomTwapRecord;

/* TwapPlus. Pushes carry 31 fields, query rows at least 32. */
typedef struct MomTwapPlusRecord {
  TARNEL_MOM_ORDER_MEMBERS
  int32_t int_12;
  char flag_7;
} MomTwapPlusRecord;

/* Tpov. Pushes carry 30 fields, query rows at least 31. */
typedef struct MomTpovRecord {
  TARNEL_MOM_ORDER_MEMBERS
  double real_5;
} MomTpovRecord;

TARNEL_API int32_t ReqCV_MOMALGO_InitUser(int32_t platform);

TARNEL_API int32_t ReqCV_MOMALGO_S01_AddGridTrade(const char* tag, const MomGridTradeRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S01_UptGridTrade(const char* tag, const MomGridTradeRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S01_DelGridTrade(const char* tag, const char* key, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S01_QryGridTrade(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S01_RunGridTrade(const char* tag, const char* key, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S01_StopGridTrade(const char* tag, const char* key, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S01_EndGridTrade(const char* tag, const char* key, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S01_AddAndRunGridTrade(const char* tag, const MomGridTradeRecord* record,
                                                        int32_t platform);

TARNEL_API int32_t ReqCV_MOMALGO_S02_AddTwap(const char* tag, const MomTwapRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_UptTwap(const char* tag, const MomTwapRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_DelTwap(const char* tag, const char* key, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_QryTwap(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_RunTwap(const char* tag, const char* key, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_StopTwap(const char* tag, const char* key, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_EndTwap(const char* tag, const char* key, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_AddAndRunTwap(const char* tag, const MomTwapRecord* record, int32_t platform);

TARNEL_API int32_t ReqCV_MOMALGO_S02_AddTwapPlus(const char* tag, const MomTwapPlusRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_UptTwapPlus(const char* tag, const MomTwapPlusRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_DelTwapPlus(const char* tag, const char* key, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_QryTwapPlus(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_RunTwapPlus(const char* tag, const char* key, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_StopTwapPlus(const char* tag, const char* key, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_EndTwapPlus(const char* tag, const char* key, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_AddAndRunTwapPlus(const char* tag, const MomTwapPlusRecord* record,
                                                       int32_t platform);

TARNEL_API int32_t ReqCV_MOMALGO_S02_AddTpov(const char* tag, const MomTpovRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_UptTpov(const char* tag, const MomTpovRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_DelTpov(const char* tag, const char* key, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_QryTpov(const char* tag, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_RunTpov(const char* tag, const char* key, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_StopTpov(const char* tag, const char* key, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_EndTpov(const char* tag, const char* key, int32_t platform);
TARNEL_API int32_t ReqCV_MOMALGO_S02_AddAndRunTpov(const char* tag, const MomTpovRecord* record, int32_t platform);

TARNEL_END_DECLS

#endif
