#include "transport/local_address.h"


#include <cstdio>
#include <cstring>

#include "runlog/runlog.h"
#include "texts.h"

namespace tarnel {
namespace {

// Adapter texts are taken up to 31 characters, as the fixed 32-byte fields they come from.
std::string Cut31(const std::string& s) { return s.substr(0, 31); }

bool SameTextNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// Checks only for exactly three dots and for sscanf reading four numbers, each within 0..255.
bool ParseDottedQuad(const char* text, int out[4]) {
  if (text == nullptr) return false;
  int dots = 0;
  for (const char* p = text; *p != '\0'; ++p) dots += *p == '.';
  if (dots != 3) return false;
  if (std::sscanf(text, "%d.%d.%d.%d", &out[0], &out[1], &out[2], &out[3]) != 4) return false;
  for (int i = 0; i < 4; ++i)
    if (out[i] < 0 || out[i] > 255) return false;
  return true;
}

std::string FindLocalAddress(const std::vector<platform::Adapter>& adapters, const char* server) {
  std::string first, second;
  int q[4], s[4], m[4];
  std::size_t count = 0;
  for (const auto& adapter : adapters) {
    const std::string address = Cut31(adapter.address);
    const std::string mask = Cut31(adapter.mask);
    ++count;
    if (count == 1) first = address;
    if (count == 2) second = address;
    // Skipped adapters still count, so the fallbacks go by list position, not by usable address.
    if (address == "0.0.0.0" || mask == "0.0.0.0") continue;
    if (!ParseDottedQuad(address.c_str(), q) || !ParseDottedQuad(server, s) || !ParseDottedQuad(mask.c_str(), m))
      continue;
    bool same = true;
    for (int i = 0; i < 4; ++i) same = same && (q[i] & m[i]) == (s[i] & m[i]);
    if (same) return address;
  }
  if (count == 1 && ParseDottedQuad(first.c_str(), q)) return first;
  if (!first.empty() && !SameTextNoCase(first, "127.0.0.1") && ParseDottedQuad(first.c_str(), q)) return first;
  if (!second.empty() && ParseDottedQuad(second.c_str(), q)) return second;
  return kNoLocalAddress;
}

std::string FindLocalAddress(const char* server) {
  std::vector<platform::Adapter> adapters;
  if (const int err = platform::ListAdapters(adapters); err != 0) {
    LogFormat(128, text::kAdaptersError, err);
    return kNoLocalAddress;
  }
  return FindLocalAddress(adapters, server);
}

}  // namespace tarnel
