/* libtarnel: the callback table handed to ReqCV_Init. Plain C99.
 *
 * One function pointer per slot, 681 slots in slot order; a null slot is not called. Answers and
 * pushes are delivered on the library's receive thread, OnRtnConnected and OnRtnDisconnected on a
 * connection monitor thread. Every pointer a callback receives (texts, records, keys) points into
 * the library's own storage and is valid only during the call: copy what you keep.
 *
 * Names: OnRsp + the request's name without "ReqCV_" for its answer (OnRspS13_AddTWAPOrder
 * answers ReqCV_S13_AddTWAPOrder); OnRtn + a role or the message's function id for pushes.
 *
 * Calling shapes:
 *   Ack        (ok, platform, error_text)
 *   AckText    (answer_text, ok, platform, error_text)   answer_text on success, error_text on failure
 *   AckEcho    (ok, platform, text)                      the server's text on success and failure
 *   AckValue   (ok, platform, answer_text)
 *   LoadAck    (func_id, ok, error_text)
 *   QueryRow   (row, ok, platform, error_text, last)     one call per row; row is null and
 *   QueryRow2  (key, row, ok, platform, error_text, last)  error_text set for an empty or failed
 *                                                        answer; last marks the final call
 *   Record     (record)                                  pushes
 *   Record2    (key, record)
 *   RecordAck  (record, ok, error_text)
 *   FlagRecord (ok, record)
 *   VolumeAck  (ok, platform, record by value, error_text)
 *   CodeText   (code, text)
 *   Event      ()
 *
 * The records are defined by the family headers (tarnel.h includes them all); this header only
 * names them, so it can be included on its own.
 *
 * The slots are written once, as a list (TARNEL_CALLBACK_SLOTS below) that names each slot's
 * calling shape and record; the table is built from it here, and the C++ layer (tarnel.hpp) builds
 * its callback class from the same list, so the two cannot drift. Where a block of slots follows
 * one pattern (the operations of a strategy), a TARNEL_SLOTS_* macro names the whole block; each
 * macro's comment spells out the names it produces. These macros stay defined for that reason;
 * they expand to nothing on their own.
 */
#ifndef TARNEL_CALLBACKS_H
#define TARNEL_CALLBACKS_H

#include "tarnel/api.h"

TARNEL_BEGIN_DECLS

/* Declared at file scope so that every parameter below refers to the one type of that name. */
struct SystemInfoRecord;
struct SysLoginInfo;
struct Push90000000Record;
struct Push90000001Record;
struct Push90000002Record;
struct Push90000003Record;
struct Push90000004Record;
struct Push90000005Record;
struct Push90000011Record;
struct Push90000012Record;
struct Push90000013Record;
struct Push90000014Record;
struct Push90000021Record;
struct Push90000101Record;
struct Push91000003Record;
struct Push99990001Record;
struct SpotBasketRow;
struct InstrumentRecord;
struct S02InstrumentRecord;
struct S03InstrumentRecord;
struct CombOrderRecord;
struct S02CombOrderRecord;
struct FeeParamRecord;
struct ReqIdMapRecord;
struct S13TwapOrderRecord;
struct S13VwapOrderRecord;
struct S13IceOrderRecord;
struct S13TpovOrderRecord;
struct S17TwapOrderRecord;
struct S17VwapOrderRecord;
struct S17IceOrderRecord;
struct S17TpovOrderRecord;
struct S22TwapOrderRecord;
struct S22VwapOrderRecord;
struct S22IceOrderRecord;
struct S22TpovOrderRecord;
struct S24TwapOrderRecord;
struct S30TwapOrderRecord;
struct S30VwapOrderRecord;
struct S15GridTradeRecord;
struct S19GridTradeRecord;
struct CondOrderRecord;
struct CondOrderLimitRecord;
struct S11PosManRecord;
struct S26PosManRecord;
struct S21AutoDebtRecord;
struct S28AutoDebtRecord;
struct AcctCommandRecord;
struct UserDefineMsgRecord;
struct AcctSubmitResult;
struct S04TwapOrderRecord;
struct S04TpovOrderRecord;
struct S05TwapOrderRecord;
struct S05VwapOrderRecord;
struct S05TpovOrderRecord;
struct VolumeRecord;
struct MomGridTradeRecord;
struct MomTwapRecord;
struct MomTwapPlusRecord;
struct MomTpovRecord;

/* ---- The parameters of each calling shape ------------------------------------------------- */

/* TARNEL_SHAPE_x(P, V, Rec) gives the parenthesised parameter list of shape x: P(type, name) for
 * each parameter, V alone for a shape without parameters, Rec the record the shape passes. */
#define TARNEL_SHAPE_ACK(P, V, Rec) (P(bool, ok), P(int32_t, platform), P(const char*, error_text))
#define TARNEL_SHAPE_ACK_TEXT(P, V, Rec) \
  (P(const char*, answer_text), P(bool, ok), P(int32_t, platform), P(const char*, error_text))
#define TARNEL_SHAPE_ACK_ECHO(P, V, Rec) (P(bool, ok), P(int32_t, platform), P(const char*, text))
#define TARNEL_SHAPE_ACK_VALUE(P, V, Rec) (P(bool, ok), P(int32_t, platform), P(const char*, answer_text))
#define TARNEL_SHAPE_LOAD_ACK(P, V, Rec) (P(int32_t, func_id), P(bool, ok), P(const char*, error_text))
#define TARNEL_SHAPE_QUERY_ROW(P, V, Rec) \
  (P(const struct Rec*, row), P(bool, ok), P(int32_t, platform), P(const char*, error_text), P(bool, last))
/* The gateway lists: each row is the counter's payload text, passed through unparsed. */
#define TARNEL_SHAPE_TEXT_ROW(P, V, Rec) \
  (P(const char*, row), P(bool, ok), P(int32_t, platform), P(const char*, error_text), P(bool, last))
#define TARNEL_SHAPE_QUERY_ROW2(P, V, Rec)                                                      \
  (P(const char*, key), P(const struct Rec*, row), P(bool, ok), P(int32_t, platform), P(const char*, error_text), \
   P(bool, last))
#define TARNEL_SHAPE_RECORD(P, V, Rec) (P(const struct Rec*, record))
#define TARNEL_SHAPE_RECORD2(P, V, Rec) (P(const char*, key), P(const struct Rec*, record))
#define TARNEL_SHAPE_RECORD_ACK(P, V, Rec) (P(const struct Rec*, record), P(bool, ok), P(const char*, error_text))
#define TARNEL_SHAPE_FLAG_RECORD(P, V, Rec) (P(bool, ok), P(const struct Rec*, record))
#define TARNEL_SHAPE_VOLUME_ACK(P, V, Rec) \
  (P(bool, ok), P(int32_t, platform), P(struct VolumeRecord, record), P(const char*, error_text))
#define TARNEL_SHAPE_CODE_TEXT(P, V, Rec) (P(int32_t, code), P(const char*, text))
#define TARNEL_SHAPE_EVENT(P, V, Rec) (V)

/* ---- Blocks that repeat from family to family ---------------------------------------------- */

/* Each block calls X(SHAPE, name, Rec) once per slot, as the list below does. */

/* Basket store F: OnRspF_AddSpotBasket, _DelSpotBasket, _UptSpotBasket (AckText),
 * OnRspF_QrySpotBasket (QueryRow2: basket name, row). */
#define TARNEL_SLOTS_BASKET(X, F)                     \
  X(ACK_TEXT, OnRsp##F##_AddSpotBasket, )             \
  X(ACK_TEXT, OnRsp##F##_DelSpotBasket, )             \
  X(ACK_TEXT, OnRsp##F##_UptSpotBasket, )             \
  X(QUERY_ROW2, OnRsp##F##_QrySpotBasket, SpotBasketRow)

/* Instruments of S01 and S06: OnRspF_AddInstrument, _DelInstrument, _UptInstrument (AckText),
 * OnRspF_QryInstrument (QueryRow). */
#define TARNEL_SLOTS_INSTRUMENT(X, F)                 \
  X(ACK_TEXT, OnRsp##F##_AddInstrument, )             \
  X(ACK_TEXT, OnRsp##F##_DelInstrument, )             \
  X(ACK_TEXT, OnRsp##F##_UptInstrument, )             \
  X(QUERY_ROW, OnRsp##F##_QryInstrument, InstrumentRecord)

/* Combination orders of S01 and S06: OnRspF_AddCombOrder, _UptCombOrder, _DelCombOrder (AckText),
 * OnRspF_QryCombOrder (QueryRow2: order name, row), _RunCombOrder, _StopCombOrder,
 * _ManualCombOrder (AckText). */
#define TARNEL_SLOTS_COMB_ORDER(X, F)                       \
  X(ACK_TEXT, OnRsp##F##_AddCombOrder, )                    \
  X(ACK_TEXT, OnRsp##F##_UptCombOrder, )                    \
  X(ACK_TEXT, OnRsp##F##_DelCombOrder, )                    \
  X(QUERY_ROW2, OnRsp##F##_QryCombOrder, CombOrderRecord)   \
  X(ACK_TEXT, OnRsp##F##_RunCombOrder, )                    \
  X(ACK_TEXT, OnRsp##F##_StopCombOrder, )                   \
  X(ACK_TEXT, OnRsp##F##_ManualCombOrder, )

/* Fee parameters of S01 and S06: OnRspF_AddFeeParam, _DelFeeParam, _UptFeeParam (Ack),
 * OnRspF_QryFeeParam (QueryRow). */
#define TARNEL_SLOTS_FEE_PARAM(X, F)                  \
  X(ACK, OnRsp##F##_AddFeeParam, )                    \
  X(ACK, OnRsp##F##_DelFeeParam, )                    \
  X(ACK, OnRsp##F##_UptFeeParam, )                    \
  X(QUERY_ROW, OnRsp##F##_QryFeeParam, FeeParamRecord)

/* The six answers every order strategy has, for strategy suffix S of family F:
 * OnRspF_AddS, _UptS, _DelS (AckText), OnRspF_QryS (QueryRow), _RunS, _StopS (AckText). */
#define TARNEL_SLOTS_ORDER_ANSWERS(X, F, S, Rec)      \
  X(ACK_TEXT, OnRsp##F##_Add##S, )                    \
  X(ACK_TEXT, OnRsp##F##_Upt##S, )                    \
  X(ACK_TEXT, OnRsp##F##_Del##S, )                    \
  X(QUERY_ROW, OnRsp##F##_Qry##S, Rec)                \
  X(ACK_TEXT, OnRsp##F##_Run##S, )                    \
  X(ACK_TEXT, OnRsp##F##_Stop##S, )

/* The state push of a strategy: OnRtnF_S (Record). */
#define TARNEL_SLOTS_ORDER_PUSH(X, F, S, Rec) X(RECORD, OnRtn##F##_##S, Rec)

/* Early-generation strategy: the six answers, then the push. */
#define TARNEL_SLOTS_EARLY(X, F, S, Rec)              \
  TARNEL_SLOTS_ORDER_ANSWERS(X, F, S, Rec)            \
  TARNEL_SLOTS_ORDER_PUSH(X, F, S, Rec)

/* Strategy without add-and-run: the six answers, OnRspF_EndS (AckText), then the push. */
#define TARNEL_SLOTS_ORDER(X, F, S, Rec)              \
  TARNEL_SLOTS_ORDER_ANSWERS(X, F, S, Rec)            \
  X(ACK_TEXT, OnRsp##F##_End##S, )                    \
  TARNEL_SLOTS_ORDER_PUSH(X, F, S, Rec)

/* Strategy with add-and-run: the six answers, OnRspF_EndS, OnRspF_AddAndRunS (AckText), then
 * the push. */
#define TARNEL_SLOTS_ORDER_RUN(X, F, S, Rec)          \
  TARNEL_SLOTS_ORDER_ANSWERS(X, F, S, Rec)            \
  X(ACK_TEXT, OnRsp##F##_End##S, )                    \
  X(ACK_TEXT, OnRsp##F##_AddAndRun##S, )              \
  TARNEL_SLOTS_ORDER_PUSH(X, F, S, Rec)

/* Algorithmic family F with the four strategies TWAP, VWAP, ICE, TPOV, whose records are named
 * after family G (G##TwapOrderRecord ...); BLOCK is TARNEL_SLOTS_ORDER or TARNEL_SLOTS_ORDER_RUN. */
#define TARNEL_SLOTS_ALGO4(BLOCK, X, F, G)            \
  BLOCK(X, F, TWAPOrder, G##TwapOrderRecord)          \
  BLOCK(X, F, VWAPOrder, G##VwapOrderRecord)          \
  BLOCK(X, F, ICEOrder, G##IceOrderRecord)            \
  BLOCK(X, F, TPOVOrder, G##TpovOrderRecord)

/* Early TWAP of S05 and S07: the six answers, OnRspF_QryTWAPOrderVolume,
 * _QryTWAPOrderVolumeDetail (QueryRow of VolumeRecord), _UptTWAPOrderVolumeDetail (VolumeAck),
 * then the push OnRtnF_TWAPOrder. */
#define TARNEL_SLOTS_EARLY_TWAP(X, F)                                     \
  TARNEL_SLOTS_ORDER_ANSWERS(X, F, TWAPOrder, S05TwapOrderRecord)         \
  X(QUERY_ROW, OnRsp##F##_QryTWAPOrderVolume, VolumeRecord)               \
  X(QUERY_ROW, OnRsp##F##_QryTWAPOrderVolumeDetail, VolumeRecord)         \
  X(VOLUME_ACK, OnRsp##F##_UptTWAPOrderVolumeDetail, )                    \
  TARNEL_SLOTS_ORDER_PUSH(X, F, TWAPOrder, S05TwapOrderRecord)

/* Early VWAP of S05 and S07: the six answers, OnRspF_QryVWAPOrderVolume,
 * _QryVWAPOrderVolumeDetail (QueryRow of VolumeRecord), then the push OnRtnF_VWAPOrder. */
#define TARNEL_SLOTS_EARLY_VWAP(X, F)                                     \
  TARNEL_SLOTS_ORDER_ANSWERS(X, F, VWAPOrder, S05VwapOrderRecord)         \
  X(QUERY_ROW, OnRsp##F##_QryVWAPOrderVolume, VolumeRecord)               \
  X(QUERY_ROW, OnRsp##F##_QryVWAPOrderVolumeDetail, VolumeRecord)         \
  TARNEL_SLOTS_ORDER_PUSH(X, F, VWAPOrder, S05VwapOrderRecord)

/* Conditional orders of F: OnRspF_AddCondOrder, then UPT (the update answer, or for S32 and S33
 * the message that stands in its place), OnRspF_CancelCondOrder, _DelCondOrder (AckText),
 * OnRspF_QryCondOrder (QueryRow), the push OnRtnF_CondOrder, then the limit queries
 * OnRspF_QryACCTCondOrderLimit and OnRspF_QryACCTRapidCondOrderLimit (QueryRow), where ACCT is
 * Stock or Margin. */
#define TARNEL_SLOTS_COND_ORDER(X, F, UPT, ACCT)                                     \
  X(ACK_TEXT, OnRsp##F##_AddCondOrder, )                                             \
  X(ACK_TEXT, UPT, )                                                                 \
  X(ACK_TEXT, OnRsp##F##_CancelCondOrder, )                                          \
  X(ACK_TEXT, OnRsp##F##_DelCondOrder, )                                             \
  X(QUERY_ROW, OnRsp##F##_QryCondOrder, CondOrderRecord)                             \
  X(RECORD, OnRtn##F##_CondOrder, CondOrderRecord)                                   \
  X(QUERY_ROW, OnRsp##F##_Qry##ACCT##CondOrderLimit, CondOrderLimitRecord)           \
  X(QUERY_ROW, OnRsp##F##_Qry##ACCT##RapidCondOrderLimit, CondOrderLimitRecord)

/* Position management of F: OnRspF_AddPosMan, _UptPosMan, _RunPosMan, _StopPosMan, _DelPosMan
 * (AckText), OnRspF_QryPosMan (QueryRow), OnRspF_AddAndRunPosMan (AckText), push OnRtnF_PosMan. */
#define TARNEL_SLOTS_POS_MAN(X, F, Rec)               \
  X(ACK_TEXT, OnRsp##F##_AddPosMan, )                 \
  X(ACK_TEXT, OnRsp##F##_UptPosMan, )                 \
  X(ACK_TEXT, OnRsp##F##_RunPosMan, )                 \
  X(ACK_TEXT, OnRsp##F##_StopPosMan, )                \
  X(ACK_TEXT, OnRsp##F##_DelPosMan, )                 \
  X(QUERY_ROW, OnRsp##F##_QryPosMan, Rec)             \
  X(ACK_TEXT, OnRsp##F##_AddAndRunPosMan, )           \
  TARNEL_SLOTS_ORDER_PUSH(X, F, PosMan, Rec)

/* Automatic debt repayment of F: OnRspF_AddAutoDebt, _UptAutoDebt, _DelAutoDebt (AckText),
 * OnRspF_QryAutoDebt (QueryRow), _RunAutoDebt, _EndAutoDebt, _AddAndRunAutoDebt (AckText),
 * push OnRtnF_AutoDebt. */
#define TARNEL_SLOTS_AUTO_DEBT(X, F, Rec)             \
  X(ACK_TEXT, OnRsp##F##_AddAutoDebt, )               \
  X(ACK_TEXT, OnRsp##F##_UptAutoDebt, )               \
  X(ACK_TEXT, OnRsp##F##_DelAutoDebt, )               \
  X(QUERY_ROW, OnRsp##F##_QryAutoDebt, Rec)           \
  X(ACK_TEXT, OnRsp##F##_RunAutoDebt, )               \
  X(ACK_TEXT, OnRsp##F##_EndAutoDebt, )               \
  X(ACK_TEXT, OnRsp##F##_AddAndRunAutoDebt, )         \
  TARNEL_SLOTS_ORDER_PUSH(X, F, AutoDebt, Rec)

/* ---- The slot list -------------------------------------------------------------------------- */

/* Every slot in slot order: X(SHAPE, name, Rec) for each slot the library calls, with its calling
 * shape (TARNEL_SHAPE_SHAPE above) and, where the shape passes a record, the record's struct name;
 * R(name) for each slot that is never called. */
#define TARNEL_CALLBACK_SLOTS(X, R) \
  /* 0-11: registration, data loading, log-ins, initialisation queries. */                          \
  X(RECORD_ACK, OnRspSystemInfo, SystemInfoRecord)                                                  \
  X(LOAD_ACK, OnRspLOADDATA, )                                                                      \
  X(ACK, OnRspLoginAll, )                                                                           \
  X(ACK, OnRspLoginStock, )                                                                         \
  X(ACK, OnRspLoginFuture, )                                                                        \
  X(ACK, OnRspLoginMargin, )                                                                        \
  X(ACK, OnRtn10000004, )                                                                           \
  X(ACK, OnRtn10000007, )                                                                           \
  X(ACK_VALUE, OnRspGetRequestID, )                                                                 \
  X(ACK, OnRspISSTOCKINIT, )                                                                        \
  X(ACK, OnRspISFUTUREINIT, )                                                                       \
  X(ACK, OnRspISMARGININIT, )                                                                       \
                                                                                                    \
  /* 12-16: global baskets. */                                                                      \
  TARNEL_SLOTS_BASKET(X, G)                                                                         \
  X(ACK_TEXT, OnRspG_DelSpotBasketGroup, )                                                          \
                                                                                                    \
  /* 17-36: S01 baskets, instruments, combination orders, request-id map, fee parameters. */        \
  TARNEL_SLOTS_BASKET(X, S01)                                                                       \
  TARNEL_SLOTS_INSTRUMENT(X, S01)                                                                   \
  TARNEL_SLOTS_COMB_ORDER(X, S01)                                                                   \
  X(QUERY_ROW, OnRspS01_QryReqIDMap, ReqIdMapRecord)                                                \
  TARNEL_SLOTS_FEE_PARAM(X, S01)                                                                    \
                                                                                                    \
  /* 37-38: connection state, called on a monitor thread. */                                        \
  X(EVENT, OnRtnConnected, )                                                                        \
  X(EVENT, OnRtnDisconnected, )                                                                     \
                                                                                                    \
  /* 39-51: system pushes and the S01 pushes. */                                                    \
  X(RECORD, OnRtn90000013, Push90000013Record)                                                      \
  X(RECORD, OnRtn90000014, Push90000014Record)                                                      \
  X(RECORD, OnRtn90000011, Push90000011Record)                                                      \
  X(RECORD, OnRtn90000012, Push90000012Record)                                                      \
  X(RECORD, OnRtn90000003, Push90000003Record)                                                      \
  X(RECORD, OnRtn90000004, Push90000004Record)                                                      \
  X(RECORD, OnRtn90000001, Push90000001Record)                                                      \
  X(RECORD, OnRtn90000002, Push90000002Record)                                                      \
  X(RECORD, OnRtn90000005, Push90000005Record)                                                      \
  X(RECORD, OnRtn91000001, InstrumentRecord)                                                        \
  X(RECORD2, OnRtn91000002, CombOrderRecord)                                                        \
  X(RECORD, OnRtn91000003, Push91000003Record)                                                      \
  X(RECORD, OnRtn90000000, Push90000000Record)                                                      \
                                                                                                    \
  /* 52-59: never called; they keep the places of the slots that follow. */                         \
  R(reserved_52)                                                                                    \
  R(reserved_53)                                                                                    \
  R(reserved_54)                                                                                    \
  R(reserved_55)                                                                                    \
  R(reserved_56)                                                                                    \
  R(reserved_57)                                                                                    \
  R(reserved_58)                                                                                    \
  R(reserved_59)                                                                                    \
                                                                                                    \
  /* 60-62: system push 90000021, account-data submissions. */                                      \
  X(RECORD, OnRtn90000021, Push90000021Record)                                                      \
  X(FLAG_RECORD, OnRspACCT_2000045, AcctSubmitResult)                                               \
  X(FLAG_RECORD, OnRspACCT_2000046, AcctSubmitResult)                                               \
                                                                                                    \
  /* 63-70: S02 instruments and combination orders (65 and 69 are never called). */                 \
  X(ACK_TEXT, OnRspS02_AddInstrument, )                                                             \
  X(ACK_TEXT, OnRspS02_DelInstrument, )                                                             \
  R(reserved_65)                                                                                    \
  X(QUERY_ROW, OnRspS02_QryInstrument, S02InstrumentRecord)                                         \
  X(ACK_TEXT, OnRspS02_ManualCombOrder, )                                                           \
  X(QUERY_ROW, OnRspS02_QryCombOrder, S02CombOrderRecord)                                           \
  R(reserved_69)                                                                                    \
  X(RECORD, OnRtn92000002, S02CombOrderRecord)                                                      \
                                                                                                    \
  /* 71-80: S03 instruments and combination orders. */                                              \
  X(ACK_TEXT, OnRspS03_AddInstrument, )                                                             \
  X(ACK_TEXT, OnRspS03_DelInstrument, )                                                             \
  X(QUERY_ROW, OnRspS03_QryInstrument, S03InstrumentRecord)                                         \
  X(ACK_TEXT, OnRspS03_AddCombOrder, )                                                              \
  X(ACK_TEXT, OnRspS03_DelCombOrder, )                                                              \
  X(QUERY_ROW2, OnRspS03_QryCombOrder, CombOrderRecord)                                             \
  X(ACK_TEXT, OnRspS03_RunCombOrder, )                                                              \
  X(ACK_TEXT, OnRspS03_StopCombOrder, )                                                             \
  X(ACK_TEXT, OnRspS03_ManualCombOrder, )                                                           \
  X(RECORD2, OnRtn93000002, CombOrderRecord)                                                        \
                                                                                                    \
  /* 81-98: S04 baskets, TWAP (85-91), TPOV (92-98). */                                             \
  TARNEL_SLOTS_BASKET(X, S04)                                                                       \
  TARNEL_SLOTS_EARLY(X, S04, TWAPOrder, S04TwapOrderRecord)                                         \
  TARNEL_SLOTS_EARLY(X, S04, TPOVOrder, S04TpovOrderRecord)                                         \
                                                                                                    \
  /* 99-145: S05 TWAPOV (99-105), TPOV (106-112), TWAP (113-122), TWAPPLUS (123-129),               \
   * VWAPPLUS (130-136), VWAP (137-145). */                                                         \
  TARNEL_SLOTS_EARLY(X, S05, TWAPOVOrder, S05TpovOrderRecord)                                       \
  TARNEL_SLOTS_EARLY(X, S05, TPOVOrder, S05TpovOrderRecord)                                         \
  TARNEL_SLOTS_EARLY_TWAP(X, S05)                                                                   \
  TARNEL_SLOTS_EARLY(X, S05, TWAPPLUSOrder, S05TwapOrderRecord)                                     \
  TARNEL_SLOTS_EARLY(X, S05, VWAPPLUSOrder, S05VwapOrderRecord)                                     \
  TARNEL_SLOTS_EARLY_VWAP(X, S05)                                                                   \
                                                                                                    \
  /* 146-166: S06 baskets, instruments, combination orders, fee parameters, pushes. */              \
  TARNEL_SLOTS_BASKET(X, S06)                                                                       \
  TARNEL_SLOTS_INSTRUMENT(X, S06)                                                                   \
  TARNEL_SLOTS_COMB_ORDER(X, S06)                                                                   \
  TARNEL_SLOTS_FEE_PARAM(X, S06)                                                                    \
  X(RECORD, OnRtn96000001, InstrumentRecord)                                                        \
  X(RECORD2, OnRtn96000002, CombOrderRecord)                                                        \
                                                                                                    \
  /* 167-213: S07 TPOV (167-173), TPOVVA (174-180), TWAP (181-190), TWAPPLUS (191-197),             \
   * VWAPPLUS (198-204), VWAP (205-213). */                                                         \
  TARNEL_SLOTS_EARLY(X, S07, TPOVOrder, S05TpovOrderRecord)                                         \
  TARNEL_SLOTS_EARLY(X, S07, TPOVVAOrder, S05TpovOrderRecord)                                       \
  TARNEL_SLOTS_EARLY_TWAP(X, S07)                                                                   \
  TARNEL_SLOTS_EARLY(X, S07, TWAPPLUSOrder, S05TwapOrderRecord)                                     \
  TARNEL_SLOTS_EARLY(X, S07, VWAPPLUSOrder, S05VwapOrderRecord)                                     \
  TARNEL_SLOTS_EARLY_VWAP(X, S07)                                                                   \
                                                                                                    \
  /* 214-229: conditional orders of S09 (214-221) and S10 (222-229). */                             \
  TARNEL_SLOTS_COND_ORDER(X, S09, OnRspS09_UptCondOrder, Stock)                                     \
  TARNEL_SLOTS_COND_ORDER(X, S10, OnRspS10_UptCondOrder, Margin)                                    \
                                                                                                    \
  /* 230-245: position management of S11 (230-237) and S12 (238-245). */                            \
  TARNEL_SLOTS_POS_MAN(X, S11, S11PosManRecord)                                                     \
  TARNEL_SLOTS_POS_MAN(X, S12, S11PosManRecord)                                                     \
                                                                                                    \
  /* 246-309: S13 and S14, each TWAP, VWAP, ICE, TPOV in blocks of eight. */                        \
  TARNEL_SLOTS_ALGO4(TARNEL_SLOTS_ORDER, X, S13, S13)                                               \
  TARNEL_SLOTS_ALGO4(TARNEL_SLOTS_ORDER, X, S14, S13)                                               \
                                                                                                    \
  /* 310-327: grid trading of S15 (310-318) and S16 (319-327). */                                   \
  TARNEL_SLOTS_ORDER_RUN(X, S15, GridTrade, S15GridTradeRecord)                                     \
  TARNEL_SLOTS_ORDER_RUN(X, S16, GridTrade, S15GridTradeRecord)                                     \
                                                                                                    \
  /* 328-391: S17 and S18, each TWAP, VWAP, ICE, TPOV in blocks of eight. */                        \
  TARNEL_SLOTS_ALGO4(TARNEL_SLOTS_ORDER, X, S17, S17)                                               \
  TARNEL_SLOTS_ALGO4(TARNEL_SLOTS_ORDER, X, S18, S17)                                               \
                                                                                                    \
  /* 392-409: grid trading of S19 (392-400) and S20 (401-409). */                                   \
  TARNEL_SLOTS_ORDER_RUN(X, S19, GridTrade, S19GridTradeRecord)                                     \
  TARNEL_SLOTS_ORDER_RUN(X, S20, GridTrade, S19GridTradeRecord)                                     \
                                                                                                    \
  /* 410-417: automatic debt repayment of S21. */                                                   \
  TARNEL_SLOTS_AUTO_DEBT(X, S21, S21AutoDebtRecord)                                                 \
                                                                                                    \
  /* 418-489: S22 and S23, each TWAP, VWAP, ICE, TPOV in blocks of nine. */                         \
  TARNEL_SLOTS_ALGO4(TARNEL_SLOTS_ORDER_RUN, X, S22, S22)                                           \
  TARNEL_SLOTS_ALGO4(TARNEL_SLOTS_ORDER_RUN, X, S23, S22)                                           \
                                                                                                    \
  /* 490-507: TWAP of S24 (490-498) and S25 (499-507). */                                           \
  TARNEL_SLOTS_ORDER_RUN(X, S24, TWAPOrder, S24TwapOrderRecord)                                     \
  TARNEL_SLOTS_ORDER_RUN(X, S25, TWAPOrder, S24TwapOrderRecord)                                     \
                                                                                                    \
  /* 508-523: position management of S26 (508-515) and S27 (516-523). */                            \
  TARNEL_SLOTS_POS_MAN(X, S26, S26PosManRecord)                                                     \
  TARNEL_SLOTS_POS_MAN(X, S27, S26PosManRecord)                                                     \
                                                                                                    \
  /* 524-539: automatic debt repayment of S28 (524-531) and S29 (532-539). */                       \
  TARNEL_SLOTS_AUTO_DEBT(X, S28, S28AutoDebtRecord)                                                 \
  TARNEL_SLOTS_AUTO_DEBT(X, S29, S21AutoDebtRecord)                                                 \
                                                                                                    \
  /* 540-575: S30 (540-557) and S31 (558-575), each TWAP then VWAP. */                              \
  TARNEL_SLOTS_ORDER_RUN(X, S30, TWAPOrder, S30TwapOrderRecord)                                     \
  TARNEL_SLOTS_ORDER_RUN(X, S30, VWAPOrder, S30VwapOrderRecord)                                     \
  TARNEL_SLOTS_ORDER_RUN(X, S31, TWAPOrder, S30TwapOrderRecord)                                     \
  TARNEL_SLOTS_ORDER_RUN(X, S31, VWAPOrder, S30VwapOrderRecord)                                     \
                                                                                                    \
  /* 576-591: conditional orders of S32 (576-583) and S33 (584-591); neither has an update, and     \
   * the messages 19261016 and 19262016 take its place. */                                          \
  TARNEL_SLOTS_COND_ORDER(X, S32, OnRtn19261016, Stock)                                             \
  TARNEL_SLOTS_COND_ORDER(X, S33, OnRtn19262016, Margin)                                            \
                                                                                                    \
  /* 592-603: account commands, system log-in, system pushes, user-defined messages, stock market   \
   * subscription. */                                                                               \
  X(ACK, OnRspACCT_AddCommand, )                                                                    \
  X(ACK, OnRspACCT_UptCommand, )                                                                    \
  X(ACK, OnRspACCT_DelCommand, )                                                                    \
  X(QUERY_ROW, OnRspACCT_QryCommand, AcctCommandRecord)                                             \
  X(RECORD_ACK, OnRspLogSysLogin, SysLoginInfo)                                                     \
  X(RECORD, OnRtn99990001, Push99990001Record)                                                      \
  X(ACK_TEXT, OnRspAddUserDefineMsg, )                                                              \
  X(ACK_TEXT, OnRspUptUserDefineMsg, )                                                              \
  X(ACK_TEXT, OnRspDelUserDefineMsg, )                                                              \
  X(QUERY_ROW, OnRspQryUserDefineMsg, UserDefineMsgRecord)                                          \
  X(RECORD, OnRtn90000101, Push90000101Record)                                                      \
  X(ACK, OnRspStockSubMarket, )                                                                     \
                                                                                                    \
  /* 604-607: deep orders. */                                                                       \
  X(ACK_ECHO, OnRspDeep_InsertOrder, )                                                              \
  X(ACK_ECHO, OnRspDeep_CancelOrder, )                                                              \
  X(TEXT_ROW, OnRspDeep_QryOrder, )                                                                 \
  X(TEXT_ROW, OnRspDeep_QryChildOrder, )                                                            \
                                                                                                    \
  /* 608-623: MOM trading and its two pushes. */                                                    \
  X(ACK_ECHO, OnRspMOM_TradeLoginEx, )                                                              \
  X(TEXT_ROW, OnRspMOM_QueryCusNodeinfo, )                                                          \
  X(TEXT_ROW, OnRspMOM_QueryAccInfoEx, )                                                            \
  X(TEXT_ROW, OnRspMOM_QueryPositionsEx, )                                                          \
  X(TEXT_ROW, OnRspMOM_QueryFundInfoEx, )                                                           \
  X(TEXT_ROW, OnRspMOM_QueryOrdersEx, )                                                             \
  X(TEXT_ROW, OnRspMOM_QueryMatchsEx, )                                                             \
  X(ACK_ECHO, OnRspMOM_TradableQtyEx, )                                                             \
  X(TEXT_ROW, OnRspMOM_QueryALLETFXXEx, )                                                           \
  X(TEXT_ROW, OnRspMOM_QueryETFShareEx, )                                                           \
  X(ACK_ECHO, OnRspMOM_OrderEntrustEx_ASync, )                                                      \
  X(ACK_ECHO, OnRspMOM_ETFEntrustEx_ASync, )                                                        \
  X(ACK_ECHO, OnRspMOM_OrderWithdrawEx_ASync, )                                                     \
  X(ACK_ECHO, OnRspMOM_ETFWithdrawEx_ASync, )                                                       \
  X(CODE_TEXT, OnRtn52000098, )                                                                     \
  X(CODE_TEXT, OnRtn52000099, )                                                                     \
                                                                                                    \
  /* 624-660: MOM algorithm orders: user initialisation, the grid of S01 (625-633), then the S02    \
   * strategies Twap (634-642), TwapPlus (643-651) and Tpov (652-660). */                           \
  X(ACK_ECHO, OnRspMOMALGO_InitUser, )                                                              \
  TARNEL_SLOTS_ORDER_RUN(X, MOMALGO_S01, GridTrade, MomGridTradeRecord)                             \
  TARNEL_SLOTS_ORDER_RUN(X, MOMALGO_S02, Twap, MomTwapRecord)                                       \
  TARNEL_SLOTS_ORDER_RUN(X, MOMALGO_S02, TwapPlus, MomTwapPlusRecord)                               \
  TARNEL_SLOTS_ORDER_RUN(X, MOMALGO_S02, Tpov, MomTpovRecord)                                       \
                                                                                                    \
  /* 661-680: stock-option trading; its two pushes (678, 679) come before the answer in 680. */     \
  X(ACK_ECHO, OnRspSOPITPDK_TradeLoginEx, )                                                         \
  X(ACK_ECHO, OnRspSOPITPDK_TradeLogout, )                                                          \
  X(ACK_ECHO, OnRspSOPITPDK_OrderEntrust_SO_KPJY_ASYNCEx, )                                         \
  X(ACK_ECHO, OnRspSOPITPDK_OrderWithdraw_SO_KPJY_ASYNCEx, )                                        \
  X(ACK_ECHO, OnRspSOPITPDK_OrderEntrust_SO_XQEx, )                                                 \
  X(ACK_ECHO, OnRspSOPITPDK_OrderWithdraw_SO_XQEx, )                                                \
  X(ACK_ECHO, OnRspSOPITPDK_OrderEntrust_SO_SDJSEx, )                                               \
  X(TEXT_ROW, OnRspSOPITPDK_Query_SO_HYDM, )                                                        \
  X(TEXT_ROW, OnRspSOPITPDK_Query_SO_HYZH, )                                                        \
  X(TEXT_ROW, OnRspSOPITPDK_Query_SO_BZJXX, )                                                       \
  X(TEXT_ROW, OnRspSOPITPDK_QueryPosition_SO_HYCC_FY, )                                             \
  X(TEXT_ROW, OnRspSOPITPDK_QueryOrders_SO_DRWT, )                                                  \
  X(TEXT_ROW, OnRspSOPITPDK_QueryMatchs_SO_FBCJ, )                                                  \
  X(TEXT_ROW, OnRspSOPITPDK_QueryPosition_SO_BDZQCC, )                                              \
  X(ACK_ECHO, OnRspSOPITPDK_GetTradeDate, )                                                         \
  X(ACK_ECHO, OnRspSOPITPDK_OrderWithdraw_SO_SDJSEx, )                                              \
  X(ACK_ECHO, OnRspSOPITPDK_TradableQty_SO_SDJSEx, )                                                \
  X(CODE_TEXT, OnRtn53000098, )                                                                     \
  X(CODE_TEXT, OnRtn53000099, )                                                                     \
  X(TEXT_ROW, OnRspSOPITPDK_Query_SO_MaxLockCoverVolume, )

#define TARNEL_SLOT_PARAM_(type, name) type name
#define TARNEL_SLOT_MEMBER_(shape, name, Rec) void(*name) TARNEL_SHAPE_##shape(TARNEL_SLOT_PARAM_, void, Rec);
#define TARNEL_SLOT_RESERVED_(name) void (*name)(void);

typedef struct CallbackTable {
  TARNEL_CALLBACK_SLOTS(TARNEL_SLOT_MEMBER_, TARNEL_SLOT_RESERVED_)
} CallbackTable;

#undef TARNEL_SLOT_RESERVED_
#undef TARNEL_SLOT_MEMBER_
#undef TARNEL_SLOT_PARAM_

TARNEL_END_DECLS

#endif
