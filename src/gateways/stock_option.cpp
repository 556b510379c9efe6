// Stock-option trading: the pass-through gateway under kind 12, with the counter's two pushes.
// The pushes sit on slots 678 and 679, so the last query answers on 680.
#include <tarnel/stock_option.h>

#include "gateways/gateway.h"

// Eighteen requests with ids 53000001 to 53000018 start at slot 661, just after the MOM algorithm
// handlers end at 660. The login, logout, entrust, withdraw, trade date and tradable quantity
// calls are acks whose field 2 is the message text, and the eight queries are lists delivered one
// entry per call.
#define TARNEL_STOCK_OPTIONS(X)                                                              \
  X(ReqCV_SOPITPDK_TradeLoginEx, kKindGateway, 53000001, 661, kAck)                          \
  X(ReqCV_SOPITPDK_TradeLogout, kKindGateway, 53000002, 662, kAck)                           \
  X(ReqCV_SOPITPDK_OrderEntrust_SO_KPJY_ASYNCEx, kKindGateway, 53000003, 663, kAck)          \
  X(ReqCV_SOPITPDK_OrderWithdraw_SO_KPJY_ASYNCEx, kKindGateway, 53000004, 664, kAck)         \
  X(ReqCV_SOPITPDK_OrderEntrust_SO_XQEx, kKindGateway, 53000005, 665, kAck)                  \
  X(ReqCV_SOPITPDK_OrderWithdraw_SO_XQEx, kKindGateway, 53000006, 666, kAck)                 \
  X(ReqCV_SOPITPDK_OrderEntrust_SO_SDJSEx, kKindGateway, 53000007, 667, kAck)                \
  X(ReqCV_SOPITPDK_Query_SO_HYDM, kKindGateway, 53000008, 668, kList)                        \
  X(ReqCV_SOPITPDK_Query_SO_HYZH, kKindGateway, 53000009, 669, kList)                        \
  X(ReqCV_SOPITPDK_Query_SO_BZJXX, kKindGateway, 53000010, 670, kList)                       \
  X(ReqCV_SOPITPDK_QueryPosition_SO_HYCC_FY, kKindGateway, 53000011, 671, kList)             \
  X(ReqCV_SOPITPDK_QueryOrders_SO_DRWT, kKindGateway, 53000012, 672, kList)                  \
  X(ReqCV_SOPITPDK_QueryMatchs_SO_FBCJ, kKindGateway, 53000013, 673, kList)                  \
  X(ReqCV_SOPITPDK_QueryPosition_SO_BDZQCC, kKindGateway, 53000014, 674, kList)              \
  X(ReqCV_SOPITPDK_GetTradeDate, kKindGateway, 53000015, 675, kAck)                          \
  X(ReqCV_SOPITPDK_OrderWithdraw_SO_SDJSEx, kKindGateway, 53000016, 676, kAck)               \
  X(ReqCV_SOPITPDK_TradableQty_SO_SDJSEx, kKindGateway, 53000017, 677, kAck)                 \
  X(ReqCV_SOPITPDK_Query_SO_MaxLockCoverVolume, kKindGateway, 53000018, 680, kList)

// Only the table's eighteen lines become exports; the pushes 53000098 and 53000099 are appended to
// its handler array with the code-and-text shape and are served under the gateway kind only, as
// MOM's are.
TARNEL_GATEWAY_FAMILY(TARNEL_STOCK_OPTIONS, gateway::Push(53000098, 678), gateway::Push(53000099, 679))
