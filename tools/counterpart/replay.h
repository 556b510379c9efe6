// Replay of a run log: every received message the log records, with the moment it arrived.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace counterpart {

struct Recorded {
  std::string user;   // the topic it arrived under
  std::string plain;  // the whole plaintext
  long long second;   // when it arrived (the log's whole seconds)
  std::string stamp;  // the same moment as the log writes it
};

// Reads and decrypts a run log, or every run log in a folder (in the order they were written).
// Lines whose message the log had to cut (or that do not decrypt) are reported on standard error
// with their line number and left out. Ends the process with code 2 when the path cannot be read,
// is empty, is not a run log (its first line does not decrypt), is a folder without run logs, or
// records no received message.
std::vector<Recorded> LoadRunLog(const std::string& path);

// Serves a log user's messages to another user: {log user, user}, an empty log user standing for
// the log's only one; returns a line for each. Ends the process with code 2 when a log user is not
// in the log, or when the log holds several and the option does not say which.
std::vector<std::string> MapUsers(std::vector<Recorded>& messages, const std::vector<std::pair<std::string, std::string>>& as);

// Lines that name the users the log holds, each with its sessions (a session begins at a
// registration answer), their times and message counts.
std::vector<std::string> Describe(const std::vector<Recorded>& messages);

// When each of one user's messages goes out, in seconds after the first: the log's spacing divided
// by `speed` (0: no waits), each wait at most `max_gap` seconds when that is 0 or more.
std::vector<double> Schedule(const std::vector<const Recorded*>& messages, double speed, double max_gap);

}  // namespace counterpart
