// A push file: pushes to publish when a given request arrives, one a line:
//     on <request-func-id> <push-func-id> <kind> <body fields joined by :#:>
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace counterpart {

struct Trigger {
  std::int32_t on;
  std::int32_t push;
  std::int32_t kind;
  std::string body;
};

// Reads a push file; ends the process with code 2 on a file it cannot take.
std::vector<Trigger> LoadTriggers(const std::string& path);

}  // namespace counterpart
