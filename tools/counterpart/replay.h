// Replay of a run log: every received message the log records, with the moment it arrived.
#pragma once

#include <string>
#include <vector>

namespace counterpart {

struct Recorded {
  std::string user;   // the topic it arrived under
  std::string plain;  // the whole plaintext
  long long second;   // when it arrived (the log's whole seconds)
};

// Reads and decrypts a run log. Lines whose message the log had to cut (or that do not decrypt)
// are reported on standard error with their line number and left out. Exits when the file cannot
// be read.
std::vector<Recorded> LoadRunLog(const std::string& path);

}  // namespace counterpart
