// Stored orders, baskets and instruments per user name, read from requests and written into
// answers with the record descriptors the library itself uses.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "codec/record.h"
#include "receive/dispatch.h"
#include "wire.h"

namespace counterpart {

enum class Op : std::uint8_t { kAdd, kUpt, kDel, kQry, kRun, kStop, kEnd, kAddAndRun };

// One kind of stored record: the query that lists it, the push that reports its state.
struct Store {
  const tarnel::Handler* query;
  const tarnel::Handler* push;  // null: the family has no state push
  bool basket;                  // rows named by basket name and two keys
  std::vector<tarnel::Member> request, answer;  // the descriptor's members, without chunk marks
};

class State {
 public:
  State();
  // The answer (and pushes) for a request of a kept family, appended to `out`; false when the
  // request belongs to no kept family.
  bool Handle(const Request& r, std::vector<std::string>& out);

  // Loads a state file: every line or nothing. On failure `error` says "line N: reason".
  bool Load(const std::string& path, std::string& error);
  bool Save(const std::string& path, std::string& error) const;

 private:
  struct Entry {
    std::string group;  // basket name
    std::string key;
    std::string state;  // added, running, stopped, ended
    std::vector<unsigned char> record;
  };
  using Entries = std::vector<Entry>;
  struct Target {
    const Store* store;
    Op op;
  };

  std::vector<unsigned char> Read(const Store& s, const std::vector<std::string_view>& fields, std::size_t from) const;
  std::string Key(const Store& s, const std::vector<unsigned char>& record) const;

  std::vector<Store> stores_;
  std::unordered_map<std::int32_t, Target> targets_;  // request function id -> store, operation
  std::unordered_map<std::int32_t, const Store*> by_query_;
  std::map<std::string, std::map<std::int32_t, Entries>> users_;  // user -> query id -> entries
};

}  // namespace counterpart
