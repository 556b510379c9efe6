// tarnel-logcat: prints tarnel run logs in the clear.
//
// Every line of a run log is one log line encrypted on its own with the run-log key pair and
// Base64-encoded. The pair is the library's: TARNEL_LOG_KEY and TARNEL_LOG_IV replace the defaults
// when exactly 16 bytes long, so a log written under a replaced pair is read with the same settings.
// The plaintext is GBK; it is shown in the terminal's character set unless --raw asks for the bytes.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/cipher.h"

namespace {

constexpr char kProgram[] = "tarnel-logcat";

constexpr char kUsage[] =
    "usage: tarnel-logcat [--raw] [--grep TEXT] [FILE|FOLDER...]\n"
    "       tarnel-logcat --follow [--raw] [--grep TEXT] FILE|FOLDER\n"
    "Decrypts tarnel run logs (standard input when no FILE is given, or for \"-\") and prints one\n"
    "line for each log line, converted from GBK to the terminal's character set. The file in use of\n"
    "a rotated set (log/log20260422_tarnel.log) stands for the whole set and a folder for every set\n"
    "in it; each set is read oldest file first.\n"
    "  --raw          print the GBK bytes unchanged\n"
    "  --grep TEXT    print only the lines that contain TEXT once decrypted\n"
    "  -f, --follow   keep printing what the library appends, across its rotation to the next\n"
    "                 file, until interrupted; a line is printed once it is complete\n"
    "A line that does not decrypt is reported on standard error with its file and line number, and\n"
    "the exit status is then 1; a file none of whose lines decrypts is reported once as not a run\n"
    "log. The key pair follows TARNEL_LOG_KEY and TARNEL_LOG_IV as the library does.\n";

// GBK to the terminal's character set. Bytes that are not GBK, and characters the terminal cannot
// show and iconv cannot transliterate, become "?": a damaged character must not hide the rest of
// the line.
class Converter {
 public:
  explicit Converter(bool raw) {
    if (raw) return;
    const char* codeset = nl_langinfo(CODESET);
    const std::string target = std::string(codeset != nullptr && *codeset != '\0' ? codeset : "ASCII") + "//TRANSLIT";
    cd_ = iconv_open(target.c_str(), "GBK");
    if (cd_ == kNone)
      std::fprintf(stderr, "%s: cannot convert GBK to %s; printing the GBK bytes\n", kProgram, codeset);
  }
  ~Converter() {
    if (cd_ != kNone) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Replaces out with the converted text.
  void Convert(std::string_view in, std::string& out) {
    out.clear();
    if (cd_ == kNone) {
      out.assign(in);
      return;
    }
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
        out.push_back('?');
        ++src;
        --left;
      }
    }
    char* dst = buf;
    std::size_t room = sizeof buf;
    iconv(cd_, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<std::size_t>(dst - buf));
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t cd_ = kNone;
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
  Printer(bool raw, std::string grep) : converter_(raw), grep_(std::move(grep)) {
    if (raw && !grep_.empty()) matcher_ = std::make_unique<Converter>(false);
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
    converter_.Convert(plain_, shown_);
    if (!grep_.empty()) {
      if (matcher_ != nullptr) matcher_->Convert(plain_, matched_);
      if ((matcher_ != nullptr ? matched_ : shown_).find(grep_) == std::string::npos) return;
    }
    shown_.push_back('\n');
    std::fwrite(shown_.data(), 1, shown_.size(), stdout);
  }

  // The file read so far held lines and none of them decrypted: says so once.
  void End() {
    if (!decrypted_ && !held_.empty()) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s:%lu: not a run log (no line decrypts under this key pair; the first: %s)\n",
                   name_.c_str(), held_.front().number, Reason(held_.front().reason));
    }
    held_.clear();
  }

  bool NotARunLog() const { return !decrypted_ && !held_.empty(); }
  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }

 private:
  void Report(const Failure& f) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%lu: cannot decrypt: %s\n", name_.c_str(), f.number, Reason(f.reason));
  }

  Converter converter_;
  std::unique_ptr<Converter> matcher_;  // --grep with --raw: the match is on the converted text
  std::string grep_;
  std::string name_;
  unsigned long number_ = 0;
  bool decrypted_ = false;
  bool ok_ = true;
  std::vector<Failure> held_;
  std::string plain_, shown_, matched_;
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
  // The end of a file that nobody writes any more: what is left is its last line.
  template <typename F>
  void Finish(F&& line) {
    if (!pending_.empty()) line(std::string_view(pending_));
    pending_.clear();
  }

 private:
  std::string pending_;
};

// Reads fd up to its present end; false on a read error.
bool Drain(int fd, Splitter& splitter, Printer& printer) {
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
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
  const int fd = stdin_ ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(), std::strerror(errno));
    printer.Fail();
    return;
  }
  printer.Begin(stdin_ ? "(standard input)" : path);
  Splitter splitter;
  if (!Drain(fd, splitter, printer)) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(), std::strerror(errno));
    printer.Fail();
  }
  splitter.Finish([&](std::string_view l) { printer.Line(l); });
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

// The files of a folder that belong to run-log sets, each set oldest first, the sets in name
// order (the date in their names).
std::vector<std::string> FolderFiles(const std::filesystem::path& folder) {
  std::vector<std::pair<SetMember, std::string>> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".log")) continue;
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
// of its newest set.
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
// SIGTERM. When the library rotates (the file in use is renamed and a new one created under the
// name), the rest of the renamed file is read and the new one followed; for a folder, a newer
// set's file in use is followed once it appears. A file truncated in place is read again from its
// start.
int Follow(const std::string& operand, Printer& printer) {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::error_code ec;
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
      fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        printer.Begin(target, !checked);
        splitter = Splitter();
      }
    }
    if (fd >= 0) {
      if (!Drain(fd, splitter, printer)) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, target.c_str(), std::strerror(errno));
        return 1;
      }
      std::fflush(stdout);
      if (!checked) {
        checked = true;
        if (printer.NotARunLog()) {
          printer.End();
          return 1;
        }
      }
      struct stat now{}, open_file{};
      const bool present = stat(target.c_str(), &now) == 0;
      fstat(fd, &open_file);
      const std::string next = folder ? FollowTarget(operand) : target;
      if (next != target || (present && (now.st_ino != open_file.st_ino || now.st_dev != open_file.st_dev))) {
        // Rotated away: what was written before the rename is still in the open file.
        if (!Drain(fd, splitter, printer)) return 1;
        splitter.Finish([&](std::string_view l) { printer.Line(l); });
        std::fflush(stdout);
        close(fd);
        fd = -1;
        target = next;
        continue;
      }
      if (present && now.st_size < lseek(fd, 0, SEEK_CUR)) {
        lseek(fd, 0, SEEK_SET);
        splitter = Splitter();
      }
    } else if (folder) {
      target = FollowTarget(operand);
    }
    struct timespec pause{0, 200 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  if (fd >= 0) close(fd);
  return printer.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  bool raw = false, follow = false;
  std::string grep;
  int first = 1;
  for (; first < argc; ++first) {
    const std::string_view arg = argv[first];
    if (arg == "--raw") {
      raw = true;
    } else if (arg == "--follow" || arg == "-f") {
      follow = true;
    } else if (arg == "--grep" && first + 1 < argc) {
      grep = argv[++first];
    } else if (arg.starts_with("--grep=")) {
      grep = std::string(arg.substr(7));
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--") {
      ++first;
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "%s: unknown option %s\n%s", kProgram, argv[first], kUsage);
      return 2;
    } else {
      break;
    }
  }
  if (follow && (argc - first != 1 || std::strcmp(argv[first], "-") == 0)) {
    std::fprintf(stderr, "%s: --follow takes one run log or one folder\n%s", kProgram, kUsage);
    return 2;
  }

  // Only the run-log pair matters here; say so when a setting could not be used.
  for (const auto& name : tarnel::IgnoredCipherSettings())
    if (name.starts_with("TARNEL_LOG_"))
      std::fprintf(stderr, "%s: setting %s ignored: it must be exactly 16 bytes\n", kProgram, name.c_str());

  Printer printer(raw, grep);
  if (follow) return Follow(argv[first], printer);
  if (first == argc) {
    CatFile("-", printer);
    return printer.ok() ? 0 : 1;
  }
  for (int i = first; i < argc; ++i)
    for (const std::string& file : Expand(argv[i])) CatFile(file, printer);
  return printer.ok() ? 0 : 1;
}
