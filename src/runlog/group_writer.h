// Group commit for lines that several threads write at once: each writer queues its line and
// waits; one of them takes every line that is waiting and writes them in arrival order with one
// system call, then wakes the others. A line's writer returns only after its line has been handed
// to the operating system, as with a write of its own, but four threads cost one call, not four.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string_view>
#include <vector>

namespace tarnel {

class GroupWriter {
 public:
  virtual ~GroupWriter() = default;

  // Returns once the line has been written (by this thread or another).
  void Write(const char* data, std::size_t n);

 protected:
  // Called by one thread at a time, with at least one line, in the order the lines came.
  virtual void WriteBatch(const std::vector<std::string_view>& lines) = 0;

 private:
  struct Line {
    std::string_view text;
    bool done;
  };
  std::mutex mutex_;
  std::condition_variable written_;
  std::vector<Line*> waiting_;
  std::vector<Line*> batch_;            // the writing thread's
  std::vector<std::string_view> texts_;  // the writing thread's
  bool writing_ = false;
};

}  // namespace tarnel
