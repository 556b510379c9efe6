// Stored orders, baskets, instruments, combination orders and fee parameters per user name, read
// from requests and written into answers with the record descriptors the library itself uses.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codec/record.h"
#include "receive/dispatch.h"
#include "wire.h"

namespace counterpart {

class Lifecycle;

enum class Op : std::uint8_t { kAdd, kUpt, kDel, kQry, kRun, kStop, kEnd, kAddAndRun, kDelGroup };
const char* OpName(Op op);

// How a family names its rows.
enum class Naming : std::uint8_t {
  kKey,     // by its first `key` request members (an order's text_1, an instrument's flag and code)
  kBasket,  // by a basket name that precedes every row, then the row's key members
  kNamed,   // by a name the answers carry beside the record (combination orders: text_1 at Add)
};

// One kind of stored record: the query that lists it, the push that reports its state.
struct Store {
  const tarnel::Handler* query;
  const tarnel::Handler* push;  // null: the family has no state push
  Naming naming;
  std::size_t key;              // how many leading request members name a row
  std::size_t del_stride;       // fields per row in a Del (its key members, or the whole record)
  std::vector<tarnel::Member> request, answer;  // the descriptor's members, without chunk marks
  std::vector<std::pair<std::int32_t, Op>> ops;  // the requests kept, by function id
  const tarnel::Member* Find(std::string_view member) const;  // by the header's name, or null
};

// A text in a member's own form: false with `reason` when it does not parse as the member's type
// or does not fit its width. Used for state files, lifecycle values and pushes typed by hand.
bool ParseMember(const tarnel::Member& m, std::string_view text, unsigned char* record, std::string& reason);
// The member's value as the wire carries it.
std::string FormatMember(const tarnel::Member& m, const unsigned char* record);

// A push whose period runs until the order it was started for stops or goes.
struct Binding {
  std::string user;
  std::int32_t query = 0;  // the family
  std::string key;
};

class State {
 public:
  State();
  ~State();

  // Which family and operation a request belongs to; null when none is kept.
  const Store* Classify(std::int32_t func, Op& op) const;
  // The binding of a request that names a kept order (Run, AddAndRun ...), or false.
  bool BindingOf(const Request& r, Binding& out) const;
  // True while the bound order is there and not stopped or ended.
  bool Alive(const Binding& b) const;
  // A Stop, End or Del of a kept family: the binding it ends (for the unkept scripted case).
  bool Ends(const Request& r, Binding& out) const;

  // The answer (and pushes) for a request of a kept family, appended to `out`; false when the
  // request belongs to no kept family.
  bool Handle(const Request& r, std::vector<std::string>& out);

  // Lifecycle timers that are due: their pushes, by user. Returns the time of the next one.
  void Tick(std::chrono::steady_clock::time_point now, std::vector<std::pair<std::string, std::string>>& out);
  std::chrono::steady_clock::time_point NextTick() const;
  // The lifecycle that says what transitions and timers do (null: none, records stay as sent).
  void SetLifecycle(std::shared_ptr<const Lifecycle> lifecycle);

  // A change since the last call (the caller saves then).
  bool TakeChanged();

  // Loads a state file: every line or nothing. On failure `error` says "line N: member: reason".
  bool Load(const std::string& path, std::string& error);
  bool Save(const std::string& path, std::string& error) const;

  const std::vector<Store>& stores() const { return stores_; }
  // One line per kept row of the user: family, key, state.
  std::vector<std::string> Describe(const std::string& user) const;
  std::vector<std::string> Users() const;

 private:
  struct Entry {
    std::string group;  // basket name
    std::string key;
    std::string state;  // added, running, stopped, ended
    std::vector<unsigned char> record;
    std::vector<std::string> header;  // the request that started it running (for timer pushes)
    std::chrono::steady_clock::time_point next{};  // its next lifecycle tick while running
  };
  using Entries = std::vector<Entry>;
  struct Target {
    const Store* store;
    Op op;
  };

  std::vector<unsigned char> Read(const Store& s, const std::vector<std::string_view>& fields, std::size_t from,
                                  std::size_t count) const;
  std::string Key(const Store& s, const std::vector<unsigned char>& record) const;
  std::string PushOf(const Store& s, const Entry& e, const std::vector<std::string>& header) const;
  // Applies the lifecycle's transition to the entry; true when it has one.
  bool Transition(const Store& s, Entry& e, Op op, std::chrono::steady_clock::time_point now);

  std::vector<Store> stores_;
  std::unordered_map<std::int32_t, Target> targets_;  // request function id -> store, operation
  std::unordered_map<std::int32_t, const Store*> by_query_;
  std::map<std::string, std::map<std::int32_t, Entries>> users_;  // user -> query id -> entries
  std::shared_ptr<const Lifecycle> lifecycle_;
  bool changed_ = false;
};

}  // namespace counterpart
