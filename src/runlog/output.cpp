/*
 * ShowLine feeds one process-wide StandardOutput, whose WriteBatch prints a lone line through
 * PrintLine and joins several lines, each ending in a newline, into one Print call.
 */
#include "runlog/output.h"

#include <string>

#include "platform/platform.h"
#include "runlog/group_writer.h"

namespace tarnel {
namespace {

class StandardOutput final : public GroupWriter {
 protected:
  void WriteBatch(const std::vector<std::string_view>& lines) override {
    // A lone line skips the copy into buffer_.
    if (lines.size() == 1) {
      platform::PrintLine(lines[0].data(), lines[0].size());
      return;
    }
    // Reused across batches: only one thread runs WriteBatch at a time.
    buffer_.clear();
    for (const std::string_view line : lines) {
      buffer_.append(line);
      buffer_.push_back('\n');
    }
    platform::Print(buffer_.data(), buffer_.size());
  }

 private:
  std::string buffer_;
};

StandardOutput& Out() {
  // Never destroyed: lines may be printed while the process exits.
  static auto* out = new StandardOutput;
  return *out;
}

}  // namespace

void ShowLine(std::string_view line) {
  if (!platform::StandardOutputOn().load(std::memory_order_relaxed)) return;
  Out().Write(line.data(), line.size());
}

}  // namespace tarnel
