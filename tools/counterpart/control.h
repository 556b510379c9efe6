// Commands typed while the counterpart runs: lines read from standard input when it is a terminal
// or a pipe (never from a file or /dev/null, so a counterpart started in the background reads
// nothing). A thread of its own reads them; the serving loop takes them between messages.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace counterpart {

class Control {
 public:
  // Starts reading when standard input is a terminal or a pipe; otherwise does nothing.
  Control();
  bool reading() const { return reading_; }
  // The lines typed since the last call.
  std::vector<std::string> Take();

  // The commands, for --help and the answer to "help".
  static const char* Help();

 private:
  struct Lines {
    std::mutex mutex;
    std::deque<std::string> queue;
  };
  bool reading_ = false;
  std::shared_ptr<Lines> lines_ = std::make_shared<Lines>();  // shared with the reading thread
};

}  // namespace counterpart
