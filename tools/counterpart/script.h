// Scripted answers: rules that match a request by function id or export name (and optionally one
// body field) and say what to do instead of the usual answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wire.h"

namespace counterpart {

enum class Action : std::uint8_t { kRefuse, kDelay, kPush, kPushEvery, kDrop, kPause, kClose };

struct Rule {
  std::int32_t func = 0;
  int field = 0;       // 1-based body field to compare; 0: any body
  std::string value;   //   and the value it must hold
  Action action = Action::kDrop;
  std::string text;    // refuse: the reason; push: the body
  int ms = 0;          // delay, pause, close: milliseconds; push-every: the period
  std::int32_t push_func = 0;
  int push_kind = 1;
  std::string where;   // file:line, for the output
  bool Matches(const Request& r) const;
};

// Reads a script; false with "file:line: reason" for the first line it cannot take.
bool ReadScript(const std::string& path, std::vector<Rule>& rules, std::string& error);
// Reads a script; exits with "file:line: reason" on the first line it cannot take.
std::vector<Rule> LoadScript(const std::string& path);

// The function id of an export (ReqCV_... or without the prefix) or of a decimal id; false when
// the name is unknown.
bool ResolveFunction(const std::string& word, std::int32_t& func);

}  // namespace counterpart
