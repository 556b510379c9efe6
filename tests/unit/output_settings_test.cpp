// Where the library's output goes, as a process sets it before the library loads: TARNEL_STDOUT
// (the per-message lines on standard output) and TARNEL_LOG_DIR (the run log's folder). Each case
// is a process of its own, started in an empty folder, since both are read once at load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "codec/cipher.h"
#include "support.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

// The child's part: one received message (a line on standard output and in the run log).
TEST(OutputSettingsChild, ReceivesOneMessage) {
  if (std::getenv("TARNEL_OUTPUT_CHILD") == nullptr) GTEST_SKIP() << "runs only as the child of an output test";
  Recorder rec;
  Feed feed(rec);
  feed.Answer(10000041, "Y:#:5");
}

#ifndef _WIN32

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The plaintexts of a run-log file.
std::vector<std::string> LogLines(const fs::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file, std::ios::binary);
  std::string plain;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (DecryptLog(line, plain) == DecryptResult::kOk) out.push_back(plain);
  }
  return out;
}

// The one run-log file in dir, or an empty path.
fs::path OnlyFileIn(const fs::path& dir) {
  std::vector<fs::path> files;
  if (fs::is_directory(dir))
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  return files.size() == 1 ? files[0] : fs::path();
}

bool AnyContains(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

TEST(OutputSettings, StandardOutputAndTheRunLogFolder) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::string>> env;  // "@" stands for the case's folder
    bool shown;                  // the received line on standard output
    const char* log_dir;         // where the run log is, relative to the case's folder
    bool stdout_named;           // the run log names TARNEL_STDOUT as ignored
    bool log_dir_named;          // standard error names TARNEL_LOG_DIR as ignored
  } cases[] = {
      {"defaults", {}, true, "log", false, false},
      {"stdout off", {{"TARNEL_STDOUT", "0"}}, false, "log", false, false},
      {"stdout on", {{"TARNEL_STDOUT", "1"}}, true, "log", false, false},
      {"stdout 2", {{"TARNEL_STDOUT", "2"}}, true, "log", true, false},
      {"stdout word", {{"TARNEL_STDOUT", "off"}}, true, "log", true, false},
      {"stdout empty", {{"TARNEL_STDOUT", ""}}, true, "log", true, false},
      {"relative folder, levels missing", {{"TARNEL_LOG_DIR", "runs/a/b"}}, true, "runs/a/b", false, false},
      {"absolute folder", {{"TARNEL_LOG_DIR", "@/abs"}}, true, "abs", false, false},
      {"trailing separator", {{"TARNEL_LOG_DIR", "t/"}}, true, "t", false, false},
      {"empty folder name", {{"TARNEL_LOG_DIR", ""}}, true, "log", false, true},
      {"folder under a file", {{"TARNEL_LOG_DIR", "plain-file/sub"}}, true, "log", false, true},
      {"both", {{"TARNEL_STDOUT", "0"}, {"TARNEL_LOG_DIR", "quiet"}}, false, "quiet", false, false},
  };
  const std::string received = Gbk("接收消息(");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char dir_template[] = "/tmp/tarnel-output-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const fs::path dir = dir_template;
    std::ofstream(dir / "plain-file") << "x";
    std::vector<std::string> values;
    for (const auto& [name, value] : c.env) {
      std::string v = value;
      if (!v.empty() && v[0] == '@') v = dir.string() + v.substr(1);
      values.push_back(v);
    }

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(90);
      setenv("TARNEL_OUTPUT_CHILD", "1", 1);
      unsetenv("TARNEL_STDOUT");
      unsetenv("TARNEL_LOG_DIR");
      for (std::size_t i = 0; i < c.env.size(); ++i) setenv(c.env[i].first, values[i].c_str(), 1);
      dup2(open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
      dup2(open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
      char filter[] = "--gtest_filter=OutputSettingsChild.ReceivesOneMessage";
      char* argv[] = {const_cast<char*>("/proc/self/exe"), filter, nullptr};
      execv("/proc/self/exe", argv);
      _exit(91);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    const std::string out = ReadAll(dir / "stdout.txt");
    EXPECT_EQ(out.find(received) != std::string::npos, c.shown) << Utf8(out);
    const std::string err = ReadAll(dir / "stderr.txt");
    EXPECT_EQ(err.find("setting TARNEL_LOG_DIR ignored") != std::string::npos, c.log_dir_named) << err;
    for (const auto& v : values)
      if (!v.empty()) {
        EXPECT_EQ(err.find(v), std::string::npos) << "a refused value is never shown";
      }

    const fs::path file = OnlyFileIn(dir / c.log_dir);
    ASSERT_FALSE(file.empty()) << "no run log in " << c.log_dir;
    if (std::string(c.log_dir) != "log") {
      EXPECT_FALSE(fs::exists(dir / "log")) << "the default folder stays unmade";
    }
    const auto lines = LogLines(file);
    EXPECT_TRUE(AnyContains(lines, received)) << "the run log is the same whatever standard output gets";
    EXPECT_EQ(AnyContains(lines, "setting TARNEL_STDOUT ignored"), c.stdout_named);
    fs::remove_all(dir);
  }
}

#endif

}  // namespace
}  // namespace tarnel::test
