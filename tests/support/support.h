// Helpers shared by the test suites.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "receive/receiver.h"
#include "transport/library.h"

namespace tarnel::test {

// UTF-8 to GBK, for expected texts (independent of the library's GBK unit).
std::string Gbk(std::string_view utf8);
// GBK to UTF-8, for readable failure messages.
std::string Utf8(std::string_view gbk);

// Joins fields with ":#:".
std::string Join(std::initializer_list<std::string_view> fields);

// Captures every message the request functions send, instead of sending it. Installs itself for
// its lifetime. The identity used in headers is user "u1" at local address "10.0.0.5".
class SendCapture {
 public:
  SendCapture();
  ~SendCapture();
  const std::vector<std::string>& messages() const;
  std::string last() const;
  void clear();
};

// Collects the plaintext run-log lines written during its lifetime (the text after the
// "YYYYmmdd,HH:MM:SS [category]" prefix; banners as they are).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines() const;
  bool Contains(std::string_view text) const;  // some line equals text
  std::size_t Count(std::string_view text) const;
  // Waits until at least n lines begin with prefix (counted since the last clear).
  bool WaitForPrefix(std::string_view prefix, std::size_t n, std::chrono::milliseconds timeout) const;
  void clear();
};

// The lines a fresh start writes from its monitor threads, one per link that comes up: a test that
// clears the log once it is connected waits for both first, as the second may land after slot 37.
inline constexpr char kLinkChangePrefixUtf8[] = "!!通信状态变化[";
bool WaitForStartLines(const LogCapture& log, std::chrono::milliseconds timeout);

// One recorded callback invocation, whatever its shape.
struct Call {
  int slot = -1;
  std::optional<bool> ok;
  std::optional<std::int32_t> platform;
  std::optional<std::int32_t> code;  // LoadAck function id, CodeText code
  std::optional<std::string> text;   // answer text, echo text, CodeText text; nullopt when null
  std::optional<std::string> error;  // error text; nullopt when null
  std::optional<std::string> key;    // QueryRow2 / Record2 key; nullopt when null
  std::optional<bool> last;
  bool has_record = false;
  std::vector<unsigned char> record;  // copy of the record (record_size bytes)
  template <typename T>
  const T& as() const {
    return *reinterpret_cast<const T*>(record.data());
  }
};

// A callback table whose slots record their calls. Each slot must be armed with the shape it is
// called with: Arm(246, Shape::kAckText); records are copied with the given size. A QueryRow slot
// armed without a size records its row as a text (Call::text), as the gateway lists deliver it.
class Recorder {
 public:
  Recorder();
  ~Recorder();
  void Arm(int slot, Shape shape, std::size_t record_size = 0);
  void ArmEvent(int slot);
  // (ok, record) slots: the account-data submissions.
  void ArmFlagRecord(int slot, std::size_t record_size);
  const SlotTable* table() const { return &table_; }
  // Only for single-threaded use (unit tests); from the receive thread use Snapshot / WaitFor.
  const std::vector<Call>& calls() const;
  std::vector<Call> Snapshot() const;
  // Waits until at least n calls through `slot` (any slot when -1) have been recorded.
  bool WaitFor(std::size_t n, int slot, std::chrono::milliseconds timeout) const;
  std::size_t Count(int slot) const;
  void clear();

 private:
  SlotTable table_{};
};

// Runs plaintext answers through the receive path for user "u1" (encrypts them and prefixes the
// topic), with a Recorder's table.
class Feed {
 public:
  explicit Feed(const Recorder& r, std::string user = "u1", char mode = 'W');
  FrameOutcome Plain(std::string_view plaintext);  // the whole plaintext, header included
  // Builds the header "u1:#:<platform>:#:<total>:#:<index>:#:<kind>:#:<funcId>:#:10.0.0.5:#:t" and
  // appends ":#:" + body.
  FrameOutcome Answer(std::int32_t func_id, std::string_view body, std::int32_t kind = 1, std::int32_t total = 1,
                      std::int32_t index = 1, std::int32_t platform = 7);
  DispatchOutcome last_dispatch() const { return receiver_.last_dispatch(); }

 private:
  std::string user_;
  Receiver receiver_;
};

// A request that must be refused: it returns -1, sends nothing and writes "<name>参数错误" to the
// run log. Failures name the export.
void ExpectRefused(const std::string& name, const std::function<std::int32_t()>& request);

// A request's result and the plaintext it must have sent.
struct Sent {
  int result;
  std::string expected;
};
// Expects every request to have returned 0 and the captured messages to be exactly the expected
// ones, in order (a braced list evaluates its requests left to right).
void ExpectSent(const SendCapture& cap, std::initializer_list<Sent> cases);

// A request that must be refused, with its export name.
struct Refused {
  int result;
  const char* name;
};
// Expects -1 and the run-log line "<name>参数错误" for each, and nothing sent.
void ExpectRefused(const SendCapture& cap, const LogCapture& log, std::initializer_list<Refused> cases);

// One answer identifier, the slot it must reach and that slot's shape, for routing tables.
// fields: for Record, the exact field count of the push; for QueryRow, the least field count of
// a row (the result field included).
struct Route {
  std::int32_t func_id;
  int slot;
  Shape shape;
  int fields = 0;
};

// For each route (kind 1): AckText gets "Y:#:ok"; QueryRow gets an empty series (expecting
// empty_text), a row of `fields` fields and a row one field short (dropped); Record gets exactly
// `fields` fields, and one more and one fewer (both dropped). Each accepted answer must call the
// route's slot once with the shape's arguments.
void ExpectRoutes(std::initializer_list<Route> routes, std::string_view empty_text = {});

}  // namespace tarnel::test
