/*
 * Formats everything the tool prints in the mode held in g_mode: text, quiet, or one JSON object a
 * line. Each printing function holds g_lines while writing, so lines from several threads come out
 * whole. Every JSON line passes through JsonLine, which puts the time first. Print parses each
 * message to hide a log-in body and to fill the JSON members.
 */
#include "output.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "codec/envelope.h"
#include "wire.h"

namespace counterpart {
namespace {

Output g_mode = Output::kText;
// Lines may come from more than one thread (a command reader beside the loop): each leaves whole.
std::mutex g_lines;

// The moment of a line, UTC with milliseconds: "2026-04-22T01:30:05.123Z".
std::string Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The part below one second: an epoch count ending in 5123 ms gives 123, appended as ".123Z"
  // after the 19 characters strftime writes.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  if (const std::tm* t = std::gmtime(&seconds)) tm = *t;  // called under g_lines only
  char buf[40];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::snprintf(buf + n, sizeof buf - n, ".%03dZ", static_cast<int>(ms));
  return buf;
}

// One JSON line: the time first, then `members` (already formatted, starting with a comma).
void JsonLine(const std::string& members) {
  std::printf("{\"time\":\"%s\"%s}\n", Now().c_str(), members.c_str());
}

}  // namespace

void SetOutput(Output mode) { g_mode = mode; }
Output output() { return g_mode; }

std::string JsonText(const std::string& s) {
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

void Print(const char* dir, const std::string& plain) {
  // Quiet mode returns before parsing, so no message is parsed in that mode.
  if (g_mode == Output::kQuiet) return;
  const Request r = Parse(plain);
  // The body is taken as the tail of plain: for "hdr:#:pw" with body "pw", body_at is 6 and the
  // three bytes before it are ":#:", so an incoming log-in line shows "hdr:#:***".
  const std::size_t body_at = plain.size() - r.body.size();
  // Log-in requests carry passwords: like the library's own lines, ours show their header only.
  const bool masked = dir[0] == 'i' && r.ok && tarnel::CarriesCredentials(r.func) && body_at >= 3 &&
                      plain.compare(body_at - 3, 3, ":#:") == 0;
  const std::string shown = masked ? plain.substr(0, body_at - 3) + ":#:***" : plain;
  // Parsing and masking stay outside the lock; only the writing is serialized.
  const std::lock_guard<std::mutex> lock(g_lines);
  if (g_mode == Output::kText) {
    std::printf("%s %s\n", dir[0] == 'i' ? "<-" : "->", shown.c_str());
    return;
  }
  // A message that does not parse still gets a line, with an empty user.
  JsonLine(",\"dir\":\"" + std::string(dir) + "\",\"user\":" + JsonText(r.ok ? r.user() : std::string()) +
           ",\"func\":" + std::to_string(r.func) + ",\"kind\":" + std::to_string(r.kind) +
           ",\"text\":" + JsonText(shown));
}

void Note(const std::string& text) {
  const std::lock_guard<std::mutex> lock(g_lines);
  if (g_mode == Output::kText) std::printf("   (%s)\n", text.c_str());
  else if (g_mode == Output::kJson) JsonLine(",\"note\":" + JsonText(text));
}

void Started(const std::string& address, int request_port, int publish_port) {
  const std::lock_guard<std::mutex> lock(g_lines);
  if (g_mode == Output::kJson) {
    JsonLine(",\"event\":\"start\",\"address\":" + JsonText(address) +
             ",\"request_port\":" + std::to_string(request_port) +
             ",\"publish_port\":" + std::to_string(publish_port));
    return;
  }
  std::printf("tarnel-counterpart: requests on %s:%d, publishing on %s:%d\n", address.c_str(), request_port,
              address.c_str(), publish_port);
}

void Stopped() {
  const std::lock_guard<std::mutex> lock(g_lines);
  if (g_mode == Output::kJson) JsonLine(",\"event\":\"stop\"");
  else std::printf("tarnel-counterpart: stopped\n");
}

// Takes no lock and writes in every mode, quiet and JSON included.
void Complain(const std::string& text) { std::fprintf(stderr, "tarnel-counterpart: %s\n", text.c_str()); }

void Fail(int code, const std::string& text) {
  Complain(text);
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace counterpart
