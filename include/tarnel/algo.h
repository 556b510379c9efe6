/* libtarnel: algorithmic execution orders of the families S13, S14, S17, S18, S22, S23, S24, S25,
 * S30 and S31 (TWAP, VWAP, ICE and TPOV strategies). Plain C99.
 *
 * Texts are NUL-terminated 8-bit GBK strings; a "text of N" member is an N-byte array holding at
 * most N - 1 characters. text_1 is the order's key.
 *
 * The fifteen record types fall into five generations that share one member list. Every record
 * starts with the same 22 members, has its generation's middle members, the same seven tail
 * members and its strategy's extension, in this memory order:
 *
 *   head    text_1[32] flag_1 text_2[31] flag_2 flag_3 real_1 flag_4 text_3[9] text_4[9] int_1 int_2
 *           int_3* int_4* int_5* flag_5* flag_6 flag_7 flag_8 real_2 real_3 real_4 int_6
 *   middle  G1 (S13, S14): none          G2 (S17, S18): flag_9 int_7
 *           G3 (S22, S23): flag_9 int_7 int_8*      G4 (S24, S25): int_7 int_8*
 *           G5 (S30, S31): flag_9 int_7 int_8* int_9
 *   tail    text_5[16] text_6[16] text_7[11] text_8[21] text_9[32] int_10 text_10[128]
 *   TWAP    none; in G4: int_11 int_12 flag_10
 *   VWAP    text_11[9] text_12[9]
 *   ICE     int_11 int_12 int_13
 *   TPOV    int_11 real_5
 *
 * Members marked * are filled by the server only: requests never send them, answers and pushes
 * fill them. A request sends the other members in memory order; answers (query rows from field 2,
 * pushes from field 1) carry every member in memory order. In G5, int_9 travels as the very last
 * field of requests and answers alike, after the strategy extension.
 *
 * A flag that holds 0 travels as an empty field, and a text member is read at most up to its
 * width, so an unterminated member never pulls in the bytes behind it.
 */
#ifndef TARNEL_ALGO_H
#define TARNEL_ALGO_H

#include "tarnel/api.h"

TARNEL_BEGIN_DECLS

/* ---- Records ------------------------------------------------------------------------------- */

#define TARNEL_ALGO_ORDER_HEAD_ \
  char text_1[32];              \
  char flag_1;                  \
  char text_2[31];              \
  char flag_2;                  \
  char flag_3;                  \
  double real_1;                \
  char flag_4;                  \
  char text_3[9];               \
  char text_4[9];               \
  int32_t int_1;                \
  int32_t int_2;                \
  int32_t int_3;                \
  int32_t int_4;                \
  int32_t int_5;                \
  char flag_5;                  \
  char flag_6;                  \
  char flag_7;                  \
  char flag_8;                  \
  double real_2;                \
  double real_3;                \
  double real_4;                \
  int32_t int_6;

#define TARNEL_ALGO_ORDER_TAIL_ \
  char text_5[16];              \
  char text_6[16];              \
  char text_7[11];              \
  char text_8[21];              \
  char text_9[32];              \
  int32_t int_10;               \
  char text_10[128];

#define TARNEL_ALGO_VWAP_ \
  char text_11[9];        \
  char text_12[9];
#define TARNEL_ALGO_ICE_ \
  int32_t int_11;        \
  int32_t int_12;        \
  int32_t int_13;
#define TARNEL_ALGO_TPOV_ \
  int32_t int_11;         \
  double real_5;

/* G1: S13 and S14 (29, 31, 32 and 31 members). */
typedef struct S13TwapOrderRecord {
  TARNEL_ALGO_ORDER_HEAD_
  TARNEL_ALGO_ORDER_TAIL_
} S13TwapOrderRecord;
typedef struct S13VwapOrderRecord {
  TARNEL_ALGO_ORDER_HEAD_
  TARNEL_ALGO_ORDER_TAIL_
  TARNEL_ALGO_VWAP_
} S13VwapOrderRecord;
typedef struct S13IceOrderRecord {
  TARNEL_ALGO_ORDER_HEAD_
  TARNEL_ALGO_ORDER_TAIL_
  TARNEL_ALGO_ICE_
} S13IceOrderRecord;
typedef struct S13TpovOrderRecord {
  TARNEL_ALGO_ORDER_HEAD_
  TARNEL_ALGO_ORDER_TAIL_
  TARNEL_ALGO_TPOV_
} S13TpovOrderRecord;

/* G2: S17 and S18 (31, 33, 34 and 33 members). */
#define TARNEL_ALGO_G2_ \
  char flag_9;          \
  int32_t int_7;
typedef struct S17TwapOrderRecord {
  TARNEL_ALGO_ORDER_HEAD_
  TARNEL_ALGO_G2_
  TARNEL_ALGO_ORDER_TAIL_
} S17TwapOrderRecord;
typedef struct S17VwapOrderRecord {
  TARNEL_ALGO_ORDER_HEAD_
  TARNEL_ALGO_G2_
  TARNEL_ALGO_ORDER_TAIL_
  TARNEL_ALGO_VWAP_
} S17VwapOrderRecord;
typedef struct S17IceOrderRecord {
  TARNEL_ALGO_ORDER_HEAD_
  TARNEL_ALGO_G2_
  TARNEL_ALGO_ORDER_TAIL_
  TARNEL_ALGO_ICE_
} S17IceOrderRecord;
typedef struct S17TpovOrderRecord {
  TARNEL_ALGO_ORDER_HEAD_
  TARNEL_ALGO_G2_
  TARNEL_ALGO_ORDER_TAIL_
  TARNEL_ALGO_TPOV_
} S17TpovOrderRecord;

/* G3: S22 and S23 (32, 34, 35 and 34 members). */
#define TARNEL_ALGO_G3_ \
  char flag_9;          \
  int32_t int_7;        \
  int32_t int_8;
typedef struct S22TwapOrderRecord {
  TARNEL_ALGO_ORDER_HEAD_
  TARNEL_ALGO_G3_
  TARNEL_ALGO_ORDER_TAIL_
} S22TwapOrderRecord;
typedef struct S22VwapOrderRecord {
  TARNEL_ALGO_ORDER_HEAD_
  TARNEL_ALGO_G3_
  TARNEL_ALGO_ORDER_TAIL_
  TARNEL_ALGO_VWAP_
} S22VwapOrderRecord;
typedef struct S22IceOrderRecord {
  TARNEL_ALGO_ORDER_HEAD_
  TARNEL_ALGO_G3_
  TARNEL_ALGO_ORDER_TAIL_
  TARNEL_ALGO_ICE_
} S22IceOrderRecord;
typedef struct S22TpovOrderRecord {
  TARNEL_ALGO_ORDER_HEAD_
  TARNEL_ALGO_G3_
  TARNEL_ALGO_ORDER_TAIL_
  TARNEL_ALGO_TPOV_
} S22TpovOrderRecord;

/* G4: S24 and S25, TWAP only (34 members). */
typedef struct S24TwapOrderRecord {
  TARNEL_ALGO_ORDER_HEAD_
  int32_t int_7;
  int32_t int_8;
  TARNEL_ALGO_ORDER_TAIL_
  int32_t int_11;
  int32_t int_12;
  char flag_10;
} S24TwapOrderRecord;

/* G5: S30 and S31 (33 and 35 members); int_9 travels last. */
#define TARNEL_ALGO_G5_ \
  char flag_9;          \
  int32_t int_7;        \
  int32_t int_8;        \
  int32_t int_9;
typedef struct S30TwapOrderRecord {
  TARNEL_ALGO_ORDER_HEAD_
  TARNEL_ALGO_G5_
  TARNEL_ALGO_ORDER_TAIL_
} S30TwapOrderRecord;
typedef struct S30VwapOrderRecord {
  TARNEL_ALGO_ORDER_HEAD_
  TARNEL_ALGO_G5_
  TARNEL_ALGO_ORDER_TAIL_
  TARNEL_ALGO_VWAP_
} S30VwapOrderRecord;

#undef TARNEL_ALGO_ORDER_HEAD_
#undef TARNEL_ALGO_ORDER_TAIL_
#undef TARNEL_ALGO_VWAP_
#undef TARNEL_ALGO_ICE_
#undef TARNEL_ALGO_TPOV_
#undef TARNEL_ALGO_G2_
#undef TARNEL_ALGO_G3_
#undef TARNEL_ALGO_G5_

/* ---- Exports ------------------------------------------------------------------------------- */

/* Every family and strategy, in the order of their callback blocks: X(family, strategy, record)
 * for the seven operations Add, Upt, Del, Qry, Run, Stop, End; XR(...) where the family also has
 * AddAndRun. For X(S13, TWAP, S13TwapOrderRecord) that is:
 *
 *   int32_t ReqCV_S13_AddTWAPOrder(const char* tag, const S13TwapOrderRecord* order, int32_t platform);
 *   int32_t ReqCV_S13_UptTWAPOrder(const char* tag, const S13TwapOrderRecord* order, int32_t platform);
 *   int32_t ReqCV_S13_DelTWAPOrder(const char* tag, const char* order_id, int32_t platform);
 *   int32_t ReqCV_S13_QryTWAPOrder(const char* tag, int32_t platform);
 *   int32_t ReqCV_S13_RunTWAPOrder(const char* tag, const char* order_id, int32_t platform);
 *   int32_t ReqCV_S13_StopTWAPOrder(const char* tag, const char* order_id, int32_t platform);
 *   int32_t ReqCV_S13_EndTWAPOrder(const char* tag, const char* order_id, int32_t platform);
 *
 * and XR adds ReqCV_<family>_AddAndRun<strategy>Order with the arguments of Add.
 * Upt refuses an order whose text_1 is empty; Del, Run, Stop and End refuse a null or empty order
 * id; every request refuses a null pointer. A refusal returns -1, writes "<export name>参数错误"
 * to the run log and sends nothing. */
#define TARNEL_ALGO_ORDERS(X, XR)               \
  X(S13, TWAP, S13TwapOrderRecord)              \
  X(S13, VWAP, S13VwapOrderRecord)              \
  X(S13, ICE, S13IceOrderRecord)                \
  X(S13, TPOV, S13TpovOrderRecord)              \
  X(S14, TWAP, S13TwapOrderRecord)              \
  X(S14, VWAP, S13VwapOrderRecord)              \
  X(S14, ICE, S13IceOrderRecord)                \
  X(S14, TPOV, S13TpovOrderRecord)              \
  X(S17, TWAP, S17TwapOrderRecord)              \
  X(S17, VWAP, S17VwapOrderRecord)              \
  X(S17, ICE, S17IceOrderRecord)                \
  X(S17, TPOV, S17TpovOrderRecord)              \
  X(S18, TWAP, S17TwapOrderRecord)              \
  X(S18, VWAP, S17VwapOrderRecord)              \
  X(S18, ICE, S17IceOrderRecord)                \
  X(S18, TPOV, S17TpovOrderRecord)              \
  XR(S22, TWAP, S22TwapOrderRecord)             \
  XR(S22, VWAP, S22VwapOrderRecord)             \
  XR(S22, ICE, S22IceOrderRecord)               \
  XR(S22, TPOV, S22TpovOrderRecord)             \
  XR(S23, TWAP, S22TwapOrderRecord)             \
  XR(S23, VWAP, S22VwapOrderRecord)             \
  XR(S23, ICE, S22IceOrderRecord)               \
  XR(S23, TPOV, S22TpovOrderRecord)             \
  XR(S24, TWAP, S24TwapOrderRecord)             \
  XR(S25, TWAP, S24TwapOrderRecord)             \
  XR(S30, TWAP, S30TwapOrderRecord)             \
  XR(S30, VWAP, S30VwapOrderRecord)             \
  XR(S31, TWAP, S30TwapOrderRecord)             \
  XR(S31, VWAP, S30VwapOrderRecord)

#define TARNEL_ALGO_DECLARE_(F, S, Rec)                                                                    \
  TARNEL_API int32_t ReqCV_##F##_Add##S##Order(const char* tag, const Rec* order, int32_t platform);      \
  TARNEL_API int32_t ReqCV_##F##_Upt##S##Order(const char* tag, const Rec* order, int32_t platform);      \
  TARNEL_API int32_t ReqCV_##F##_Del##S##Order(const char* tag, const char* order_id, int32_t platform);  \
  TARNEL_API int32_t ReqCV_##F##_Qry##S##Order(const char* tag, int32_t platform);                        \
  TARNEL_API int32_t ReqCV_##F##_Run##S##Order(const char* tag, const char* order_id, int32_t platform);  \
  TARNEL_API int32_t ReqCV_##F##_Stop##S##Order(const char* tag, const char* order_id, int32_t platform); \
  TARNEL_API int32_t ReqCV_##F##_End##S##Order(const char* tag, const char* order_id, int32_t platform);
#define TARNEL_ALGO_DECLARE_RUN_(F, S, Rec) \
  TARNEL_ALGO_DECLARE_(F, S, Rec)           \
  TARNEL_API int32_t ReqCV_##F##_AddAndRun##S##Order(const char* tag, const Rec* order, int32_t platform);

TARNEL_ALGO_ORDERS(TARNEL_ALGO_DECLARE_, TARNEL_ALGO_DECLARE_RUN_)

#undef TARNEL_ALGO_DECLARE_
#undef TARNEL_ALGO_DECLARE_RUN_

/* Callback slots (see callbacks.h): OnRsp<export name without ReqCV_> for the answers, in blocks
 * per strategy (Add, Upt, Del, Qry, Run, Stop, End, [AddAndRun], then the push slot
 * OnRtn<family>_<strategy>Order). Add to End and AddAndRun answer with (answer_text, ok, platform,
 * error_text); Qry with one (row, ok, platform, error_text, last) call per order, or one call
 * without a row; pushes with (record). */

TARNEL_END_DECLS

#endif
