// Deep orders: the pass-through gateway under kind 11.
#include <tarnel/deep.h>

#include "gateways/gateway.h"

// Four exports answered only under kKindDeep: insert and cancel are acks on slots 604 and 605, and
// the two queries are lists on 606 and 607.
#define TARNEL_DEEP_ORDERS(X)                                   \
  X(ReqCV_Deep_InsertOrder, kKindDeep, 51000001, 604, kAck)     \
  X(ReqCV_Deep_CancelOrder, kKindDeep, 51000002, 605, kAck)     \
  X(ReqCV_Deep_QryOrder, kKindDeep, 51000003, 606, kList)       \
  X(ReqCV_Deep_QryChildOrder, kKindDeep, 51000004, 607, kList)

TARNEL_GATEWAY_FAMILY(TARNEL_DEEP_ORDERS)
