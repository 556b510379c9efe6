/*
 * Reads a script of rules, one per line, into Rule values, and tests requests against them.
 * ReadScript takes each rule's first word from FileLines, turns the word after "on" into a
 * function id through ResolveFunction, checks it with KnownRequest, then takes an optional "if
 * FIELD=VALUE" and exactly one action with its operands. Reading stops at the first line it cannot
 * take, with a "file:line: reason" message. LoadScript wraps ReadScript and ends the process with
 * code 2 on failure. Rule::Matches compares the function id and, when a field is set, that one
 * body field.
 */
#include "script.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "lines.h"
#include "receive/dispatch.h"

namespace counterpart {
namespace {

// The callback table's member names in slot order, taken from the public header at build time.
constexpr const char* kSlotNames[] = {
#include "slot_names.inc"
};

// The whole word must be a base-10 number within [min, max]: "12x" and the empty word both fail.
bool Number(const std::string& word, long& out, long min, long max) {
  if (word.empty()) return false;
  char* end = nullptr;
  out = std::strtol(word.c_str(), &end, 10);
  return *end == '\0' && out >= min && out <= max;
}

// Seconds with an optional fraction, as milliseconds.
bool Seconds(const std::string& word, int& ms) {
  if (word.empty()) return false;
  char* end = nullptr;
  const double s = std::strtod(word.c_str(), &end);
  // !(s >= 0) turns away negatives and NaN, and the upper bound is one day.
  if (*end != '\0' || !(s >= 0) || s > 86400) return false;
  // Rounds to the nearest millisecond: "0.0126" gives 12.6 + 0.5 = 13.1, stored as 13.
  ms = static_cast<int>(s * 1000 + 0.5);
  return true;
}

// Everything left on the line after leading whitespace, inner spaces kept; empty when nothing is
// left.
std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  return rest;
}

}  // namespace

// A decimal id is accepted as given, with no lookup; only names go through the slot table.
bool ResolveFunction(const std::string& word, std::int32_t& func) {
  long n = 0;
  if (Number(word, n, INT32_MIN, INT32_MAX)) {
    func = static_cast<std::int32_t>(n);
    return true;
  }
  // An export is answered through the slot named OnRsp + its name without the prefix.
  std::string_view name = word;
  // "ReqCV_Foo" and "Foo" both look for the slot "OnRspFoo".
  if (name.substr(0, 6) == "ReqCV_") name.remove_prefix(6);
  const std::string slot_name = "OnRsp" + std::string(name);
  for (std::size_t slot = 0; slot < std::size(kSlotNames); ++slot) {
    if (slot_name != kSlotNames[slot]) continue;
    // The slot's index in kSlotNames is compared with each handler's slot, and the first handler
    // in that slot supplies the id.
    for (const tarnel::Handler* h : tarnel::AllHandlers())
      if (h->slot == slot) {
        func = h->func_id;
        return true;
      }
  }
  return false;
}

bool Rule::Matches(const Request& r) const {
  if (r.func != func) return false;
  if (field == 0) return true;
  const auto fields = Fields(r.body);
  // For field 2 and the body fields {"a", "b"}, "b" is compared; a field past the body's last one
  // never matches.
  return static_cast<std::size_t>(field) <= fields.size() && fields[static_cast<std::size_t>(field) - 1] == value;
}

std::vector<Rule> LoadScript(const std::string& path) {
  std::vector<Rule> rules;
  std::string error;
  if (!ReadScript(path, rules, error)) {
    std::fprintf(stderr, "tarnel-counterpart: %s\n", error.c_str());
    std::exit(2);
  }
  return rules;
}

bool ReadScript(const std::string& path, std::vector<Rule>& rules, std::string& error) {
  FileLines lines(path);
  if (!lines.opened()) {
    error = "cannot read " + path;
    return false;
  }
  // Cleared only once the file opens, so an unreadable path leaves rules as they were; on a bad
  // line, rules keeps the rules read before it.
  rules.clear();
  std::istringstream in;
  std::string word;
  while (lines.NextRule(in, word)) {
    const auto fail = [&](const std::string& why) {
      error = lines.Error(why);
      return false;
    };
    if (word != "on") return fail("a rule starts with \"on\", not \"" + word + "\"");
    Rule rule;
    rule.where = lines.where();
    if (!(in >> word)) return fail("\"on\" needs a function id or an export name");
    if (!ResolveFunction(word, rule.func)) return fail("unknown export \"" + word + "\" (give its function id)");
    if (!KnownRequest(rule.func)) return fail("\"" + word + "\" is no request the library sends");
    if (!(in >> word)) return fail("the rule has no action");
    if (word == "if") {
      std::string cond;
      in >> cond;
      // The value is everything after the first '=': "3=a=b" compares field 3 with "a=b", and "3="
      // compares it with an empty field.
      const std::size_t eq = cond.find('=');
      long n = 0;
      if (eq == std::string::npos || !Number(cond.substr(0, eq), n, 1, 10000))
        return fail("\"if\" needs FIELD=VALUE with a field number from 1");
      rule.field = static_cast<int>(n);
      rule.value = cond.substr(eq + 1);
      if (!(in >> word)) return fail("the rule has no action");
    }
    long n = 0;
    std::string a, b, c;
    if (word == "refuse") {
      rule.action = Action::kRefuse;
      rule.text = Rest(in);
      if (const std::string why = ReasonProblem(rule.text); !why.empty()) return fail(why);
    } else if (word == "delay") {
      rule.action = Action::kDelay;
      if (!(in >> a) || !Seconds(a, rule.ms)) return fail("\"delay\" needs a number of seconds");
    } else if (word == "push" || word == "push-every") {
      rule.action = word == "push" ? Action::kPush : Action::kPushEvery;
      // push-every reads its period before the push's id, and refuses periods under 10 ms.
      if (rule.action == Action::kPushEvery && (!(in >> c) || !Seconds(c, rule.ms) || rule.ms < 10))
        return fail("\"push-every\" needs a period in seconds (at least 0.01)");
      if (!(in >> a) || !Number(a, n, INT32_MIN, INT32_MAX)) return fail("\"" + word + "\" needs the push's function id");
      rule.push_func = static_cast<std::int32_t>(n);
      if (!(in >> b) || !Number(b, n, 0, 99)) return fail("\"" + word + "\" needs the push's kind after its function id");
      rule.push_kind = static_cast<int>(n);
      rule.text = Rest(in);
      if (const std::string why = PushProblem(rule.push_func, rule.push_kind, rule.text); !why.empty()) return fail(why);
    } else if (word == "drop") {
      rule.action = Action::kDrop;
    } else if (word == "pause") {
      rule.action = Action::kPause;
      if (!(in >> a) || !Seconds(a, rule.ms)) return fail("\"pause\" needs a number of seconds");
    } else if (word == "close") {
      rule.action = Action::kClose;
      // close waits one second unless a number of seconds follows.
      rule.ms = 1000;
      if (in >> a && !Seconds(a, rule.ms)) return fail("\"close\" takes a number of seconds");
    } else {
      return fail("unknown action \"" + word + "\"");
    }
    // refuse and push take the rest of the line as their text, so only the other actions check for
    // trailing words.
    if (rule.action != Action::kRefuse && rule.action != Action::kPush && rule.action != Action::kPushEvery &&
        in >> word)
      return fail("unexpected \"" + word + "\" after the action");
    rules.push_back(std::move(rule));
  }
  return true;
}

}  // namespace counterpart
