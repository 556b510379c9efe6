/* libtarnel: deep orders, carried through the gateway under message kind 11. Plain C99.
 *
 * Each request takes a tag, the body in the deep-order service's own format and the platform
 * number. The library sends the body unchanged after one ":#:" and never looks inside it; a null
 * tag or body, or a body longer than 2044 bytes, is refused with -1.
 *
 * Answers (only under kind 11):
 *   InsertOrder, CancelOrder (slots 604, 605): (bool ok, int32_t platform, const char* text), where
 *     text is the server's second field on success and failure alike.
 *   QryOrder, QryChildOrder (slots 606, 607): (const char* payload, bool ok, int32_t platform,
 *     const char* error_text, bool last), one call per entry; an empty answer gives a null payload,
 *     ok true and the library's no-records text as error text.
 */
#ifndef TARNEL_DEEP_H
#define TARNEL_DEEP_H

#include "tarnel/api.h"

TARNEL_BEGIN_DECLS

TARNEL_API int32_t ReqCV_Deep_InsertOrder(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_Deep_CancelOrder(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_Deep_QryOrder(const char* tag, const char* body, int32_t platform);
TARNEL_API int32_t ReqCV_Deep_QryChildOrder(const char* tag, const char* body, int32_t platform);

TARNEL_END_DECLS

#endif
