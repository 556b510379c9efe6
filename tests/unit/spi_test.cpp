// The C++ callback class: which slots a table built for a class installs, that every handler shape
// gets its overrides called, and that a handler's exception stays out of the receive path.
#include <gtest/gtest.h>
#include <tarnel/tarnel.hpp>

#include <array>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/cipher.h"
#include "receive/receiver.h"
#include "support.h"

namespace tarnel::test {
namespace {

std::string Text(const char* s) { return s != nullptr ? std::string(s) : std::string("(null)"); }

// Every handler below writes here, so a row can show which class's override ran.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// The handler a table's forwarding functions deliver to, for the time of a test: what Api::Start
// arranges before the library runs. Tables built by Api::Table deliver through session 0.
class Delivering {
 public:
  explicit Delivering(tarnel::Spi& spi) { tarnel::detail::shared.sessions[0].handler.store(&spi); }
  ~Delivering() { tarnel::detail::shared.sessions[0].handler.store(nullptr); }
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

// ---- Handler shapes ---------------------------------------------------------------------------
// Slot 3 (OnRspLoginStock, Ack) and slot 246 (OnRspS13_AddTWAPOrder, AckText) are overridden at
// different places of each shape.

struct Mid : tarnel::Spi {
  void OnRspLoginStock(bool ok, int32_t platform, const char*) override {
    Log().push_back("Mid::OnRspLoginStock " + std::to_string(ok) + " " + std::to_string(platform));
  }
};
struct Leaf : Mid {
  void OnRspS13_AddTWAPOrder(const char* answer_text, bool, int32_t, const char*) override {
    Log().push_back("Leaf::OnRspS13_AddTWAPOrder " + Text(answer_text));
  }
};
struct FinalLeaf final : Mid {
  void OnRspS13_AddTWAPOrder(const char* answer_text, bool, int32_t, const char*) override {
    Log().push_back("FinalLeaf::OnRspS13_AddTWAPOrder " + Text(answer_text));
  }
};

struct LeftOfDiamond : virtual tarnel::Spi {
  void OnRspLoginStock(bool, int32_t, const char*) override { Log().push_back("LeftOfDiamond::OnRspLoginStock"); }
};
struct RightOfDiamond : virtual tarnel::Spi {
  void OnRspS13_AddTWAPOrder(const char*, bool, int32_t, const char*) override {
    Log().push_back("RightOfDiamond::OnRspS13_AddTWAPOrder");
  }
};
struct Diamond final : LeftOfDiamond, RightOfDiamond {};

// Spi is not the first base: the handler's address differs from the Spi's.
struct Elsewhere {
  virtual ~Elsewhere() = default;
  int padding[4] = {1, 2, 3, 4};
};
struct SecondBase final : Elsewhere, tarnel::Spi {
  void OnRspLoginStock(bool, int32_t, const char*) override {
    Log().push_back("SecondBase::OnRspLoginStock " + std::to_string(padding[3]));
  }
};

// The slot's name also names an overload of the handler's own, beside the override.
struct Overloaded final : tarnel::Spi {
  void OnRspLoginStock(bool, int32_t platform, const char*) override { OnRspLoginStock(std::to_string(platform)); }
  void OnRspLoginStock(const std::string& platform) { Log().push_back("Overloaded::OnRspLoginStock " + platform); }
};

// An override that is itself final and noexcept, in a class that is not.
struct SealedMember : tarnel::Spi {
  void OnRspLoginStock(bool, int32_t, const char*) noexcept final { Log().push_back("SealedMember::OnRspLoginStock"); }
};

// Calls slots 3 and 246 of the table Start would build for Static, with an object of class
// Dynamic; a null slot is skipped, as the library skips it.
template <class Static, class Dynamic>
std::vector<std::string> Deliver(tarnel::Slots slots) {
  Log().clear();
  Dynamic handler;
  Static& passed = handler;
  const CallbackTable table = tarnel::Api::Table<Static>(slots);
  const Delivering delivering(passed);
  if (table.OnRspLoginStock != nullptr) table.OnRspLoginStock(true, 7, nullptr);
  if (table.OnRspS13_AddTWAPOrder != nullptr) table.OnRspS13_AddTWAPOrder("ORD-1", true, 3, nullptr);
  return Log();
}

TEST(Spi, EveryHandlerShapeGetsItsOverridesCalled) {
  using tarnel::Slots;
  const struct {
    const char* shape;
    std::vector<std::string> delivered;
    std::vector<std::string> calls;
  } cases[] = {
      {"intermediate base passed, leaf object", Deliver<Mid, Leaf>(Slots::kReachable),
       {"Mid::OnRspLoginStock 1 7", "Leaf::OnRspS13_AddTWAPOrder ORD-1"}},
      // The filter asked for explicitly trusts the class passed: the leaf's override is not reached.
      {"intermediate base passed, filter asked for", Deliver<Mid, Leaf>(Slots::kDeclared),
       {"Mid::OnRspLoginStock 1 7"}},
      {"final class", Deliver<FinalLeaf, FinalLeaf>(Slots::kReachable),
       {"Mid::OnRspLoginStock 1 7", "FinalLeaf::OnRspS13_AddTWAPOrder ORD-1"}},
      {"bare Spi reference", Deliver<tarnel::Spi, Leaf>(Slots::kDeclared),
       {"Mid::OnRspLoginStock 1 7", "Leaf::OnRspS13_AddTWAPOrder ORD-1"}},
      {"virtual base", Deliver<Diamond, Diamond>(Slots::kReachable),
       {"LeftOfDiamond::OnRspLoginStock", "RightOfDiamond::OnRspS13_AddTWAPOrder"}},
      {"virtual base passed as one side", Deliver<LeftOfDiamond, Diamond>(Slots::kReachable),
       {"LeftOfDiamond::OnRspLoginStock", "RightOfDiamond::OnRspS13_AddTWAPOrder"}},
      {"Spi as second base", Deliver<SecondBase, SecondBase>(Slots::kReachable), {"SecondBase::OnRspLoginStock 4"}},
      {"overloaded name", Deliver<Overloaded, Overloaded>(Slots::kReachable), {"Overloaded::OnRspLoginStock 7"}},
      {"final noexcept override", Deliver<SealedMember, SealedMember>(Slots::kDeclared),
       {"SealedMember::OnRspLoginStock"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.delivered, c.calls) << c.shape;
}

// Only a final class (or an explicit request) gets the filtered table; slots 37 and 38 are always
// there, since WaitConnected follows them. The never-called slots are never installed.
TEST(Spi, TableInstallsWhatAnOverrideCanReach) {
  using tarnel::Slots;
  EXPECT_EQ(Installed(tarnel::Api::Table<FinalLeaf>()), (std::set<int>{3, 37, 38, 246}));
  EXPECT_EQ(Installed(tarnel::Api::Table<Mid>(Slots::kDeclared)), (std::set<int>{3, 37, 38}));
  EXPECT_EQ(Installed(tarnel::Api::Table<Mid>()), Installed(tarnel::Api::Table<tarnel::Spi>()));
  EXPECT_EQ(Installed(tarnel::Api::Table<tarnel::Spi>(Slots::kDeclared)), Installed(tarnel::Api::Table<tarnel::Spi>()));
  const std::set<int> every = Installed(tarnel::Api::Table<tarnel::Spi>());
  for (int slot : {52, 53, 54, 55, 56, 57, 58, 59, 65, 69}) EXPECT_EQ(every.count(slot), 0u) << slot;
  for (int slot : {0, 1, 37, 38, 51, 60, 64, 66, 68, 70, 603, 680}) EXPECT_EQ(every.count(slot), 1u) << slot;
}

// Answers fed through the receive path, so the answers' arguments reach the overrides.
class TwoSlots final : public tarnel::Spi {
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

std::function<void(std::int32_t, int, std::string_view)> Feeder(Receiver& receiver) {
  return [&receiver](std::int32_t func_id, int platform, std::string_view body) {
    receiver.Process("u1 " + EncryptTransport("u1:#:" + std::to_string(platform) + ":#:1:#:1:#:1:#:" +
                                              std::to_string(func_id) + ":#:10.0.0.5:#:t:#:" + std::string(body)));
  };
}

TEST(Spi, OverriddenSlotsGetTheirCallsAndNothingElse) {
  TwoSlots spi;
  const CallbackTable table = tarnel::Api::Table<TwoSlots>();
  const Delivering delivering(spi);
  Receiver receiver("u1", 'W', reinterpret_cast<const SlotTable*>(&table));
  const auto answer = Feeder(receiver);
  answer(10000005, 7, "N:#:bad password");
  answer(10000006, 7, "Y");
  EXPECT_EQ(receiver.last_dispatch(), DispatchOutcome::kNullSlot);
  answer(19100020, 3, "Y:#:ORD-1");
  answer(10000005, 2, "Y");
  EXPECT_EQ(spi.calls, (std::vector<std::string>{"OnRspLoginStock 0 7 bad password",
                                                 "OnRspS13_AddTWAPOrder ORD-1 1 3 ",
                                                 "OnRspLoginStock 1 2 "}));
}

// ---- Exceptions -------------------------------------------------------------------------------

// Throws from the first log-in answer what `thrown` makes; reports through OnError unless told to
// keep the default.
class Thrower final : public tarnel::Spi {
 public:
  Thrower(std::function<void()> thrown, bool own_on_error) : thrown_(std::move(thrown)), own_on_error_(own_on_error) {}
  void OnRspLoginStock(bool, int32_t platform, const char*) override {
    calls.push_back("OnRspLoginStock " + std::to_string(platform));
    if (calls.size() == 1) thrown_();
  }
  void OnError(const char* slot, std::exception_ptr error) override {
    if (!own_on_error_) return tarnel::Spi::OnError(slot, error);
    std::string what = "?";
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
      what = "not a std::exception";
    }
    calls.push_back(std::string("OnError ") + slot + " " + what);
    if (what == "rethrown") throw;  // OnError failing in turn must not escape either
  }
  std::vector<std::string> calls;

 private:
  std::function<void()> thrown_;
  bool own_on_error_;
};

TEST(Spi, AThrowingHandlerIsReportedAndTheNextMessageArrives) {
  const struct {
    const char* what;
    std::function<void()> thrown;
    bool own_on_error;
    std::vector<std::string> calls;
    std::string standard_error;
  } cases[] = {
      {"std::exception to OnError", [] { throw std::runtime_error("order book gone"); }, true,
       {"OnRspLoginStock 7", "OnError OnRspLoginStock order book gone", "OnRspLoginStock 8"}, ""},
      {"other exception to OnError", [] { throw 42; }, true,
       {"OnRspLoginStock 7", "OnError OnRspLoginStock not a std::exception", "OnRspLoginStock 8"}, ""},
      {"default OnError", [] { throw std::runtime_error("order book gone"); }, false,
       {"OnRspLoginStock 7", "OnRspLoginStock 8"}, "tarnel: OnRspLoginStock threw: order book gone\n"},
      {"OnError throws too", [] { throw std::runtime_error("rethrown"); }, true,
       {"OnRspLoginStock 7", "OnError OnRspLoginStock rethrown", "OnRspLoginStock 8"},
       "tarnel: OnRspLoginStock threw: rethrown\n"},
  };
  for (const auto& c : cases) {
    Thrower spi(c.thrown, c.own_on_error);
    const CallbackTable table = tarnel::Api::Table<Thrower>();
    const Delivering delivering(spi);
    Receiver receiver("u1", 'W', reinterpret_cast<const SlotTable*>(&table));
    const auto answer = Feeder(receiver);
    testing::internal::CaptureStderr();
    answer(10000005, 7, "Y");
    answer(10000005, 8, "Y");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.standard_error) << c.what;
    EXPECT_EQ(spi.calls, c.calls) << c.what;
  }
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
  EXPECT_FALSE(api.WaitConnected(std::chrono::milliseconds(0)));
  for (const auto& session : tarnel::detail::shared.sessions) EXPECT_EQ(session.handler.load(), nullptr);
  EXPECT_EQ(api.Stop(), 0);
  EXPECT_EQ(ReqCV_GetRequestID(1), -902);
}

}  // namespace
}  // namespace tarnel::test
