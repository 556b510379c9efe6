// The counterpart's own text files (scripts, lifecycles, push lists) read line by line.
#pragma once

#include <fstream>
#include <sstream>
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

  // The next line that holds a rule: its first word in `word`, the rest left in `in`. Blank lines
  // and lines whose first word starts with '#' are passed over.
  bool NextRule(std::istringstream& in, std::string& word) {
    std::string line;
    while (Next(line)) {
      in.clear();
      in.str(line);
      if (in >> word && word[0] != '#') return true;
    }
    return false;
  }

  // An error message about the current line.
  std::string Error(const std::string& why) const { return where() + ": " + why; }

  std::string where() const { return path_ + ":" + std::to_string(number_); }

 private:
  std::string path_;
  std::ifstream file_;
  int number_ = 0;
};

}  // namespace counterpart
