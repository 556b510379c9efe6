// The run log: line layout and category names, and the file a process leaves behind (banners,
// one Base64 text per line ending in CRLF, nothing after the close).
#include <gtest/gtest.h>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "codec/base64.h"
#include "codec/cipher.h"
#include "runlog/runlog.h"
#include "support.h"

namespace tarnel::test {
namespace {

// Formats local time as "YYYYMMDD,HH:MM:SS", 17 characters of fixed width, so comparing strings
// orders times correctly.
std::string Stamp(std::time_t t) {
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d,%H:%M:%S", &tm);
  return buf;
}

// Filled by Keep, the observer installed in RunLogLine; each observed line is appended and the
// void* is unused.
std::vector<std::string> g_lines;
void Keep(std::string_view line, void*) { g_lines.emplace_back(line); }

TEST(RunLogLine, TimestampCategoryAndNumber) {
  // The log must already be open before this test makes any call.
  ASSERT_EQ(RunLogState(), kRunLogOpen) << "the log opens when the library loads";
  const struct {
    std::string_view text;
    std::uint32_t category, number;
    const char* tail;  // UTF-8; the line holds it in GBK
  } cases[] = {
      {"x", 9, 12, "[策略_12]x"},         {"x", 10, 0, "[默认]x"},       {"x", 0, 0, "[默认]x"},
      {"t", 1, 0, "[股票行情]t"},         {"t", 2, 3, "[股票交易_3]t"},   {"t", 3, 0, "[期权行情]t"},
      {"t", 4, 0, "[期权交易]t"},         {"t", 5, 0, "[期货行情]t"},     {"t", 6, 0, "[期货交易]t"},
      {"t", 7, 0, "[黄金行情]t"},         {"t", 8, 0, "[黄金交易]t"},
      {"", 4294967295u, 4294967295u, "[默认_4294967295]"},
      {std::string_view("a\0b", 3), 0, 0, "[默认]a"},
  };
  // Each write is bracketed by two stamps, and its first 17 characters must lie between them;
  // one-second resolution allows equality. The cases show categories 10 and 0 and an unknown value
  // sharing the category-0 label, a number added with "_" only when nonzero, and text cut at an
  // embedded NUL ("a\0b" becomes "a").
  for (const auto& c : cases) {
    g_lines.clear();
    SetLogObserver(&Keep, nullptr);
    const std::string before = Stamp(std::time(nullptr));
    WriteLogLine(c.text, c.category, c.number);
    const std::string after = Stamp(std::time(nullptr));
    SetLogObserver(nullptr, nullptr);
    ASSERT_EQ(g_lines.size(), 1u) << c.tail;
    const std::string& line = g_lines[0];
    const std::string stamp = line.substr(0, 17);
    EXPECT_TRUE(before <= stamp && stamp <= after) << line;
    EXPECT_EQ(line.substr(17), " " + Gbk(c.tail)) << c.tail;
  }

  // Both null texts must produce no line; only "plain" is observed, with the category-0 label and
  // no number.
  g_lines.clear();
  SetLogObserver(&Keep, nullptr);
  LogText(static_cast<const char*>(nullptr));
  WriteLogLine(static_cast<const char*>(nullptr), 9, 1);
  LogText("plain");
  SetLogObserver(nullptr, nullptr);
  ASSERT_EQ(g_lines.size(), 1u) << "a null text is dropped";
  EXPECT_EQ(g_lines[0].substr(17), " " + Gbk("[默认]plain"));
}

// The child's part: it started in an empty directory, so its log is there. Skipped unless started
// by FileHoldsOneEncryptedLinePerEntry.
TEST(RunLogChild, WritesAndCloses) {
  // The parent sets this variable; in a normal run the test skips, so it writes nothing into the
  // shared log.
  if (std::getenv("TARNEL_RUNLOG_CHILD") == nullptr) GTEST_SKIP() << "runs only as the child of a run-log test";
  // An empty text still makes a line; the 7- and 8-character texts put the padded size on each
  // side of a block boundary. The writes after CloseRunLog must not reach the file.
  LogText("");
  LogText("1234567");
  LogText("12345678");
  WriteLogLine("x", 9, 12);
  CloseRunLog();
  LogText("after close");
  WriteLogLine("after close", 9, 12);
}

// Reads a log line back with the run-log pair written out here.
std::optional<std::string> DecryptLine(std::string_view base64) {
  // The AES-decoded text must be a non-empty whole number of 16-byte blocks before it is decrypted
  // in place.
  std::string bytes = Base64Decode(base64);
  if (bytes.empty() || bytes.size() % 16 != 0) return std::nullopt;
  AES aes;
  aes.MakeKey(reinterpret_cast<const std::uint8_t*>("9bKxPd3HsJ6wQaTf"),
              reinterpret_cast<const std::uint8_t*>("R4tWq8LmZ2vNcY7e"));
  auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
  aes.Decrypt(p, p, bytes.size());
  // Padding check: the last byte gives the pad length, 1 to 16, and every pad byte must equal it;
  // a 24-byte plaintext is padded to 32 with eight bytes of 8.
  const std::size_t pad = p[bytes.size() - 1];
  if (pad < 1 || pad > 16) return std::nullopt;
  for (std::size_t i = bytes.size() - pad; i < bytes.size(); ++i)
    if (p[i] != pad) return std::nullopt;
  bytes.resize(bytes.size() - pad);
  return bytes;
}

#ifdef _WIN32
// Windows has no fork: the child is this program started again in dir, with its output discarded.
// Returns its exit code.
DWORD RunChildIn(const std::filesystem::path& dir) {
  char exe[MAX_PATH] = {};
  // The path of the running executable, quoted in the command line so spaces in it survive.
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string command = std::string("\"") + exe + "\" --gtest_filter=RunLogChild.WritesAndCloses";
  // The NUL handle is inheritable and CreateProcessA is called with inheritance on, so the child's
  // standard output goes to NUL.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE null = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = null;
  // Standard error stays the parent's, so the child's failures still show.
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  // A null environment argument makes the child inherit the parent's, so the variable is set just
  // for the launch and cleared afterwards, keeping it out of the parent's later tests.
  SetEnvironmentVariableA("TARNEL_RUNLOG_CHILD", "1");
  // The child's current directory is dir, so its log lands in dir/log.
  const BOOL started = CreateProcessA(exe, command.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.string().c_str(), &si, &pi);
  SetEnvironmentVariableA("TARNEL_RUNLOG_CHILD", nullptr);
  CloseHandle(null);
  // 90 and 91 match the _exit codes of the fork path: not started, and exit code unreadable.
  if (!started) return 90;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 91;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}
#endif

TEST(RunLogFile, FileHoldsOneEncryptedLinePerEntry) {
  namespace fs = std::filesystem;
#ifdef _WIN32
  const fs::path dir = fs::temp_directory_path() / ("tarnel-runlog-" + std::to_string(GetCurrentProcessId()));
  fs::remove_all(dir);
  ASSERT_TRUE(fs::create_directory(dir));
  // The day is taken before and after the child runs, so a run crossing midnight still matches one
  // of the two file names.
  const std::string day_before = Stamp(std::time(nullptr)).substr(0, 8);
  ASSERT_EQ(RunChildIn(dir), 0u);
#else
  char dir_template[] = "/tmp/tarnel-runlog-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const fs::path dir = dir_template;
  const std::string day_before = Stamp(std::time(nullptr)).substr(0, 8);

  // The child changes into the empty directory, sets the variable, sends standard output to
  // /dev/null and re-executes this binary filtered to the child test; _exit returns without
  // running the parent's exit handlers.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(90);
    setenv("TARNEL_RUNLOG_CHILD", "1", 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    char filter[] = "--gtest_filter=RunLogChild.WritesAndCloses";
    char* argv[] = {const_cast<char*>("/proc/self/exe"), filter, nullptr};
    execv("/proc/self/exe", argv);
    _exit(91);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Exit code 0 means the child test passed; 90 and 91 mark a failed chdir or exec.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
#endif
  const std::string day_after = Stamp(std::time(nullptr)).substr(0, 8);

  std::vector<fs::path> files;
  // The child must have left exactly one file in dir/log.
  for (const auto& e : fs::directory_iterator(dir / "log")) files.push_back(e.path().filename());
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].string();
  EXPECT_TRUE(name == "log" + day_before + "_tarnel.log" || name == "log" + day_after + "_tarnel.log") << name;

  // Read in binary so the CRLF endings reach the split unchanged.
  std::ifstream in(dir / "log" / files[0], std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();  // an open file cannot be removed on Windows
  std::vector<std::string> lines;
  // Splits on CRLF; a final piece without CRLF fails the assertion.
  for (std::size_t pos = 0; pos < content.size();) {
    const std::size_t end = content.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "every line ends in CRLF";
    lines.push_back(content.substr(pos, end - pos));
    pos = end + 2;
  }

  const std::regex banner("--------------Corvane Tarnel" + Gbk("启动") +
                          " (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3]?[0-9] [0-9]{4}--------------");
  // Eighteen characters: the 17-character stamp and the space after it.
  const std::regex stamp("[0-9]{8},[0-9]{2}:[0-9]{2}:[0-9]{2} ");
  // A size of 0 leaves the Base64 length unchecked. The 18-byte stamp plus the 6-byte GBK label
  // make 24 bytes, padded to 32 and 44 Base64 characters; 31 bytes also pad to 32; 32 bytes get a
  // full block more, 48 bytes and 64 characters.
  const struct {
    std::size_t base64_size;
    std::string tail;  // after the stamp; empty for the banners
  } expected[] = {
      {0, ""},
      {44, Gbk("[默认]")},           // 24 bytes of plaintext: two blocks
      {44, Gbk("[默认]") + "1234567"},  // 31 bytes: still two
      {64, Gbk("[默认]") + "12345678"}, // 32 bytes: a whole block of padding more
      {0, Gbk("[策略_12]x")},
      {0, ""},
  };
  // Six lines: opening banner, four entries and closing banner; the post-close writes must not add
  // any.
  ASSERT_EQ(lines.size(), std::size(expected)) << "nothing is written after the close, and the close runs once";
  std::vector<std::string> plain;
  for (const auto& l : lines) {
    // Every line may hold only Base64 alphabet characters, padding included.
    EXPECT_EQ(l.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos)
        << l;
    const auto p = DecryptLine(l);
    ASSERT_TRUE(p.has_value()) << l;
    plain.push_back(*p);
  }
  // The first and last plaintexts are the banners, which carry no stamp.
  EXPECT_TRUE(std::regex_match(plain.front(), banner)) << Utf8(plain.front());
  EXPECT_EQ(plain.back(), Gbk("--------------Corvane Tarnel退出--------------"));
  // Every middle line must be a stamp followed by its expected tail.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    if (expected[i].base64_size != 0) {
      EXPECT_EQ(lines[i].size(), expected[i].base64_size) << i;
    }
    ASSERT_GE(plain[i].size(), 18u);
    EXPECT_TRUE(std::regex_match(plain[i].substr(0, 18), stamp)) << Utf8(plain[i]);
    EXPECT_EQ(plain[i].substr(18), expected[i].tail) << Utf8(plain[i]);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tarnel::test
