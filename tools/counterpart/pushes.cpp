/*
 * Reads a push file into triggers in file order, checking each field as it goes. The first line it
 * cannot take ends the process with code 2 and the place that lines.where() names.
 */
#include "pushes.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lines.h"
#include "output.h"
#include "wire.h"

namespace counterpart {
namespace {

bool Int32(const std::string& word, std::int32_t& out) {
  // Without this check an empty word would parse as 0.
  if (word.empty()) return false;
  char* end = nullptr;
  const long long n = std::strtoll(word.c_str(), &end, 10);
  // The range check keeps "2147483648" from being accepted, where a plain cast would wrap it.
  if (*end != '\0' || n < INT32_MIN || n > INT32_MAX) return false;
  out = static_cast<std::int32_t>(n);
  return true;
}

}  // namespace

std::vector<Trigger> LoadTriggers(const std::string& path) {
  std::vector<Trigger> out;
  FileLines lines(path);
  if (!lines.opened()) Fail(2, "cannot read " + path);
  std::string line;
  while (lines.Next(line)) {
    const auto fail = [&](const std::string& why) { Fail(2, lines.where() + ": " + why); };
    std::istringstream ls(line);
    std::string word, on, push, kind;
    if (!(ls >> word) || word[0] == '#') continue;  // blank and comment lines, as in a script
    Trigger t{};
    if (word != "on" || !(ls >> on >> push >> kind))
      fail("a push line reads: on <request id> <push id> <kind> <body>");
    if (!Int32(on, t.on) || !KnownRequest(t.on)) fail("\"" + on + "\" is no request the library sends");
    if (!Int32(push, t.push)) fail("\"" + push + "\" is not a function id");
    if (!Int32(kind, t.kind) || t.kind < 0 || t.kind > 99) fail("\"" + kind + "\" is not a kind");
    // The body is the rest of the line after the spaces that follow the kind, and it may be empty;
    // PushProblem judges it.
    std::getline(ls >> std::ws, t.body);
    if (const std::string why = PushProblem(t.push, t.kind, t.body); !why.empty()) fail(why);
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace counterpart
