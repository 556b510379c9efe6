/* libtarnel: the client library of the strategy server. Plain C99; this header pulls in the rest.
 *
 * Start the library with ReqCV_Init, call the ReqCV_ request functions from any thread, stop it
 * with ReqCV_Exit. Answers and pushes arrive on the library's receive thread through the callback
 * table given to ReqCV_Init; the pointers a callback receives are valid only during the call.
 * Every request returns 0 when its message was handed to the messaging layer, or a negative code:
 * -1 refused arguments (nothing sent), -901 empty message, -902 library not started (or stopped),
 * -903 not connected to both server ports, below -100 the messaging layer refused the frame.
 */
#ifndef TARNEL_TARNEL_H
#define TARNEL_TARNEL_H

#include "tarnel/api.h"
#include "tarnel/system.h"
#include "tarnel/baskets.h"
#include "tarnel/instruments.h"
#include "tarnel/algo.h"
#include "tarnel/grid.h"
#include "tarnel/conditional.h"
#include "tarnel/position.h"
#include "tarnel/debt.h"
#include "tarnel/account.h"
#include "tarnel/market.h"
#include "tarnel/early_algo.h"
#include "tarnel/deep.h"
#include "tarnel/mom.h"
#include "tarnel/stock_option.h"
#include "tarnel/mom_algo.h"
#include "tarnel/callbacks.h"

TARNEL_BEGIN_DECLS

/* Starts the library: server address, the server's request port and publishing port, the user
 * name (at most 31 bytes are used), the mode character ('M': registration through the gateway;
 * 'Q': only every 240th received message in the run log) and the callback table, which is copied.
 * Returns 0, or -1 (bad arguments) to -8 (a start-up step failed). Calling it again while the
 * library runs stops the running instance first. */
TARNEL_API int32_t ReqCV_Init(const char* szIP, int32_t iSendPort, int32_t iRcvPort, const char* szUser, char mode,
                              const CallbackTable* callbacks);

/* Stops the library's threads and closes its sockets. Always returns 0. */
TARNEL_API int32_t ReqCV_Exit(void);

TARNEL_END_DECLS

#endif
