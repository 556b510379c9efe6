// The C++ callback class: a table built for a class installs exactly the slots it overrides, and
// answers run through the receive path reach those overrides with the answer's arguments.
#include <gtest/gtest.h>
#include <tarnel/tarnel.hpp>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "codec/cipher.h"
#include "receive/receiver.h"
#include "support.h"

namespace tarnel::test {
namespace {

std::string Text(const char* s) { return s != nullptr ? std::string(s) : std::string("(null)"); }

// Overrides two slots: slot 3 (Ack) and slot 246 (AckText).
class TwoSlots : public tarnel::Spi {
 public:
  void OnRspLoginStock(bool ok, int32_t platform, const char* error_text) override {
    calls.push_back("OnRspLoginStock " + std::to_string(ok) + " " + std::to_string(platform) + " " + Text(error_text));
  }
  void OnRspS13_AddTWAPOrder(const char* answer_text, bool ok, int32_t platform, const char* error_text) override {
    calls.push_back("OnRspS13_AddTWAPOrder " + Text(answer_text) + " " + std::to_string(ok) + " " +
                    std::to_string(platform) + " " + Text(error_text));
  }
  std::vector<std::string> calls;
};

// An override further down the hierarchy counts too: slot 37.
class ThreeSlots : public TwoSlots {
 public:
  void OnRtnConnected() override {}
};

std::set<int> Installed(const CallbackTable& table) {
  std::array<void (*)(), 681> slots;
  static_assert(sizeof slots == sizeof table);
  std::memcpy(slots.data(), &table, sizeof table);
  std::set<int> installed;
  for (int i = 0; i < 681; ++i)
    if (slots[i] != nullptr) installed.insert(i);
  return installed;
}

TEST(Spi, TableHoldsExactlyTheOverriddenSlots) {
  EXPECT_EQ(Installed(tarnel::Api::Table<TwoSlots>()), (std::set<int>{3, 246}));
  EXPECT_EQ(Installed(tarnel::Api::Table<ThreeSlots>()), (std::set<int>{3, 37, 246}));
}

// Through a bare Spi reference the class is unknown: every slot but the never-called ones is
// installed, and the call goes through the virtual function.
TEST(Spi, BareSpiInstallsEverySlotThatIsCalled) {
  const std::set<int> installed = Installed(tarnel::Api::Table<tarnel::Spi>());
  for (int slot : {52, 53, 54, 55, 56, 57, 58, 59, 65, 69}) EXPECT_EQ(installed.count(slot), 0u) << slot;
  for (int slot : {0, 1, 37, 38, 51, 60, 64, 66, 68, 70, 603, 680}) EXPECT_EQ(installed.count(slot), 1u) << slot;
}

// Answers for the two overridden slots and for one that is not overridden (slot 4, the future
// log-in), fed through the receive path with the table built for the class.
TEST(Spi, OverriddenSlotsGetTheirCallsAndNothingElse) {
  TwoSlots spi;
  const CallbackTable table = tarnel::Api::Table<TwoSlots>();
  tarnel::detail::active_spi.store(&spi);
  Receiver receiver("u1", 'W', reinterpret_cast<const SlotTable*>(&table));
  const auto answer = [&](std::int32_t func_id, int platform, std::string_view body) {
    return receiver.Process("u1 " + EncryptTransport("u1:#:" + std::to_string(platform) + ":#:1:#:1:#:1:#:" +
                                                      std::to_string(func_id) + ":#:10.0.0.5:#:t:#:" +
                                                      std::string(body)));
  };
  answer(10000005, 7, "N:#:bad password");
  answer(10000006, 7, "Y");
  EXPECT_EQ(receiver.last_dispatch(), DispatchOutcome::kNullSlot);
  answer(19100020, 3, "Y:#:ORD-1");
  answer(10000005, 2, "Y");
  tarnel::detail::active_spi.store(nullptr);
  EXPECT_EQ(spi.calls, (std::vector<std::string>{"OnRspLoginStock 0 7 bad password",
                                                 "OnRspS13_AddTWAPOrder ORD-1 1 3 ",
                                                 "OnRspLoginStock 1 2 "}));
}

TEST(Spi, DescribeNamesTheResults) {
  const struct {
    std::int32_t code;
    const char* meaning;
  } cases[] = {
      {0, "success"},
      {-1, "arguments refused, nothing sent (the run log names the request)"},
      {-7, "start-up: the send socket could not connect"},
      {-902, "library not started or already stopped"},
      {-903, "not connected to both server ports"},
      {-101, "the messaging layer refused the message (send queue full)"},
  };
  for (const auto& c : cases) EXPECT_STREQ(tarnel::Describe(c.code), c.meaning) << c.code;
}

// A refused start leaves the library as it was; Stop of an Api that started nothing does nothing.
TEST(Spi, RefusedStartAndStrayStop) {
  TwoSlots spi;
  tarnel::Api api;
  EXPECT_EQ(api.Start(spi, "127.0.0.1", 0, 1, "u1"), -1);
  EXPECT_FALSE(api.Running());
  EXPECT_EQ(tarnel::detail::active_spi.load(), nullptr);
  EXPECT_EQ(api.Stop(), 0);
  EXPECT_EQ(ReqCV_GetRequestID(1), -902);
}

}  // namespace
}  // namespace tarnel::test
