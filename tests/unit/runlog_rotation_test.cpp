// The run log's file rotation: the files a run leaves behind are named, ordered and filled exactly
// as spdlog's rotating file sink leaves them (file name with the index before the extension, the
// newest rotated file .1, the oldest beyond the limit removed, a line never split across files).
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "runlog/rotating_file.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    out[e.path().filename().string()] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return out;
}

// A line of `size` bytes, its CRLF included, made of one letter.
std::string Line(std::size_t size, char letter) { return std::string(size - 2, letter) + "\r\n"; }

TEST(RunLogRotation, FilesMatchSpdlogsRotatingSink) {
  const fs::path root = fs::temp_directory_path() / ("tarnel-rotation-" + std::to_string(std::rand()));
  fs::remove_all(root);
  const fs::path ours = root / "ours", theirs = root / "theirs";
  fs::create_directories(ours);
  fs::create_directories(theirs);
  const std::string name = "log20260422_tarnel.log";
  const std::string earlier = Line(30, 'p');  // a file the same day's earlier run left
  for (const fs::path& d : {ours, theirs}) std::ofstream(d / name, std::ios::binary) << earlier;

  // Limit 100 bytes, 2 rotated files: 30 + 40 + 30 fill the file exactly; the next line rotates;
  // a line longer than the limit still goes whole into a fresh file; the oldest file then goes.
  const std::vector<std::string> lines = {Line(40, 'a'), Line(30, 'b'), Line(3, 'c'), Line(120, 'd'), Line(10, 'e')};
  {
    RotatingFile file((ours / name).string(), 100, 2);
    ASSERT_TRUE(file.is_open());
    for (const auto& l : lines) file.Write(l.data(), l.size());
  }
  {
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>((theirs / name).string(), 100, 2);
    spdlog::logger logger("rotation-oracle", sink);
    logger.set_formatter(std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, "\r\n"));
    logger.flush_on(spdlog::level::trace);
    for (const auto& l : lines) logger.info(std::string_view(l.data(), l.size() - 2));
  }

  const std::map<std::string, std::string> expected = {
      {"log20260422_tarnel.log", Line(10, 'e')},
      {"log20260422_tarnel.1.log", Line(120, 'd')},
      {"log20260422_tarnel.2.log", Line(3, 'c')},
  };
  EXPECT_EQ(Files(ours), expected);
  EXPECT_EQ(Files(theirs), expected);
  fs::remove_all(root);
}

// Threads writing at once are served in groups: every line still lands whole and once, each
// thread's lines in the order it wrote them, no file past the limit, and each Write returns only
// once its line is in the file.
TEST(RunLogRotation, ConcurrentWritersKeepLinesWholeOrderedAndWithinTheLimit) {
  const fs::path dir = fs::temp_directory_path() / ("tarnel-rotation-mt-" + std::to_string(std::rand()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string name = "log20260422_tarnel.log";
  constexpr int kThreads = 8, kEach = 400;
  constexpr std::size_t kLimit = 16384;
  std::vector<int> unseen_after_write(kThreads, 0);
  {
    RotatingFile file((dir / name).string(), kLimit, 10000);
    ASSERT_TRUE(file.is_open());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          // Lengths vary so that rotations fall between lines of different writers.
          const std::string text = "t" + std::to_string(t) + "-" + std::to_string(i) + "-" + std::string(i % 97, 'x');
          const std::string line = text + "\r\n";
          file.Write(line.data(), line.size());
          if (i % 50 != 0) continue;  // the file search is slow; every 50th line is enough
          // Handed to the operating system: a reader finds it in one of the files now.
          bool found = false;
          for (const auto& [n, content] : Files(dir)) found = found || content.find(line) != std::string::npos;
          unseen_after_write[t] += !found;
        }
      });
    for (auto& th : threads) th.join();
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(unseen_after_write[t], 0) << "thread " << t;

  // Oldest first: the highest index, down to the base file.
  const auto files = Files(dir);
  std::vector<std::string> ordered;
  for (std::size_t i = files.size() - 1; i > 0; --i) ordered.push_back(files.at("log20260422_tarnel." + std::to_string(i) + ".log"));
  ordered.push_back(files.at(name));
  std::vector<int> next(kThreads, 0);
  std::size_t lines = 0;
  for (const std::string& content : ordered) {
    EXPECT_LE(content.size(), kLimit);
    EXPECT_FALSE(content.empty());
    for (std::size_t pos = 0; pos < content.size();) {
      const std::size_t end = content.find("\r\n", pos);
      ASSERT_NE(end, std::string::npos) << "a line cut across files";
      const std::string text = content.substr(pos, end - pos);
      pos = end + 2;
      ++lines;
      int t = -1, i = -1;
      ASSERT_EQ(std::sscanf(text.c_str(), "t%d-%d-", &t, &i), 2) << text;
      ASSERT_TRUE(t >= 0 && t < kThreads) << text;
      EXPECT_EQ(i, next[t]) << "thread " << t << "'s lines out of order or twice";
      next[t] = i + 1;
      EXPECT_EQ(text, "t" + std::to_string(t) + "-" + std::to_string(i) + "-" + std::string(i % 97, 'x'));
    }
  }
  EXPECT_EQ(lines, static_cast<std::size_t>(kThreads * kEach));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tarnel::test
