#include "runlog/runlog.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "codec/cipher.h"
#include "platform/platform.h"
#include "runlog/rotating_file.h"
#include "texts.h"
#include "transport/link_settings.h"

namespace tarnel {
namespace {

constexpr std::size_t kMaxFileBytes = 52428800;
constexpr std::size_t kMaxFiles = 100;
constexpr char kLoggerName[] = "logger";

std::atomic<int> g_state{kRunLogNotOpen};
// Never destroyed: the exit banner is written from a static destructor, in an order relative to
// this unit's own statics that the language does not fix. Only OpenRunLog and CloseRunLog touch it.
std::shared_ptr<spdlog::logger>& LoggerSlot() {
  static auto* slot = new std::shared_ptr<spdlog::logger>();
  return *slot;
}
// The logger's one sink. The library's own lines skip the logger and go straight to the file: the
// line is encrypted into the buffer that one write system call hands to the OS, with no pattern
// formatting, no copy into spdlog's buffer and the lock taken once. Anything logged through the
// registered logger lands in the same file, formatted as the logger's pattern says.
class FileSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
 public:
  FileSink(std::string name, std::size_t max_size, std::size_t max_files) : file_(std::move(name), max_size, max_files) {}
  RotatingFile& file() { return file_; }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    file_.Write(formatted.data(), formatted.size());
  }
  void flush_() override {}  // every line is handed to the OS as it is written

 private:
  RotatingFile file_;
};

// Writers use the file through a plain pointer and announce themselves in g_writers; CloseRunLog
// takes the pointer away and waits for the writers already inside before it lets the logger go.
// Two uncontended atomic steps per line instead of a shared_ptr copy under a lock.
std::atomic<RotatingFile*> g_file{nullptr};
std::atomic<int> g_writers{0};
std::atomic<LogObserver> g_observer{nullptr};
std::atomic<void*> g_observer_context{nullptr};

struct Writer {
  Writer() { g_writers.fetch_add(1); }
  ~Writer() { g_writers.fetch_sub(1); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
};

std::string& CipherBuffer() { return platform::ThreadBuffer(platform::Buffer::kLogCipher); }

// Writes a finished plaintext line whose encryption is in the thread's cipher buffer.
void EmitEncrypted(std::string_view plain) {
  if (LogObserver obs = g_observer.load(std::memory_order_acquire)) obs(plain, g_observer_context.load());
  const Writer writer;
  RotatingFile* file = g_file.load();
  if (file == nullptr) return;
  std::string& line = CipherBuffer();
  line.append("\r\n", 2);
  file->Write(line.data(), line.size());
}

// Encrypts and writes one finished plaintext line.
void Emit(std::string_view plain) {
  EncryptTo(LogCipher(), plain, CipherBuffer());
  EmitEncrypted(plain);
}

}  // namespace

const char* BuildDate() { return __DATE__; }

int RunLogState() { return g_state.load(std::memory_order_acquire); }

namespace {

// Every missing level of the path, as a host that names its own log folder expects.
bool MakeDirectories(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/' && path[at] != '\\') continue;
    if (at != path.size() && (path[at - 1] == '/' || path[at - 1] == '\\' || path[at - 1] == ':')) continue;
    const std::string level = path.substr(0, at);
    if (!platform::IsDirectory(level.c_str())) platform::MakeDirectory(level.c_str());
  }
  return platform::IsDirectory(path.c_str());
}

// The file of a run log in `dir` for today.
std::string FileIn(const std::string& dir) {
  const std::tm day = platform::LocalTime(std::time(nullptr));
  char date[16];
  std::strftime(date, sizeof date, "%Y%m%d", &day);
  return dir + "/log" + date + "_tarnel.log";
}

// The file sink of the run log in the folder the settings name, or in log/ under the working
// directory. The run log is not open yet, so a folder that cannot be used is reported on standard
// error (by its setting's name, as every refused setting), and the log goes to the default.
std::shared_ptr<FileSink> OpenSink() {
  const LinkSettings& settings = Link();
  if (settings.log_dir_set) {
    if (!settings.log_dir.empty() && MakeDirectories(settings.log_dir)) {
      auto sink = std::make_shared<FileSink>(FileIn(settings.log_dir), kMaxFileBytes, kMaxFiles);
      if (sink->file().is_open()) return sink;
    }
    std::fputs(text::kLogDirIgnored, stderr);
  }
  if (!platform::IsDirectory("log")) platform::MakeDirectory("log");
  return std::make_shared<FileSink>(FileIn("log"), kMaxFileBytes, kMaxFiles);
}

}  // namespace

void OpenRunLog() {

  std::string banner = text::kBannerStart;
  banner += BuildDate();
  banner += text::kBannerStartEnd;

  std::shared_ptr<spdlog::logger> logger;
  std::shared_ptr<FileSink> sink;
  try {
    sink = OpenSink();
    if (!sink->file().is_open()) return;  // no directory or file: the library runs without a log
    logger = std::make_shared<spdlog::logger>(kLoggerName, sink);
    logger->set_formatter(
        std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, "\r\n"));
    logger->set_level(spdlog::level::info);
    logger->flush_on(spdlog::level::trace);
  } catch (const spdlog::spdlog_ex&) {
    return;  // no directory or file: the library runs without a log
  }
  try {
    spdlog::register_logger(logger);
  } catch (const spdlog::spdlog_ex&) {
    // The host process already has a logger of that name; ours works unregistered.
  }
  g_file.store(&sink->file());
  LoggerSlot() = std::move(logger);
  Emit(banner);
  g_state.store(kRunLogOpen, std::memory_order_release);

  for (const auto& setting : IgnoredCipherSettings()) LogFormat(128, text::kSettingIgnored, setting.c_str());
  for (const auto& setting : Link().ignored) LogFormat(128, text::kSettingOutOfRange, setting.c_str());
}

void CloseRunLog() {
  if (g_state.exchange(kRunLogClosed) != kRunLogOpen) return;
  Emit(text::kBannerExit);
  // Only our own logger goes: the host process may keep loggers of its own in the same registry.
  g_file.store(nullptr);
  while (g_writers.load() != 0) std::this_thread::yield();
  std::shared_ptr<spdlog::logger> logger = std::move(LoggerSlot());
  if (logger && spdlog::get(kLoggerName) == logger) spdlog::drop(kLoggerName);
}

namespace {

// The line's timestamp changes once a second, so each thread formats it once a second rather than
// converting and formatting the time for every line. Trivially destructible: usable while the
// process exits.
struct Stamp {
  std::time_t second = -1;
  std::size_t size = 0;
  char text[32] = {};
};
thread_local Stamp t_stamp;

std::string_view StampOf(std::time_t now) {
  Stamp& s = t_stamp;
  if (s.second != now) {
    const std::tm local = platform::LocalTime(now);
    s.size = std::strftime(s.text, sizeof s.text, "%Y%m%d,%H:%M:%S", &local);
    s.second = now;
  }
  return {s.text, s.size};
}

}  // namespace

namespace {

// The timestamped plaintext of a line, in the thread's line buffer.
std::string_view ComposeLine(std::string_view text, std::uint32_t category, std::uint32_t number) {
  const std::string_view stamp = StampOf(std::time(nullptr));
  const std::string_view name = category < 10 ? text::kCategories[category] : text::kCategoryDefault;
  const std::string_view body = text.substr(0, std::min(text.find('\0'), text.size()));
  char digits[16];
  std::size_t n_digits = 0;
  if (number != 0) n_digits = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);

  std::string& line = platform::ThreadBuffer(platform::Buffer::kLogLine);
  line.clear();
  line.reserve(stamp.size() + name.size() + n_digits + body.size() + 4);
  line.append(stamp);
  line.append(" [", 2);
  line.append(name);
  if (number != 0) {
    line.push_back('_');
    line.append(digits, n_digits);
  }
  line.push_back(']');
  line.append(body);
  return line;
}

}  // namespace

void WriteLogLine(std::string_view text, std::uint32_t category, std::uint32_t number) {
  if (g_state.load(std::memory_order_acquire) != kRunLogOpen) return;
  Emit(ComposeLine(text, category, number));
}

std::string_view PrepareLogText(std::string_view text) {
  if (g_state.load(std::memory_order_acquire) != kRunLogOpen) return {};
  return ComposeLine(text, 0, 0);
}

std::string& PreparedCipherBuffer() { return CipherBuffer(); }

void WritePrepared(std::string_view plain) { EmitEncrypted(plain); }

void WriteLogLine(const char* text, std::uint32_t category, std::uint32_t number) {
  if (text != nullptr) WriteLogLine(std::string_view(text), category, number);
}

void LogText(const char* text) {
  if (text != nullptr) WriteLogLine(std::string_view(text), 0, 0);
}

void LogText(std::string_view text) { WriteLogLine(text, 0, 0); }

void LogFormat(std::size_t cap, const char* format, ...) {
  if (RunLogState() != kRunLogOpen) return;
  std::string& buf = platform::ThreadBuffer(platform::Buffer::kLogFormat);
  buf.assign(cap, '\0');
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(buf.data(), cap, format, ap);
  va_end(ap);
  if (n < 0) return;
  buf.resize(std::min<std::size_t>(static_cast<std::size_t>(n), cap - 1));
  LogText(std::string_view(buf));
}

void FormatLine(std::string& out, std::size_t cap, const char* format, std::int64_t number, std::string_view text,
                std::string_view suffix) {
  out.clear();
  if (cap == 0) return;
  const std::size_t limit = cap - 1;
  auto put = [&](const char* p, std::size_t n) { out.append(p, std::min(n, limit - std::min(limit, out.size()))); };
  for (const char* f = format; *f != '\0' && out.size() < limit;) {
    const char* pct = std::strchr(f, '%');
    if (pct == nullptr) {
      put(f, std::strlen(f));
      break;
    }
    put(f, static_cast<std::size_t>(pct - f));
    f = pct + 1;
    if (*f == 'd') {
      char digits[24];
      put(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits));
      ++f;
    } else if (*f == 's') {
      const std::size_t nul = text.find('\0');
      put(text.data(), std::min(nul, text.size()));
      if (nul == std::string_view::npos) put(suffix.data(), suffix.size());
      ++f;
    } else if (*f == '%') {
      put("%", 1);
      ++f;
    } else {
      put("%", 1);
    }
  }
}

void SetLogObserver(LogObserver observer, void* context) {
  g_observer_context.store(context);
  g_observer.store(observer, std::memory_order_release);
}

void OnLibraryLoad() { OpenRunLog(); }
void OnLibraryUnload() { CloseRunLog(); }

}  // namespace tarnel
