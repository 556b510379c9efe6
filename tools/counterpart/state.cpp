/*
 * Keeps, for each user, the records that clients add, update, delete, run and stop, and answers
 * those requests from them. The constructor finds every query handler whose record belongs to a
 * kept family. It builds a Store from that handler's request and answer members and its state
 * push. It then maps each operation's function id (the query id plus the family's offset) to that
 * Store and Op in targets_. Handle sends a request through targets_ to the entries in
 * users_[user][query id] and writes answers and pushes into out. Tick moves running entries
 * forward on the lifecycle's timer. Save and Load write and read the same entries as a
 * tab-separated file, and changed_ records edits until TakeChanged clears it.
 */
#include "state.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "lifecycle.h"

namespace counterpart {
namespace {

using tarnel::Handler;
using tarnel::Member;
using tarnel::MemberKind;
using tarnel::Shape;

// Which records the counterpart keeps, and where each operation's identifier lies relative to the
// family's query. The record name says the family; the first matching suffix wins.
struct Offsets {
  std::int8_t add, upt, del, run, stop, end, add_and_run, del_group;  // 0: the family has no such request
};
// Offsets are added to the query's function id: with a query id of 500, kRegular puts Add at 497,
// Run at 501 and AddAndRun at 504.
constexpr Offsets kRegular{-3, -2, -1, 1, 2, 3, 4, 0};
constexpr Offsets kPositions{-3, 2, -1, 1, -2, 0, 3, 0};    // Add, Stop, Del, Qry, Run, Upt, AddAndRun
constexpr Offsets kConditions{-3, 3, -1, 0, -2, 0, 0, 0};   // Add, Cancel (a stop), Del, Qry, the limits, Upt
constexpr Offsets kBaskets{-3, -2, -1, 0, 0, 0, 0, 1};      // Add, Upt, Del, Qry, DelGroup (global store)
constexpr Offsets kInstruments{-3, -2, -1, 0, 0, 0, 0, 0};  // Add, Upt, Del, Qry
constexpr Offsets kCombOrders{-3, -2, -1, 1, 2, 0, 0, 0};   // Add, Upt, Del, Qry, Run, Stop (Manual: not kept)
struct Family {
  std::string_view suffix;
  const Offsets* offsets;  // null: not kept
  Naming naming = Naming::kKey;
  std::size_t key = 1;     // the members that name a row (what Del carries)
  bool del_whole = false;  // Del carries the whole record, not only its key members
};
// FamilyOf takes the first suffix that matches, so "S02CombOrderRecord" must stay ahead of
// "CombOrderRecord", and every longer "...OrderRecord" name ahead of "OrderRecord".
constexpr Family kFamilies[] = {
    {"SpotBasketRow", &kBaskets, Naming::kBasket, 2},
    {"S02CombOrderRecord", nullptr},  // only fired by hand and queried: nothing is added
    {"CombOrderRecord", &kCombOrders, Naming::kNamed, 1},
    {"CondOrderRecord", &kConditions},
    {"PosManRecord", &kPositions},
    {"S02InstrumentRecord", &kInstruments, Naming::kKey, 2},  // flag and code, as Add and Del send them
    {"InstrumentRecord", &kInstruments},
    {"FeeParamRecord", &kInstruments, Naming::kKey, 2},
    {"AcctCommandRecord", &kInstruments, Naming::kKey, 2, true},  // by flag and name, Del as Add
    {"UserDefineMsgRecord", &kInstruments},
    {"OrderRecord", &kRegular},
    {"GridTradeRecord", &kRegular},
    {"AutoDebtRecord", &kRegular},
    {"TwapRecord", &kRegular},
    {"TwapPlusRecord", &kRegular},
    {"TpovRecord", &kRegular},
};

// Compares the end of the record name with each suffix; null when none matches.
const Family* FamilyOf(std::string_view record) {
  for (const Family& f : kFamilies)
    if (record.size() >= f.suffix.size() && record.substr(record.size() - f.suffix.size()) == f.suffix) return &f;
  return nullptr;
}

// Stores keep only non-chunk members, so positions in their request and answer lists are counted
// over those alone.
std::vector<Member> WithoutChunks(std::span<const Member> members) {
  std::vector<Member> out;
  for (const Member& m : members)
    if (m.kind != MemberKind::kChunk) out.push_back(m);
  return out;
}

// The lowest of the first 16 kind bits that is set: kinds with bits 2 and 3 set give 2; no bit set
// gives 1.
int KindOf(const Handler& h) {
  for (int k = 0; k < 16; ++k)
    if (h.kinds & tarnel::KindBit(k)) return k;
  return 1;
}

// ":#:"-preceded fields of the members, one at a time so that no chunk limit applies.
std::string Format(const std::vector<unsigned char>& record, const std::vector<Member>& members) {
  std::string out;
  for (const Member& m : members) tarnel::AppendRecord(out, record.data(), std::span<const Member>(&m, 1));
  return out;
}

// Answer bodies are "Y:#:" or "N:#:" followed by the text.
std::string Ok(std::string_view text = "ok") { return "Y:#:" + std::string(text); }
std::string Refusal(std::string_view reason) { return "N:#:" + std::string(reason); }

// The state file escapes what would break its lines and columns.
std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// The inverse of Escape: a trailing lone backslash or an unknown escape such as "\x" makes it
// return false.
bool Unescape(std::string_view s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out.push_back(s[i]);
      continue;
    }
    if (++i == s.size()) return false;
    switch (s[i]) {
      case '\\': out.push_back('\\'); break;
      case 't': out.push_back('\t'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      default: return false;
    }
  }
  return true;
}

// Load requires exactly this as the file's first line.
constexpr std::string_view kStateHeader = "tarnel-counterpart state 1";
// The only states Load accepts; Handle sets only these.
constexpr std::string_view kStates[] = {"added", "running", "stopped", "ended"};

}  // namespace

const char* OpName(Op op) {
  // Indexed by the Op's value, so these names must follow the enum's order.
  constexpr const char* kNames[] = {"Add", "Upt", "Del", "Qry", "Run", "Stop", "End", "AddAndRun", "DelGroup"};
  return kNames[static_cast<int>(op)];
}

const Member* Store::Find(std::string_view member) const {
  // Members without a name are skipped.
  for (const Member& m : answer)
    if (m.name != nullptr && member == m.name) return &m;
  return nullptr;
}

// Writes one member at its offset in record from its text, or returns false with a reason.
bool ParseMember(const Member& m, std::string_view text, unsigned char* record, std::string& reason) {
  unsigned char* at = record + m.offset;
  const std::string copy(text);
  char* end = nullptr;
  switch (m.kind) {
    case MemberKind::kText:
      // The width counts the closing zero: a member of width 9 takes at most 8 bytes, and the rest
      // of it is zeroed.
      if (text.size() >= m.width) {
        reason = "a text of " + std::to_string(text.size()) + " bytes does not fit its " +
                 std::to_string(m.width - 1);
        return false;
      }
      std::memset(at, 0, m.width);
      std::memcpy(at, text.data(), text.size());
      return true;
    case MemberKind::kChar:
      if (text.size() > 1) {
        reason = "\"" + copy + "\" is not one character";
        return false;
      }
      *at = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
      return true;
    case MemberKind::kCode:
    case MemberKind::kInt: {
      errno = 0;
      const long long v = copy.empty() ? 0 : std::strtoll(copy.c_str(), &end, 10);
      // A code takes -128 to 255 in one byte, so -1 and 255 store the same byte.
      const long long lo = m.kind == MemberKind::kCode ? -128 : INT32_MIN;
      const long long hi = m.kind == MemberKind::kCode ? 255 : INT32_MAX;
      // Empty text and leading whitespace, which strtoll would skip, are refused, and errno
      // catches values beyond long long.
      if (copy.empty() || *end != '\0' || errno != 0 || v < lo || v > hi || std::isspace(static_cast<unsigned char>(copy[0]))) {
        reason = "\"" + copy + "\" is not an integer from " + std::to_string(lo) + " to " + std::to_string(hi);
        return false;
      }
      if (m.kind == MemberKind::kCode) *at = static_cast<unsigned char>(v);
      else {
        const std::int32_t i = static_cast<std::int32_t>(v);
        std::memcpy(at, &i, sizeof i);
      }
      return true;
    }
    case MemberKind::kReal: {
      const double v = copy.empty() ? 0 : std::strtod(copy.c_str(), &end);
      if (copy.empty() || *end != '\0' || std::isspace(static_cast<unsigned char>(copy[0]))) {
        reason = "\"" + copy + "\" is not a number";
        return false;
      }
      std::memcpy(at, &v, sizeof v);
      return true;
    }
    case MemberKind::kChunk:
      return true;
  }
  return true;
}

std::string FormatMember(const Member& m, const unsigned char* record) {
  std::string one;
  tarnel::AppendRecord(one, record, std::span<const Member>(&m, 1));
  // AppendRecord puts ":#:" before the field, and the first three characters drop it.
  return one.substr(3);
}

State::State() {
  const auto all = tarnel::AllHandlers();
  std::vector<std::pair<const Handler*, const Family*>> found;
  for (const Handler* h : all) {
    // Only query-row handlers that name a record can start a store.
    if ((h->shape != Shape::kQueryRow && h->shape != Shape::kQueryRow2) || h->record == nullptr) continue;
    const Family* f = FamilyOf(h->record->name);
    if (f == nullptr || f->offsets == nullptr || h->record->request.empty()) continue;
    found.emplace_back(h, f);
  }
  stores_.reserve(found.size());
  for (const auto& [q, f] : found) {
    Store s{q, nullptr, f->naming, f->key, f->key, WithoutChunks(q->record->request),
            WithoutChunks(q->record->answer), {}};
    // Del walks its fields in steps of the key's member count, or of the whole request for
    // families whose Del carries full records.
    if (f->del_whole) s.del_stride = s.request.size();
    // The state push is the nearest push of this record after the query, before the next family
    // that queries the same record begins (S01's combination orders push from a later block of slots).
    std::uint16_t end = UINT16_MAX;
    for (const auto& [other, family] : found)
      if (other->record == q->record && other->slot > q->slot) end = std::min(end, other->slot);
    for (const Handler* h : all) {
      if ((h->shape != Shape::kRecord && h->shape != Shape::kRecord2) || h->record != q->record ||
          h->slot <= q->slot || h->slot >= end)
        continue;
      // Of the record pushes between the query and end, the lowest slot wins.
      if (s.push == nullptr || h->slot < s.push->slot) s.push = h;
    }
    stores_.push_back(std::move(s));
  }
  // Pointers into stores_ are taken only after it is filled, so they stay valid.
  for (Store& s : stores_) {
    by_query_[s.query->func_id] = &s;
    targets_[s.query->func_id] = {&s, Op::kQry};
    s.ops.emplace_back(s.query->func_id, Op::kQry);
    const Offsets& o = *FamilyOf(s.query->record->name)->offsets;
    const std::pair<std::int8_t, Op> ops[] = {{o.add, Op::kAdd},         {o.upt, Op::kUpt},
                                              {o.del, Op::kDel},         {o.run, Op::kRun},
                                              {o.stop, Op::kStop},       {o.end, Op::kEnd},
                                              {o.add_and_run, Op::kAddAndRun}, {o.del_group, Op::kDelGroup}};
    for (const auto& [offset, op] : ops) {
      if (offset == 0) continue;
      // An offset of -3 from a query id of 500 gives 497.
      const std::int32_t id = s.query->func_id + offset;
      // Only identifiers the library answers as an acknowledged operation of this family.
      const Handler* h = tarnel::FindHandler(id, KindOf(*s.query));
      if (h == nullptr || (h->shape != Shape::kAckText && h->shape != Shape::kAck)) continue;
      targets_[id] = {&s, op};
      s.ops.emplace_back(id, op);
    }
  }
}

State::~State() = default;

// Orders already running keep their next tick and follow the new timers after it.
void State::SetLifecycle(std::shared_ptr<const Lifecycle> lifecycle) { lifecycle_ = std::move(lifecycle); }

// Whether anything changed since the last call; the flag is cleared either way.
bool State::TakeChanged() { return std::exchange(changed_, false); }

// Null for ids that are not kept, and op is then left as it was.
const Store* State::Classify(std::int32_t func, Op& op) const {
  const auto t = targets_.find(func);
  if (t == targets_.end()) return nullptr;
  op = t->second.op;
  return t->second.store;
}

// Binds Add, AddAndRun and Run of non-basket stores. Run names the entry by its first field; the
// add operations build the key from the record. False when the key comes out empty.
bool State::BindingOf(const Request& r, Binding& out) const {
  Op op{};
  const Store* s = Classify(r.func, op);
  if (s == nullptr || s->naming == Naming::kBasket || (op != Op::kRun && op != Op::kAddAndRun && op != Op::kAdd))
    return false;
  const auto fields = Fields(r.body);
  out.user = r.user();
  out.query = s->query->func_id;
  out.key = op == Op::kRun ? std::string(fields[0]) : Key(*s, Read(*s, fields, 0, s->request.size()));
  return !out.key.empty();
}

// Stop, End and Del of non-basket stores. A key of several members is rebuilt from the first
// fields; any other key is the first field as sent. The key may be empty.
bool State::Ends(const Request& r, Binding& out) const {
  Op op{};
  const Store* s = Classify(r.func, op);
  if (s == nullptr || s->naming == Naming::kBasket || (op != Op::kStop && op != Op::kEnd && op != Op::kDel))
    return false;
  const auto fields = Fields(r.body);
  out.user = r.user();
  out.query = s->query->func_id;
  out.key = s->naming == Naming::kKey && s->key > 1 ? Key(*s, Read(*s, fields, 0, s->key)) : std::string(fields[0]);
  return true;
}

// The first entry with the key decides: added or running counts as alive, stopped or ended does
// not.
bool State::Alive(const Binding& b) const {
  const auto u = users_.find(b.user);
  if (u == users_.end()) return false;
  const auto q = u->second.find(b.query);
  if (q == u->second.end()) return false;
  for (const Entry& e : q->second)
    if (e.key == b.key) return e.state == "running" || e.state == "added";
  return false;
}

// A zeroed record filled from the fields starting at from, matched to the first count request
// members. When fewer fields remain, only those are passed, and from past the end leaves every
// byte zero.
std::vector<unsigned char> State::Read(const Store& s, const std::vector<std::string_view>& fields, std::size_t from,
                                       std::size_t count) const {
  std::vector<unsigned char> record(s.query->record->size, 0);
  if (from < fields.size())
    tarnel::FillRecord(record.data(), std::span<const Member>(s.request.data(), std::min(count, s.request.size())),
                       std::span<const std::string_view>(fields.data() + from, std::min(count, fields.size() - from)));
  return record;
}

// Joins the key members' text with ":#:": a flag "1" and a code "600000" give "1:#:600000".
std::string State::Key(const Store& s, const std::vector<unsigned char>& record) const {
  std::string key;
  for (std::size_t i = 0; i < s.key && i < s.request.size(); ++i) {
    if (i > 0) key += ":#:";
    key += FormatMember(s.request[i], record.data());
  }
  // A key of empty members names nothing.
  return key.find_first_not_of(":#") == std::string::npos ? std::string() : key;
}

std::string State::PushOf(const Store& s, const Entry& e, const std::vector<std::string>& header) const {
  Request r;
  r.header = header;
  // Pushes of kRecord2 shape carry the entry's key before the fields; others drop the body's
  // leading ":#:".
  const std::string name = s.push->shape == Shape::kRecord2 ? e.key : std::string();
  const std::string body = Format(e.record, s.answer);
  return Push(r, s.push->func_id, KindOf(*s.push), s.push->shape == Shape::kRecord2 ? name + body : body.substr(3));
}

// Returns whether the lifecycle changed the record, and false when there is no lifecycle.
bool State::Transition(const Store& s, Entry& e, Op op, std::chrono::steady_clock::time_point now) {
  if (op == Op::kAddAndRun) {
    const bool added = Transition(s, e, Op::kAdd, now);
    // Run is evaluated first in the expression, so it always follows Add even when Add changed the
    // record.
    return Transition(s, e, Op::kRun, now) || added;
  }
  // A run's first step is one full timer period away, or due at once when the store has no timer.
  if (op == Op::kRun) e.next = now + std::chrono::milliseconds(lifecycle_ && lifecycle_->Timer(s) ? lifecycle_->Timer(s)->ms : 0);
  return lifecycle_ != nullptr && lifecycle_->Apply(s, op, e.record.data());
}

bool State::Handle(const Request& r, std::vector<std::string>& out) {
  const auto t = targets_.find(r.func);
  // False leaves the request to other handlers.
  if (t == targets_.end()) return false;
  const Store& s = *t->second.store;
  const Op op = t->second.op;
  // operator[] creates the user's and query's containers on first use, even for a query.
  Entries& entries = users_[r.user()][s.query->func_id];
  const std::vector<std::string_view> fields = Fields(r.body);
  const auto now = std::chrono::steady_clock::now();
  // Baskets carry the basket name first; their rows follow it.
  const bool basket = s.naming == Naming::kBasket;
  // A basket's name is the first field; its rows start at the second.
  const std::string group = basket ? std::string(fields[0]) : std::string();
  const std::size_t from = basket ? 1 : 0;

  const auto find = [&](const std::string& key) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const Entry& e) { return e.group == group && e.key == key; });
  };
  const auto push = [&](const Entry& e) {
    if (s.push != nullptr) out.push_back(PushOf(s, e, r.header));
  };
  const auto answer = [&](const std::string& body) { out.push_back(Answer(r, 1, 1, body)); };

  switch (op) {
    case Op::kQry: {
      std::vector<const Entry*> rows;
      for (const Entry& e : entries)
        if (!basket || group.empty() || e.group == group) rows.push_back(&e);
      // No rows: a single "Y" answer with a total of 0.
      if (rows.empty()) out.push_back(Answer(r, 0, 0, "Y"));
      const int total = static_cast<int>(rows.size());
      for (int i = 0; i < total; ++i) {
        const Entry& e = *rows[static_cast<std::size_t>(i)];
        // Named rows answer with their name after the "Y", and basket rows with their basket name.
        const std::string name = basket ? ":#:" + e.group : s.naming == Naming::kNamed ? ":#:" + e.key : std::string();
        out.push_back(Answer(r, total, i + 1, "Y" + name + Format(e.record, s.answer)));
      }
      return true;
    }
    case Op::kAdd:
    case Op::kAddAndRun:
    case Op::kUpt: {
      // A named update carries the name first, then the members it changes.
      const bool named_update = op == Op::kUpt && s.naming == Naming::kNamed;
      const std::size_t first = named_update ? 1 : from;
      const std::size_t width = s.request.size();
      // Fee parameters travel several to a message, each with all its members.
      const std::size_t count = std::max<std::size_t>(1, (fields.size() - first) / width);
      std::vector<std::pair<std::string, std::vector<unsigned char>>> records;
      // Every record is checked before any is stored, so a refused message changes nothing.
      for (std::size_t i = 0; i < count; ++i) {
        std::vector<unsigned char> record = Read(s, fields, first + i * width, width);
        const std::string key = named_update ? std::string(fields[0]) : Key(s, record);
        if (key.empty() || (basket && group.empty())) {
          answer(Refusal("empty key"));
          return true;
        }
        const bool known = find(key) != entries.end();
        if (op == Op::kUpt && !known) {
          answer(Refusal("unknown key " + key));
          return true;
        }
        if (op != Op::kUpt && known) {
          answer(Refusal("key " + key + " exists"));
          return true;
        }
        records.emplace_back(key, std::move(record));
      }
      std::vector<std::size_t> moved;  // pushed after the answer (by index: the vector may grow)
      for (auto& [key, record] : records) {
        if (op == Op::kUpt) {
          // What the update does not carry (the server's own members) stays as it was.
          Entry& e = *find(key);
          // Only the members the message carries are overwritten.
          const std::size_t sent = std::min(width, fields.size() - first);
          tarnel::FillRecord(e.record.data(), std::span<const Member>(s.request.data(), sent),
                             std::span<const std::string_view>(fields.data() + first, sent));
          continue;
        }
        // The request's header is kept for later pushes of this entry.
        entries.push_back(Entry{group, key, op == Op::kAddAndRun ? "running" : "added", std::move(record), r.header, {}});
        // An entry is pushed only when the lifecycle changed it or it starts out running.
        if (Transition(s, entries.back(), op, now) || op == Op::kAddAndRun) moved.push_back(entries.size() - 1);
      }
      changed_ = true;
      // Named families answer an add with the new entry's name.
      answer(s.naming == Naming::kNamed && op != Op::kUpt ? Ok(records.front().first) : Ok());
      for (const std::size_t i : moved) push(entries[i]);
      return true;
    }
    case Op::kDelGroup:
    case Op::kDel: {
      // DelGroup, or the basket name alone, erases every row of that basket; if none existed, the
      // request is refused.
      if (basket && (op == Op::kDelGroup || fields.size() <= 1)) {  // the name alone: the whole basket
        const auto n = std::erase_if(entries, [&](const Entry& e) { return e.group == group; });
        answer(n > 0 ? Ok() : Refusal("unknown basket " + group));
        changed_ = changed_ || n > 0;
        return true;
      }
      std::vector<std::string> keys;
      if (s.naming == Naming::kKey && s.key > 1) {
        // With a key of 2 members, a stride of 2 and 6 fields, three keys are read.
        for (std::size_t i = from; i + s.key <= fields.size(); i += s.del_stride)
          keys.push_back(Key(s, Read(s, fields, i, s.key)));
      } else if (basket) {
        keys.push_back(Key(s, Read(s, fields, from, s.key)));
      } else {
        keys.emplace_back(fields[0]);
      }
      // No complete key yields one empty key, which is refused below.
      if (keys.empty()) keys.emplace_back();
      // Every key is checked before any is erased, so one unknown key deletes nothing.
      for (const std::string& key : keys)
        if (key.empty() || find(key) == entries.end()) {
          answer(Refusal("unknown key " + key));
          return true;
        }
      for (const std::string& key : keys) entries.erase(find(key));
      changed_ = true;
      answer(Ok());
      return true;
    }
    case Op::kRun:
    case Op::kStop:
    case Op::kEnd: {
      // Run, Stop and End name the entry by their first field.
      const std::string key(fields[0]);
      const auto it = find(key);
      if (it == entries.end()) {
        answer(Refusal("unknown key " + key));
        return true;
      }
      // The state is set here even when the lifecycle does nothing.
      it->state = op == Op::kRun ? "running" : op == Op::kStop ? "stopped" : "ended";
      // Later pushes from Tick use the header of the Run that started the entry.
      if (op == Op::kRun) it->header = r.header;
      Transition(s, *it, op, now);
      changed_ = true;
      answer(Ok());
      push(*it);
      return true;
    }
  }
  return false;
}

// Each running entry that is due takes one lifecycle step and is due again one timer period later.
// A step that reports the end makes the entry "ended" and applies End. Each stepped entry adds a
// push for its user to out when the store has one.
void State::Tick(std::chrono::steady_clock::time_point now, std::vector<std::pair<std::string, std::string>>& out) {
  if (!lifecycle_) return;
  for (auto& [user, stores] : users_)
    for (auto& [query, entries] : stores) {
      const Store& s = *by_query_.at(query);
      const LifeRule* timer = lifecycle_->Timer(s);
      if (timer == nullptr) continue;
      for (Entry& e : entries) {
        // Entries loaded from a state file keep a default next, the clock's epoch, so they are due
        // at the first tick.
        if (e.state != "running" || e.next > now) continue;
        // An order loaded running from a state file goes on where it was; its pushes need only the
        // user (a push carries no platform the front end reads).
        if (e.header.size() != 8) e.header = {user, "0", "1", "1", "1", "0", "127.0.0.1", ""};
        e.next = now + std::chrono::milliseconds(timer->ms);
        if (lifecycle_->Step(s, *timer, e.record.data())) {
          e.state = "ended";
          lifecycle_->Apply(s, Op::kEnd, e.record.data());
        }
        changed_ = true;
        if (s.push != nullptr) out.emplace_back(user, PushOf(s, e, e.header));
      }
    }
}

// The earliest next of running entries in stores with a timer; time_point::max() when there is
// none or no lifecycle.
std::chrono::steady_clock::time_point State::NextTick() const {
  auto next = std::chrono::steady_clock::time_point::max();
  if (!lifecycle_) return next;
  for (const auto& [user, stores] : users_)
    for (const auto& [query, entries] : stores) {
      if (lifecycle_->Timer(*by_query_.at(query)) == nullptr) continue;
      for (const Entry& e : entries)
        if (e.state == "running") next = std::min(next, e.next);
    }
  return next;
}

// Includes users who have only queried, since Handle creates their containers.
std::vector<std::string> State::Users() const {
  std::vector<std::string> out;
  for (const auto& [user, stores] : users_) out.push_back(user);
  return out;
}

// One line per entry: query id, record name, the basket name and a slash when there is one, the
// key and the state; none for an unknown user.
std::vector<std::string> State::Describe(const std::string& user) const {
  std::vector<std::string> out;
  const auto u = users_.find(user);
  if (u == users_.end()) return out;
  for (const auto& [query, entries] : u->second)
    for (const Entry& e : entries)
      out.push_back(std::to_string(query) + " " + by_query_.at(query)->query->record->name + " " +
                    (e.group.empty() ? "" : e.group + "/") + e.key + " " + e.state);
  return out;
}

// One line per record: user, query id, state, basket name, then the record's fields in answer
// order joined by ":#:", the columns separated by tabs. Lines starting with '#' are comments.
bool State::Save(const std::string& path, std::string& error) const {
  // The whole file is written beside path first and then renamed over it, so path is replaced only
  // after every line is written.
  const std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << kStateHeader << '\n';
    for (const auto& [user, stores] : users_)
      for (const auto& [query, entries] : stores)
        for (const Entry& e : entries)
          f << Escape(user) << '\t' << query << '\t' << e.state << '\t' << Escape(e.group) << '\t'
            << Escape(Format(e.record, by_query_.at(query)->answer).substr(3)) << '\n';
    f.flush();
    if (!f) {
      error = "cannot write " + tmp;
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) error = "cannot replace " + path + ": " + ec.message();
  return !ec;
}

bool State::Load(const std::string& path, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = "cannot read the file";
    return false;
  }
  // Everything is parsed into loaded and moved into users_ only at the end, so any failing line
  // leaves the current state untouched.
  decltype(users_) loaded;
  bool seen_header = false;
  std::string line;
  for (int number = 1; std::getline(f, line); ++number) {
    // Strips the carriage return from lines that end in CRLF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (number == 1) {
      seen_header = true;
      if (line != kStateHeader) return fail("not a state file (the first line must be \"" + std::string(kStateHeader) + "\")");
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    // The line is split at every tab; exactly five columns are accepted.
    for (std::size_t pos = 0;;) {
      const std::size_t tab = line.find('\t', pos);
      cols.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
      if (tab == std::string::npos) break;
      pos = tab + 1;
    }
    if (cols.size() != 5) return fail("expected 5 tab-separated columns, found " + std::to_string(cols.size()));
    Entry e;
    std::string user, fields_text;
    if (!Unescape(cols[0], user) || user.empty()) return fail("bad user name");
    char* end = nullptr;
    const long query = std::strtol(cols[1].c_str(), &end, 10);
    const auto store = by_query_.find(static_cast<std::int32_t>(query));
    // The whole column must be a number that is the query id of a kept store.
    if (cols[1].empty() || *end != '\0' || store == by_query_.end())
      return fail("\"" + cols[1] + "\" is not the query identifier of a kept family");
    const Store& s = *store->second;
    if (std::find(std::begin(kStates), std::end(kStates), cols[2]) == std::end(kStates))
      return fail("unknown state \"" + cols[2] + "\"");
    e.state = cols[2];
    const bool basket = s.naming == Naming::kBasket;
    if (!Unescape(cols[3], e.group) || (basket && e.group.empty()) || (!basket && !e.group.empty()))
      return fail(basket ? "a basket row needs its basket name" : "only basket rows have a basket name");
    if (!Unescape(cols[4], fields_text)) return fail("bad escape in the record");
    const std::vector<std::string_view> fields = Fields(fields_text);
    // There must be exactly one field for each answer member.
    if (fields.size() != s.answer.size())
      return fail("the record has " + std::to_string(fields.size()) + " fields, " + s.query->record->name + " has " +
                  std::to_string(s.answer.size()));
    e.record.assign(s.query->record->size, 0);
    // Every value as its member's type, whole: a hand-edited file is taken as written or not at all.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string reason;
      if (!ParseMember(s.answer[i], fields[i], e.record.data(), reason))
        return fail(std::string(s.answer[i].name ? s.answer[i].name : "member " + std::to_string(i + 1)) + ": " + reason);
    }
    // The key is rebuilt from the parsed record rather than read from the file.
    e.key = Key(s, e.record);
    Entries& entries = loaded[user][s.query->func_id];
    if (e.key.empty()) return fail("the record has an empty key");
    // The same key may appear once per user, query and basket.
    for (const Entry& other : entries)
      if (other.group == e.group && other.key == e.key) return fail("key " + e.key + " appears twice");
    entries.push_back(std::move(e));
  }
  if (!seen_header) {
    error = "line 1: not a state file (it is empty)";
    return false;
  }
  users_ = std::move(loaded);
  return true;
}

}  // namespace counterpart
