// The command line of tarnel-counterpart: every flag, its check and its line in the help text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "output.h"

namespace counterpart {

struct Options {
  std::string address = "127.0.0.1";
  int request_port = 17001;
  int publish_port = 17002;
  std::string pushes_file;
  bool stateful = false;
  std::string state_file;
  std::string script_file;
  std::string lifecycle_file;  // implies stateful
  std::string replay_file;
  double speed = 1.0;
  double max_gap = -1;  // replay: the longest wait between two messages in seconds; below 0: no cap
  // replay: {log user, user served}; an empty log user stands for the log's only user.
  std::vector<std::pair<std::string, std::string>> as;
  bool drop_when_full = false;
  Output output = Output::kText;
};

// Reads the command line. --help prints the help text and ends the process with code 0; a line it
// cannot take ends it with the reason, the usage lines and code 2.
Options ParseOptions(int argc, char** argv);

}  // namespace counterpart
