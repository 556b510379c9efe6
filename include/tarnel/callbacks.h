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
 * Where a block of slots follows one pattern (the operations of a strategy), a TARNEL_SLOTS_*
 * macro below declares the whole block; each macro's comment spells out the names it produces.
 * The macros are removed at the end of this header.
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

/* ---- One member of each calling shape ----------------------------------------------------- */

#define TARNEL_SLOT_ACK(name) void (*name)(bool ok, int32_t platform, const char* error_text)
#define TARNEL_SLOT_ACK_TEXT(name) \
  void (*name)(const char* answer_text, bool ok, int32_t platform, const char* error_text)
#define TARNEL_SLOT_ACK_ECHO(name) void (*name)(bool ok, int32_t platform, const char* text)
#define TARNEL_SLOT_ACK_VALUE(name) void (*name)(bool ok, int32_t platform, const char* answer_text)
#define TARNEL_SLOT_LOAD_ACK(name) void (*name)(int32_t func_id, bool ok, const char* error_text)
#define TARNEL_SLOT_QUERY_ROW(name, Rec) \
  void (*name)(const struct Rec* row, bool ok, int32_t platform, const char* error_text, bool last)
/* The gateway lists: each row is the counter's payload text, passed through unparsed. */
#define TARNEL_SLOT_TEXT_ROW(name) \
  void (*name)(const char* row, bool ok, int32_t platform, const char* error_text, bool last)
#define TARNEL_SLOT_QUERY_ROW2(name, Rec) \
  void (*name)(const char* key, const struct Rec* row, bool ok, int32_t platform, const char* error_text, bool last)
#define TARNEL_SLOT_RECORD(name, Rec) void (*name)(const struct Rec* record)
#define TARNEL_SLOT_RECORD2(name, Rec) void (*name)(const char* key, const struct Rec* record)
#define TARNEL_SLOT_RECORD_ACK(name, Rec) void (*name)(const struct Rec* record, bool ok, const char* error_text)
#define TARNEL_SLOT_FLAG_RECORD(name, Rec) void (*name)(bool ok, const struct Rec* record)
#define TARNEL_SLOT_VOLUME_ACK(name) \
  void (*name)(bool ok, int32_t platform, struct VolumeRecord record, const char* error_text)
#define TARNEL_SLOT_CODE_TEXT(name) void (*name)(int32_t code, const char* text)
#define TARNEL_SLOT_EVENT(name) void (*name)(void)

/* ---- Blocks that repeat from family to family ---------------------------------------------- */

/* Basket store F: OnRspF_AddSpotBasket, _DelSpotBasket, _UptSpotBasket (AckText),
 * OnRspF_QrySpotBasket (QueryRow2: basket name, row). */
#define TARNEL_SLOTS_BASKET(F)                        \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_AddSpotBasket);     \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_DelSpotBasket);     \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_UptSpotBasket);     \
  TARNEL_SLOT_QUERY_ROW2(OnRsp##F##_QrySpotBasket, SpotBasketRow)

/* Instruments of S01 and S06: OnRspF_AddInstrument, _DelInstrument, _UptInstrument (AckText),
 * OnRspF_QryInstrument (QueryRow). */
#define TARNEL_SLOTS_INSTRUMENT(F)                    \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_AddInstrument);     \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_DelInstrument);     \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_UptInstrument);     \
  TARNEL_SLOT_QUERY_ROW(OnRsp##F##_QryInstrument, InstrumentRecord)

/* Combination orders of S01 and S06: OnRspF_AddCombOrder, _UptCombOrder, _DelCombOrder (AckText),
 * OnRspF_QryCombOrder (QueryRow2: order name, row), _RunCombOrder, _StopCombOrder,
 * _ManualCombOrder (AckText). */
#define TARNEL_SLOTS_COMB_ORDER(F)                    \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_AddCombOrder);      \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_UptCombOrder);      \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_DelCombOrder);      \
  TARNEL_SLOT_QUERY_ROW2(OnRsp##F##_QryCombOrder, CombOrderRecord); \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_RunCombOrder);      \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_StopCombOrder);     \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_ManualCombOrder)

/* Fee parameters of S01 and S06: OnRspF_AddFeeParam, _DelFeeParam, _UptFeeParam (Ack),
 * OnRspF_QryFeeParam (QueryRow). */
#define TARNEL_SLOTS_FEE_PARAM(F)                     \
  TARNEL_SLOT_ACK(OnRsp##F##_AddFeeParam);            \
  TARNEL_SLOT_ACK(OnRsp##F##_DelFeeParam);            \
  TARNEL_SLOT_ACK(OnRsp##F##_UptFeeParam);            \
  TARNEL_SLOT_QUERY_ROW(OnRsp##F##_QryFeeParam, FeeParamRecord)

/* The six answers every order strategy has, for strategy suffix S of family F:
 * OnRspF_AddS, _UptS, _DelS (AckText), OnRspF_QryS (QueryRow), _RunS, _StopS (AckText). */
#define TARNEL_SLOTS_ORDER_ANSWERS(F, S, Rec)         \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_Add##S);            \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_Upt##S);            \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_Del##S);            \
  TARNEL_SLOT_QUERY_ROW(OnRsp##F##_Qry##S, Rec);      \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_Run##S);            \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_Stop##S)

/* The state push of a strategy: OnRtnF_S (Record). */
#define TARNEL_SLOTS_ORDER_PUSH(F, S, Rec) TARNEL_SLOT_RECORD(OnRtn##F##_##S, Rec)

/* Early-generation strategy: the six answers, then the push. */
#define TARNEL_SLOTS_EARLY(F, S, Rec)                 \
  TARNEL_SLOTS_ORDER_ANSWERS(F, S, Rec);              \
  TARNEL_SLOTS_ORDER_PUSH(F, S, Rec)

/* Strategy without add-and-run: the six answers, OnRspF_EndS (AckText), then the push. */
#define TARNEL_SLOTS_ORDER(F, S, Rec)                 \
  TARNEL_SLOTS_ORDER_ANSWERS(F, S, Rec);              \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_End##S);            \
  TARNEL_SLOTS_ORDER_PUSH(F, S, Rec)

/* Strategy with add-and-run: the six answers, OnRspF_EndS, OnRspF_AddAndRunS (AckText), then
 * the push. */
#define TARNEL_SLOTS_ORDER_RUN(F, S, Rec)             \
  TARNEL_SLOTS_ORDER_ANSWERS(F, S, Rec);              \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_End##S);            \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_AddAndRun##S);      \
  TARNEL_SLOTS_ORDER_PUSH(F, S, Rec)

/* Algorithmic family F with the four strategies TWAP, VWAP, ICE, TPOV, whose records are named
 * after family G (G##TwapOrderRecord ...); BLOCK is TARNEL_SLOTS_ORDER or TARNEL_SLOTS_ORDER_RUN. */
#define TARNEL_SLOTS_ALGO4(BLOCK, F, G)               \
  BLOCK(F, TWAPOrder, G##TwapOrderRecord);            \
  BLOCK(F, VWAPOrder, G##VwapOrderRecord);            \
  BLOCK(F, ICEOrder, G##IceOrderRecord);              \
  BLOCK(F, TPOVOrder, G##TpovOrderRecord)

/* Early TWAP of S05 and S07: the six answers, OnRspF_QryTWAPOrderVolume,
 * _QryTWAPOrderVolumeDetail (QueryRow of VolumeRecord), _UptTWAPOrderVolumeDetail (VolumeAck),
 * then the push OnRtnF_TWAPOrder. */
#define TARNEL_SLOTS_EARLY_TWAP(F)                                          \
  TARNEL_SLOTS_ORDER_ANSWERS(F, TWAPOrder, S05TwapOrderRecord);             \
  TARNEL_SLOT_QUERY_ROW(OnRsp##F##_QryTWAPOrderVolume, VolumeRecord);       \
  TARNEL_SLOT_QUERY_ROW(OnRsp##F##_QryTWAPOrderVolumeDetail, VolumeRecord); \
  TARNEL_SLOT_VOLUME_ACK(OnRsp##F##_UptTWAPOrderVolumeDetail);              \
  TARNEL_SLOTS_ORDER_PUSH(F, TWAPOrder, S05TwapOrderRecord)

/* Early VWAP of S05 and S07: the six answers, OnRspF_QryVWAPOrderVolume,
 * _QryVWAPOrderVolumeDetail (QueryRow of VolumeRecord), then the push OnRtnF_VWAPOrder. */
#define TARNEL_SLOTS_EARLY_VWAP(F)                                          \
  TARNEL_SLOTS_ORDER_ANSWERS(F, VWAPOrder, S05VwapOrderRecord);             \
  TARNEL_SLOT_QUERY_ROW(OnRsp##F##_QryVWAPOrderVolume, VolumeRecord);       \
  TARNEL_SLOT_QUERY_ROW(OnRsp##F##_QryVWAPOrderVolumeDetail, VolumeRecord); \
  TARNEL_SLOTS_ORDER_PUSH(F, VWAPOrder, S05VwapOrderRecord)

/* Conditional orders of F: OnRspF_AddCondOrder, then UPT (the update answer, or for S32 and S33
 * the message that stands in its place), OnRspF_CancelCondOrder, _DelCondOrder (AckText),
 * OnRspF_QryCondOrder (QueryRow), the push OnRtnF_CondOrder, then the limit queries
 * OnRspF_QryACCTCondOrderLimit and OnRspF_QryACCTRapidCondOrderLimit (QueryRow), where ACCT is
 * Stock or Margin. */
#define TARNEL_SLOTS_COND_ORDER(F, UPT, ACCT)                                                  \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_AddCondOrder);                                              \
  TARNEL_SLOT_ACK_TEXT(UPT);                                                                  \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_CancelCondOrder);                                           \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_DelCondOrder);                                              \
  TARNEL_SLOT_QUERY_ROW(OnRsp##F##_QryCondOrder, CondOrderRecord);                            \
  TARNEL_SLOT_RECORD(OnRtn##F##_CondOrder, CondOrderRecord);                                  \
  TARNEL_SLOT_QUERY_ROW(OnRsp##F##_Qry##ACCT##CondOrderLimit, CondOrderLimitRecord);          \
  TARNEL_SLOT_QUERY_ROW(OnRsp##F##_Qry##ACCT##RapidCondOrderLimit, CondOrderLimitRecord)

/* Position management of F: OnRspF_AddPosMan, _UptPosMan, _RunPosMan, _StopPosMan, _DelPosMan
 * (AckText), OnRspF_QryPosMan (QueryRow), OnRspF_AddAndRunPosMan (AckText), push OnRtnF_PosMan. */
#define TARNEL_SLOTS_POS_MAN(F, Rec)                  \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_AddPosMan);         \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_UptPosMan);         \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_RunPosMan);         \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_StopPosMan);        \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_DelPosMan);         \
  TARNEL_SLOT_QUERY_ROW(OnRsp##F##_QryPosMan, Rec);   \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_AddAndRunPosMan);   \
  TARNEL_SLOTS_ORDER_PUSH(F, PosMan, Rec)

/* Automatic debt repayment of F: OnRspF_AddAutoDebt, _UptAutoDebt, _DelAutoDebt (AckText),
 * OnRspF_QryAutoDebt (QueryRow), _RunAutoDebt, _EndAutoDebt, _AddAndRunAutoDebt (AckText),
 * push OnRtnF_AutoDebt. */
#define TARNEL_SLOTS_AUTO_DEBT(F, Rec)                \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_AddAutoDebt);       \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_UptAutoDebt);       \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_DelAutoDebt);       \
  TARNEL_SLOT_QUERY_ROW(OnRsp##F##_QryAutoDebt, Rec); \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_RunAutoDebt);       \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_EndAutoDebt);       \
  TARNEL_SLOT_ACK_TEXT(OnRsp##F##_AddAndRunAutoDebt); \
  TARNEL_SLOTS_ORDER_PUSH(F, AutoDebt, Rec)

typedef struct CallbackTable {
  /* 0-11: registration, data loading, log-ins, initialisation queries. */
  TARNEL_SLOT_RECORD_ACK(OnRspSystemInfo, SystemInfoRecord);
  TARNEL_SLOT_LOAD_ACK(OnRspLOADDATA);
  TARNEL_SLOT_ACK(OnRspLoginAll);
  TARNEL_SLOT_ACK(OnRspLoginStock);
  TARNEL_SLOT_ACK(OnRspLoginFuture);
  TARNEL_SLOT_ACK(OnRspLoginMargin);
  TARNEL_SLOT_ACK(OnRtn10000004);
  TARNEL_SLOT_ACK(OnRtn10000007);
  TARNEL_SLOT_ACK_VALUE(OnRspGetRequestID);
  TARNEL_SLOT_ACK(OnRspISSTOCKINIT);
  TARNEL_SLOT_ACK(OnRspISFUTUREINIT);
  TARNEL_SLOT_ACK(OnRspISMARGININIT);

  /* 12-16: global baskets. */
  TARNEL_SLOTS_BASKET(G);
  TARNEL_SLOT_ACK_TEXT(OnRspG_DelSpotBasketGroup);

  /* 17-36: S01 baskets, instruments, combination orders, request-id map, fee parameters. */
  TARNEL_SLOTS_BASKET(S01);
  TARNEL_SLOTS_INSTRUMENT(S01);
  TARNEL_SLOTS_COMB_ORDER(S01);
  TARNEL_SLOT_QUERY_ROW(OnRspS01_QryReqIDMap, ReqIdMapRecord);
  TARNEL_SLOTS_FEE_PARAM(S01);

  /* 37-38: connection state, called on a monitor thread. */
  TARNEL_SLOT_EVENT(OnRtnConnected);
  TARNEL_SLOT_EVENT(OnRtnDisconnected);

  /* 39-51: system pushes and the S01 pushes. */
  TARNEL_SLOT_RECORD(OnRtn90000013, Push90000013Record);
  TARNEL_SLOT_RECORD(OnRtn90000014, Push90000014Record);
  TARNEL_SLOT_RECORD(OnRtn90000011, Push90000011Record);
  TARNEL_SLOT_RECORD(OnRtn90000012, Push90000012Record);
  TARNEL_SLOT_RECORD(OnRtn90000003, Push90000003Record);
  TARNEL_SLOT_RECORD(OnRtn90000004, Push90000004Record);
  TARNEL_SLOT_RECORD(OnRtn90000001, Push90000001Record);
  TARNEL_SLOT_RECORD(OnRtn90000002, Push90000002Record);
  TARNEL_SLOT_RECORD(OnRtn90000005, Push90000005Record);
  TARNEL_SLOT_RECORD(OnRtn91000001, InstrumentRecord);
  TARNEL_SLOT_RECORD2(OnRtn91000002, CombOrderRecord);
  TARNEL_SLOT_RECORD(OnRtn91000003, Push91000003Record);
  TARNEL_SLOT_RECORD(OnRtn90000000, Push90000000Record);

  /* 52-59: never called; they keep the places of the slots that follow. */
  TARNEL_SLOT_EVENT(reserved_52);
  TARNEL_SLOT_EVENT(reserved_53);
  TARNEL_SLOT_EVENT(reserved_54);
  TARNEL_SLOT_EVENT(reserved_55);
  TARNEL_SLOT_EVENT(reserved_56);
  TARNEL_SLOT_EVENT(reserved_57);
  TARNEL_SLOT_EVENT(reserved_58);
  TARNEL_SLOT_EVENT(reserved_59);

  /* 60-62: system push 90000021, account-data submissions. */
  TARNEL_SLOT_RECORD(OnRtn90000021, Push90000021Record);
  TARNEL_SLOT_FLAG_RECORD(OnRspACCT_2000045, AcctSubmitResult);
  TARNEL_SLOT_FLAG_RECORD(OnRspACCT_2000046, AcctSubmitResult);

  /* 63-70: S02 instruments and combination orders (65 and 69 are never called). */
  TARNEL_SLOT_ACK_TEXT(OnRspS02_AddInstrument);
  TARNEL_SLOT_ACK_TEXT(OnRspS02_DelInstrument);
  TARNEL_SLOT_EVENT(reserved_65);
  TARNEL_SLOT_QUERY_ROW(OnRspS02_QryInstrument, S02InstrumentRecord);
  TARNEL_SLOT_ACK_TEXT(OnRspS02_ManualCombOrder);
  TARNEL_SLOT_QUERY_ROW(OnRspS02_QryCombOrder, S02CombOrderRecord);
  TARNEL_SLOT_EVENT(reserved_69);
  TARNEL_SLOT_RECORD(OnRtn92000002, S02CombOrderRecord);

  /* 71-80: S03 instruments and combination orders. */
  TARNEL_SLOT_ACK_TEXT(OnRspS03_AddInstrument);
  TARNEL_SLOT_ACK_TEXT(OnRspS03_DelInstrument);
  TARNEL_SLOT_QUERY_ROW(OnRspS03_QryInstrument, S03InstrumentRecord);
  TARNEL_SLOT_ACK_TEXT(OnRspS03_AddCombOrder);
  TARNEL_SLOT_ACK_TEXT(OnRspS03_DelCombOrder);
  TARNEL_SLOT_QUERY_ROW2(OnRspS03_QryCombOrder, CombOrderRecord);
  TARNEL_SLOT_ACK_TEXT(OnRspS03_RunCombOrder);
  TARNEL_SLOT_ACK_TEXT(OnRspS03_StopCombOrder);
  TARNEL_SLOT_ACK_TEXT(OnRspS03_ManualCombOrder);
  TARNEL_SLOT_RECORD2(OnRtn93000002, CombOrderRecord);

  /* 81-98: S04 baskets, TWAP (85-91), TPOV (92-98). */
  TARNEL_SLOTS_BASKET(S04);
  TARNEL_SLOTS_EARLY(S04, TWAPOrder, S04TwapOrderRecord);
  TARNEL_SLOTS_EARLY(S04, TPOVOrder, S04TpovOrderRecord);

  /* 99-145: S05 TWAPOV (99-105), TPOV (106-112), TWAP (113-122), TWAPPLUS (123-129),
   * VWAPPLUS (130-136), VWAP (137-145). */
  TARNEL_SLOTS_EARLY(S05, TWAPOVOrder, S05TpovOrderRecord);
  TARNEL_SLOTS_EARLY(S05, TPOVOrder, S05TpovOrderRecord);
  TARNEL_SLOTS_EARLY_TWAP(S05);
  TARNEL_SLOTS_EARLY(S05, TWAPPLUSOrder, S05TwapOrderRecord);
  TARNEL_SLOTS_EARLY(S05, VWAPPLUSOrder, S05VwapOrderRecord);
  TARNEL_SLOTS_EARLY_VWAP(S05);

  /* 146-166: S06 baskets, instruments, combination orders, fee parameters, pushes. */
  TARNEL_SLOTS_BASKET(S06);
  TARNEL_SLOTS_INSTRUMENT(S06);
  TARNEL_SLOTS_COMB_ORDER(S06);
  TARNEL_SLOTS_FEE_PARAM(S06);
  TARNEL_SLOT_RECORD(OnRtn96000001, InstrumentRecord);
  TARNEL_SLOT_RECORD2(OnRtn96000002, CombOrderRecord);

  /* 167-213: S07 TPOV (167-173), TPOVVA (174-180), TWAP (181-190), TWAPPLUS (191-197),
   * VWAPPLUS (198-204), VWAP (205-213). */
  TARNEL_SLOTS_EARLY(S07, TPOVOrder, S05TpovOrderRecord);
  TARNEL_SLOTS_EARLY(S07, TPOVVAOrder, S05TpovOrderRecord);
  TARNEL_SLOTS_EARLY_TWAP(S07);
  TARNEL_SLOTS_EARLY(S07, TWAPPLUSOrder, S05TwapOrderRecord);
  TARNEL_SLOTS_EARLY(S07, VWAPPLUSOrder, S05VwapOrderRecord);
  TARNEL_SLOTS_EARLY_VWAP(S07);

  /* 214-229: conditional orders of S09 (214-221) and S10 (222-229). */
  TARNEL_SLOTS_COND_ORDER(S09, OnRspS09_UptCondOrder, Stock);
  TARNEL_SLOTS_COND_ORDER(S10, OnRspS10_UptCondOrder, Margin);

  /* 230-245: position management of S11 (230-237) and S12 (238-245). */
  TARNEL_SLOTS_POS_MAN(S11, S11PosManRecord);
  TARNEL_SLOTS_POS_MAN(S12, S11PosManRecord);

  /* 246-309: S13 and S14, each TWAP, VWAP, ICE, TPOV in blocks of eight. */
  TARNEL_SLOTS_ALGO4(TARNEL_SLOTS_ORDER, S13, S13);
  TARNEL_SLOTS_ALGO4(TARNEL_SLOTS_ORDER, S14, S13);

  /* 310-327: grid trading of S15 (310-318) and S16 (319-327). */
  TARNEL_SLOTS_ORDER_RUN(S15, GridTrade, S15GridTradeRecord);
  TARNEL_SLOTS_ORDER_RUN(S16, GridTrade, S15GridTradeRecord);

  /* 328-391: S17 and S18, each TWAP, VWAP, ICE, TPOV in blocks of eight. */
  TARNEL_SLOTS_ALGO4(TARNEL_SLOTS_ORDER, S17, S17);
  TARNEL_SLOTS_ALGO4(TARNEL_SLOTS_ORDER, S18, S17);

  /* 392-409: grid trading of S19 (392-400) and S20 (401-409). */
  TARNEL_SLOTS_ORDER_RUN(S19, GridTrade, S19GridTradeRecord);
  TARNEL_SLOTS_ORDER_RUN(S20, GridTrade, S19GridTradeRecord);

  /* 410-417: automatic debt repayment of S21. */
  TARNEL_SLOTS_AUTO_DEBT(S21, S21AutoDebtRecord);

  /* 418-489: S22 and S23, each TWAP, VWAP, ICE, TPOV in blocks of nine. */
  TARNEL_SLOTS_ALGO4(TARNEL_SLOTS_ORDER_RUN, S22, S22);
  TARNEL_SLOTS_ALGO4(TARNEL_SLOTS_ORDER_RUN, S23, S22);

  /* 490-507: TWAP of S24 (490-498) and S25 (499-507). */
  TARNEL_SLOTS_ORDER_RUN(S24, TWAPOrder, S24TwapOrderRecord);
  TARNEL_SLOTS_ORDER_RUN(S25, TWAPOrder, S24TwapOrderRecord);

  /* 508-523: position management of S26 (508-515) and S27 (516-523). */
  TARNEL_SLOTS_POS_MAN(S26, S26PosManRecord);
  TARNEL_SLOTS_POS_MAN(S27, S26PosManRecord);

  /* 524-539: automatic debt repayment of S28 (524-531) and S29 (532-539). */
  TARNEL_SLOTS_AUTO_DEBT(S28, S28AutoDebtRecord);
  TARNEL_SLOTS_AUTO_DEBT(S29, S21AutoDebtRecord);

  /* 540-575: S30 (540-557) and S31 (558-575), each TWAP then VWAP. */
  TARNEL_SLOTS_ORDER_RUN(S30, TWAPOrder, S30TwapOrderRecord);
  TARNEL_SLOTS_ORDER_RUN(S30, VWAPOrder, S30VwapOrderRecord);
  TARNEL_SLOTS_ORDER_RUN(S31, TWAPOrder, S30TwapOrderRecord);
  TARNEL_SLOTS_ORDER_RUN(S31, VWAPOrder, S30VwapOrderRecord);

  /* 576-591: conditional orders of S32 (576-583) and S33 (584-591); neither has an update, and
   * the messages 19261016 and 19262016 take its place. */
  TARNEL_SLOTS_COND_ORDER(S32, OnRtn19261016, Stock);
  TARNEL_SLOTS_COND_ORDER(S33, OnRtn19262016, Margin);

  /* 592-603: account commands, system log-in, system pushes, user-defined messages, stock market
   * subscription. */
  TARNEL_SLOT_ACK(OnRspACCT_AddCommand);
  TARNEL_SLOT_ACK(OnRspACCT_UptCommand);
  TARNEL_SLOT_ACK(OnRspACCT_DelCommand);
  TARNEL_SLOT_QUERY_ROW(OnRspACCT_QryCommand, AcctCommandRecord);
  TARNEL_SLOT_RECORD_ACK(OnRspLogSysLogin, SysLoginInfo);
  TARNEL_SLOT_RECORD(OnRtn99990001, Push99990001Record);
  TARNEL_SLOT_ACK_TEXT(OnRspAddUserDefineMsg);
  TARNEL_SLOT_ACK_TEXT(OnRspUptUserDefineMsg);
  TARNEL_SLOT_ACK_TEXT(OnRspDelUserDefineMsg);
  TARNEL_SLOT_QUERY_ROW(OnRspQryUserDefineMsg, UserDefineMsgRecord);
  TARNEL_SLOT_RECORD(OnRtn90000101, Push90000101Record);
  TARNEL_SLOT_ACK(OnRspStockSubMarket);

  /* 604-607: deep orders. */
  TARNEL_SLOT_ACK_ECHO(OnRspDeep_InsertOrder);
  TARNEL_SLOT_ACK_ECHO(OnRspDeep_CancelOrder);
  TARNEL_SLOT_TEXT_ROW(OnRspDeep_QryOrder);
  TARNEL_SLOT_TEXT_ROW(OnRspDeep_QryChildOrder);

  /* 608-623: MOM trading and its two pushes. */
  TARNEL_SLOT_ACK_ECHO(OnRspMOM_TradeLoginEx);
  TARNEL_SLOT_TEXT_ROW(OnRspMOM_QueryCusNodeinfo);
  TARNEL_SLOT_TEXT_ROW(OnRspMOM_QueryAccInfoEx);
  TARNEL_SLOT_TEXT_ROW(OnRspMOM_QueryPositionsEx);
  TARNEL_SLOT_TEXT_ROW(OnRspMOM_QueryFundInfoEx);
  TARNEL_SLOT_TEXT_ROW(OnRspMOM_QueryOrdersEx);
  TARNEL_SLOT_TEXT_ROW(OnRspMOM_QueryMatchsEx);
  TARNEL_SLOT_ACK_ECHO(OnRspMOM_TradableQtyEx);
  TARNEL_SLOT_TEXT_ROW(OnRspMOM_QueryALLETFXXEx);
  TARNEL_SLOT_TEXT_ROW(OnRspMOM_QueryETFShareEx);
  TARNEL_SLOT_ACK_ECHO(OnRspMOM_OrderEntrustEx_ASync);
  TARNEL_SLOT_ACK_ECHO(OnRspMOM_ETFEntrustEx_ASync);
  TARNEL_SLOT_ACK_ECHO(OnRspMOM_OrderWithdrawEx_ASync);
  TARNEL_SLOT_ACK_ECHO(OnRspMOM_ETFWithdrawEx_ASync);
  TARNEL_SLOT_CODE_TEXT(OnRtn52000098);
  TARNEL_SLOT_CODE_TEXT(OnRtn52000099);

  /* 624-660: MOM algorithm orders: user initialisation, the grid of S01 (625-633), then the S02
   * strategies Twap (634-642), TwapPlus (643-651) and Tpov (652-660). */
  TARNEL_SLOT_ACK_ECHO(OnRspMOMALGO_InitUser);
  TARNEL_SLOTS_ORDER_RUN(MOMALGO_S01, GridTrade, MomGridTradeRecord);
  TARNEL_SLOTS_ORDER_RUN(MOMALGO_S02, Twap, MomTwapRecord);
  TARNEL_SLOTS_ORDER_RUN(MOMALGO_S02, TwapPlus, MomTwapPlusRecord);
  TARNEL_SLOTS_ORDER_RUN(MOMALGO_S02, Tpov, MomTpovRecord);

  /* 661-680: stock-option trading; its two pushes (678, 679) come before the answer in 680. */
  TARNEL_SLOT_ACK_ECHO(OnRspSOPITPDK_TradeLoginEx);
  TARNEL_SLOT_ACK_ECHO(OnRspSOPITPDK_TradeLogout);
  TARNEL_SLOT_ACK_ECHO(OnRspSOPITPDK_OrderEntrust_SO_KPJY_ASYNCEx);
  TARNEL_SLOT_ACK_ECHO(OnRspSOPITPDK_OrderWithdraw_SO_KPJY_ASYNCEx);
  TARNEL_SLOT_ACK_ECHO(OnRspSOPITPDK_OrderEntrust_SO_XQEx);
  TARNEL_SLOT_ACK_ECHO(OnRspSOPITPDK_OrderWithdraw_SO_XQEx);
  TARNEL_SLOT_ACK_ECHO(OnRspSOPITPDK_OrderEntrust_SO_SDJSEx);
  TARNEL_SLOT_TEXT_ROW(OnRspSOPITPDK_Query_SO_HYDM);
  TARNEL_SLOT_TEXT_ROW(OnRspSOPITPDK_Query_SO_HYZH);
  TARNEL_SLOT_TEXT_ROW(OnRspSOPITPDK_Query_SO_BZJXX);
  TARNEL_SLOT_TEXT_ROW(OnRspSOPITPDK_QueryPosition_SO_HYCC_FY);
  TARNEL_SLOT_TEXT_ROW(OnRspSOPITPDK_QueryOrders_SO_DRWT);
  TARNEL_SLOT_TEXT_ROW(OnRspSOPITPDK_QueryMatchs_SO_FBCJ);
  TARNEL_SLOT_TEXT_ROW(OnRspSOPITPDK_QueryPosition_SO_BDZQCC);
  TARNEL_SLOT_ACK_ECHO(OnRspSOPITPDK_GetTradeDate);
  TARNEL_SLOT_ACK_ECHO(OnRspSOPITPDK_OrderWithdraw_SO_SDJSEx);
  TARNEL_SLOT_ACK_ECHO(OnRspSOPITPDK_TradableQty_SO_SDJSEx);
  TARNEL_SLOT_CODE_TEXT(OnRtn53000098);
  TARNEL_SLOT_CODE_TEXT(OnRtn53000099);
  TARNEL_SLOT_TEXT_ROW(OnRspSOPITPDK_Query_SO_MaxLockCoverVolume);
} CallbackTable;

#undef TARNEL_SLOTS_AUTO_DEBT
#undef TARNEL_SLOTS_POS_MAN
#undef TARNEL_SLOTS_COND_ORDER
#undef TARNEL_SLOTS_EARLY_VWAP
#undef TARNEL_SLOTS_EARLY_TWAP
#undef TARNEL_SLOTS_ALGO4
#undef TARNEL_SLOTS_ORDER_RUN
#undef TARNEL_SLOTS_ORDER
#undef TARNEL_SLOTS_EARLY
#undef TARNEL_SLOTS_ORDER_PUSH
#undef TARNEL_SLOTS_ORDER_ANSWERS
#undef TARNEL_SLOTS_FEE_PARAM
#undef TARNEL_SLOTS_COMB_ORDER
#undef TARNEL_SLOTS_INSTRUMENT
#undef TARNEL_SLOTS_BASKET
#undef TARNEL_SLOT_EVENT
#undef TARNEL_SLOT_CODE_TEXT
#undef TARNEL_SLOT_VOLUME_ACK
#undef TARNEL_SLOT_FLAG_RECORD
#undef TARNEL_SLOT_RECORD_ACK
#undef TARNEL_SLOT_RECORD2
#undef TARNEL_SLOT_RECORD
#undef TARNEL_SLOT_QUERY_ROW2
#undef TARNEL_SLOT_TEXT_ROW
#undef TARNEL_SLOT_QUERY_ROW
#undef TARNEL_SLOT_LOAD_ACK
#undef TARNEL_SLOT_ACK_VALUE
#undef TARNEL_SLOT_ACK_ECHO
#undef TARNEL_SLOT_ACK_TEXT
#undef TARNEL_SLOT_ACK

TARNEL_END_DECLS

#endif
