// The command line of tarnel-counterpart: every flag, its check and its line in the usage text.
#pragma once

#include <string>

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
  std::string replay_file;
  double speed = 1.0;
  Output output = Output::kText;
};

// Reads the command line. A line it cannot take ends the process with the usage text and code 2.
Options ParseOptions(int argc, char** argv);

}  // namespace counterpart
