#include "runlog/rotating_file.h"

#include <spdlog/sinks/rotating_file_sink.h>

#include <chrono>
#include <thread>
#include <utility>

namespace tarnel {

RotatingFile::RotatingFile(std::string base_name, std::size_t max_size, std::size_t max_files)
    : base_(std::move(base_name)), max_size_(max_size), max_files_(max_files) {
  file_ = platform::OpenAppend(base_.c_str(), false);
  if (file_ != nullptr) size_ = platform::FileSize(file_);
}

RotatingFile::~RotatingFile() { platform::CloseFile(file_); }

std::string RotatingFile::NameOf(std::size_t index) const {
  return spdlog::sinks::rotating_file_sink_mt::calc_filename(base_, index);
}

bool RotatingFile::Rotate() {
  platform::CloseFile(file_);
  file_ = nullptr;
  for (std::size_t i = max_files_; i > 0; --i) {
    const std::string from = NameOf(i - 1);
    if (!platform::PathExists(from.c_str())) continue;
    const std::string to = NameOf(i);
    auto move = [&] {
      platform::RemoveFile(to.c_str());
      return platform::RenameFile(from.c_str(), to.c_str());
    };
    if (!move()) {
      // A virus scanner may hold the file for a moment on Windows.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!move()) {
        // Empty the file anyway rather than let it grow past its limit; this line is lost.
        file_ = platform::OpenAppend(base_.c_str(), true);
        size_ = 0;
        return false;
      }
    }
  }
  file_ = platform::OpenAppend(base_.c_str(), true);
  return file_ != nullptr;
}

void RotatingFile::Write(const char* data, std::size_t n) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (file_ == nullptr) return;
  std::uint64_t size = size_ + n;
  // The estimate decides; the real size is asked for only then (a full disk may have kept
  // earlier lines out), and an empty file is never rotated.
  if (size > max_size_ && platform::FileSize(file_) > 0) {
    if (!Rotate()) return;
    size = n;
  }
  platform::WriteAll(file_, data, n);
  size_ = size;
}

}  // namespace tarnel
