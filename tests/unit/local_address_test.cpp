// The local address: the subnet walk over the adapter list and its fallbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transport/local_address.h"

namespace tarnel::test {
namespace {

using Adapters = std::vector<platform::Adapter>;

TEST(LocalAddress, SubnetMatchThenFallbacks) {
  const Adapters two = {{"192.168.1.20", "255.255.255.0"}, {"10.0.0.5", "255.0.0.0"}};
  const struct {
    const char* what;
    Adapters adapters;
    const char* server;
    const char* expected;
  } cases[] = {
      {"second adapter in the server's subnet", two, "10.1.2.3", "10.0.0.5"},
      {"no subnet matches: the first adapter", two, "172.16.0.1", "192.168.1.20"},
      {"first adapter is loopback: the second",
       {{"127.0.0.1", "255.0.0.0"}, {"192.168.1.20", "255.255.255.0"}}, "10.9.9.9", "192.168.1.20"},
      {"a single all-zero adapter is taken", {{"0.0.0.0", "0.0.0.0"}}, "10.1.2.3", "0.0.0.0"},
      {"no adapter at all", {}, "10.1.2.3", "255.255.255.255"},
      {"no usable adapter", {{"", ""}, {"fe80::1", "ffff::"}, {"10.1.2.4", "255.255.255.0"}}, "server", "255.255.255.255"},
      {"a /16 mask matches on two octets",
       {{"192.168.1.20", "255.255.255.0"}, {"10.1.9.9", "255.255.0.0"}}, "10.1.2.3", "10.1.9.9"},
      {"a host-name server never matches a subnet", two, "strategy.example", "192.168.1.20"},
      {"an all-zero mask never matches", {{"192.168.1.20", "255.255.255.0"}, {"10.0.0.5", "0.0.0.0"}}, "10.1.2.3",
       "192.168.1.20"},
      {"adapters after the second count only by subnet",
       {{"127.0.0.1", "255.0.0.0"}, {"bad", "255.0.0.0"}, {"10.0.0.5", "255.0.0.0"}}, "172.16.0.1",
       "255.255.255.255"},
  };
  for (const auto& c : cases) EXPECT_EQ(FindLocalAddress(c.adapters, c.server), c.expected) << c.what;
}

TEST(LocalAddress, DottedQuadNeedsThreeDotsAndOctets) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"10.1.2.3", true},   {"0.0.0.0", true},    {"255.255.255.255", true}, {"10.1.2.3x", true},
      {"10.1.2", false},    {"10.1.2.3.4", false}, {"10.1.2.256", false},     {"10.-1.2.3", false},
      {"a.b.c.d", false},   {"", false},           {"server", false},
  };
  for (const auto& c : cases) {
    int q[4];
    EXPECT_EQ(ParseDottedQuad(c.text, q), c.ok) << c.text;
  }
  int q[4];
  ASSERT_TRUE(ParseDottedQuad("192.168.1.20", q));
  EXPECT_EQ(q[0], 192);
  EXPECT_EQ(q[3], 20);
}

// Runs against the real machine's adapters. The call must return 0, no listed address may start
// with 127., and every address and mask must parse. An empty list passes.
TEST(LocalAddress, PlatformListLeavesOutLoopback) {
  Adapters adapters;
  ASSERT_EQ(platform::ListAdapters(adapters), 0);
  int q[4];
  for (const auto& a : adapters) {
    EXPECT_NE(a.address.rfind("127.", 0), 0u) << a.address;
    EXPECT_TRUE(ParseDottedQuad(a.address.c_str(), q)) << a.address;
    EXPECT_TRUE(ParseDottedQuad(a.mask.c_str(), q)) << a.mask;
  }
}

}  // namespace
}  // namespace tarnel::test
