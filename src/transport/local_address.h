// The client's own IPv4 address for the request headers: the adapter in the server's subnet, or a
// fallback, or "255.255.255.255".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tarnel {

inline constexpr char kNoLocalAddress[] = "255.255.255.255";

// True when text holds exactly three dots and reads as four numbers from 0 to 255.
bool ParseDottedQuad(const char* text, int out[4]);

// The walk and its fallbacks over a given adapter list (pure).
std::string FindLocalAddress(const std::vector<platform::Adapter>& adapters, const char* server);

// Asks the platform for the adapter list and walks it; logs a failed query.
std::string FindLocalAddress(const char* server);

}  // namespace tarnel
