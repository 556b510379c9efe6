// The shared request machinery. Every export is one line that names its function id, its header
// and body recipe and its checks; the steps below do the rest: refuse bad arguments with the
// "<export>参数错误" run-log line, build the text, hand it to the send path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codec/envelope.h"
#include "codec/record.h"

namespace tarnel {

// What an export says about itself.
struct Export {
  const char* name;  // the exported name, for the refusal line
  std::int32_t func_id;
  std::int32_t kind = kKindCommon;  // the gateway families travel under their own kinds (11, 12)
};

// Writes "<name>参数错误" to the run log and returns -1.
int Refuse(const char* name);

// Sends a finished plaintext message: the send path, or the function installed for tests.
// With masked_from set, the send path's stdout and run-log lines show the text up to there and
// "***" in place of the rest (requests that carry log-in data).
int Submit(std::string_view message, std::size_t masked_from = std::string_view::npos);

using SendFunction = int (*)(std::string_view message);
// Replaces the send path (tests capture messages this way); null restores it.
void SetSendFunction(SendFunction fn);

// The identity (user name, local address) the library was started with.
Identity CurrentIdentity();

// A message under construction in a per-thread buffer that is reused.
class Message {
 public:
  Message();
  std::string& text() { return *text_; }
  // Header builders; false when the header would pass the chunk limit.
  bool Common(std::int32_t platform, std::int32_t func_id, std::string_view tag, std::int32_t total = 1,
              std::int32_t index = 1);
  bool Gateway(std::int32_t kind, std::int32_t platform, std::int32_t func_id, std::string_view tag);
  bool Account(std::int32_t platform, std::int32_t func_id);
  // The header of an export's single-message requests: common, or the gateway header of its kind.
  bool Header(const Export& e, std::int32_t platform, std::string_view tag);
  bool Record(const void* record, std::span<const Member> members) { return AppendRecord(*text_, record, members); }
  // A request that carries log-in data shows only its header in the stdout and run-log lines.
  int Send() { return Submit(*text_, CarriesCredentials(func_id_) ? header_end_ : std::string_view::npos); }
  void MarkHeaderEnd() { header_end_ = text_->size(); }
  // The body written so far fits one chunk.
  bool BodyFits() const { return text_->size() - header_end_ <= kChunkLimit; }

 private:
  std::string* text_;
  std::size_t header_end_ = 0;
  std::int32_t func_id_ = 0;
};

// ---- Common recipes (total 1, index 1, the export's kind) ------------------------------------

enum class Check : std::uint8_t {
  kNone,      // the record is sent as it is (a null record is still refused)
  kKeyText1,  // updates: the record's first member (text_1, the key) must not be empty
};

// Header + the record's request members.
int SendRecord(const Export& e, const char* tag, const void* record, const RecordDesc& desc, std::int32_t platform,
               Check check = Check::kNone);

// Header + ":#:" + key; the key must be present and non-empty (delete, run, stop, end).
int SendKey(const Export& e, const char* tag, const char* key, std::int32_t platform);

// Header + a lone ":#:" (queries and requests without a body).
int SendBare(const Export& e, const char* tag, std::int32_t platform);

// Header + one ":#:"-preceded text per argument, as given (a null text is refused).
int SendTexts(const Export& e, const char* tag, std::int32_t platform, std::initializer_list<const char*> texts);

}  // namespace tarnel
