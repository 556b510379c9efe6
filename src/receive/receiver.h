// What the receive thread does with one frame, apart from the socket: topic length check,
// decryption, the received-message line, the envelope check and dispatch. Tests and fuzzers feed
// frames to Receiver::Process directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codec/envelope.h"
#include "receive/dispatch.h"

namespace tarnel {

enum class FrameOutcome {
  kTooShort,    // "!接收错误消息"
  kBadFormat,   // "!错误格式消息:"
  kKeepAlive,   // the server's echo of the keep-alive, dropped silently
  kDispatched,  // handed to the dispatcher (see last_dispatch)
};

class Receiver {
 public:
  Receiver(std::string_view user, char mode, const SlotTable* slots);

  FrameOutcome Process(std::string_view frame);
  DispatchOutcome last_dispatch() const { return last_dispatch_; }

 private:
  void ReportLine(const char* format, std::size_t bytes, std::string_view text, bool to_log);

  std::string user_;
  char mode_;
  std::uint64_t decoded_ = 0;  // mode 'Q': only every 240th message reaches the run log
  std::unique_ptr<DispatchContext> ctx_;
  std::string buffer_;
  std::vector<std::string_view> fields_;
  DispatchOutcome last_dispatch_ = DispatchOutcome::kNullSlot;
};

}  // namespace tarnel
