// The order lifecycle as data: what each transition sets in a kept record and what a timer does
// while an order runs. A lifecycle file holds one rule a line:
//     FAMILY add|run|stop|end MEMBER=VALUE ...
//     FAMILY every SECONDS MEMBER+=STEP [until MEMBER|NUMBER]
// FAMILY is "*" (every kept family that has the members named), a record name such as
// S13TwapOrderRecord, or a request of the family (an export name or a function id). A timer that
// reaches its limit ends the order as an End request would.
#pragma once

#include <string>
#include <vector>

#include "state.h"

namespace counterpart {

struct LifeRule {
  std::string family;       // "*", a record name, or empty with `query` set
  std::int32_t query = 0;   // the family's query id when named by a request
  bool timer = false;
  Op on = Op::kRun;         // transition rules
  std::vector<std::pair<std::string, std::string>> sets;  // member, value
  int ms = 0;               // timer: period
  std::string member, step, until;  // timer: member += step until member/number
  std::string where;        // file:line
  bool Applies(const Store& s) const;
};

class Lifecycle {
 public:
  // Reads a lifecycle file against the kept families; false with "FILE:LINE: reason".
  bool Load(const std::string& path, const State& state, std::string& error);

  // Sets what the transition's rules say; true when a rule applied.
  bool Apply(const Store& s, Op op, unsigned char* record) const;
  // The timer of a family, or null.
  const LifeRule* Timer(const Store& s) const;
  // One tick of the timer; true when the member reached its limit (the order ends).
  bool Step(const Store& s, const LifeRule& rule, unsigned char* record) const;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<LifeRule> rules_;
};

}  // namespace counterpart
