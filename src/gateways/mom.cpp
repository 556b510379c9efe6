// MOM trading: the pass-through gateway under kind 12, with the counter's two pushes.
#include <tarnel/mom.h>

#include "gateways/gateway.h"

// Fourteen requests with ids 52000001 to 52000014 answer on slots 608 to 621 in the same order;
// login, tradable quantity and the four asynchronous entrust and withdraw calls are acks, and the
// other eight are lists.
#define TARNEL_MOM_TRADING(X)                                               \
  X(ReqCV_MOM_TradeLoginEx, kKindGateway, 52000001, 608, kAck)              \
  X(ReqCV_MOM_QueryCusNodeinfo, kKindGateway, 52000002, 609, kList)         \
  X(ReqCV_MOM_QueryAccInfoEx, kKindGateway, 52000003, 610, kList)           \
  X(ReqCV_MOM_QueryPositionsEx, kKindGateway, 52000004, 611, kList)         \
  X(ReqCV_MOM_QueryFundInfoEx, kKindGateway, 52000005, 612, kList)          \
  X(ReqCV_MOM_QueryOrdersEx, kKindGateway, 52000006, 613, kList)            \
  X(ReqCV_MOM_QueryMatchsEx, kKindGateway, 52000007, 614, kList)            \
  X(ReqCV_MOM_TradableQtyEx, kKindGateway, 52000008, 615, kAck)             \
  X(ReqCV_MOM_QueryALLETFXXEx, kKindGateway, 52000009, 616, kList)          \
  X(ReqCV_MOM_QueryETFShareEx, kKindGateway, 52000010, 617, kList)          \
  X(ReqCV_MOM_OrderEntrustEx_ASync, kKindGateway, 52000011, 618, kAck)      \
  X(ReqCV_MOM_ETFEntrustEx_ASync, kKindGateway, 52000012, 619, kAck)        \
  X(ReqCV_MOM_OrderWithdrawEx_ASync, kKindGateway, 52000013, 620, kAck)     \
  X(ReqCV_MOM_ETFWithdrawEx_ASync, kKindGateway, 52000014, 621, kAck)

// The two pushes are appended to the same handler array on 622 and 623 and get no export, since
// only table lines become exports; slot 624 is taken next by the MOM algorithm InitUser handler.
TARNEL_GATEWAY_FAMILY(TARNEL_MOM_TRADING, gateway::Push(52000098, 622), gateway::Push(52000099, 623))
