#include "replay.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <tuple>

#include "codec/cipher.h"
#include "output.h"
#include "texts.h"
#include "wire.h"

namespace counterpart {
namespace {

// "YYYYmmdd,HH:MM:SS" as seconds on a day count, or -1.
long long Timestamp(std::string_view s) {
  if (s.size() < 17 || s[8] != ',' || s[11] != ':' || s[14] != ':') return -1;
  const auto num = [&](std::size_t at, std::size_t n) {
    long long v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return -1LL;
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  const long long y0 = num(0, 4), m = num(4, 2), d = num(6, 2), hh = num(9, 2), mm = num(12, 2), ss = num(15, 2);
  if (y0 < 0 || m < 1 || m > 12 || d < 1 || hh < 0 || mm < 0 || ss < 0) return -1;
  // Days from the civil date (proleptic Gregorian), so spacing across midnight and month ends holds.
  const long long y = y0 - (m <= 2);
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return ((days * 24 + hh) * 60 + mm) * 60 + ss;
}

// The frame that carried `plain` under `user`: topic, space, Base64 of the padded ciphertext.
std::size_t FrameSize(std::size_t user, std::size_t plain) {
  const std::size_t cipher = (plain / 16 + 1) * 16;
  return user + 1 + (cipher + 2) / 3 * 4;
}

// The received messages of one run log file.
void LoadFile(const std::string& path, std::vector<Recorded>& out) {
  std::ifstream file(path, std::ios::binary);
  if (!file) Fail(2, "cannot read " + path);
  // The receive line's own format, split at its two conversions: before the byte count, between
  // it and the message, after the message.
  const std::string_view format = tarnel::text::kRecvMessage;
  const std::size_t d = format.find("%d"), s = format.find("%s");
  const std::string_view before = format.substr(0, d), between = format.substr(d + 2, s - d - 2),
                         after = format.substr(s + 2);

  std::string line, plain;
  unsigned long number = 1;
  for (; std::getline(file, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto skip = [&](const char* why) {
      Complain(path + ":" + std::to_string(number) + ": " + why + ", skipped");
    };
    if (tarnel::DecryptLog(line, plain) != tarnel::DecryptResult::kOk) {
      // Every run log starts with a line of its own (the banner, or the line a rotation began
      // with): a file whose first line is not one is something else, and is refused whole.
      if (number == 1) Fail(2, path + " is not a run log: its first line does not decrypt with the run-log key");
      skip("cannot decrypt");
      continue;
    }
    const std::size_t at = plain.find(before);
    if (at == std::string::npos || at == 0 || plain[at - 1] != ']') continue;  // not a received message
    std::size_t pos = at + before.size();
    std::size_t bytes = 0, digits = 0;
    for (; pos < plain.size() && plain[pos] >= '0' && plain[pos] <= '9'; ++pos, ++digits)
      bytes = bytes * 10 + static_cast<std::size_t>(plain[pos] - '0');
    if (digits == 0 || std::string_view(plain).substr(pos, between.size()) != between) continue;
    pos += between.size();
    std::string_view message = std::string_view(plain).substr(pos);
    const std::size_t space = message.find(' ');
    const bool whole = message.size() >= after.size() && message.substr(message.size() - after.size()) == after &&
                       space != std::string_view::npos;
    if (whole) message.remove_suffix(after.size());
    // The log keeps a bounded line: a message is taken only when its length matches the frame.
    if (!whole || FrameSize(space, message.size() - space - 1) != bytes) {
      skip("the log cut this message");
      continue;
    }
    const long long second = Timestamp(plain);
    if (second < 0) {
      skip("no timestamp");
      continue;
    }
    out.push_back(Recorded{std::string(message.substr(0, space)), std::string(message.substr(space + 1)), second,
                           plain.substr(0, 17)});
  }
  if (number == 1) Fail(2, path + " is empty");
}

// A run log's name as the library gives it: "log" + date + "_tarnel" + an optional rotation index
// + ".log". Rotated files of a day hold its older lines, the highest index the oldest.
bool RunLogName(const std::string& name, std::string& date, long& index) {
  static constexpr std::string_view kMiddle = "_tarnel", kEnd = ".log";
  if (name.size() < 3 + 8 + kMiddle.size() + kEnd.size() || name.compare(0, 3, "log") != 0) return false;
  date = name.substr(3, 8);
  for (char c : date)
    if (c < '0' || c > '9') return false;
  if (name.compare(11, kMiddle.size(), kMiddle) != 0 || name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
    return false;
  const std::string rest = name.substr(11 + kMiddle.size(), name.size() - 11 - kMiddle.size() - kEnd.size());
  index = 0;
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != '.') return false;
  char* end = nullptr;
  index = std::strtol(rest.c_str() + 1, &end, 10);
  return *end == '\0' && index > 0;
}

}  // namespace

std::vector<Recorded> LoadRunLog(const std::string& path) {
  std::error_code ec;
  std::vector<Recorded> out;
  if (std::filesystem::is_directory(path, ec)) {
    struct Found {
      std::string date;
      long order;  // older first: rotated files by falling index, the day's current file last
      std::string path;
    };
    std::vector<Found> found;
    for (const auto& e : std::filesystem::directory_iterator(path, ec)) {
      std::string date;
      long index = 0;
      if (e.is_regular_file(ec) && RunLogName(e.path().filename().string(), date, index))
        found.push_back({date, index == 0 ? 0 : -index, e.path().string()});
    }
    if (found.empty()) Fail(2, path + " is a folder without run logs (log<date>_tarnel.log)");
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return std::tie(a.date, a.order) < std::tie(b.date, b.order); });
    for (const Found& f : found) LoadFile(f.path, out);
  } else {
    LoadFile(path, out);
  }
  if (out.empty()) Fail(2, path + " records no received message to replay");
  // Files of one folder may overlap in time only if a clock went back; the order stays the log's.
  return out;
}

std::vector<std::string> MapUsers(std::vector<Recorded>& messages, const std::vector<std::pair<std::string, std::string>>& as) {
  std::vector<std::string> users;
  for (const Recorded& m : messages)
    if (std::find(users.begin(), users.end(), m.user) == users.end()) users.push_back(m.user);
  std::string listed;
  for (const std::string& u : users) listed += (listed.empty() ? "" : ", ") + u;
  std::vector<std::pair<std::string, std::string>> map;
  std::vector<std::string> lines;
  for (const auto& [from, to] : as) {
    if (from.empty() && users.size() != 1)
      Fail(2, "--as " + to + ": the log holds the users " + listed + "; say which with --as LOGUSER=" + to);
    const std::string& user = from.empty() ? users.front() : from;
    if (std::find(users.begin(), users.end(), user) == users.end())
      Fail(2, "--as: the log holds no user " + user + " (it holds " + listed + ")");
    map.emplace_back(user, to);
    lines.push_back("replay: user " + user + " is served to " + to);
  }
  for (Recorded& m : messages) {
    for (const auto& [from, to] : map) {
      if (m.user != from) continue;
      // The header's user field too: the front end keeps only messages that name it there.
      const std::size_t sep = m.plain.find(":#:");
      if (sep != std::string::npos && m.plain.compare(0, sep, from) == 0) m.plain.replace(0, sep, to);
      m.user = to;
      break;
    }
  }
  return lines;
}

std::vector<std::string> Describe(const std::vector<Recorded>& messages) {
  struct Session {
    std::string first, last;
    std::size_t count = 0;
  };
  std::vector<std::pair<std::string, std::vector<Session>>> users;
  for (const Recorded& m : messages) {
    auto it = std::find_if(users.begin(), users.end(), [&](const auto& u) { return u.first == m.user; });
    if (it == users.end()) it = users.insert(users.end(), {m.user, {}});
    const Request r = Parse(m.plain);
    if (it->second.empty() || (r.ok && r.func == 10000000)) it->second.push_back({m.stamp, m.stamp, 0});
    it->second.back().last = m.stamp;
    ++it->second.back().count;
  }
  std::vector<std::string> lines;
  for (const auto& [user, sessions] : users) {
    std::size_t total = 0;
    for (const Session& s : sessions) total += s.count;
    lines.push_back("replay: user " + user + ": " + std::to_string(sessions.size()) + " session" +
         (sessions.size() == 1 ? "" : "s") + ", " + std::to_string(total) + " messages");
    for (std::size_t i = 0; i < sessions.size(); ++i)
      lines.push_back("replay: user " + user + " session " + std::to_string(i + 1) + ": " + sessions[i].first + " to " +
           sessions[i].last + ", " + std::to_string(sessions[i].count) + " messages");
  }
  return lines;
}

std::vector<double> Schedule(const std::vector<const Recorded*>& messages, double speed, double max_gap) {
  std::vector<double> at;
  double now = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i > 0 && speed > 0) {
      double wait = static_cast<double>(messages[i]->second - messages[i - 1]->second) / speed;
      if (wait < 0) wait = 0;  // a clock set back
      if (max_gap >= 0 && wait > max_gap) wait = max_gap;
      now += wait;
    }
    at.push_back(now);
  }
  return at;
}

}  // namespace counterpart
