/* libtarnel: early-generation algorithmic orders of the families S04 (TWAP, TPOV), S05 (TPOV, TWAP,
 * VWAP, TWAPOV, TWAPPLUS, VWAPPLUS) and S07 (TPOV, TWAP, VWAP, TWAPPLUS, VWAPPLUS, TPOVVA), with the
 * volume queries and the volume-detail update of their TWAP and VWAP strategies. Plain C99.
 *
 * Texts are NUL-terminated 8-bit GBK strings; a "text of N" member is an N-byte array holding at
 * most N - 1 characters. text_1 is the order's key. These requests carry no tag.
 */
#ifndef TARNEL_EARLY_ALGO_H
#define TARNEL_EARLY_ALGO_H

#include "tarnel/api.h"

TARNEL_BEGIN_DECLS

/* ---- Records ------------------------------------------------------------------------------- */

/* S04 TWAP. Requests and answers carry all 12 members in memory order. The flag_N members travel
 * as the decimal value of their byte (the character '1' as 49). */
typedef struct S04TwapOrderRecord {
  char text_1[32];
  char text_2[32];
  char text_3[32];
  char flag_1;
  char flag_2;
  char text_4[9];
  char text_5[9];
  int32_t int_1;
  char flag_3;
  int32_t int_2;
  int32_t int_3;
  int32_t int_4;
} S04TwapOrderRecord;

/* S04 TPOV. Requests send the first six members, answers carry all seven; flag_2 is filled by the
 * server only. flag_N members travel as the decimal value of their byte. */
typedef struct S04TpovOrderRecord {
  char text_1[32];
  char text_2[32];
  char text_3[32];
  char flag_1;
  int32_t int_1;
  double real_1;
  char flag_2;
} S04TpovOrderRecord;

/* The first fourteen members of the S05 and S07 records. int_3, int_4, flag_3 and int_5 are filled
 * by the server only; reserved is never read or written by the library. */
#define TARNEL_EARLY_ALGO_HEAD_ \
  char text_1[32];              \
  char flag_1;                  \
  char text_2[31];              \
  char flag_2;                  \
  char text_3[9];               \
  char text_4[9];               \
  int32_t int_1;                \
  int32_t int_2;                \
  int32_t int_3;                \
  int32_t int_4;                \
  char flag_3;                  \
  int32_t reserved;             \
  int32_t int_5;                \
  char text_5[32];

/* TWAP and TWAPPLUS of S05 and S07 (21 members).
 *   request: text_1 flag_1 text_2 flag_2 text_3 text_4 int_1 int_2 text_5 int_6 flag_4 real_1
 *            text_6 text_7 text_8 text_9 text_10
 *   answer:  memory order without reserved */
typedef struct S05TwapOrderRecord {
  TARNEL_EARLY_ALGO_HEAD_
  int32_t int_6;
  char flag_4;
  double real_1;
  char text_6[32];
  char text_7[16];
  char text_8[16];
  char text_9[11];
  char text_10[21];
} S05TwapOrderRecord;

/* VWAP and VWAPPLUS of S05 and S07 (23 members).
 *   request: text_1 flag_1 text_2 flag_2 text_3 text_4 int_1 int_2 text_6 text_7 text_5 int_6
 *            flag_4 real_1 text_8 text_9 text_10 text_11 text_12
 *   answer:  text_1 flag_1 text_2 flag_2 text_3 text_4 int_1 text_6 text_7 int_2 int_3 int_4
 *            flag_3 int_5 text_5 int_6 flag_4 real_1 text_8 text_9 text_10 text_11 text_12 */
typedef struct S05VwapOrderRecord {
  TARNEL_EARLY_ALGO_HEAD_
  char text_6[9];
  char text_7[9];
  int32_t int_6;
  char flag_4;
  double real_1;
  char text_8[32];
  char text_9[16];
  char text_10[16];
  char text_11[11];
  char text_12[21];
} S05VwapOrderRecord;

/* TPOV of S05 and S07, TPOVVA of S07 and TWAPOV of S05 (23 members).
 *   TPOV, TPOVVA request: text_1 flag_1 text_2 flag_2 int_1 int_7 real_2 int_2 text_5 int_6 flag_4
 *                         real_1 text_6 text_7 text_8 text_9 text_10
 *   TPOV, TPOVVA answer:  text_1 flag_1 text_2 flag_2 text_3 text_4 int_1 int_7 real_2 int_2 int_3
 *                         int_4 flag_3 int_5 text_5 int_6 flag_4 real_1 text_6 .. text_10
 *   TWAPOV request:       text_1 flag_1 text_2 flag_2 text_3 text_4 int_1 int_7 real_2 int_2 text_5
 *                         int_6 flag_4 real_1 text_6 text_7 text_8 text_9 text_10
 *   TWAPOV answer:        text_1 flag_1 text_2 flag_2 int_1 int_7 real_2 int_2 int_3 int_4 flag_3
 *                         int_5 text_5 int_6 flag_4 real_1 text_6 .. text_10 text_3 text_4 */
typedef struct S05TpovOrderRecord {
  TARNEL_EARLY_ALGO_HEAD_
  int32_t int_6;
  char flag_4;
  double real_1;
  char text_6[32];
  int32_t int_7;
  double real_2;
  char text_7[16];
  char text_8[16];
  char text_9[11];
  char text_10[21];
} S05TpovOrderRecord;

#undef TARNEL_EARLY_ALGO_HEAD_

/* Volume queries (rows: text_1, int_1, text_2 from fields 2, 3, 4) and the volume-detail update
 * (request: text_2, text_1, int_1; its answer fills text_2, text_1, int_1 from fields 2, 3, 4). */
typedef struct VolumeRecord {
  char text_1[32];
  int32_t int_1;
  char text_2[32];
} VolumeRecord;

/* ---- Exports ------------------------------------------------------------------------------- */

/* Every family and strategy: X(family, strategy, record) for the six operations. For
 * X(S04, TWAP, S04TwapOrderRecord) that is:
 *
 *   int32_t ReqCV_S04_AddTWAPOrder(const S04TwapOrderRecord* order, int32_t platform);
 *   int32_t ReqCV_S04_UptTWAPOrder(const S04TwapOrderRecord* order, int32_t platform);
 *   int32_t ReqCV_S04_DelTWAPOrder(const char* order_id, int32_t platform);
 *   int32_t ReqCV_S04_QryTWAPOrder(int32_t platform);
 *   int32_t ReqCV_S04_RunTWAPOrder(const char* order_id, int32_t platform);
 *   int32_t ReqCV_S04_StopTWAPOrder(const char* order_id, int32_t platform);
 *
 * Upt refuses an order whose text_1 is empty; Del, Run, Stop and the volume queries refuse a null
 * or empty order id; every request refuses a null pointer. A refusal returns -1, writes
 * "<export name>参数错误" to the run log and sends nothing. */
#define TARNEL_EARLY_ALGO_ORDERS(X)     \
  X(S04, TWAP, S04TwapOrderRecord)      \
  X(S04, TPOV, S04TpovOrderRecord)      \
  X(S05, TWAPOV, S05TpovOrderRecord)    \
  X(S05, TPOV, S05TpovOrderRecord)      \
  X(S05, TWAP, S05TwapOrderRecord)      \
  X(S05, TWAPPLUS, S05TwapOrderRecord)  \
  X(S05, VWAPPLUS, S05VwapOrderRecord)  \
  X(S05, VWAP, S05VwapOrderRecord)      \
  X(S07, TPOV, S05TpovOrderRecord)      \
  X(S07, TPOVVA, S05TpovOrderRecord)    \
  X(S07, TWAP, S05TwapOrderRecord)      \
  X(S07, TWAPPLUS, S05TwapOrderRecord)  \
  X(S07, VWAPPLUS, S05VwapOrderRecord)  \
  X(S07, VWAP, S05VwapOrderRecord)

/* The families with volume requests: X(family). For X(S05):
 *
 *   int32_t ReqCV_S05_QryTWAPOrderVolume(const char* order_id, int32_t platform);
 *   int32_t ReqCV_S05_QryTWAPOrderVolumeDetail(const char* order_id, int32_t platform);
 *   int32_t ReqCV_S05_UptTWAPOrderVolumeDetail(const VolumeRecord* volume, int32_t platform);
 *   int32_t ReqCV_S05_QryVWAPOrderVolume(const char* order_id, int32_t platform);
 *   int32_t ReqCV_S05_QryVWAPOrderVolumeDetail(const char* order_id, int32_t platform);
 *
 * The volume queries answer with QueryRow calls carrying a VolumeRecord; the update answers with
 * (ok, platform, VolumeRecord by value, error_text). */
#define TARNEL_EARLY_ALGO_VOLUMES(X) \
  X(S05)                             \
  X(S07)

#define TARNEL_EARLY_ALGO_DECLARE_(F, S, Rec)                                                \
  TARNEL_API int32_t ReqCV_##F##_Add##S##Order(const Rec* order, int32_t platform);         \
  TARNEL_API int32_t ReqCV_##F##_Upt##S##Order(const Rec* order, int32_t platform);         \
  TARNEL_API int32_t ReqCV_##F##_Del##S##Order(const char* order_id, int32_t platform);     \
  TARNEL_API int32_t ReqCV_##F##_Qry##S##Order(int32_t platform);                           \
  TARNEL_API int32_t ReqCV_##F##_Run##S##Order(const char* order_id, int32_t platform);     \
  TARNEL_API int32_t ReqCV_##F##_Stop##S##Order(const char* order_id, int32_t platform);
#define TARNEL_EARLY_ALGO_DECLARE_VOLUME_(F)                                                       \
  TARNEL_API int32_t ReqCV_##F##_QryTWAPOrderVolume(const char* order_id, int32_t platform);       \
  TARNEL_API int32_t ReqCV_##F##_QryTWAPOrderVolumeDetail(const char* order_id, int32_t platform); \
  TARNEL_API int32_t ReqCV_##F##_UptTWAPOrderVolumeDetail(const VolumeRecord* volume, int32_t platform); \
  TARNEL_API int32_t ReqCV_##F##_QryVWAPOrderVolume(const char* order_id, int32_t platform);       \
  TARNEL_API int32_t ReqCV_##F##_QryVWAPOrderVolumeDetail(const char* order_id, int32_t platform);

TARNEL_EARLY_ALGO_ORDERS(TARNEL_EARLY_ALGO_DECLARE_)
TARNEL_EARLY_ALGO_VOLUMES(TARNEL_EARLY_ALGO_DECLARE_VOLUME_)

#undef TARNEL_EARLY_ALGO_DECLARE_
#undef TARNEL_EARLY_ALGO_DECLARE_VOLUME_

/* Callback slots (see callbacks.h): per strategy the answers of Add, Upt, Del, Qry, Run and Stop,
 * then (TWAP and VWAP of S05 and S07) the volume requests, then the push slot
 * OnRtn<family>_<strategy>Order. UptTWAPOrderVolumeDetail answers through slot 121 (S05) or 189
 * (S07) with (ok, platform, VolumeRecord by value, error_text). */

TARNEL_END_DECLS

#endif
