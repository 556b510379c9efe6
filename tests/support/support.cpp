/*
 * Test helpers for driving the library in-process. They convert text between GBK and UTF-8,
 * capture the messages the library sends and the log lines it writes, and record callbacks through
 * per-slot recorder functions. Feed wraps answers in the transport encryption and passes them to a
 * receiver, and the Expect helpers check the results. One mutex, g_mu, guards the sent, log and
 * call vectors, and g_cv wakes waiters when a log line or a call arrives. SendCapture and
 * LogCapture install their hooks when constructed and remove them when destroyed, so they must
 * outlive the calls they observe.
 */
#include "support.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "codec/cipher.h"
#include "requests/request.h"
#include "runlog/runlog.h"

namespace tarnel::test {
namespace {

#ifdef _WIN32
// Windows has no iconv: through UTF-16 with the system's code pages (936 is GBK).
unsigned CodePage(const char* name) { return std::string_view(name) == "GBK" ? 936 : CP_UTF8; }

// Runs each Win32 conversion twice, first to get the size and then to write. Empty input returns
// early because a zero length would come back as 0, which is treated as failure here. Invalid
// source bytes (MB_ERR_INVALID_CHARS) throw instead of being replaced.
std::string Convert(std::string_view in, const char* to, const char* from) {
  if (in.empty()) return {};
  const int in_len = static_cast<int>(in.size());
  const int wide_len = MultiByteToWideChar(CodePage(from), MB_ERR_INVALID_CHARS, in.data(), in_len, nullptr, 0);
  if (wide_len == 0) throw std::runtime_error("MultiByteToWideChar");
  std::wstring wide(static_cast<std::size_t>(wide_len), L'\0');
  MultiByteToWideChar(CodePage(from), MB_ERR_INVALID_CHARS, in.data(), in_len, wide.data(), wide_len);
  BOOL lossy = FALSE;
  BOOL* lossy_out = CodePage(to) == CP_UTF8 ? nullptr : &lossy;  // UTF-8 refuses the argument
  const int out_len = WideCharToMultiByte(CodePage(to), 0, wide.data(), wide_len, nullptr, 0, nullptr, lossy_out);
  // A character with no GBK form sets lossy, so the conversion throws rather than substituting the
  // default character.
  if (out_len == 0 || lossy) throw std::runtime_error("WideCharToMultiByte");
  std::string out(static_cast<std::size_t>(out_len), '\0');
  WideCharToMultiByte(CodePage(to), 0, wide.data(), wide_len, out.data(), out_len, nullptr, lossy_out);
  if (lossy) throw std::runtime_error("WideCharToMultiByte");
  return out;
}
#else
// Converts in a single iconv call into a buffer of four bytes per input byte plus 16. For example,
// 3 input bytes get a 28-byte buffer. Any failure throws, including invalid or incomplete input.
std::string Convert(std::string_view in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  const std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("iconv");
  // dst_left is the part of the buffer left unwritten, so the bytes produced are size minus
  // dst_left.
  out.resize(out.size() - dst_left);
  return out;
}
#endif

// Guards g_sent, g_log and g_calls. CaptureSend does not notify g_cv, so only log lines and calls
// wake waiters.
std::mutex g_mu;
std::condition_variable g_cv;
std::vector<std::string> g_sent;
std::vector<std::string> g_log;
std::vector<Call> g_calls;
// Bytes copied from the record pointer for each slot, set by Arm or ArmFlagRecord. For a query
// row, 0 means the row is read as text. This is global, so the last Arm for a slot wins across
// Recorders.
std::size_t g_record_size[kSlotCount];

// The value returned here is what the library sees as the result of every send.
int CaptureSend(std::string_view message) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_sent.emplace_back(message);
  return 0;
}

void ObserveLog(std::string_view line, void*) {
  // Timestamped lines read "YYYYmmdd,HH:MM:SS [category]text"; keep the text.
  std::string_view text = line;
  // Offsets 8, 17 and 18 are the comma, the space and '[' of the timestamp layout. A line that
  // does not match, or has no ']', is kept whole.
  if (line.size() > 19 && line[8] == ',' && line[17] == ' ' && line[18] == '[') {
    const std::size_t close = line.find(']');
    if (close != std::string_view::npos) text = line.substr(close + 1);
  }
  std::lock_guard<std::mutex> lock(g_mu);
  g_log.emplace_back(text);
  g_cv.notify_all();
}

// A null pointer maps to nullopt, so tests can tell an absent string from an empty one.
std::optional<std::string> Opt(const char* s) { return s != nullptr ? std::optional<std::string>(s) : std::nullopt; }

// The record is copied during the callback, before taking the lock, so the Call owns its bytes.
// The pointer must cover g_record_size[slot] bytes.
void Push(Call c, const void* record) {
  if (record != nullptr) {
    c.has_record = true;
    const auto* p = static_cast<const unsigned char*>(record);
    c.record.assign(p, p + g_record_size[c.slot]);
  }
  std::lock_guard<std::mutex> lock(g_mu);
  g_calls.push_back(std::move(c));
  g_cv.notify_all();
}

// The recording bodies, shared by every slot.
void RecAck(int n, bool ok, std::int32_t platform, const char* error) {
  Push({.slot = n, .ok = ok, .platform = platform, .error = Opt(error)}, nullptr);
}
void RecAckText(int n, const char* text, bool ok, std::int32_t platform, const char* error) {
  Push({.slot = n, .ok = ok, .platform = platform, .text = Opt(text), .error = Opt(error)}, nullptr);
}
void RecAckEcho(int n, bool ok, std::int32_t platform, const char* text) {
  Push({.slot = n, .ok = ok, .platform = platform, .text = Opt(text)}, nullptr);
}
void RecLoadAck(int n, std::int32_t func_id, bool ok, const char* error) {
  Push({.slot = n, .ok = ok, .code = func_id, .error = Opt(error)}, nullptr);
}
// Both row forms are recorded through this shape: a text row when no record size was armed,
// otherwise a copied record.
void RecQueryRow(int n, const void* row, bool ok, std::int32_t platform, const char* error, bool last) {
  if (g_record_size[n] == 0) {  // armed without a record: the row is a text (the gateway lists)
    Push({.slot = n, .ok = ok, .platform = platform, .text = Opt(static_cast<const char*>(row)),
          .error = Opt(error), .last = last},
         nullptr);
    return;
  }
  Push({.slot = n, .ok = ok, .platform = platform, .error = Opt(error), .last = last}, row);
}
void RecQueryRow2(int n, const char* key, const void* row, bool ok, std::int32_t platform, const char* error,
                  bool last) {
  Push({.slot = n, .ok = ok, .platform = platform, .error = Opt(error), .key = Opt(key), .last = last}, row);
}
void RecRecord(int n, const void* record) { Push({.slot = n}, record); }
void RecRecord2(int n, const char* key, const void* record) { Push({.slot = n, .key = Opt(key)}, record); }
void RecRecordAck(int n, const void* record, bool ok, const char* error) {
  Push({.slot = n, .ok = ok, .error = Opt(error)}, record);
}
void RecFlagRecord(int n, bool ok, const void* record) { Push({.slot = n, .ok = ok}, record); }
void RecCodeText(int n, std::int32_t code, const char* text) {
  Push({.slot = n, .code = code, .text = Opt(text)}, nullptr);
}
void RecEvent(int n) { Push({.slot = n}, nullptr); }

// One thin function per (slot, shape), so a call knows which slot it came through.
template <int N>
struct SlotRecorders {
  // Each function bakes N in, so every slot gets distinct function pointers and Push learns the
  // slot without any argument from the library.
  static void Ack(bool a, std::int32_t b, const char* c) { RecAck(N, a, b, c); }
  static void AckText(const char* a, bool b, std::int32_t c, const char* d) { RecAckText(N, a, b, c, d); }
  static void AckEcho(bool a, std::int32_t b, const char* c) { RecAckEcho(N, a, b, c); }
  static void LoadAck(std::int32_t a, bool b, const char* c) { RecLoadAck(N, a, b, c); }
  static void QueryRow(const void* a, bool b, std::int32_t c, const char* d, bool e) { RecQueryRow(N, a, b, c, d, e); }
  static void QueryRow2(const char* a, const void* b, bool c, std::int32_t d, const char* e, bool f) {
    RecQueryRow2(N, a, b, c, d, e, f);
  }
  static void Record(const void* a) { RecRecord(N, a); }
  static void Record2(const char* a, const void* b) { RecRecord2(N, a, b); }
  static void RecordAck(const void* a, bool b, const char* c) { RecRecordAck(N, a, b, c); }
  static void FlagRecord(bool a, const void* b) { RecFlagRecord(N, a, b); }
  static void CodeText(std::int32_t a, const char* b) { RecCodeText(N, a, b); }
  static void Event() { RecEvent(N); }
};

// Entries are indexed by Shape up to kCustom. Event and flag_record have no Shape of their own.
// Shapes never assigned in MakeShapes stay null because t{} zero-initialises the table.
struct ShapeTable {
  Slot by_shape[static_cast<int>(Shape::kCustom) + 1];
  Slot event;
  Slot flag_record;
};

template <int N>
constexpr ShapeTable MakeShapes() {
  using R = SlotRecorders<N>;
  ShapeTable t{};
  // Every recorder is stored as the uniform Slot type. The caller must call it back with the
  // matching signature.
  t.by_shape[static_cast<int>(Shape::kAck)] = reinterpret_cast<Slot>(&R::Ack);
  t.by_shape[static_cast<int>(Shape::kAckText)] = reinterpret_cast<Slot>(&R::AckText);
  t.by_shape[static_cast<int>(Shape::kAckEcho)] = reinterpret_cast<Slot>(&R::AckEcho);
  // kAckValue has the same signature as kAckEcho, so it reuses that recorder.
  t.by_shape[static_cast<int>(Shape::kAckValue)] = reinterpret_cast<Slot>(&R::AckEcho);
  t.by_shape[static_cast<int>(Shape::kLoadAck)] = reinterpret_cast<Slot>(&R::LoadAck);
  t.by_shape[static_cast<int>(Shape::kQueryRow)] = reinterpret_cast<Slot>(&R::QueryRow);
  t.by_shape[static_cast<int>(Shape::kQueryRow2)] = reinterpret_cast<Slot>(&R::QueryRow2);
  t.by_shape[static_cast<int>(Shape::kRecord)] = reinterpret_cast<Slot>(&R::Record);
  t.by_shape[static_cast<int>(Shape::kRecord2)] = reinterpret_cast<Slot>(&R::Record2);
  t.by_shape[static_cast<int>(Shape::kRecordAck)] = reinterpret_cast<Slot>(&R::RecordAck);
  t.by_shape[static_cast<int>(Shape::kCodeText)] = reinterpret_cast<Slot>(&R::CodeText);
  t.event = reinterpret_cast<Slot>(&R::Event);
  t.flag_record = reinterpret_cast<Slot>(&R::FlagRecord);
  return t;
}

// Expands MakeShapes once per N in the pack, giving one table per slot index.
template <int... N>
constexpr std::array<ShapeTable, sizeof...(N)> MakeAll(std::integer_sequence<int, N...>) {
  return {MakeShapes<N>()...};
}

const std::array<ShapeTable, kSlotCount>& AllShapes() {
  // Built once on first use; static local initialisation is thread-safe in C++11.
  static const auto all = MakeAll(std::make_integer_sequence<int, kSlotCount>{});
  return all;
}

}  // namespace

std::string Gbk(std::string_view utf8) { return Convert(utf8, "GBK", "UTF-8"); }
std::string Utf8(std::string_view gbk) { return Convert(gbk, "UTF-8", "GBK"); }

// Puts ":#:" between fields but not at the ends. For example, {"a", "", "b"} gives "a:#::#:b", and
// an empty list gives "".
std::string Join(std::initializer_list<std::string_view> fields) {
  std::string out;
  bool first = true;
  for (auto f : fields) {
    if (!first) out += ":#:";
    out += f;
    first = false;
  }
  return out;
}

// Sets a fixed user and local IP in the library state and clears earlier sends, then routes every
// send to CaptureSend.
SendCapture::SendCapture() {
  LibraryState& s = State();
  std::strcpy(s.user, "u1");
  std::strcpy(s.local_ip, "10.0.0.5");
  clear();
  SetSendFunction(&CaptureSend);
}
SendCapture::~SendCapture() { SetSendFunction(nullptr); }
const std::vector<std::string>& SendCapture::messages() const { return g_sent; }
std::string SendCapture::last() const { return g_sent.empty() ? std::string() : g_sent.back(); }
void SendCapture::clear() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_sent.clear();
}

LogCapture::LogCapture() {
  clear();
  SetLogObserver(&ObserveLog, nullptr);
}
LogCapture::~LogCapture() { SetLogObserver(nullptr, nullptr); }
std::vector<std::string> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_log;
}
bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }
// Counts lines equal to text in full, compared after the timestamp prefix was stripped.
std::size_t LogCapture::Count(std::string_view text) const {
  std::lock_guard<std::mutex> lock(g_mu);
  std::size_t n = 0;
  for (const auto& l : g_log) n += l == text;
  return n;
}
// Counts matches incrementally as lines arrive, so each wake scans only new lines. rfind(prefix,
// 0) == 0 tests that a line starts with prefix.
bool LogCapture::WaitForPrefix(std::string_view prefix, std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(g_mu);
  std::size_t scanned = 0, k = 0;
  return g_cv.wait_for(lock, timeout, [&] {
    // A clear shrinks g_log below what was scanned, so the count starts over.
    if (g_log.size() < scanned) scanned = k = 0;  // cleared meanwhile
    for (; scanned < g_log.size(); ++scanned) k += g_log[scanned].rfind(prefix, 0) == 0;
    return k >= n;
  });
}
// Waits for two log lines starting with the GBK form of the link-change prefix.
bool WaitForStartLines(const LogCapture& log, std::chrono::milliseconds timeout) {
  return log.WaitForPrefix(Gbk(kLinkChangePrefixUtf8), 2, timeout);
}
void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_log.clear();
}

Recorder::Recorder() { clear(); }
Recorder::~Recorder() = default;
// Points this Recorder's table entry for the slot at that slot's recorder for the shape, and
// stores the record size globally for Push.
void Recorder::Arm(int slot, Shape shape, std::size_t record_size) {
  table_[slot] = AllShapes()[slot].by_shape[static_cast<int>(shape)];
  g_record_size[slot] = record_size;
}
// Leaves g_record_size unchanged because events carry no record.
void Recorder::ArmEvent(int slot) { table_[slot] = AllShapes()[slot].event; }
void Recorder::ArmFlagRecord(int slot, std::size_t record_size) {
  table_[slot] = AllShapes()[slot].flag_record;
  g_record_size[slot] = record_size;
}
const std::vector<Call>& Recorder::calls() const { return g_calls; }
std::vector<Call> Recorder::Snapshot() const {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_calls;
}
std::size_t Recorder::Count(int slot) const {
  std::lock_guard<std::mutex> lock(g_mu);
  std::size_t n = 0;
  for (const auto& c : g_calls) n += slot < 0 || c.slot == slot;
  return n;
}
// Rescans every call on each wake. A negative slot counts calls on all slots.
bool Recorder::WaitFor(std::size_t n, int slot, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(g_mu);
  return g_cv.wait_for(lock, timeout, [&] {
    std::size_t k = 0;
    for (const auto& c : g_calls) k += slot < 0 || c.slot == slot;
    return k >= n;
  });
}
void Recorder::clear() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_calls.clear();
}

// The receiver dispatches through the Recorder's table, so only slots armed on r produce calls.
Feed::Feed(const Recorder& r, std::string user, char mode) : user_(user), receiver_(user, mode, r.table()) {}

FrameOutcome Feed::Plain(std::string_view plaintext) {
  return receiver_.Process(user_ + " " + EncryptTransport(plaintext));
}

FrameOutcome Feed::Answer(std::int32_t func_id, std::string_view body, std::int32_t kind, std::int32_t total,
                          std::int32_t index, std::int32_t platform) {
  std::string plain = user_ + ":#:" + std::to_string(platform) + ":#:" + std::to_string(total) + ":#:" +
                      std::to_string(index) + ":#:" + std::to_string(kind) + ":#:" + std::to_string(func_id) +
                      ":#:10.0.0.5:#:t:#:";
  plain += body;
  return Plain(plain);
}

// The captures are constructed before the request, so they see its sends and logs. A refusal must
// return -1, send nothing, and log name followed by the GBK error text.
void ExpectRefused(const std::string& name, const std::function<std::int32_t()>& request) {
  SendCapture cap;
  LogCapture log;
  EXPECT_EQ(request(), -1) << name;
  EXPECT_TRUE(cap.messages().empty()) << name;
  EXPECT_TRUE(log.Contains(name + Gbk("参数错误"))) << name;
}

namespace {

// Returns n-1 separators. After a leading value that makes n fields: "Y" + EmptyFields(3) is
// "Y:#::#:", three fields. Any n of 1 or less gives "".
std::string EmptyFields(int n) {
  std::string body;
  for (int i = 1; i < n; ++i) body += ":#:";
  return body;
}

// Checks that the handler for func_id (looked up with second argument 1) uses the expected slot
// and shape. It arms that slot with the handler's record size, or 0 when the handler has none,
// then feeds answers suited to the shape.
void ExpectRoute(const Route& r, std::string_view empty_text) {
  SCOPED_TRACE(testing::Message() << "function id " << r.func_id << ", slot " << r.slot);
  const Handler* h = FindHandler(r.func_id, 1);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->slot, r.slot);
  ASSERT_EQ(h->shape, r.shape);
  Recorder rec;
  rec.Arm(r.slot, r.shape, h->record != nullptr ? h->record->size : 0);
  Feed feed(rec);
  switch (r.shape) {
    case Shape::kAckText:
      feed.Answer(r.func_id, "Y:#:ok");
      ASSERT_EQ(rec.calls().size(), 1u);
      EXPECT_EQ(rec.calls()[0].text, "ok");
      EXPECT_EQ(rec.calls()[0].ok, true);
      break;
    case Shape::kQueryRow:
      // The first answer has total 0, so it should give one call with no record, the empty text as
      // its error, and last set. The answer with exactly r.fields fields gives a record. The one
      // with one fewer is rejected as a bad body.
      feed.Answer(r.func_id, "Y", 1, 0, 0);
      feed.Answer(r.func_id, "Y" + EmptyFields(r.fields));
      feed.Answer(r.func_id, "Y" + EmptyFields(r.fields - 1));
      EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadBody);
      ASSERT_EQ(rec.calls().size(), 2u);
      EXPECT_FALSE(rec.calls()[0].has_record);
      EXPECT_EQ(rec.calls()[0].error, std::string(empty_text));
      EXPECT_EQ(rec.calls()[0].last, true);
      EXPECT_TRUE(rec.calls()[1].has_record);
      EXPECT_EQ(rec.calls()[1].ok, true);
      EXPECT_EQ(rec.calls()[1].error, std::nullopt);
      break;
    case Shape::kRecord:
      // Only exactly r.fields fields are accepted. One more or one fewer is rejected and adds no
      // call.
      feed.Answer(r.func_id, "x" + EmptyFields(r.fields));
      feed.Answer(r.func_id, "x" + EmptyFields(r.fields + 1));
      EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadBody);
      feed.Answer(r.func_id, "x" + EmptyFields(r.fields - 1));
      EXPECT_EQ(feed.last_dispatch(), DispatchOutcome::kBadBody);
      ASSERT_EQ(rec.calls().size(), 1u);
      EXPECT_TRUE(rec.calls()[0].has_record);
      break;
    default:
      ADD_FAILURE() << "no routing check for this shape";
  }
  // Every recorded call must have come through the armed slot.
  for (const Call& c : rec.calls()) EXPECT_EQ(c.slot, r.slot);
}

}  // namespace

// Requests must return 0 and produce exactly these messages, in this order.
void ExpectSent(const SendCapture& cap, std::initializer_list<Sent> cases) {
  ASSERT_EQ(cap.messages().size(), cases.size());
  std::size_t i = 0;
  for (const Sent& c : cases) {
    EXPECT_EQ(c.result, 0) << "request " << i;
    EXPECT_EQ(cap.messages()[i], c.expected) << "request " << i;
    ++i;
  }
}

// Each request must return -1 and log its name with the error text, and nothing may have been sent
// by any of them.
void ExpectRefused(const SendCapture& cap, const LogCapture& log, std::initializer_list<Refused> cases) {
  for (const Refused& c : cases) {
    EXPECT_EQ(c.result, -1) << c.name;
    EXPECT_TRUE(log.Contains(c.name + Gbk("参数错误"))) << c.name;
  }
  EXPECT_TRUE(cap.messages().empty());
}

void ExpectRoutes(std::initializer_list<Route> routes, std::string_view empty_text) {
  for (const Route& r : routes) ExpectRoute(r, empty_text);
}

}  // namespace tarnel::test
