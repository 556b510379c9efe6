#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace tarnel {

struct MonitorEvent {
  std::uint16_t number = 0;
  std::uint32_t value = 0;
  char address[2049] = {};
};

// Reads one two-frame monitor event: 0 read; -1 first receive failed; -2 no second frame;
// -3 second receive failed; -4 more frames followed.
int ReadMonitorEvent(void* socket, MonitorEvent& event);

platform::Thread* StartSendMonitor(void* ctx);
platform::Thread* StartRecvMonitor(void* ctx);

}  // namespace tarnel
