/*
 * Receiver::Process turns one frame into an outcome. It refuses a frame no longer than the topic,
 * rebuilds the topic plus the decrypted remainder in buffer_, and prints the received line. That
 * line goes to the run log unless mode 'Q' thins it. It then parses the envelope and passes the
 * split body to Dispatch with the receiver's own DispatchContext. buffer_, fields_ and the context
 * are reused by every call.
 */
#include "receive/receiver.h"

#include "codec/cipher.h"
#include "platform/platform.h"
#include "runlog/runlog.h"
#include "texts.h"

namespace tarnel {
namespace {
constexpr std::size_t kLogTextSize = 1024;
constexpr std::int32_t kKeepAliveId = 88888888;
constexpr std::uint64_t kQuietModeEvery = 240;
}  // namespace

// The context's scratch arrays come to 16384 + 3 × 1024 = 19456 bytes; the receiver owns them on
// the heap.
Receiver::Receiver(std::string_view user, char mode, const SlotTable* slots)
    : user_(user), mode_(mode), ctx_(std::make_unique<DispatchContext>()) {
  ctx_->slots = slots;
}

void Receiver::ReportLine(const char* format, std::size_t bytes, std::string_view text, bool to_log) {
  std::string& line = platform::ThreadBuffer(platform::Buffer::kShown);
  FormatLine(line, kLogTextSize, format, static_cast<int>(bytes), text);
  platform::PrintLine(line.data(), line.size());
  if (to_log) LogText(std::string_view(line));
}

FrameOutcome Receiver::Process(std::string_view frame) {
  // The topic is the user name plus one byte, so for user "abc" a 4-byte frame is already too
  // short.
  const std::size_t topic = user_.size() + 1;
  if (frame.size() <= topic) {
    ReportLine(text::kRecvTooShort, frame.size(), frame, true);
    return FrameOutcome::kTooShort;
  }
  // The topic and the plaintext side by side, decrypted straight behind the topic.
  buffer_.assign(frame.substr(0, topic));
  DecryptAppend(TransportCipher(), frame.substr(topic), buffer_);

  // decoded_ is tested before it grows: in mode 'Q' the 1st, 241st, 481st… messages are logged,
  // and other modes log every message.
  const bool to_log = mode_ != 'Q' || decoded_ % kQuietModeEvery == 0;
  if (mode_ == 'Q') ++decoded_;
  ReportLine(text::kRecvMessage, frame.size(), buffer_, to_log);

  ResponseHeader header;
  std::string_view body;
  if (ParseEnvelope(buffer_, user_, header, body) != EnvelopeResult::kOk) {
    // A frame that fails the envelope check but whose header carries the keep-alive id is still
    // taken as the echo, with no bad-format line.
    if (header.func_id_n == kKeepAliveId) return FrameOutcome::kKeepAlive;
    std::string& line = platform::ThreadBuffer(platform::Buffer::kLine);
    line.assign(text::kBadFormat);
    line.append(buffer_);
    LogText(std::string_view(line));
    return FrameOutcome::kBadFormat;
  }
  SplitBody(body, fields_);
  last_dispatch_ = Dispatch(*ctx_, header, fields_, buffer_);
  return last_dispatch_ == DispatchOutcome::kKeepAlive ? FrameOutcome::kKeepAlive : FrameOutcome::kDispatched;
}

}  // namespace tarnel
