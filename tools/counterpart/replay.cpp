#include "replay.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "codec/cipher.h"
#include "output.h"
#include "texts.h"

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

}  // namespace

std::vector<Recorded> LoadRunLog(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) Fail(2, "cannot read " + path);
  // The receive line's own format, split at its two conversions: before the byte count, between
  // it and the message, after the message.
  const std::string_view format = tarnel::text::kRecvMessage;
  const std::size_t d = format.find("%d"), s = format.find("%s");
  const std::string_view before = format.substr(0, d), between = format.substr(d + 2, s - d - 2),
                         after = format.substr(s + 2);

  std::vector<Recorded> out;
  std::string line, plain;
  for (unsigned long number = 1; std::getline(file, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto skip = [&](const char* why) {
      Complain(path + ":" + std::to_string(number) + ": " + why + ", skipped");
    };
    if (tarnel::DecryptLog(line, plain) != tarnel::DecryptResult::kOk) {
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
    out.push_back(Recorded{std::string(message.substr(0, space)), std::string(message.substr(space + 1)), second});
  }
  return out;
}

}  // namespace counterpart
