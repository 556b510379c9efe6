#include "support.h"

#include <iconv.h>

#include <mutex>
#include <stdexcept>

#include "codec/cipher.h"
#include "requests/request.h"
#include "runlog/runlog.h"

namespace tarnel::test {
namespace {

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
  out.resize(out.size() - dst_left);
  return out;
}

std::mutex g_mu;
std::vector<std::string> g_sent;
std::vector<std::string> g_log;
std::vector<Call> g_calls;
std::size_t g_record_size[kSlotCount];

int CaptureSend(std::string_view message) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_sent.emplace_back(message);
  return 0;
}

void ObserveLog(std::string_view line, void*) {
  // Timestamped lines read "YYYYmmdd,HH:MM:SS [category]text"; keep the text.
  std::string_view text = line;
  if (line.size() > 19 && line[8] == ',' && line[17] == ' ' && line[18] == '[') {
    const std::size_t close = line.find(']');
    if (close != std::string_view::npos) text = line.substr(close + 1);
  }
  std::lock_guard<std::mutex> lock(g_mu);
  g_log.emplace_back(text);
}

std::optional<std::string> Opt(const char* s) { return s != nullptr ? std::optional<std::string>(s) : std::nullopt; }

void Push(Call c, const void* record) {
  if (record != nullptr) {
    c.has_record = true;
    const auto* p = static_cast<const unsigned char*>(record);
    c.record.assign(p, p + g_record_size[c.slot]);
  }
  std::lock_guard<std::mutex> lock(g_mu);
  g_calls.push_back(std::move(c));
}

// One recording function per (slot, shape): templates give each slot its own function, so a call
// knows which slot it came through.
template <int N>
struct SlotRecorders {
  static void Ack(bool ok, std::int32_t platform, const char* error) {
    Push({.slot = N, .ok = ok, .platform = platform, .error = Opt(error)}, nullptr);
  }
  static void AckText(const char* text, bool ok, std::int32_t platform, const char* error) {
    Push({.slot = N, .ok = ok, .platform = platform, .text = Opt(text), .error = Opt(error)}, nullptr);
  }
  static void AckEcho(bool ok, std::int32_t platform, const char* text) {
    Push({.slot = N, .ok = ok, .platform = platform, .text = Opt(text)}, nullptr);
  }
  static void LoadAck(std::int32_t func_id, bool ok, const char* error) {
    Push({.slot = N, .ok = ok, .code = func_id, .error = Opt(error)}, nullptr);
  }
  static void QueryRow(const void* row, bool ok, std::int32_t platform, const char* error, bool last) {
    Push({.slot = N, .ok = ok, .platform = platform, .error = Opt(error), .last = last}, row);
  }
  static void QueryRow2(const char* key, const void* row, bool ok, std::int32_t platform, const char* error,
                        bool last) {
    Push({.slot = N, .ok = ok, .platform = platform, .error = Opt(error), .key = Opt(key), .last = last}, row);
  }
  static void Record(const void* record) { Push({.slot = N}, record); }
  static void Record2(const char* key, const void* record) { Push({.slot = N, .key = Opt(key)}, record); }
  static void RecordAck(const void* record, bool ok, const char* error) {
    Push({.slot = N, .ok = ok, .error = Opt(error)}, record);
  }
  static void CodeText(std::int32_t code, const char* text) { Push({.slot = N, .code = code, .text = Opt(text)}, nullptr); }
  static void Event() { Push({.slot = N}, nullptr); }
};

struct ShapeTable {
  Slot by_shape[static_cast<int>(Shape::kCustom) + 1];
  Slot event;
};

template <int N>
constexpr ShapeTable MakeShapes() {
  using R = SlotRecorders<N>;
  ShapeTable t{};
  t.by_shape[static_cast<int>(Shape::kAck)] = reinterpret_cast<Slot>(&R::Ack);
  t.by_shape[static_cast<int>(Shape::kAckText)] = reinterpret_cast<Slot>(&R::AckText);
  t.by_shape[static_cast<int>(Shape::kAckEcho)] = reinterpret_cast<Slot>(&R::AckEcho);
  t.by_shape[static_cast<int>(Shape::kAckValue)] = reinterpret_cast<Slot>(&R::AckEcho);
  t.by_shape[static_cast<int>(Shape::kLoadAck)] = reinterpret_cast<Slot>(&R::LoadAck);
  t.by_shape[static_cast<int>(Shape::kQueryRow)] = reinterpret_cast<Slot>(&R::QueryRow);
  t.by_shape[static_cast<int>(Shape::kQueryRow2)] = reinterpret_cast<Slot>(&R::QueryRow2);
  t.by_shape[static_cast<int>(Shape::kRecord)] = reinterpret_cast<Slot>(&R::Record);
  t.by_shape[static_cast<int>(Shape::kRecord2)] = reinterpret_cast<Slot>(&R::Record2);
  t.by_shape[static_cast<int>(Shape::kRecordAck)] = reinterpret_cast<Slot>(&R::RecordAck);
  t.by_shape[static_cast<int>(Shape::kCodeText)] = reinterpret_cast<Slot>(&R::CodeText);
  t.event = reinterpret_cast<Slot>(&R::Event);
  return t;
}

template <int... N>
constexpr std::array<ShapeTable, sizeof...(N)> MakeAll(std::integer_sequence<int, N...>) {
  return {MakeShapes<N>()...};
}

const std::array<ShapeTable, kSlotCount>& AllShapes() {
  static const auto all = MakeAll(std::make_integer_sequence<int, kSlotCount>{});
  return all;
}

}  // namespace

std::string Gbk(std::string_view utf8) { return Convert(utf8, "GBK", "UTF-8"); }
std::string Utf8(std::string_view gbk) { return Convert(gbk, "UTF-8", "GBK"); }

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
std::size_t LogCapture::Count(std::string_view text) const {
  std::lock_guard<std::mutex> lock(g_mu);
  std::size_t n = 0;
  for (const auto& l : g_log) n += l == text;
  return n;
}
void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_log.clear();
}

Recorder::Recorder() { clear(); }
Recorder::~Recorder() = default;
void Recorder::Arm(int slot, Shape shape, std::size_t record_size) {
  table_[slot] = AllShapes()[slot].by_shape[static_cast<int>(shape)];
  g_record_size[slot] = record_size;
}
void Recorder::ArmEvent(int slot) { table_[slot] = AllShapes()[slot].event; }
const std::vector<Call>& Recorder::calls() const { return g_calls; }
void Recorder::clear() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_calls.clear();
}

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

}  // namespace tarnel::test
