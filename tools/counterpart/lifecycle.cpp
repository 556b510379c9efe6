/*
 * Parses a lifecycle file into LifeRule entries and checks each one against the kept families of a
 * State when it loads, so Apply and Step can use members and values without checking them again.
 * Apply sets what every matching transition rule names in a record. Timer picks the one periodic
 * rule for a family, and Step advances its member by one tick. Load must run before the other
 * three, which read only the rules it kept.
 */
#include "lifecycle.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "lines.h"
#include "script.h"

namespace counterpart {
namespace {

using tarnel::Member;
using tarnel::MemberKind;

bool Numeric(const Member& m) { return m.kind == MemberKind::kInt || m.kind == MemberKind::kReal; }

// Reads through memcpy at the member's offset, so the record needs no alignment; any kind other
// than kInt is read as a double, which load checks allow only for numeric members.
double ValueOf(const Member& m, const unsigned char* record) {
  if (m.kind == MemberKind::kInt) {
    std::int32_t v;
    std::memcpy(&v, record + m.offset, sizeof v);
    return v;
  }
  double v;
  std::memcpy(&v, record + m.offset, sizeof v);
  return v;
}

void SetValue(const Member& m, unsigned char* record, double v) {
  if (m.kind == MemberKind::kInt) {
    // Clamped before the cast because an out-of-range double converted to int32 is undefined; 3e9
    // becomes 2147483647, and 2.7 truncates to 2.
    const auto i = static_cast<std::int32_t>(std::clamp<double>(v, INT32_MIN, INT32_MAX));
    std::memcpy(record + m.offset, &i, sizeof i);
  } else {
    std::memcpy(record + m.offset, &v, sizeof v);
  }
}

bool Seconds(const std::string& word, int& ms) {
  char* end = nullptr;
  const double s = std::strtod(word.c_str(), &end);
  // Nothing may follow the number; !(s >= 0.01) also refuses NaN, and 86400 seconds is the upper
  // bound.
  if (word.empty() || *end != '\0' || !(s >= 0.01) || s > 86400) return false;
  // Rounded to the nearest millisecond: 0.25 gives 250 ms.
  ms = static_cast<int>(s * 1000 + 0.5);
  return true;
}

}  // namespace

// A rule named by a request matches only its query id. Otherwise the record name or "*" must
// match, and every member the rule sets must exist. For a timer, its counted member must exist,
// and so must its limit when that limit is a member name.
bool LifeRule::Applies(const Store& s) const {
  if (query != 0) return s.query->func_id == query;
  if (family != "*" && family != s.query->record->name) return false;
  // "*" reaches the families that have every member the rule names.
  for (const auto& [member, value] : sets)
    if (s.Find(member) == nullptr) return false;
  // A limit starting with a digit or '-' is taken as a number and not looked up as a member.
  if (timer && (s.Find(member) == nullptr || (!until.empty() && !std::isdigit(static_cast<unsigned char>(until[0])) &&
                                              until[0] != '-' && s.Find(until) == nullptr)))
    return false;
  return true;
}

bool Lifecycle::Load(const std::string& path, const State& state, std::string& error) {
  FileLines lines(path);
  if (!lines.opened()) {
    error = path + ": cannot read the file";
    return false;
  }
  path_ = path;
  rules_.clear();
  std::istringstream in;
  std::string word;
  while (lines.NextRule(in, word)) {
    const auto fail = [&](const std::string& why) {
      error = lines.Error(why);
      return false;
    };
    LifeRule rule;
    rule.where = lines.where();
    rule.family = word;
    // A word that is neither "*" nor a kept record name is tried as a request; the rule then keeps
    // the query id of the family that request belongs to.
    if (word != "*") {
      bool record_name = false;
      for (const Store& s : state.stores()) record_name = record_name || word == s.query->record->name;
      if (!record_name) {
        std::int32_t func = 0;
        Op op{};
        const Store* s = ResolveFunction(word, func) ? state.Classify(func, op) : nullptr;
        if (s == nullptr) return fail("\"" + word + "\" names no kept family (a record name, a request of one, or *)");
        rule.query = s->query->func_id;
      }
    }
    if (!(in >> word)) return fail("the rule has no transition (add, run, stop, end or every)");
    if (word == "every") {
      rule.timer = true;
      std::string period, step, until;
      if (!(in >> period) || !Seconds(period, rule.ms)) return fail("\"every\" needs a period in seconds (at least 0.01)");
      if (!(in >> step)) return fail("\"every\" needs MEMBER+=STEP");
      const std::size_t plus = step.find("+=");
      if (plus == std::string::npos || plus == 0) return fail("\"every\" needs MEMBER+=STEP, not \"" + step + "\"");
      rule.member = step.substr(0, plus);
      rule.step = step.substr(plus + 2);
      char* end = nullptr;
      // The parse only validates the step; it stays text and is read again at each Step.
      std::strtod(rule.step.c_str(), &end);
      if (rule.step.empty() || *end != '\0') return fail("the step \"" + rule.step + "\" is not a number");
      // After the step only "until X" may follow, and nothing after X.
      if (in >> word) {
        if (word != "until" || !(in >> rule.until)) return fail("after the step comes \"until MEMBER\" or \"until NUMBER\"");
        if (in >> word) return fail("unexpected \"" + word + "\" after the limit");
      }
    } else {
      constexpr std::pair<const char*, Op> kOps[] = {{"add", Op::kAdd}, {"run", Op::kRun}, {"stop", Op::kStop}, {"end", Op::kEnd}};
      const auto op = std::find_if(std::begin(kOps), std::end(kOps), [&](const auto& o) { return word == o.first; });
      if (op == std::end(kOps)) return fail("unknown transition \"" + word + "\" (add, run, stop, end or every)");
      rule.on = op->second;
      while (in >> word) {
        const std::size_t eq = word.find('=');
        // An empty value (MEMBER=) passes here and is left for ParseMember to judge.
        if (eq == std::string::npos || eq == 0) return fail("\"" + word + "\" is not MEMBER=VALUE");
        rule.sets.emplace_back(word.substr(0, eq), word.substr(eq + 1));
      }
      if (rule.sets.empty()) return fail("the transition sets nothing (MEMBER=VALUE ...)");
    }
    // Every member and value checked against each family the rule reaches, the way the state file
    // is; "*" passes over the families that lack a member it names.
    bool reaches = false;
    // Only a plain "*" skips families that lack a named member; a record name or request refuses
    // on a missing member.
    const bool all = rule.family == "*" && rule.query == 0;
    std::string why;
    for (const Store& s : state.stores()) {
      if (rule.query != 0 ? s.query->func_id != rule.query : (!all && rule.family != s.query->record->name)) continue;
      const auto check = [&]() -> int {  // 1 reached, 0 passed over, -1 refused (why)
        // Values are parsed into a zeroed scratch record of the family's size, so a bad value
        // fails the load instead of a later Apply.
        std::vector<unsigned char> scratch(s.query->record->size, 0);
        const auto missing = [&](const std::string& member) {
          why = member + ": " + s.query->record->name + " has no such member";
          return all ? 0 : -1;
        };
        for (const auto& [member, value] : rule.sets) {
          const Member* m = s.Find(member);
          if (m == nullptr) return missing(member);
          if (!ParseMember(*m, value, scratch.data(), why)) return why = member + ": " + why, -1;
        }
        if (!rule.timer) return 1;
        const Member* m = s.Find(rule.member);
        if (m == nullptr) return missing(rule.member);
        if (!Numeric(*m)) return why = rule.member + ": only an integer or a real member can count", -1;
        if (rule.until.empty()) return 1;
        const Member* limit = s.Find(rule.until);
        // A limit that is not a member must parse as the counted member's type; if it does not, it
        // is reported as a missing member.
        if (limit == nullptr && !ParseMember(*m, rule.until, scratch.data(), why)) return missing(rule.until);
        if (limit != nullptr && !Numeric(*limit)) return why = rule.until + ": only an integer or a real member can be a limit", -1;
        return 1;
      };
      const int result = check();
      // One refusal fails the whole file.
      if (result < 0) return fail(why);
      reaches = reaches || result > 0;
    }
    // Even a "*" rule must reach at least one family.
    if (!reaches) return fail("no kept family has every member this rule names");
    rules_.push_back(std::move(rule));
  }
  return true;
}

// Every matching transition rule applies in file order, so a later rule setting the same member
// overwrites an earlier one.
bool Lifecycle::Apply(const Store& s, Op op, unsigned char* record) const {
  bool applied = false;
  for (const LifeRule& rule : rules_) {
    if (rule.timer || rule.on != op || !rule.Applies(s)) continue;
    for (const auto& [member, value] : rule.sets) {
      std::string reason;
      // The parse result is ignored because load already parsed this value for this family.
      ParseMember(*s.Find(member), value, record, reason);  // checked at load
    }
    applied = true;
  }
  return applied;
}

const LifeRule* Lifecycle::Timer(const Store& s) const {
  // The most particular timer wins: a request's family, a record name, then "*".
  const LifeRule* best = nullptr;
  int rank = -1;
  for (const LifeRule& rule : rules_) {
    if (!rule.timer || !rule.Applies(s)) continue;
    const int r = rule.query != 0 ? 2 : rule.family != "*" ? 1 : 0;
    // The strict comparison keeps the first rule in file order among rules of equal rank.
    if (r > rank) best = &rule, rank = r;
  }
  return best;
}

// With member 9, step 2 and limit 10, v is 11, which is at least 10, so the member is set to 10
// and the order ends. A negative step counts down, and the test becomes v <= cap.
bool Lifecycle::Step(const Store& s, const LifeRule& rule, unsigned char* record) const {
  const Member& m = *s.Find(rule.member);
  double v = ValueOf(m, record) + std::strtod(rule.step.c_str(), nullptr);
  bool reached = false;
  if (!rule.until.empty()) {
    const Member* limit = s.Find(rule.until);
    // A member limit is read from the same record at each tick, so it can change between ticks.
    const double cap = limit != nullptr ? ValueOf(*limit, record) : std::strtod(rule.until.c_str(), nullptr);
    // A zero step counts as upward.
    const bool up = std::strtod(rule.step.c_str(), nullptr) >= 0;
    if (up ? v >= cap : v <= cap) v = cap, reached = true;
  }
  SetValue(m, record, v);
  return reached;
}

}  // namespace counterpart
