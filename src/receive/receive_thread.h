/*
 * Declares the starter of the receive thread, which returns its thread handle.
 */
#pragma once

#include "platform/platform.h"

namespace tarnel {
platform::Thread* StartReceiveThread(void* ctx);
}
