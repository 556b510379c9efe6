#include "state.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace counterpart {
namespace {

using tarnel::Handler;
using tarnel::Member;
using tarnel::MemberKind;
using tarnel::Shape;

// Which records the counterpart keeps, and where each operation's identifier lies relative to the
// family's query. The record name says the family; the first matching suffix wins. Combination
// orders are not kept: their update carries a name and part of the record.
struct Offsets {
  std::int8_t add, upt, del, run, stop, end, add_and_run;  // 0: the family has no such request
};
constexpr Offsets kRegular{-3, -2, -1, 1, 2, 3, 4};
constexpr Offsets kPositions{-3, 2, -1, 1, -2, 0, 3};  // Add, Stop, Del, Qry, Run, Upt, AddAndRun
constexpr Offsets kConditions{-3, 0, -1, 0, -2, 0, 0};  // Add, Cancel (a stop), Del, Qry
constexpr Offsets kBaskets{-3, -2, -1, 0, 0, 0, 0};     // Add, Upt, Del, Qry
struct Family {
  std::string_view suffix;
  const Offsets* offsets;  // null: not kept
  bool basket = false;
};
constexpr Family kFamilies[] = {
    {"SpotBasketRow", &kBaskets, true}, {"CombOrderRecord", nullptr}, {"CondOrderRecord", &kConditions},
    {"PosManRecord", &kPositions},      {"OrderRecord", &kRegular},   {"GridTradeRecord", &kRegular},
    {"AutoDebtRecord", &kRegular},      {"InstrumentRecord", &kRegular}, {"TwapRecord", &kRegular},
    {"TwapPlusRecord", &kRegular},      {"TpovRecord", &kRegular},
};

const Family* FamilyOf(std::string_view record) {
  for (const Family& f : kFamilies)
    if (record.size() >= f.suffix.size() && record.substr(record.size() - f.suffix.size()) == f.suffix) return &f;
  return nullptr;
}

std::vector<Member> WithoutChunks(std::span<const Member> members) {
  std::vector<Member> out;
  for (const Member& m : members)
    if (m.kind != MemberKind::kChunk) out.push_back(m);
  return out;
}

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

constexpr std::string_view kStateHeader = "tarnel-counterpart state 1";
constexpr std::string_view kStates[] = {"added", "running", "stopped", "ended"};

}  // namespace

State::State() {
  const auto all = tarnel::AllHandlers();
  std::vector<std::pair<const Handler*, const Family*>> found;
  for (const Handler* h : all) {
    if ((h->shape != Shape::kQueryRow && h->shape != Shape::kQueryRow2) || h->record == nullptr) continue;
    const Family* f = FamilyOf(h->record->name);
    if (f == nullptr || f->offsets == nullptr || h->record->request.empty()) continue;
    found.emplace_back(h, f);
  }
  stores_.reserve(found.size());
  for (const auto& [q, f] : found) {
    Store s{q, nullptr, f->basket, WithoutChunks(q->record->request), WithoutChunks(q->record->answer)};
    // The state push closes the family's block of slots: the nearest push of this record after the query.
    for (const Handler* h : all) {
      if (h->shape != Shape::kRecord || h->record != q->record || h->slot <= q->slot || h->slot > q->slot + 12) continue;
      if (s.push == nullptr || h->slot < s.push->slot) s.push = h;
    }
    stores_.push_back(std::move(s));
  }
  for (const Store& s : stores_) {
    by_query_[s.query->func_id] = &s;
    targets_[s.query->func_id] = {&s, Op::kQry};
    const Offsets& o = *FamilyOf(s.query->record->name)->offsets;
    const std::pair<std::int8_t, Op> ops[] = {{o.add, Op::kAdd}, {o.upt, Op::kUpt},   {o.del, Op::kDel},
                                              {o.run, Op::kRun}, {o.stop, Op::kStop}, {o.end, Op::kEnd},
                                              {o.add_and_run, Op::kAddAndRun}};
    for (const auto& [offset, op] : ops) {
      if (offset == 0) continue;
      const std::int32_t id = s.query->func_id + offset;
      // Only identifiers the library answers as an acknowledged operation of this family.
      const Handler* h = tarnel::FindHandler(id, KindOf(*s.query));
      if (h != nullptr && h->shape == Shape::kAckText) targets_[id] = {&s, op};
    }
  }
}

std::vector<unsigned char> State::Read(const Store& s, const std::vector<std::string_view>& fields,
                                       std::size_t from) const {
  std::vector<unsigned char> record(s.query->record->size, 0);
  if (from < fields.size())
    tarnel::FillRecord(record.data(), s.request,
                       std::span<const std::string_view>(fields.data() + from, fields.size() - from));
  return record;
}

std::string State::Key(const Store& s, const std::vector<unsigned char>& record) const {
  // Orders are named by their first member (text_1); basket rows by their two key texts.
  const std::size_t n = s.basket ? 2 : 1;
  std::string key;
  for (std::size_t i = 0; i < n && i < s.request.size(); ++i) {
    if (i > 0) key += ":#:";
    std::string one;
    tarnel::AppendRecord(one, record.data(), std::span<const Member>(&s.request[i], 1));
    key += one.substr(3);
  }
  return key;
}

bool State::Handle(const Request& r, std::vector<std::string>& out) {
  const auto t = targets_.find(r.func);
  if (t == targets_.end()) return false;
  const Store& s = *t->second.store;
  const Op op = t->second.op;
  Entries& entries = users_[r.user()][s.query->func_id];
  const std::vector<std::string_view> fields = Fields(r.body);
  // Baskets carry the basket name first; their rows follow it.
  const std::string group = s.basket ? std::string(fields[0]) : std::string();
  const std::size_t from = s.basket ? 1 : 0;

  const auto find = [&](const std::string& key) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const Entry& e) { return e.group == group && e.key == key; });
  };
  const auto push = [&](const Entry& e) {
    if (s.push == nullptr) return;
    out.push_back(Push(r, s.push->func_id, KindOf(*s.push), Format(e.record, s.answer).substr(3)));
  };

  switch (op) {
    case Op::kQry: {
      std::vector<const Entry*> rows;
      for (const Entry& e : entries)
        if (!s.basket || group.empty() || e.group == group) rows.push_back(&e);
      if (rows.empty()) out.push_back(Answer(r, 0, 0, "Y"));
      const int total = static_cast<int>(rows.size());
      for (int i = 0; i < total; ++i) {
        const Entry& e = *rows[static_cast<std::size_t>(i)];
        const std::string name = s.basket ? ":#:" + e.group : std::string();
        out.push_back(Answer(r, total, i + 1, "Y" + name + Format(e.record, s.answer)));
      }
      return true;
    }
    case Op::kAdd:
    case Op::kAddAndRun:
    case Op::kUpt: {
      std::vector<unsigned char> record = Read(s, fields, from);
      const std::string key = Key(s, record);
      if (key.empty() || (s.basket && group.empty())) {
        out.push_back(Answer(r, 1, 1, Refusal("empty key")));
        return true;
      }
      const auto it = find(key);
      if (op == Op::kUpt) {
        if (it == entries.end()) {
          out.push_back(Answer(r, 1, 1, Refusal("unknown key " + key)));
          return true;
        }
        it->record = std::move(record);
        out.push_back(Answer(r, 1, 1, Ok()));
        return true;
      }
      if (it != entries.end()) {
        out.push_back(Answer(r, 1, 1, Refusal("key " + key + " exists")));
        return true;
      }
      entries.push_back(Entry{group, key, op == Op::kAddAndRun ? "running" : "added", std::move(record)});
      out.push_back(Answer(r, 1, 1, Ok()));
      if (op == Op::kAddAndRun) push(entries.back());
      return true;
    }
    case Op::kDel: {
      if (s.basket && fields.size() <= 2) {  // the name alone: the whole basket
        const auto n = std::erase_if(entries, [&](const Entry& e) { return e.group == group; });
        out.push_back(Answer(r, 1, 1, n > 0 ? Ok() : Refusal("unknown basket " + group)));
        return true;
      }
      const std::string key = s.basket ? Key(s, Read(s, fields, from)) : std::string(fields[0]);
      const auto it = find(key);
      if (it == entries.end()) {
        out.push_back(Answer(r, 1, 1, Refusal("unknown key " + key)));
        return true;
      }
      entries.erase(it);
      out.push_back(Answer(r, 1, 1, Ok()));
      return true;
    }
    case Op::kRun:
    case Op::kStop:
    case Op::kEnd: {
      const std::string key(fields[0]);
      const auto it = find(key);
      if (it == entries.end()) {
        out.push_back(Answer(r, 1, 1, Refusal("unknown key " + key)));
        return true;
      }
      it->state = op == Op::kRun ? "running" : op == Op::kStop ? "stopped" : "ended";
      out.push_back(Answer(r, 1, 1, Ok()));
      push(*it);
      return true;
    }
  }
  return false;
}

// One line per record: user, query id, state, basket name, then the record's fields in answer
// order joined by ":#:", the columns separated by tabs.
bool State::Save(const std::string& path, std::string& error) const {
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
  decltype(users_) loaded;
  bool seen_header = false;
  std::string line;
  for (int number = 1; std::getline(f, line); ++number) {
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
    if (line.empty()) continue;
    std::vector<std::string> cols;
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
    if (cols[1].empty() || *end != '\0' || store == by_query_.end())
      return fail("\"" + cols[1] + "\" is not the query identifier of a kept family");
    const Store& s = *store->second;
    if (std::find(std::begin(kStates), std::end(kStates), cols[2]) == std::end(kStates))
      return fail("unknown state \"" + cols[2] + "\"");
    e.state = cols[2];
    if (!Unescape(cols[3], e.group) || (s.basket && e.group.empty()) || (!s.basket && !e.group.empty()))
      return fail(s.basket ? "a basket row needs its basket name" : "only basket rows have a basket name");
    if (!Unescape(cols[4], fields_text)) return fail("bad escape in the record");
    const std::vector<std::string_view> fields = Fields(fields_text);
    if (fields.size() != s.answer.size())
      return fail("the record has " + std::to_string(fields.size()) + " fields, " + s.query->record->name + " has " +
                  std::to_string(s.answer.size()));
    e.record.assign(s.query->record->size, 0);
    tarnel::FillRecord(e.record.data(), s.answer, fields);
    e.key = Key(s, e.record);
    Entries& entries = loaded[user][s.query->func_id];
    if (e.key.empty()) return fail("the record has an empty key");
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
