// Writes docs/reference.md: every request with its function id, kind, arguments, answer slot and
// the pushes of its family, then every callback slot. Nothing in it is typed by hand:
//   - the requests and their arguments come from the public header as the preprocessor sees it
//     (argv[1], with line markers, so each declaration keeps the header it was written in);
//   - the function id and kind of a request are read from the message it actually builds: each
//     export is called once with plain arguments while the send path is replaced by a capture;
//   - the slots, their shapes and records come from the header's slot list (TARNEL_CALLBACK_SLOTS);
//   - which identifiers reach which slot, under which kinds and with which field rule, comes from the
//     dispatcher's own handler table.
// Usage: tarnel_gen_reference PREPROCESSED_HEADER INCLUDE_DIR OUTPUT
#include <tarnel/tarnel.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "receive/dispatch.h"
#include "requests/request.h"

namespace {

// ---- The slot list of the header ------------------------------------------------------------

struct SlotInfo {
  const char* shape;   // TARNEL_SHAPE_ name (ACK_TEXT, ...), empty for a slot that is never called
  const char* name;
  const char* record;  // the record the shape passes, empty when none
  const char* params;  // the C parameter list
};

#define GEN_PARAM_(type, name) type name
#define GEN_STR_(...) #__VA_ARGS__
#define GEN_XSTR_(...) GEN_STR_(__VA_ARGS__)
#define GEN_SLOT_(shape, name, Rec) {#shape, #name, #Rec, GEN_XSTR_(TARNEL_SHAPE_##shape(GEN_PARAM_, void, Rec))},
#define GEN_RESERVED_(name) {"", #name, "", "(void)"},
constexpr SlotInfo kSlots[] = {TARNEL_CALLBACK_SLOTS(GEN_SLOT_, GEN_RESERVED_)};
#undef GEN_RESERVED_
#undef GEN_SLOT_
static_assert(sizeof(CallbackTable) == std::size(kSlots) * sizeof(void (*)(void)));

// ACK_TEXT -> AckText, the way the header's comments name the shapes.
std::string ShapeName(std::string_view macro) {
  std::string out;
  bool upper = true;
  for (char c : macro) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    upper = false;
  }
  return out;
}

// ---- Calling every export once ----------------------------------------------------------------

std::vector<std::string> g_sent;
int Capture(std::string_view message) {
  g_sent.emplace_back(message);
  return 0;
}

// Plain arguments that every request accepts: short non-empty texts, counts of one, and records
// whose texts are all "1" or empty (a '1' and a zero byte by turns), so that no key is empty and
// no chunk comes near its limit.
template <typename T>
T Plain() {
  if constexpr (std::is_same_v<T, std::int32_t>) {
    return 1;
  } else if constexpr (std::is_same_v<T, char>) {
    return '1';
  } else if constexpr (std::is_same_v<T, const char*>) {
    return "k";
  } else {
    static_assert(std::is_pointer_v<T>, "an argument type the reference does not know");
    using Rec = std::remove_cv_t<std::remove_pointer_t<T>>;
    alignas(Rec) static unsigned char block[2 * sizeof(Rec)];
    for (std::size_t i = 0; i < sizeof block; ++i) block[i] = i % 2 == 0 ? '1' : 0;
    return reinterpret_cast<T>(block);
  }
}

template <typename F>
struct Caller;
template <typename... A>
struct Caller<std::int32_t (*)(A...)> {
  static std::int32_t Call(std::int32_t (*fn)(A...)) { return fn(Plain<A>()...); }
};
template <auto Fn>
std::int32_t CallPlain() {
  return Caller<decltype(Fn)>::Call(Fn);
}

struct ExportEntry {
  const char* name;
  std::int32_t (*call)();
};
constexpr ExportEntry kExports[] = {
#define X(name) {#name, &CallPlain<&name>},
#include "exports.inc"
#undef X
};

std::vector<std::string> Split(std::string_view text, std::string_view sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(sep, start);
    out.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + sep.size();
  }
}

// ---- The preprocessed header ----------------------------------------------------------------

struct Declared {
  std::string header;  // file name under include/tarnel/
  std::string params;
};

struct HeaderText {
  std::vector<std::string> order;            // headers in the order the preprocessor met them
  std::map<std::string, std::string> text;  // header -> its declarations, joined
};

HeaderText ReadPreprocessed(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  HeaderText h;
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.rfind("# ", 0) == 0) {
      const std::size_t q = line.find('"');
      const std::size_t e = line.rfind('"');
      const std::string file = q == std::string::npos ? "" : line.substr(q + 1, e - q - 1);
      const std::size_t at = file.rfind("/tarnel/");
      current = at == std::string::npos ? "" : file.substr(at + 8);
      if (!current.empty() && !h.text.count(current)) {
        h.order.push_back(current);
        h.text[current];
      }
      continue;
    }
    if (!current.empty()) h.text[current] += line + ' ';
  }
  return h;
}

std::string Squeeze(std::string s) {
  std::string out;
  for (char c : s) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool IsIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// ReqCV_ name -> the header that declares it and its parameter list.
std::map<std::string, Declared> FindExports(const HeaderText& h, std::vector<std::string>& order) {
  std::map<std::string, Declared> out;
  for (const std::string& header : h.order) {
    const std::string& t = h.text.at(header);
    for (std::size_t at = t.find("ReqCV_"); at != std::string::npos; at = t.find("ReqCV_", at + 1)) {
      if (at > 0 && IsIdent(t[at - 1])) continue;
      std::size_t end = at;
      while (end < t.size() && IsIdent(t[end])) ++end;
      std::size_t open = end;
      while (open < t.size() && t[open] == ' ') ++open;
      if (open >= t.size() || t[open] != '(') continue;
      const std::size_t close = t.find(')', open);
      const std::size_t semi = t.find_first_not_of(' ', close + 1);
      if (close == std::string::npos || semi == std::string::npos || t[semi] != ';') continue;
      const std::string name = t.substr(at, end - at);
      if (out.count(name)) continue;
      out[name] = {header, Squeeze(t.substr(open + 1, close - open - 1))};
      order.push_back(name);
    }
  }
  return out;
}

// Record type name -> the header that defines it.
std::map<std::string, std::string> FindRecords(const HeaderText& h) {
  std::map<std::string, std::string> out;
  for (const std::string& header : h.order) {
    const std::string& t = h.text.at(header);
    const std::string key = "typedef struct ";
    for (std::size_t at = t.find(key); at != std::string::npos; at = t.find(key, at + 1)) {
      std::size_t end = at + key.size();
      while (end < t.size() && IsIdent(t[end])) ++end;
      const std::size_t brace = t.find_first_not_of(' ', end);
      if (brace != std::string::npos && t[brace] == '{') out[t.substr(at + key.size(), end - at - key.size())] = header;
    }
  }
  return out;
}

// What the header's opening comment says it holds: "libtarnel: <this>. ..." on its first lines.
std::string HeaderTitle(const std::string& include_dir, const std::string& header) {
  std::ifstream in(include_dir + "/tarnel/" + header);
  std::string line, comment;
  while (std::getline(in, line)) {
    std::string_view l = line;
    while (!l.empty() && (l.front() == '/' || l.front() == '*' || l.front() == ' ')) l.remove_prefix(1);
    comment += std::string(l) + ' ';
    if (line.find("*/") != std::string::npos || comment.find(". ") != std::string::npos) break;
  }
  const std::string lead = "libtarnel: ";
  const std::size_t from = comment.find(lead);
  if (from == std::string::npos) return header;
  std::string title = comment.substr(from + lead.size());
  title = title.substr(0, title.find(". "));
  if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return Squeeze(title);
}

// ---- Output helpers -------------------------------------------------------------------------

std::string Kinds(std::uint16_t bits) {
  std::string out;
  for (int k = 0; k < 16; ++k)
    if (bits & (1u << k)) out += (out.empty() ? "" : ", ") + std::to_string(k);
  return out;
}

std::string FieldRule(const tarnel::Handler& h) {
  switch (h.count) {
    case tarnel::CountRule::kExactly:
      return "exactly " + std::to_string(h.fields);
    case tarnel::CountRule::kAtLeast:
      return "at least " + std::to_string(h.fields);
    case tarnel::CountRule::kNone:
      break;
  }
  return "—";
}

std::string Code(std::string_view s) { return s.empty() ? "—" : "`" + std::string(s) + "`"; }

// The record a slot passes: the header's, or for a custom shape the handler's descriptor.
std::string SlotRecord(std::size_t slot, const tarnel::Handler* h) {
  std::string rec = kSlots[slot].record;
  if (rec.empty() && h != nullptr && h->record != nullptr) rec = h->record->name;
  return Code(rec);
}

std::string Params(const char* params) {
  std::string p = params;
  // A table cell holds no '|'; the parameter lists have none, but keep the table whole regardless.
  std::replace(p.begin(), p.end(), '|', '/');
  return "`" + p + "`";
}

// The family a request belongs to within its header: the part of its name before the first '_'
// (S13, MOM, SOPITPDK, ...), or the header itself for names without one.
std::string Group(const std::string& export_name) {
  const std::string n = export_name.substr(6);
  const std::size_t u = n.find('_');
  return u == std::string::npos ? "" : n.substr(0, u);
}

struct Sent {
  std::int32_t func_id = 0;
  std::int32_t kind = 0;
  std::size_t messages = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s PREPROCESSED_HEADER INCLUDE_DIR OUTPUT\n", argv[0]);
    return 2;
  }
  try {
    const HeaderText pre = ReadPreprocessed(argv[1]);
    std::vector<std::string> export_order;
    const std::map<std::string, Declared> declared = FindExports(pre, export_order);
    const std::map<std::string, std::string> record_header = FindRecords(pre);

    // Every request once, captured.
    tarnel::SetSendFunction(&Capture);
    std::map<std::string, Sent> sent;
    for (const ExportEntry& e : kExports) {
      g_sent.clear();
      const std::int32_t r = e.call();
      if (r != 0 || g_sent.empty()) throw std::runtime_error(std::string(e.name) + " refused plain arguments");
      const std::vector<std::string> f = Split(g_sent.front(), ":#:");
      if (f.size() < 8) throw std::runtime_error(std::string(e.name) + " sent no header");
      Sent s{std::stoi(f[5]), std::stoi(f[4]), g_sent.size()};
      for (const std::string& m : g_sent) {
        const std::vector<std::string> g = Split(m, ":#:");
        if (g.size() < 8 || std::stoi(g[5]) != s.func_id) throw std::runtime_error(std::string(e.name) + " sent two ids");
      }
      sent[e.name] = s;
      if (!declared.count(e.name)) throw std::runtime_error(std::string(e.name) + " is not in the header");
    }
    tarnel::SetSendFunction(nullptr);

    // Handlers by slot and by function id.
    std::map<std::size_t, std::vector<const tarnel::Handler*>> by_slot;
    std::map<std::int32_t, std::vector<const tarnel::Handler*>> by_id;
    for (const tarnel::Handler* h : tarnel::AllHandlers()) {
      by_slot[h->slot].push_back(h);
      by_id[h->func_id].push_back(h);
    }
    std::map<std::string, std::size_t> slot_of;
    for (std::size_t i = 0; i < std::size(kSlots); ++i) slot_of[kSlots[i].name] = i;

    // Answers: the handlers of a request's own id, else the slot named after it.
    std::set<std::int32_t> request_ids;
    for (const auto& [name, s] : sent) request_ids.insert(s.func_id);
    std::map<std::string, std::vector<const tarnel::Handler*>> answers;
    std::map<std::size_t, std::string> answer_slot_export;  // slot -> a request it answers
    for (const std::string& name : export_order) {
      if (!sent.count(name)) continue;
      std::vector<const tarnel::Handler*> hs;
      if (by_id.count(sent[name].func_id)) hs = by_id[sent[name].func_id];
      const auto named = slot_of.find("OnRsp" + name.substr(6));
      if (hs.empty() && named != slot_of.end() && by_slot.count(named->second)) hs = by_slot[named->second];
      for (const tarnel::Handler* h : hs) answer_slot_export.emplace(h->slot, name);
      answers[name] = hs;
    }

    // Pushes: identifiers no request sends. Each goes to the family of the nearest answer slot
    // (before it, else after it) among the requests of the header that defines its record; the
    // slot list keeps a family's pushes beside its answers.
    std::map<std::pair<std::string, std::string>, std::vector<const tarnel::Handler*>> pushes;  // (header, group)
    std::vector<const tarnel::Handler*> all_pushes;
    for (const tarnel::Handler* h : tarnel::AllHandlers())
      if (!request_ids.count(h->func_id)) all_pushes.push_back(h);
    std::sort(all_pushes.begin(), all_pushes.end(), [](const tarnel::Handler* a, const tarnel::Handler* b) {
      return std::tie(a->slot, a->func_id) < std::tie(b->slot, b->func_id);
    });
    for (const tarnel::Handler* h : all_pushes) {
      std::string rec = kSlots[h->slot].record;
      if (rec.empty() && h->record != nullptr) rec = h->record->name;
      const auto rh = record_header.find(rec);
      const std::string want = rh == record_header.end() ? "" : rh->second;
      const std::string* best = nullptr;
      long best_distance = 0;
      for (const auto& [slot, name] : answer_slot_export) {
        if (!want.empty() && declared.at(name).header != want) continue;
        const long d = static_cast<long>(h->slot) - static_cast<long>(slot);
        // Before the push wins over after it: after it counts as further than any slot before.
        const long distance = d > 0 ? d : 100000 - d;
        if (best == nullptr || distance < best_distance) {
          best = &name;
          best_distance = distance;
        }
      }
      if (best == nullptr) throw std::runtime_error("no family for push " + std::to_string(h->func_id));
      pushes[{declared.at(*best).header, Group(*best)}].push_back(h);
    }

    std::ostringstream o;
    o << "# Reference: every request and every callback slot\n\n"
         "Generated by `scripts/gen-reference` from the public header and the library's own tables; do not edit it\n"
         "by hand (the test `reference_current` fails when this page is not what the script writes).\n\n"
         "- **Function id** and **kind**: the identifier and kind in the header of the message the request sends\n"
         "  (read from the message the library builds). Requests that take an array send one message per element.\n"
         "- **Answer**: the slot the server's answer to that identifier calls, its calling shape and the record it\n"
         "  passes; **fields** is the body field count the library requires (— : no count rule, the answer rule\n"
         "  decides; see [c.md](c.md)). A request without an answer slot gets no callback.\n"
         "- **Pushes**: identifiers that no request sends, published by the server (and the answer to the terminal\n"
         "  registration, which the library sends by itself), listed under the family whose answers sit beside them\n"
         "  in the callback table; **kinds** are the header kinds the library accepts them under. A\n"
         "  `tarnel-counterpart` script publishes one with `push ID KIND FIELDS` ([counterpart.md](counterpart.md)).\n"
         "- Slot names and numbers are those of `CallbackTable` (`include/tarnel/callbacks.h`); the parameters of\n"
         "  each shape are listed under [Shapes](#shapes), and [every slot](#every-slot) is listed in slot order at\n"
         "  the end.\n\n";

    // Shapes, from the header's shape macros.
    o << "## Shapes\n\n| shape | parameters |\n|---|---|\n";
    {
      std::set<std::string> seen;
      for (const SlotInfo& s : kSlots) {
        if (*s.shape == '\0' || !seen.insert(s.shape).second) continue;
        std::string p = s.params;
        if (*s.record != '\0') {
          const std::string rec = std::string("struct ") + s.record;
          for (std::size_t at = p.find(rec); at != std::string::npos; at = p.find(rec, at))
            p.replace(at, rec.size(), "struct Record");
        }
        o << "| " << ShapeName(s.shape) << " | " << Params(p.c_str()) << " |\n";
      }
    }
    o << "\n";

    // Start and stop, then the families header by header.
    o << "## `tarnel.h`: start and stop\n\n| function | arguments |\n|---|---|\n";
    for (const char* name : {"ReqCV_Init", "ReqCV_Exit"}) {
      const auto d = declared.find(name);
      if (d == declared.end()) throw std::runtime_error(std::string(name) + " is not in the header");
      o << "| `" << name << "` | `" << d->second.params << "` |\n";
    }
    o << "\nNeither sends a message. The connection changes arrive in slots "
      << slot_of.at("OnRtnConnected") << " `OnRtnConnected` and " << slot_of.at("OnRtnDisconnected")
      << " `OnRtnDisconnected` (shape Event), on a connection monitor thread.\n\n";

    for (const std::string& header : pre.order) {
      std::vector<std::string> groups;
      std::map<std::string, std::vector<std::string>> members;
      for (const std::string& name : export_order) {
        if (!sent.count(name) || declared.at(name).header != header) continue;
        const std::string g = Group(name);
        if (!members.count(g)) groups.push_back(g);
        members[g].push_back(name);
      }
      if (groups.empty()) continue;
      o << "## `" << header << "`: " << HeaderTitle(argv[2], header) << "\n\n";
      for (const std::string& g : groups) {
        if (groups.size() > 1 || !g.empty()) o << "### " << (g.empty() ? "Other requests" : g) << "\n\n";
        o << "| request | function id | kind | arguments | answer slot | shape | record | fields |\n"
             "|---|---|---|---|---|---|---|---|\n";
        for (const std::string& name : members[g]) {
          const Sent& s = sent[name];
          o << "| `" << name << "` | " << s.func_id << " | " << s.kind << " | `" << declared.at(name).params << "` | ";
          const auto& hs = answers[name];
          if (hs.empty()) {
            o << "— | — | — | — |\n";
            continue;
          }
          std::string slots, shapes, records, rules;
          for (const tarnel::Handler* h : hs) {
            const auto join = [](std::string& to, const std::string& v) {
              if (to.find(v) == std::string::npos) to += (to.empty() ? "" : "<br>") + v;
            };
            join(slots, std::to_string(h->slot) + " `" + kSlots[h->slot].name + "`");
            join(shapes, ShapeName(kSlots[h->slot].shape));
            join(records, SlotRecord(h->slot, h));
            join(rules, FieldRule(*h));
          }
          o << slots << " | " << shapes << " | " << records << " | " << rules << " |\n";
        }
        const auto p = pushes.find({header, g});
        if (p != pushes.end()) {
          o << "\nPushes" << (g.empty() ? "" : " of " + g)
            << ":\n\n| push id | kinds | slot | shape | record | fields |\n|---|---|---|---|---|---|\n";
          for (const tarnel::Handler* h : p->second)
            o << "| " << h->func_id << " | " << Kinds(h->kinds) << " | " << h->slot << " `" << kSlots[h->slot].name
              << "` | " << ShapeName(kSlots[h->slot].shape) << " | " << SlotRecord(h->slot, h) << " | " << FieldRule(*h)
              << " |\n";
        }
        o << "\n";
      }
    }

    // Every slot in slot order.
    o << "## Every slot\n\n| slot | name | shape | record | function ids (kinds) | fields | answers |\n"
         "|---|---|---|---|---|---|---|\n";
    for (std::size_t i = 0; i < std::size(kSlots); ++i) {
      const SlotInfo& s = kSlots[i];
      o << "| " << i << " | `" << s.name << "` | ";
      if (*s.shape == '\0') {
        o << "— | — | never called | — | — |\n";
        continue;
      }
      const auto hs = by_slot.find(i);
      const tarnel::Handler* first = hs == by_slot.end() ? nullptr : hs->second.front();
      o << ShapeName(s.shape) << " | " << SlotRecord(i, first) << " | ";
      if (first == nullptr) {
        o << (std::string_view(s.shape) == "EVENT" ? "connection change, no message" : "—") << " | — | — |\n";
        continue;
      }
      std::string ids, rules;
      std::vector<std::pair<std::int32_t, std::uint16_t>> kinds_of;  // one entry per id, kinds merged
      for (const tarnel::Handler* h : hs->second) {
        const auto same = std::find_if(kinds_of.begin(), kinds_of.end(), [&](const auto& e) { return e.first == h->func_id; });
        if (same == kinds_of.end()) kinds_of.emplace_back(h->func_id, h->kinds);
        else same->second |= h->kinds;
      }
      for (const auto& [id, kinds] : kinds_of) ids += (ids.empty() ? "" : ", ") + std::to_string(id) + " (" + Kinds(kinds) + ")";
      for (const tarnel::Handler* h : hs->second) {
        const std::string r = FieldRule(*h);
        if (rules.find(r) == std::string::npos) rules += (rules.empty() ? "" : ", ") + r;
      }
      const auto answered = answer_slot_export.find(i);
      o << ids << " | " << rules << " | " << (answered == answer_slot_export.end() ? "—" : Code(answered->second))
        << " |\n";
    }

    std::ofstream out(argv[3], std::ios::binary);
    out << o.str();
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[3]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarnel_gen_reference: %s\n", e.what());
    return 1;
  }
  return 0;
}
