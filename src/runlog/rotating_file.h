// The run log's file: whole lines appended with one write each, rotated by size with the naming,
// order and thresholds of spdlog's rotating file sink, so the files a process leaves are the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/platform.h"

namespace tarnel {

class RotatingFile {
 public:
  RotatingFile(std::string base_name, std::size_t max_size, std::size_t max_files);
  ~RotatingFile();
  RotatingFile(const RotatingFile&) = delete;
  RotatingFile& operator=(const RotatingFile&) = delete;

  // False when the file could not be opened: nothing is written then.
  bool is_open() const { return file_ != nullptr; }

  // Appends one whole line (its line end included) and hands it to the operating system before it
  // returns. A line that would take the file past the maximum size goes to a fresh file after the
  // rotation: base.log -> base.1.log -> base.2.log ... and the oldest beyond max_files goes.
  // Lines from several threads never interleave.
  void Write(const char* data, std::size_t n);

  // The name of the file with index i (0: the base name itself).
  std::string NameOf(std::size_t index) const;

 private:
  bool Rotate();

  std::string base_;
  std::size_t max_size_;
  std::size_t max_files_;
  std::mutex mutex_;
  platform::File* file_ = nullptr;
  std::uint64_t size_ = 0;
};

}  // namespace tarnel
