// tarnel-logcat: prints tarnel run logs in the clear.
//
// Every line of a run log is one log line encrypted on its own with the run-log key pair and
// Base64-encoded. The pair is the library's: TARNEL_LOG_KEY and TARNEL_LOG_IV replace the defaults
// when exactly 16 bytes long, so a log written under a replaced pair is read with the same settings.
// The plaintext is GBK; it is shown in the terminal's character set unless --raw asks for the bytes,
// or as UTF-8 JSON for scripts.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "codec/cipher.h"

namespace {

constexpr char kProgram[] = "tarnel-logcat";

constexpr char kUsage[] =
    "usage: tarnel-logcat [--raw | --json] [--grep TEXT] [FILE|FOLDER...]\n"
    "       tarnel-logcat --follow [--raw | --json] [--grep TEXT] FILE|FOLDER\n"
    "Decrypts tarnel run logs (standard input when no FILE is given, or for \"-\") and prints one\n"
    "line for each log line, converted from GBK to the terminal's character set. The file in use of\n"
    "a rotated set (log/log20260422_tarnel.log) stands for the whole set, and a folder for the sets\n"
    "the library writes in it (logYYYYMMDD_tarnel.log and its rotated logYYYYMMDD_tarnel.N.log);\n"
    "other files in a folder are left alone. Each set is read oldest file first.\n"
    "  --raw          print the GBK bytes unchanged\n"
    "  --json         print one JSON object per line: {\"file\", \"line\", \"time\", \"text\"}, the\n"
    "                 time as the line carries it (null when it has none) and the text after it\n"
    "                 in UTF-8; a byte that is not GBK appears as \\xNN\n"
    "  --grep TEXT    print only the lines that contain TEXT once decrypted; the exit status is 1\n"
    "                 when no line matched\n"
    "  -f, --follow   keep printing what the library appends, across its rotation to the next\n"
    "                 file, until interrupted; a line is printed once it is complete. A file or\n"
    "                 folder that does not exist yet is waited for\n"
    "  -h, --help     print this help\n"
    "A line that does not decrypt is reported on standard error with its file and line number, and\n"
    "the exit status is then 1; a file none of whose lines decrypts is reported once as not a run\n"
    "log. A last line without its line end is still being written: it is reported as an incomplete\n"
    "last line and does not change the exit status. The key pair follows TARNEL_LOG_KEY and\n"
    "TARNEL_LOG_IV as the library does. Exit status: 0 success, 1 damage or no match, 2 usage.\n";

// ---- Text ------------------------------------------------------------------------------------
// GBK to the terminal's character set, or to UTF-8 for --json. Bytes that are not GBK never hide
// the rest of the line: for the terminal they become "?" (as do characters it cannot show and
// that cannot be transliterated), in UTF-8 the escape \xNN, which keeps the byte for a reader.
class Converter {
 public:
  enum class Target { kRaw, kTerminal, kUtf8 };

  explicit Converter(Target target) : target_(target) {
#ifndef _WIN32
    if (target == Target::kRaw) return;
    const char* codeset = nl_langinfo(CODESET);
    const std::string to = target == Target::kUtf8
                               ? std::string("UTF-8")
                               : std::string(codeset != nullptr && *codeset != '\0' ? codeset : "ASCII") + "//TRANSLIT";
    cd_ = iconv_open(to.c_str(), "GBK");
    if (cd_ == kNone) {
      std::fprintf(stderr, "%s: cannot convert GBK to %s; printing the GBK bytes\n", kProgram, to.c_str());
      target_ = Target::kRaw;
    }
#endif
  }
#ifndef _WIN32
  ~Converter() {
    if (cd_ != kNone) iconv_close(cd_);
  }
#endif
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Replaces out with the converted text.
  void Convert(std::string_view in, std::string& out) {
    out.clear();
    if (target_ == Target::kRaw) {
      out.assign(in);
      return;
    }
#ifdef _WIN32
    // One GBK character at a time.
    for (std::size_t i = 0; i < in.size();) {
      const auto c = static_cast<unsigned char>(in[i]);
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        ++i;
        continue;
      }
      // 0x80 alone is the euro sign; a lead byte needs a trail byte 0x40-0xFE other than 0x7F.
      int size = 1;
      if (c >= 0x81 && c <= 0xFE) {
        const auto t = i + 1 < in.size() ? static_cast<unsigned char>(in[i + 1]) : 0;
        size = t >= 0x40 && t <= 0xFE && t != 0x7F ? 2 : 0;
      }
      wchar_t wide[2];
      const int n = size > 0 ? MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, in.data() + i, size, wide, 2) : 0;
      if (n > 0) {
        char utf8[8];
        const int m = WideCharToMultiByte(CP_UTF8, 0, wide, n, utf8, sizeof utf8, nullptr, nullptr);
        out.append(utf8, static_cast<std::size_t>(m > 0 ? m : 0));
        i += static_cast<std::size_t>(size);
        continue;
      }
      Undecodable(c, out);
      ++i;
    }
#else
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buf[4096];
    while (left > 0) {
      char* dst = buf;
      std::size_t room = sizeof buf;
      const std::size_t r = iconv(cd_, &src, &left, &dst, &room);
      const int err = errno;
      out.append(buf, static_cast<std::size_t>(dst - buf));
      if (r == static_cast<std::size_t>(-1) && err != E2BIG) {
        Undecodable(static_cast<unsigned char>(*src), out);
        ++src;
        --left;
      }
    }
    char* dst = buf;
    std::size_t room = sizeof buf;
    iconv(cd_, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<std::size_t>(dst - buf));
#endif
  }

 private:
  void Undecodable(unsigned char byte, std::string& out) const {
    if (target_ != Target::kUtf8) {
      out.push_back('?');
      return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 15]);
  }

  Target target_;
#ifndef _WIN32
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t cd_ = kNone;
#endif
};

// A command-line argument in the character set of what is printed: on Windows the arguments come
// in the ANSI code page (GBK on a Chinese system) and the output is UTF-8.
std::string FromArgument(const std::string& arg) {
#ifdef _WIN32
  const int n = MultiByteToWideChar(CP_ACP, 0, arg.data(), static_cast<int>(arg.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, arg.data(), static_cast<int>(arg.size()), wide.data(), n);
  const int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, utf8.data(), m, nullptr, nullptr);
  return utf8;
#else
  return arg;
#endif
}

// A JSON string of UTF-8 text.
void AppendJsonString(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

// The time a library line starts with ("20260422,09:30:05 "), or an empty view; banners have none.
std::string_view LineTime(std::string_view line) {
  constexpr std::string_view kShape = "dddddddd,dd:dd:dd ";
  if (line.size() < kShape.size()) return {};
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const char c = line[i];
    if (kShape[i] == 'd' ? (c < '0' || c > '9') : c != kShape[i]) return {};
  }
  return line.substr(0, kShape.size() - 1);
}

// ---- Files -----------------------------------------------------------------------------------
// Which file an open descriptor or a name stands for, to see the library rename the file in use
// away from under the reader.
struct FileId {
  unsigned long long device = 0, index = 0;
  bool operator==(const FileId&) const = default;
};

#ifdef _WIN32
// Windows: shared for deletion too, so the library can still rename the file it rotates while
// it is being followed.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

void SetErrno(DWORD error) {
  errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
          : error == ERROR_ACCESS_DENIED                                  ? EACCES
                                                                          : EIO;
}

int OpenForReading(const std::string& path) {
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    SetErrno(GetLastError());
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

bool HandleId(HANDLE h, FileId& id, long long* size) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  id.device = info.dwVolumeSerialNumber;
  id.index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  if (size != nullptr) *size = (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return true;
}

bool IdOf(int fd, FileId& id) { return HandleId(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), id, nullptr); }

bool IdOf(const std::string& path, FileId& id, long long& size) {
  const HANDLE h = CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = HandleId(h, id, &size);
  CloseHandle(h);
  return ok;
}

long long Position(int fd) { return _lseeki64(fd, 0, SEEK_CUR); }
void Rewind(int fd) { _lseeki64(fd, 0, SEEK_SET); }
#else
int OpenForReading(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }

bool IdOf(int fd, FileId& id) {
  struct stat st{};
  if (fstat(fd, &st) != 0) return false;
  id = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
  return true;
}

bool IdOf(const std::string& path, FileId& id, long long& size) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return false;
  id = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
  size = st.st_size;
  return true;
}

long long Position(int fd) { return lseek(fd, 0, SEEK_CUR); }
void Rewind(int fd) { lseek(fd, 0, SEEK_SET); }
#endif

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

// ---- Lines -----------------------------------------------------------------------------------

struct Options {
  bool raw = false, json = false, follow = false;
  std::string grep;
};

const char* Reason(tarnel::DecryptResult r) {
  switch (r) {
    case tarnel::DecryptResult::kBadLength:
      return "not a whole number of cipher blocks";
    case tarnel::DecryptResult::kBadPadding:
      return "bad padding";
    case tarnel::DecryptResult::kNoPadding:
      return "no padding";
    case tarnel::DecryptResult::kOk:
      break;
  }
  return "";
}

// A line that did not decrypt: where, and why.
struct Failure {
  unsigned long number;
  tarnel::DecryptResult reason;
};

// Decrypts, filters and prints the lines of one file at a time. Until a file's first line
// decrypts, the failures are held back: a file none of whose lines decrypts is reported once, as
// not a run log, rather than line by line.
class Printer {
 public:
  explicit Printer(const Options& options)
      : converter_(options.json  ? Converter::Target::kUtf8
                   : options.raw ? Converter::Target::kRaw
                                 : Converter::Target::kTerminal),
        json_(options.json),
        grep_(options.grep) {
    // TEXT is typed in the terminal's character set: that is what it is matched against.
    if (!grep_.empty() && (options.raw || options.json))
      matcher_ = std::make_unique<Converter>(Converter::Target::kTerminal);
  }

  // hold false: every failure is reported as it comes (a followed file already judged).
  void Begin(std::string name, bool hold = true) {
    name_ = std::move(name);
    number_ = 0;
    decrypted_ = !hold;
    held_.clear();
  }

  void Line(std::string_view line) {
    ++number_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const tarnel::DecryptResult r = tarnel::DecryptLog(line, plain_);
    if (r != tarnel::DecryptResult::kOk) {
      ok_ = false;
      if (decrypted_)
        Report({number_, r});
      else
        held_.push_back({number_, r});
      return;
    }
    if (!decrypted_) {
      decrypted_ = true;
      for (const Failure& f : held_) Report(f);
      held_.clear();
    }
    if (!grep_.empty()) {
      if (matcher_ != nullptr) matcher_->Convert(plain_, matched_);
      const std::string& seen = matcher_ != nullptr ? matched_ : Shown(plain_);
      if (seen.find(grep_) == std::string::npos) return;
      matched_any_ = true;
    }
    if (json_) {
      const std::string_view time = LineTime(plain_);
      converter_.Convert(time.empty() ? std::string_view(plain_) : std::string_view(plain_).substr(time.size() + 1),
                         shown_);
      out_ = "{\"file\":";
      AppendJsonString(FromArgument(name_), out_);
      out_ += ",\"line\":" + std::to_string(number_) + ",\"time\":";
      if (time.empty())
        out_ += "null";
      else
        AppendJsonString(time, out_);
      out_ += ",\"text\":";
      AppendJsonString(shown_, out_);
      out_ += "}\n";
      std::fwrite(out_.data(), 1, out_.size(), stdout);
      return;
    }
    if (grep_.empty() || matcher_ != nullptr) Shown(plain_);
    shown_.push_back('\n');
    std::fwrite(shown_.data(), 1, shown_.size(), stdout);
  }

  // A last line without its line end, in a file read to its end: the library is still writing
  // it (it writes whole lines), so it is neither printed nor counted as damage.
  void Incomplete() {
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%lu: incomplete last line (still being written)\n", Where(), number_ + 1);
  }

  // The file read so far held lines and none of them decrypted: says so once.
  void End() {
    if (!decrypted_ && !held_.empty()) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s:%lu: not a run log (no line decrypts under this key pair; the first: %s)\n",
                   Where(), held_.front().number, Reason(held_.front().reason));
    }
    held_.clear();
  }

  bool NotARunLog() const { return !decrypted_ && !held_.empty(); }
  void Fail() { ok_ = false; }
  // 1 for a damaged line or a file that could not be read, and, as grep, when nothing matched.
  int Status() const { return !ok_ || (!grep_.empty() && !matched_any_) ? 1 : 0; }

 private:
  const std::string& Shown(const std::string& plain) {
    converter_.Convert(plain, shown_);
    return shown_;
  }
  const char* Where() const { return name_ == "-" ? "(standard input)" : name_.c_str(); }
  void Report(const Failure& f) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%lu: cannot decrypt: %s\n", Where(), f.number, Reason(f.reason));
  }

  Converter converter_;
  std::unique_ptr<Converter> matcher_;  // --grep with --raw or --json: matched on the terminal's text
  bool json_;
  std::string grep_;
  std::string name_;
  unsigned long number_ = 0;
  bool decrypted_ = false;
  bool ok_ = true;
  bool matched_any_ = false;
  std::vector<Failure> held_;
  std::string plain_, shown_, matched_, out_;
};

// Cuts bytes into lines; a line is handed on only once its newline has arrived.
class Splitter {
 public:
  template <typename F>
  void Feed(const char* data, std::size_t n, F&& line) {
    pending_.append(data, n);
    std::size_t begin = 0;
    for (std::size_t nl; (nl = pending_.find('\n', begin)) != std::string::npos; begin = nl + 1)
      line(std::string_view(pending_).substr(begin, nl - begin));
    pending_.erase(0, begin);
  }
  // The end of what will be read of a file: a rest without its newline is an incomplete line.
  void Finish(Printer& printer) {
    if (!pending_.empty()) printer.Incomplete();
    pending_.clear();
  }

 private:
  std::string pending_;
};

// Reads fd up to its present end; false on a read error.
bool Drain(int fd, Splitter& splitter, Printer& printer) {
  char buf[65536];
  for (;;) {
    const auto n = read(fd, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    splitter.Feed(buf, static_cast<std::size_t>(n), [&](std::string_view l) { printer.Line(l); });
  }
}

// Prints one whole file (or standard input for "-").
void CatFile(const std::string& path, Printer& printer) {
  const bool stdin_ = path == "-";
#ifdef _WIN32
  if (stdin_) _setmode(0, _O_BINARY);
#endif
  const int fd = stdin_ ? 0 : OpenForReading(path);
  if (fd < 0) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(), std::strerror(errno));
    printer.Fail();
    return;
  }
  printer.Begin(path);
  Splitter splitter;
  if (!Drain(fd, splitter, printer)) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(), std::strerror(errno));
    printer.Fail();
  }
  splitter.Finish(printer);
  printer.End();
  if (!stdin_) close(fd);
}

// ---- Rotated sets --------------------------------------------------------------------------
// The run log rotates by size: the file in use keeps its name ("log20260422_tarnel.log") and the
// ones before it get an index before the extension, 1 the most recent ("log20260422_tarnel.1.log",
// ".2.log", ...). A set is read highest index first, so its lines come in the order they were
// written.

struct SetMember {
  std::string base;  // the name of the set's file in use
  unsigned long index;
};

// Splits a file name into the set it belongs to and its index (0 for the file in use).
SetMember SetOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {name, 0};
  const std::string stem = name.substr(0, dot), ext = name.substr(dot);
  const std::size_t dot2 = stem.rfind('.');
  if (dot2 == std::string::npos || dot2 == 0 || dot2 + 1 == stem.size()) return {name, 0};
  const std::string digits = stem.substr(dot2 + 1);
  if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0')
    return {name, 0};
  return {stem.substr(0, dot2) + ext, std::stoul(digits)};
}

// Whether a name is one the library gives the files of a run-log set: "log", the date as
// YYYYMMDD, "_tarnel", then ".log" or a rotation index and ".log". A front end's own logs often
// share the folder; they are not run logs.
bool IsRunLogName(const std::string& name) {
  constexpr std::string_view kTail = "_tarnel";
  constexpr std::size_t kDate = 3, kRest = kDate + 8 + kTail.size();
  if (name.size() < kRest + 4 || !name.starts_with("log") || name.substr(kDate + 8, kTail.size()) != kTail)
    return false;
  if (name.find_first_not_of("0123456789", kDate) != kDate + 8) return false;
  const std::string_view rest = std::string_view(name).substr(kRest);
  if (rest == ".log") return true;
  if (rest.size() < 6 || rest.front() != '.' || !rest.ends_with(".log")) return false;
  const std::string_view index = rest.substr(1, rest.size() - 5);
  return index.size() <= 6 && index.front() != '0' && index.find_first_not_of("0123456789") == std::string_view::npos;
}

// The run-log files of a folder, each set oldest first, the sets in name order (the date in their
// names).
std::vector<std::string> FolderFiles(const std::filesystem::path& folder) {
  std::vector<std::pair<SetMember, std::string>> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!IsRunLogName(name) || !entry.is_regular_file(ec)) continue;
    found.push_back({SetOf(name), entry.path().string()});
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first.base != b.first.base) return a.first.base < b.first.base;
    return a.first.index > b.first.index;
  });
  std::vector<std::string> files;
  for (auto& f : found) files.push_back(std::move(f.second));
  return files;
}

// The rotated files of the set whose file in use is `path`, oldest first, without `path` itself.
std::vector<std::string> RotatedBefore(const std::filesystem::path& path) {
  const std::string base = path.filename().string();
  std::vector<std::pair<unsigned long, std::string>> found;
  std::error_code ec;
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    const SetMember m = SetOf(name);
    if (m.index != 0 && m.base == base && entry.is_regular_file(ec))
      found.push_back({m.index, (path.has_parent_path() ? folder / name : std::filesystem::path(name)).string()});
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> files;
  for (auto& f : found) files.push_back(std::move(f.second));
  return files;
}

// What one operand stands for: a folder its sets, the file in use of a set the whole set, any
// other file (an explicitly named rotated file, standard input) itself.
std::vector<std::string> Expand(const std::string& operand) {
  std::error_code ec;
  if (operand != "-" && std::filesystem::is_directory(operand, ec)) return FolderFiles(operand);
  std::vector<std::string> files;
  if (operand != "-" && SetOf(std::filesystem::path(operand).filename().string()).index == 0)
    files = RotatedBefore(operand);
  files.push_back(operand);
  return files;
}

// ---- Following -------------------------------------------------------------------------------

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// The file in use to follow for an operand: the operand itself, or for a folder the file in use
// of its newest set (empty while it has none).
std::string FollowTarget(const std::string& operand) {
  std::error_code ec;
  if (!std::filesystem::is_directory(operand, ec)) return operand;
  std::string newest;
  for (const std::string& f : FolderFiles(operand)) {
    const std::filesystem::path p(f);
    if (SetOf(p.filename().string()).index == 0) newest = f;
  }
  return newest;
}

// Prints what the operand holds, then what is appended to the file in use, until SIGINT or
// SIGTERM. An operand that does not exist yet (the library creates its folder and file when a
// front end first loads it) is waited for, and is then a folder or a file as it turns out. When
// the library rotates (the file in use is renamed and a new one created under the name), the rest
// of the renamed file is read and the new one followed; for a folder, a newer set's file in use is
// followed once it appears. A file truncated in place is read again from its start.
int Follow(const std::string& operand, Printer& printer) {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  bool said_waiting = false;  // one notice, whatever is waited for
  const auto waiting = [&](const std::string& what) {
    if (said_waiting) return;
    said_waiting = true;
    std::fprintf(stderr, "%s: waiting for %s\n", kProgram, what.c_str());
  };
  std::error_code ec;
  while (!g_stop && !std::filesystem::exists(operand, ec)) {
    waiting(operand + " to appear");
    Pause();
  }
  if (g_stop) return printer.Status();
  const bool folder = std::filesystem::is_directory(operand, ec);
  std::string target = FollowTarget(operand);
  for (const std::string& f : (folder ? FolderFiles(operand) : RotatedBefore(target)))
    if (f != target) CatFile(f, printer);
  std::fflush(stdout);

  int fd = -1;
  bool checked = false;  // whether the first file has been judged a run log or not
  Splitter splitter;
  while (!g_stop) {
    if (fd < 0 && !target.empty()) {
      fd = OpenForReading(target);
      if (fd >= 0) {
        printer.Begin(target, !checked);
        splitter = Splitter();
      } else {
        waiting(target + " to appear");
      }
    }
    if (fd >= 0) {
      if (!Drain(fd, splitter, printer)) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, target.c_str(), std::strerror(errno));
        close(fd);
        return 1;
      }
      std::fflush(stdout);
      if (!checked) {
        checked = true;
        if (printer.NotARunLog()) {
          printer.End();
          close(fd);
          return 1;
        }
      }
      FileId named, open_file;
      long long size = 0;
      const bool present = IdOf(target, named, size);
      const bool known = IdOf(fd, open_file);
      const std::string next = folder ? FollowTarget(operand) : target;
      if (next != target || (present && known && !(named == open_file))) {
        // Rotated away: what was written before the rename is still in the open file.
        const bool read = Drain(fd, splitter, printer);
        splitter.Finish(printer);
        std::fflush(stdout);
        close(fd);
        fd = -1;
        if (!read) return 1;
        target = next;
        continue;
      }
      if (present && size < Position(fd)) {
        Rewind(fd);
        splitter = Splitter();
      }
    } else if (folder) {
      target = FollowTarget(operand);
      if (target.empty()) waiting("a run log in " + operand);
    }
    Pause();
  }
  if (fd >= 0) close(fd);
  return printer.Status();
}

int Usage(const char* problem, const char* what) {
  std::fprintf(stderr, "%s: %s%s\n%s", kProgram, problem, what, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // A console shows the UTF-8 this prints; a pipe or a file gets the bytes.
  if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR) SetConsoleOutputCP(CP_UTF8);
  // Lines end in "\n" as everywhere else: scripts and log shippers read the same output.
  _setmode(_fileno(stdout), _O_BINARY);
#else
  std::setlocale(LC_CTYPE, "");
#endif
  Options options;
  // Long options have values of their own, so that optopt tells a short option's error from a
  // long one's.
  enum { kRaw = 256, kJson, kGrep, kFollow, kHelp };
  static const option kOptions[] = {
      {"raw", no_argument, nullptr, kRaw},       {"json", no_argument, nullptr, kJson},
      {"grep", required_argument, nullptr, kGrep}, {"follow", no_argument, nullptr, kFollow},
      {"help", no_argument, nullptr, kHelp},     {nullptr, 0, nullptr, 0},
  };
  opterr = 0;  // the messages below name the program, not the path it was started by
  for (int c; (c = getopt_long(argc, argv, ":fh", kOptions, nullptr)) != -1;) {
    const bool long_option = optopt == 0 || optopt >= kRaw;
    std::string shown = long_option ? argv[optind - 1] : std::string("-") + static_cast<char>(optopt);
    if (long_option) shown = shown.substr(0, shown.find('='));
    switch (c) {
      case kRaw: options.raw = true; break;
      case kJson: options.json = true; break;
      case kGrep: options.grep = FromArgument(optarg); break;
      case 'f': case kFollow: options.follow = true; break;
      case 'h': case kHelp: std::fputs(kUsage, stdout); return 0;
      case ':': return Usage("missing value for ", shown.c_str());
      default: return Usage(optopt >= kRaw ? "no value is taken by " : "unknown option ", shown.c_str());
    }
  }
  const int first = optind;
  if (options.raw && options.json) return Usage("--raw and --json exclude each other", "");
  if (options.follow && (argc - first != 1 || std::strcmp(argv[first], "-") == 0))
    return Usage("--follow takes one run log or one folder", "");

  // Only the run-log pair matters here; say so when a setting could not be used.
  for (const auto& name : tarnel::IgnoredCipherSettings())
    if (name.starts_with("TARNEL_LOG_"))
      std::fprintf(stderr, "%s: setting %s ignored: it must be exactly 16 bytes\n", kProgram, name.c_str());

  Printer printer(options);
  if (options.follow) return Follow(argv[first], printer);
  if (first == argc) CatFile("-", printer);
  for (int i = first; i < argc; ++i)
    for (const std::string& file : Expand(argv[i])) CatFile(file, printer);
  return printer.Status();
}
