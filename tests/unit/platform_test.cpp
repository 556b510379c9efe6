// The operating-system seam: the same expectations hold for every implementation.
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace tarnel::platform {
namespace {

// Reads two hex digits at a time and stops once fewer than two characters remain, so an odd
// trailing digit is dropped; "2b7e" gives {0x2b, 0x7e}, and a pair sscanf cannot read becomes 0.
std::vector<std::uint8_t> Hex(const char* hex) {
  std::vector<std::uint8_t> out;
  for (const char* p = hex; p[0] != '\0' && p[1] != '\0'; p += 2) {
    unsigned v = 0;
    std::sscanf(p, "%2x", &v);
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

// NIST SP 800-38A, F.2.1 and F.2.2 (CBC-AES128).
struct CbcVector {
  // Each instance decodes its own copies; plain and cipher are four 16-byte blocks, 64 bytes each.
  std::vector<std::uint8_t> key = Hex("2b7e151628aed2a6abf7158809cf4f3c");
  std::vector<std::uint8_t> iv = Hex("000102030405060708090a0b0c0d0e0f");
  std::vector<std::uint8_t> plain = Hex(
      "6bc1bee22e409f96e93d7e117393172a"
      "ae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52ef"
      "f69f2445df4f9b17ad2b417be66c3710");
  std::vector<std::uint8_t> cipher = Hex(
      "7649abac8119b246cee98e9b12e9197d"
      "5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e22229516"
      "3ff1caa1681fac09120eca307586e1a7");
};

// Every call starts from the vector it is given, however often the key was used before and
// whichever thread uses it; in place works too.
TEST(PlatformAes, CbcKnownAnswerOnEveryCallAndThread) {
  const CbcVector v;
  // One const key object serves every call and thread below, so EncryptCbc and DecryptCbc must
  // keep no chaining state between calls.
  const Aes128 aes(v.key.data());
  auto round_trip = [&] {
    std::vector<std::uint8_t> buf = v.plain;
    // Input and output are the same buffer, which checks in-place encryption.
    aes.EncryptCbc(v.iv.data(), buf.data(), buf.data(), buf.size());
    if (buf != v.cipher) return false;
    std::vector<std::uint8_t> back(buf.size());
    aes.DecryptCbc(v.iv.data(), buf.data(), back.data(), buf.size());
    if (back != v.plain) return false;
    // A message of one block after a longer one: nothing of the earlier call carries over.
    std::vector<std::uint8_t> one(v.cipher.begin(), v.cipher.begin() + 16);
    aes.DecryptCbc(v.iv.data(), one.data(), one.data(), one.size());
    return std::equal(one.begin(), one.end(), v.plain.begin());
  };
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(round_trip()) << "call " << i;

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  // Four threads each run 200 round trips on the shared key; failures is atomic because they all
  // count into it.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i)
        if (!round_trip()) ++failures;
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

// Spins until the flag is set, so the thread cannot end before the test allows it.
unsigned WaitForFlag(void* arg) {
  auto* flag = static_cast<std::atomic<bool>*>(arg);
  while (!flag->load()) std::this_thread::yield();
  return 0;
}

TEST(PlatformThread, WaitReportsTimeoutThenEnd) {
  std::atomic<bool> go{false};
  Thread* t = StartThread(WaitForFlag, &go);
  ASSERT_NE(t, nullptr);
  // The flag is still false, so the short wait has to time out.
  EXPECT_EQ(WaitThread(t, 10), kWaitTimedOut);
  go = true;
  EXPECT_EQ(WaitThread(t, 10000), kWaitEnded);
  CloseThread(t);
  // A null thread is expected to report kWaitFailed.
  EXPECT_EQ(WaitThread(nullptr, 0), kWaitFailed);
}

TEST(PlatformThread, BuffersBelongToTheirThread) {
  // The same kind on the same thread must give the same object, and a different kind a different
  // one.
  std::string& mine = ThreadBuffer(Buffer::kLine);
  EXPECT_EQ(&mine, &ThreadBuffer(Buffer::kLine));
  EXPECT_NE(&mine, &ThreadBuffer(Buffer::kMessage));
  const std::string* other = nullptr;
  // The join makes the other thread's write to other visible here; the pointer is only compared,
  // never dereferenced.
  std::thread([&] { other = &ThreadBuffer(Buffer::kLine); }).join();
  EXPECT_NE(other, &mine);
}

TEST(PlatformAdapters, ListsDottedAddressesWithoutLoopback) {
  // The stale entry cannot pass the dotted-address checks, so the test also requires ListAdapters
  // to replace the vector's contents.
  std::vector<Adapter> adapters{{"stale", "stale"}};
  ASSERT_EQ(ListAdapters(adapters), 0);
  for (const auto& a : adapters) {
    unsigned q[4];
    char end;
    EXPECT_EQ(std::sscanf(a.address.c_str(), "%u.%u.%u.%u%c", &q[0], &q[1], &q[2], &q[3], &end), 4) << a.address;
    EXPECT_EQ(std::sscanf(a.mask.c_str(), "%u.%u.%u.%u%c", &q[0], &q[1], &q[2], &q[3], &end), 4) << a.mask;
    EXPECT_NE(a.address, "127.0.0.1");
  }
}

TEST(PlatformFiles, DirectoryTestAndCreation) {
  const char* dir = "platform_test_dir";
  // Clears anything left by an earlier run, so the first IsDirectory check starts from nothing.
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(IsDirectory(dir));
  EXPECT_TRUE(MakeDirectory(dir));
  EXPECT_TRUE(IsDirectory(dir));
  // Creating a directory that already exists must still report success.
  EXPECT_TRUE(MakeDirectory(dir)) << "an existing directory is fine";
  const std::string file = std::string(dir) + "/file";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_FALSE(IsDirectory(file.c_str()));
  std::filesystem::remove_all(dir);
}

TEST(PlatformSystemInfo, TextStaysWithinCapacity) {
  char full[344] = {};
  const std::size_t n = CollectSystemInfo(full, sizeof full);
  EXPECT_GT(n, 0u);
  EXPECT_EQ(n, std::strlen(full));
  char small[8] = {};
  // With capacity 8 the call writes 7 characters plus the terminator and returns 7, a prefix of
  // the full text.
  EXPECT_EQ(CollectSystemInfo(small, sizeof small), 7u);
  EXPECT_EQ(std::string(small), std::string(full, 7));
}

TEST(PlatformNumbers, ParseDoubleIgnoresTheHostLocale) {
  // A locale whose decimal separator is a comma, under the names the systems know it by.
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252", "de-DE", "German"};
  // Copied into a string because later setlocale calls may overwrite the text the returned pointer
  // refers to.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  bool comma = false;
  for (const char* name : names)
    if (std::setlocale(LC_NUMERIC, name) != nullptr && std::localeconv()->decimal_point[0] == ',') {
      comma = true;
      break;
    }
  EXPECT_EQ(ParseDouble("12.75"), 12.75);
  // Parsing stops at the 'x': "-0.5e1" is -5.0.
  EXPECT_EQ(ParseDouble("-0.5e1x"), -5.0);
  // The locale is restored before the possible skip, so later tests see the original; without a
  // comma locale the checks still run, under the default locale.
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!comma) GTEST_SKIP() << "no comma locale installed";
}

}  // namespace
}  // namespace tarnel::platform
