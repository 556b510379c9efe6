#include "runlog/runlog.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "codec/cipher.h"
#include "platform/platform.h"
#include "texts.h"

namespace tarnel {
namespace {

constexpr std::size_t kMaxFileBytes = 52428800;
constexpr std::size_t kMaxFiles = 100;
constexpr char kLoggerName[] = "logger";

std::atomic<int> g_state{kRunLogNotOpen};
// Never destroyed: the exit banner is written from a static destructor, in an order relative to
// this unit's own statics that the language does not fix. Writers take their own reference, so the
// logger outlives a write that races with CloseRunLog.
std::shared_ptr<spdlog::logger>& LoggerSlot() {
  static auto* slot = new std::shared_ptr<spdlog::logger>();
  return *slot;
}
std::shared_ptr<spdlog::logger> CurrentLogger() { return std::atomic_load(&LoggerSlot()); }
std::atomic<LogObserver> g_observer{nullptr};
std::atomic<void*> g_observer_context{nullptr};

// Encrypts and writes one finished plaintext line.
void Emit(std::string_view plain) {
  if (LogObserver obs = g_observer.load(std::memory_order_acquire)) obs(plain, g_observer_context.load());
  std::shared_ptr<spdlog::logger> logger = CurrentLogger();
  if (!logger) return;
  std::string& cipher = platform::ThreadBuffer(platform::Buffer::kLogCipher);
  EncryptTo(LogCipher(), plain, cipher);
  logger->info(std::string_view(cipher));
}

}  // namespace

const char* BuildDate() { return __DATE__; }

int RunLogState() { return g_state.load(std::memory_order_acquire); }

void OpenRunLog() {
  if (!platform::IsDirectory("log")) platform::MakeDirectory("log");

  char name[64];
  const std::tm day = platform::LocalTime(std::time(nullptr));
  char date[16];
  std::strftime(date, sizeof date, "%Y%m%d", &day);
  std::snprintf(name, sizeof name, "log/log%s_tarnel.log", date);

  std::string banner = text::kBannerStart;
  banner += BuildDate();
  banner += text::kBannerStartEnd;

  std::shared_ptr<spdlog::logger> logger;
  try {
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(name, kMaxFileBytes, kMaxFiles);
    logger = std::make_shared<spdlog::logger>(kLoggerName, std::move(sink));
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
  std::atomic_store(&LoggerSlot(), std::move(logger));
  Emit(banner);
  g_state.store(kRunLogOpen, std::memory_order_release);

  for (const auto& setting : IgnoredCipherSettings()) LogFormat(128, text::kSettingIgnored, setting.c_str());
}

void CloseRunLog() {
  if (g_state.exchange(kRunLogClosed) != kRunLogOpen) return;
  Emit(text::kBannerExit);
  // Only our own logger goes: the host process may keep loggers of its own in the same registry.
  std::shared_ptr<spdlog::logger> logger = std::atomic_exchange(&LoggerSlot(), std::shared_ptr<spdlog::logger>());
  if (logger && spdlog::get(kLoggerName) == logger) spdlog::drop(kLoggerName);
}

void WriteLogLine(std::string_view text, std::uint32_t category, std::uint32_t number) {
  if (g_state.load(std::memory_order_acquire) != kRunLogOpen) return;
  const std::tm now = platform::LocalTime(std::time(nullptr));
  std::string& line = platform::ThreadBuffer(platform::Buffer::kLogLine);
  line.resize(48);
  std::size_t n = std::strftime(line.data(), line.size(), "%Y%m%d,%H:%M:%S", &now);
  line.resize(n);
  line += " [";
  line += category < 10 ? text::kCategories[category] : text::kCategoryDefault;
  if (number != 0) {
    line += '_';
    line += std::to_string(number);
  }
  line += ']';
  line.append(text.substr(0, std::min(text.find('\0'), text.size())));
  Emit(line);
}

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

void SetLogObserver(LogObserver observer, void* context) {
  g_observer_context.store(context);
  g_observer.store(observer, std::memory_order_release);
}

void OnLibraryLoad() { OpenRunLog(); }
void OnLibraryUnload() { CloseRunLog(); }

}  // namespace tarnel
