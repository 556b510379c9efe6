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

void RotatingFile::Flush() {
  if (!buffer_.empty() && file_ != nullptr) platform::WriteAll(file_, buffer_.data(), buffer_.size());
  buffer_.clear();
}

void RotatingFile::WriteBatch(const std::vector<std::string_view>& lines) {
  // A lone line is written from where it is; several are gathered into one write.
  const bool alone = lines.size() == 1;
  for (const std::string_view line : lines) {
    if (file_ == nullptr) break;
    std::uint64_t size = size_ + line.size();
    // The estimate decides; the real size is asked for only then (a full disk may have kept
    // earlier lines out), and an empty file is never rotated.
    if (size > max_size_) {
      Flush();
      if (platform::FileSize(file_) > 0) {
        if (!Rotate()) continue;  // this line is lost
        size = line.size();
      }
    }
    if (alone)
      platform::WriteAll(file_, line.data(), line.size());
    else
      buffer_.append(line);
    size_ = size;
  }
  Flush();
}

}  // namespace tarnel
