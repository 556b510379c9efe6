// The counterpart's own text files (scripts, lifecycles, push lists) read line by line.
#pragma once

#include <fstream>
#include <string>

namespace counterpart {

// Lines numbered from 1 with a Windows line end taken off, so a file edited on either system reads
// the same; where() names the current line as FILE:N for messages.
class FileLines {
 public:
  explicit FileLines(const std::string& path) : path_(path), file_(path, std::ios::binary) {}

  bool opened() const { return file_.is_open(); }

  bool Next(std::string& line) {
    if (!std::getline(file_, line)) return false;
    ++number_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

  std::string where() const { return path_ + ":" + std::to_string(number_); }

 private:
  std::string path_;
  std::ifstream file_;
  int number_ = 0;
};

}  // namespace counterpart
