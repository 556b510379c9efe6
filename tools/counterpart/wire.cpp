#include "wire.h"

#include <cstdio>

#include "codec/envelope.h"

namespace counterpart {

Request Parse(const std::string& plain) {
  Request r;
  std::size_t pos = 0;
  for (int i = 0; i < 8; ++i) {
    const std::size_t sep = plain.find(":#:", pos);
    if (sep == std::string::npos) {
      if (i == 7) r.header.push_back(plain.substr(pos)), pos = plain.size();
      else return r;
      break;
    }
    r.header.push_back(plain.substr(pos, sep - pos));
    pos = sep + 3;
  }
  r.body = pos <= plain.size() ? plain.substr(pos) : std::string();
  r.ok = r.header.size() == 8;
  if (r.ok) {
    r.kind = std::atoi(r.header[4].c_str());
    r.func = std::atoi(r.header[5].c_str());
  }
  return r;
}

std::vector<std::string_view> Fields(std::string_view body) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t sep = body.find(":#:", pos);
    out.push_back(body.substr(pos, sep == std::string_view::npos ? std::string_view::npos : sep - pos));
    if (sep == std::string_view::npos) return out;
    pos = sep + 3;
  }
}

namespace {
std::string Build(const Request& r, std::string_view total, std::string_view index, std::string_view kind,
                  std::string_view func, std::string_view tag, std::string_view body) {
  std::string s;
  for (std::string_view f : {std::string_view(r.header[0]), std::string_view(r.header[1]), total, index, kind, func,
                             std::string_view("127.0.0.1"), tag}) {
    s.append(f);
    s.append(":#:");
  }
  s.append(body);
  return s;
}
}  // namespace

std::string Answer(const Request& r, int total, int index, std::string_view body) {
  return Build(r, std::to_string(total), std::to_string(index), r.header[4], r.header[5], r.header[7], body);
}

std::string Push(const Request& r, std::int32_t func, std::int32_t kind, std::string_view body) {
  return Build(r, "1", "1", std::to_string(kind), std::to_string(func), "", body);
}

namespace {
// JSON wants UTF-8 and the texts are GBK: every byte of 0x80 or more travels as \u00XX, so a tool
// gets the original bytes back by taking each code point below 256 as one byte.
std::string Json(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out.append(buf);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
  return out;
}
}  // namespace

void Print(Output mode, const char* dir, const std::string& plain) {
  if (mode == Output::kQuiet) return;
  const Request r = Parse(plain);
  const std::size_t body_at = plain.size() - r.body.size();
  // Log-in requests carry passwords: like the library's own lines, ours show their header only.
  const bool masked = dir[0] == 'i' && r.ok && tarnel::CarriesCredentials(r.func) && body_at >= 3 &&
                      plain.compare(body_at - 3, 3, ":#:") == 0;
  const std::string shown = masked ? plain.substr(0, body_at - 3) + ":#:***" : plain;
  if (mode == Output::kText) {
    std::printf("%s %s\n", dir[0] == 'i' ? "<-" : "->", shown.c_str());
    return;
  }
  std::printf("{\"dir\":\"%s\",\"user\":%s,\"func\":%d,\"kind\":%d,\"text\":%s}\n", dir,
              Json(r.ok ? r.user() : std::string()).c_str(), r.func, r.kind, Json(shown).c_str());
}

void Note(Output mode, const std::string& text) {
  if (mode == Output::kText) std::printf("   (%s)\n", text.c_str());
  else if (mode == Output::kJson) std::printf("{\"note\":%s}\n", Json(text).c_str());
}

}  // namespace counterpart
