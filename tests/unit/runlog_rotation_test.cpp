// The run log's file rotation: the files a run leaves behind are named, ordered and filled exactly
// as spdlog's rotating file sink leaves them (file name with the index before the extension, the
// newest rotated file .1, the oldest beyond the limit removed, a line never split across files).
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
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

}  // namespace
}  // namespace tarnel::test
