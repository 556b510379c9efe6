// Checks shared by the algorithmic order suites: acknowledgements with text, a decoded record
// compared byte for byte with the record it should equal, and one push run through the receive path.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support.h"

namespace tarnel::test {

struct AckTextCase {
  std::int32_t func_id;
  int slot;
  const char* body;
  const char* text;
  bool ok;
  const char* error;
};

inline void ExpectAckTexts(std::span<const AckTextCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.func_id);
    Recorder rec;
    rec.Arm(c.slot, Shape::kAckText);
    Feed feed(rec);
    feed.Answer(c.func_id, c.body);
    ASSERT_EQ(rec.calls().size(), 1u);
    const Call& call = rec.calls()[0];
    EXPECT_EQ(call.slot, c.slot);
    EXPECT_EQ(call.text, c.text);
    EXPECT_EQ(call.ok, c.ok);
    EXPECT_EQ(call.platform, 7);
    EXPECT_EQ(call.error, c.error);
  }
}

// Both sides are zeroed before their members are set, so padding compares too.
inline void ExpectSameBytes(const std::vector<unsigned char>& got, const void* want, std::size_t size) {
  ASSERT_EQ(got.size(), size);
  const auto* w = static_cast<const unsigned char*>(want);
  for (std::size_t i = 0; i < size; ++i)
    if (got[i] != w[i]) {
      ADD_FAILURE() << "records differ first at byte " << i << ": " << int(got[i]) << " != " << int(w[i]);
      return;
    }
}

template <typename Rec>
void ExpectPush(std::int32_t id, int slot, const std::string& body, const Rec& want) {
  SCOPED_TRACE(id);
  Recorder rec;
  rec.Arm(slot, Shape::kRecord, sizeof(Rec));
  Feed feed(rec);
  feed.Answer(id, body);
  ASSERT_EQ(rec.calls().size(), 1u);
  EXPECT_EQ(rec.calls()[0].slot, slot);
  ExpectSameBytes(rec.calls()[0].record, &want, sizeof want);
}

}  // namespace tarnel::test
