/* libtarnel: instruments, combination orders, fee parameters and the request-id map of the
 * strategies S01, S02, S03 and S06. Plain C99.
 *
 * Texts are NUL-terminated 8-bit GBK strings; a char[N] member holds at most N - 1 characters.
 * Flags are single characters; a zero flag travels as an empty field. Every request sends one
 * message with an empty tag.
 *
 * Answers:
 *  - instrument and combination-order Add, Upt, Del, Run, Stop, Manual: (answer_text, ok,
 *    platform, error_text);
 *  - fee parameter Add, Upt, Del: (ok, platform, error_text);
 *  - instrument queries, the S02 combination-order query, fee queries, the request-id map query:
 *    one call per entry with (record, ok, platform, error_text, last);
 *  - S01, S03 and S06 combination-order queries: one call per order with (order_name, record, ok,
 *    platform, error_text, last); the order name is answer field 2 (up to 1023 characters);
 *  - an empty answer or a refusal comes as one call with a null record (and name) and last true;
 *    a refusal's reason holds at most 31 characters.
 * Pushes: 91000001 (slot 48, S01) and 96000001 (slot 165, S06) deliver an InstrumentRecord;
 * 91000002 (slot 49, S01) and 96000002 (slot 166, S06) an order name (at most 31 characters) and
 * a CombOrderRecord; 93000002 (slot 80) an order name and the S03 CombOrderRecord; 92000002
 * (slot 70) an S02CombOrderRecord.
 */
#ifndef TARNEL_INSTRUMENTS_H
#define TARNEL_INSTRUMENTS_H

#include "tarnel/api.h"

TARNEL_BEGIN_DECLS

/* S01 and S06 instrument. Requests send text_1..text_4, flag_2, flag_1, int_1, int_2 (the flags
 * in that order). Query answers fill text_1..text_4, flag_1, flag_2, int_1, int_2 from fields 2-9;
 * real_1..real_6 are filled only by the instrument pushes, which fill text_1..real_6 from push
 * fields 1-12 and leave int_1 and int_2 at 0. */
typedef struct InstrumentRecord {
  char text_1[32];
  char text_2[32];
  char text_3[32];
  char text_4[32];
  char flag_1;
  char flag_2;
  double real_1;
  double real_2;
  double real_3;
  double real_4;
  double real_5;
  double real_6;
  int32_t int_1;
  int32_t int_2;
} InstrumentRecord;

/* S02 instrument. Add and Del send flag_1, text_2. Query answers fill flag_1, text_2, text_3,
 * real_1..real_5, flag_2 from fields 2-10; text_1 is neither sent nor filled. */
typedef struct S02InstrumentRecord {
  char text_1[32];
  char flag_1;
  char text_2[31];
  char text_3[31];
  double real_1;
  double real_2;
  double real_3;
  double real_4;
  double real_5;
  char flag_2;
} S02InstrumentRecord;

/* S03 instrument. Add sends text_1, text_2, text_3, flag_1, flag_2. Query answers fill text_1,
 * text_2, text_3, flag_1, flag_2, real_1 from fields 2-7. */
typedef struct S03InstrumentRecord {
  char text_1[32];
  char flag_1;
  char flag_2;
  char text_2[31];
  char text_3[31];
  double real_1;
} S03InstrumentRecord;

/* Combination order of S01, S06 and S03; flag_2 is used by S03 only.
 * Add and Manual send text_1, flag_1, (S03: flag_2,) int_1, real_1, flag_4.
 * Upt (S01, S06) sends the order name, then text_1, flag_1, int_1, real_1.
 * S01/S06 query answers fill text_1, flag_1, int_1, int_2, real_1, flag_3, int_3, flag_4, real_2
 * from fields 3-11; S03 query answers fill text_1, flag_1, flag_2, int_1, int_2, real_1, flag_3,
 * int_3, flag_4, real_2 from fields 3-12. The pushes fill the same members from field 2 on. */
typedef struct CombOrderRecord {
  char text_1[32];
  char flag_1;
  char flag_2;
  int32_t int_1;
  int32_t int_2;
  double real_1;
  char flag_3;
  int32_t int_3;
  char flag_4;
  double real_2;
} CombOrderRecord;

/* S02 combination order. Manual sends text_2, flag_1, int_1, real_1, flag_2. Query answers fill
 * every member in memory order from fields 2-10; the push from fields 1-9. */
typedef struct S02CombOrderRecord {
  char text_1[32];
  char text_2[32];
  char flag_1;
  int32_t int_1;
  double real_1;
  char flag_2;
  int32_t int_2;
  int32_t int_3;
  char flag_3;
} S02CombOrderRecord;

/* S01 and S06 fee parameter. Add and Upt send all four members, Del sends text_1 and text_2;
 * query answers fill them from fields 2-5. */
typedef struct FeeParamRecord {
  char text_1[32];
  char text_2[32];
  char flag_1;
  double real_1;
} FeeParamRecord;

/* One entry of the S01 request-id map: text_1 from answer field 2, text_2 from field 3. */
typedef struct ReqIdMapRecord {
  char text_1[32];
  char text_2[32];
} ReqIdMapRecord;

/* Refusals (-1, nothing sent): a null record; a null or empty text for the S01/S06 DelInstrument
 * and for DelCombOrder, RunCombOrder and StopCombOrder; a null or empty name for UptCombOrder;
 * null records or a count below 1 for the fee parameter requests (which send all records in one
 * message). A query text may be null: the query is then sent with an empty field. */

TARNEL_API int32_t ReqCV_S01_AddInstrument(const InstrumentRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S01_UptInstrument(const InstrumentRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S01_DelInstrument(const char* text, int32_t platform);
TARNEL_API int32_t ReqCV_S01_QryInstrument(const char* text, int32_t platform);
TARNEL_API int32_t ReqCV_S06_AddInstrument(const InstrumentRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S06_UptInstrument(const InstrumentRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S06_DelInstrument(const char* text, int32_t platform);
TARNEL_API int32_t ReqCV_S06_QryInstrument(const char* text, int32_t platform);
TARNEL_API int32_t ReqCV_S02_AddInstrument(const S02InstrumentRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S02_DelInstrument(const S02InstrumentRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S02_QryInstrument(const char* text, int32_t platform);
TARNEL_API int32_t ReqCV_S03_AddInstrument(const S03InstrumentRecord* record, int32_t platform);
/* An empty text is sent as it is. */
TARNEL_API int32_t ReqCV_S03_DelInstrument(const char* text, int32_t platform);
TARNEL_API int32_t ReqCV_S03_QryInstrument(const char* text, int32_t platform);

TARNEL_API int32_t ReqCV_S01_AddCombOrder(const CombOrderRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S01_UptCombOrder(const char* name, const CombOrderRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S01_DelCombOrder(const char* name, int32_t platform);
TARNEL_API int32_t ReqCV_S01_QryCombOrder(int32_t platform);
TARNEL_API int32_t ReqCV_S01_RunCombOrder(const char* name, int32_t platform);
TARNEL_API int32_t ReqCV_S01_StopCombOrder(const char* name, int32_t platform);
TARNEL_API int32_t ReqCV_S01_ManualCombOrder(const CombOrderRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S06_AddCombOrder(const CombOrderRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S06_UptCombOrder(const char* name, const CombOrderRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S06_DelCombOrder(const char* name, int32_t platform);
TARNEL_API int32_t ReqCV_S06_QryCombOrder(int32_t platform);
TARNEL_API int32_t ReqCV_S06_RunCombOrder(const char* name, int32_t platform);
TARNEL_API int32_t ReqCV_S06_StopCombOrder(const char* name, int32_t platform);
TARNEL_API int32_t ReqCV_S06_ManualCombOrder(const CombOrderRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S02_ManualCombOrder(const S02CombOrderRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S02_QryCombOrder(int32_t platform);
TARNEL_API int32_t ReqCV_S03_AddCombOrder(const CombOrderRecord* record, int32_t platform);
TARNEL_API int32_t ReqCV_S03_DelCombOrder(const char* name, int32_t platform);
TARNEL_API int32_t ReqCV_S03_QryCombOrder(int32_t platform);
TARNEL_API int32_t ReqCV_S03_RunCombOrder(const char* name, int32_t platform);
TARNEL_API int32_t ReqCV_S03_StopCombOrder(const char* name, int32_t platform);
TARNEL_API int32_t ReqCV_S03_ManualCombOrder(const CombOrderRecord* record, int32_t platform);

TARNEL_API int32_t ReqCV_S01_AddFeeParam(const FeeParamRecord* records, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_S01_UptFeeParam(const FeeParamRecord* records, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_S01_DelFeeParam(const FeeParamRecord* records, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_S01_QryFeeParam(int32_t platform);
TARNEL_API int32_t ReqCV_S06_AddFeeParam(const FeeParamRecord* records, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_S06_UptFeeParam(const FeeParamRecord* records, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_S06_DelFeeParam(const FeeParamRecord* records, int32_t count, int32_t platform);
TARNEL_API int32_t ReqCV_S06_QryFeeParam(int32_t platform);

TARNEL_API int32_t ReqCV_S01_QryReqIDMap(int32_t platform);

TARNEL_END_DECLS

#endif
