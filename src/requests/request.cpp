/*
 * Builds request messages and hands them to the send path. Each Send helper checks its arguments,
 * builds a header in the thread's reused Message buffer, appends a body and calls Send, which
 * passes the text to Submit. A failed check instead logs the export's name with the argument-error
 * text and returns -1. Submit uses the function installed by SetSendFunction when there is one,
 * and Func_Send otherwise.
 */
#include "requests/request.h"

#include <atomic>
#include <cstring>

#include "platform/platform.h"
#include "runlog/runlog.h"
#include "texts.h"
#include "transport/library.h"

namespace tarnel {
namespace {
// Null means the real send path; the acquire load in Submit pairs with the release store in
// SetSendFunction.
std::atomic<SendFunction> g_send{nullptr};
}

int Refuse(const char* name) {
  char line[256];
  // A name too long for the 256-byte line is cut short by snprintf rather than overflowing it.
  std::snprintf(line, sizeof line, "%s%s", name, text::kArgError);
  LogText(line);
  return -1;
}

int Submit(std::string_view message, std::size_t masked_from) {
  // An installed function gets the whole text; only Func_Send receives masked_from.
  if (SendFunction fn = g_send.load(std::memory_order_acquire)) return fn(message);
  return Func_Send(message, masked_from);
}

void SetSendFunction(SendFunction fn) { g_send.store(fn, std::memory_order_release); }

Identity CurrentIdentity() { return Identity{State().user, State().local_ip}; }

Message::Message() {
  text_ = &platform::ThreadBuffer(platform::Buffer::kMessage);
  // The buffer still holds this thread's previous message, so it is cleared here; two live
  // Messages on one thread would share it.
  text_->clear();
}

bool Message::Common(std::int32_t platform, std::int32_t func_id, std::string_view tag, std::int32_t total,
                     std::int32_t index) {
  const bool ok = BuildHeader(*text_, CurrentIdentity(), platform, func_id, tag, total, index);
  func_id_ = func_id;
  // BodyFits and the log masking in Send both measure the body from this mark.
  MarkHeaderEnd();
  return ok;
}

bool Message::Gateway(std::int32_t kind, std::int32_t platform, std::int32_t func_id, std::string_view tag) {
  const bool ok = BuildGatewayHeader(*text_, CurrentIdentity(), kind, platform, func_id, tag);
  func_id_ = func_id;
  MarkHeaderEnd();
  return ok;
}

bool Message::Account(std::int32_t platform, std::int32_t func_id) {
  const bool ok = BuildAccountHeader(*text_, CurrentIdentity(), platform, func_id);
  func_id_ = func_id;
  MarkHeaderEnd();
  return ok;
}

bool Message::Header(const Export& e, std::int32_t platform, std::string_view tag) {
  return e.kind == kKindCommon ? Common(platform, e.func_id, tag) : Gateway(e.kind, platform, e.func_id, tag);
}

int SendRecord(const Export& e, const char* tag, const void* record, const RecordDesc& desc, std::int32_t platform,
               Check check) {
  if (tag == nullptr || record == nullptr) return Refuse(e.name);
  // Reads the record's first byte, so the key member must sit at offset 0.
  if (check == Check::kKeyText1 && *static_cast<const char*>(record) == '\0') return Refuse(e.name);
  Message m;
  if (!m.Header(e, platform, tag) || !m.Record(record, desc.request)) return Refuse(e.name);
  return m.Send();
}

int SendKey(const Export& e, const char* tag, const char* key, std::int32_t platform) {
  if (tag == nullptr || key == nullptr || *key == '\0') return Refuse(e.name);
  Message m;
  if (!m.Header(e, platform, tag)) return Refuse(e.name);
  AppendText(m.text(), key);
  if (std::strlen(key) + kSep.size() > kChunkLimit) return Refuse(e.name);
  return m.Send();
}

int SendBare(const Export& e, const char* tag, std::int32_t platform) {
  if (tag == nullptr) return Refuse(e.name);
  Message m;
  if (!m.Header(e, platform, tag)) return Refuse(e.name);
  m.text().append(kSep);
  return m.Send();
}

int SendTexts(const Export& e, const char* tag, std::int32_t platform, std::initializer_list<const char*> texts) {
  if (tag == nullptr) return Refuse(e.name);
  std::size_t body = 0;
  for (const char* t : texts) {
    if (t == nullptr) return Refuse(e.name);
    // The body is sized before any header is built; each text counts its length plus one
    // separator.
    body += kSep.size() + std::strlen(t);
  }
  if (body > kChunkLimit) return Refuse(e.name);
  Message m;
  if (!m.Header(e, platform, tag)) return Refuse(e.name);
  for (const char* t : texts) AppendText(m.text(), std::string_view(t));
  return m.Send();
}

}  // namespace tarnel
