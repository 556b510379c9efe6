// Writes the seed corpus of the receive target: for every registered handler one encrypted answer
// that its rule accepts, in a file named after the identifier, the kind and the slot.
//   tarnel_fuzz_seeds <directory>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/cipher.h"
#include "receive/dispatch.h"

namespace {

using namespace tarnel;

// Gives a sample field text for one record member: text and chunk members get "t" plus the
// member's index, ints get 10 plus it, so member 3 yields "t3" or "13".
std::string Value(MemberKind kind, std::size_t i) {
  switch (kind) {
    case MemberKind::kText:
    case MemberKind::kChunk:
      return "t" + std::to_string(i);
    case MemberKind::kChar:
      return "Y";
    case MemberKind::kCode:
      return "49";
    case MemberKind::kInt:
      return std::to_string(10 + i);
    case MemberKind::kReal:
      return "1.5";
  }
  return {};
}

// Builds the answer fields that follow the envelope: a prefix chosen by the handler's shape, then
// one value per record member (answer list, or request list when that is empty), then the count
// rule.
std::vector<std::string> Fields(const Handler& h) {
  std::vector<std::string> f;
  switch (h.shape) {
    case Shape::kRecord:
      break;
    case Shape::kRecord2:
      f.push_back("key");
      break;
    case Shape::kQueryRow2:
      f = {"Y", "key"};
      break;
    case Shape::kCodeText:
      f = {"5", "text"};
      break;
    default:
      // Starts as "Y" plus an empty entry and drops that entry when a record follows, so only
      // recordless handlers end with "Y", "ok".
      f = {"Y", h.record != nullptr ? "" : "ok"};
      if (h.record != nullptr) f.pop_back();
  }
  if (h.record != nullptr) {
    const auto members = h.record->answer.empty() ? h.record->request : h.record->answer;
    for (std::size_t i = 0; i < members.size(); ++i) f.push_back(Value(members[i].kind, i));
  }
  // With fields 4, kExactly cuts six entries to four; kAtLeast pads two entries with two empty
  // strings and leaves longer lists alone.
  if (h.count == CountRule::kExactly) f.resize(h.fields);
  if (h.count == CountRule::kAtLeast && f.size() < h.fields) f.resize(h.fields);
  return f;
}

// Returns the lowest k whose bit is set in kinds, or 1 when none of the 16 is set.
int LowestKind(std::uint16_t kinds) {
  for (int k = 0; k < 16; ++k)
    if (kinds & KindBit(k)) return k;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  int written = 0;
  for (const Handler* h : AllHandlers()) {
    const int kind = LowestKind(h->kinds);
    // The handler's kind is the fifth envelope field and its identifier the sixth.
    std::string plain = "u1:#:7:#:1:#:1:#:" + std::to_string(kind) + ":#:" + std::to_string(h->func_id) +
                        ":#:10.0.0.5:#:t";
    for (const std::string& f : Fields(*h)) plain += ":#:" + f;
    const std::string frame = "u1 " + EncryptTransport(plain);
    // For example identifier 2000045, kind 9 and slot 61 give "2000045-9-61".
    const std::string path = std::string(argv[1]) + "/" + std::to_string(h->func_id) + "-" + std::to_string(kind) +
                             "-" + std::to_string(h->slot);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // An open, write or close failure ends the run with status 1, keeping the seeds already
    // written.
    if (out == nullptr || std::fwrite(frame.data(), 1, frame.size(), out) != frame.size() || std::fclose(out) != 0) {
      std::perror(path.c_str());
      return 1;
    }
    ++written;
  }
  std::printf("%d seeds in %s\n", written, argv[1]);
  return 0;
}
