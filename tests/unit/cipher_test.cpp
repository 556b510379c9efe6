// The AES-128-CBC transport and run-log ciphers: the NIST block-mode vectors, the openssl command
// line as an outside oracle for whole texts, the padding and its check, and the key settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "codec/base64.h"
#include "codec/cipher.h"
#include "support.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace tarnel::test {
namespace {

#ifdef _WIN32
// A death test's child inherits the process's environment block, which is what these change (an
// empty value stays a value there, unlike with _putenv).
int setenv(const char* name, const char* value, int) { return SetEnvironmentVariableA(name, value) ? 0 : -1; }
// A null value deletes the variable from the environment block. Both wrappers return 0 or -1, as
// the POSIX calls do.
int unsetenv(const char* name) { return SetEnvironmentVariableA(name, nullptr) ? 0 : -1; }
#endif

// The key pairs, written out here rather than taken from the library.
constexpr char kTransportKey[] = "plovetrinskadume";
// Each value is 16 characters, which is the AES-128 key and block size. Hex on these stops at the
// terminating NUL, giving 32 hex digits.
constexpr char kTransportIv[] = "plovexcbnmaqirto";
// The run-log pair is kept separate from the transport pair, so tests can show that ciphertexts
// from the two pairs differ.
constexpr char kLogKey[] = "9bKxPd3HsJ6wQaTf";
constexpr char kLogIv[] = "R4tWq8LmZ2vNcY7e";

// Reads two hex digits at a time with std::stoi in base 16. For example, "2b7e" becomes the bytes
// 0x2b and 0x7e.
std::string Unhex(std::string_view hex) {
  std::string out;
  // A trailing odd digit is dropped by the i + 1 bound. std::stoi throws on a pair that is not
  // hex.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Lowercase hex with the high nibble first, so the byte 0xa7 becomes "a7". Comparing hex strings
// makes failure messages readable.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    // Iterating as unsigned char keeps bytes of 128 or more from becoming negative indices.
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// AES takes byte pointers. This overload is read-only, for key, IV and input.
const std::uint8_t* U8(const char* s) { return reinterpret_cast<const std::uint8_t*>(s); }
// Writable overload over the string's own storage, used for outputs and in-place calls.
std::uint8_t* U8(std::string& s) { return reinterpret_cast<std::uint8_t*>(s.data()); }

// Raw CBC over whole blocks with a given pair, no padding: the ciphertext the library would send
// for a plaintext that already ends in the bytes we want to test.
std::string EncryptBlocks(std::string blocks, const char* key = kTransportKey, const char* iv = kTransportIv) {
  // A fresh AES on each call, so no chaining state carries over from earlier calls.
  AES aes;
  aes.MakeKey(U8(key), U8(iv));
  // Encrypts in place, with no padding added. Every caller in this file passes a multiple of 16
  // bytes.
  aes.Encrypt(U8(blocks), U8(blocks), blocks.size());
  // Base64 output makes the result comparable with the text ciphers.
  return Base64Encode(blocks.data(), blocks.size());
}

// The inverse of EncryptBlocks. It strips nothing, so tests see the padding bytes themselves.
std::string DecryptBlocks(std::string_view base64, const char* key = kTransportKey, const char* iv = kTransportIv) {
  std::string bytes = Base64Decode(base64);
  AES aes;
  aes.MakeKey(U8(key), U8(iv));
  aes.Decrypt(U8(bytes), U8(bytes), bytes.size());
  return bytes;
}

// Four published CBC blocks with a fixed key and IV. The test checks encryption, decryption, reuse
// of one object, and that a cipher with no key writes nothing.
TEST(AesCbc, NistSp800_38aVectors) {
  // SP 800-38A, F.2.1 (CBC-AES128.Encrypt) and F.2.2 (CBC-AES128.Decrypt).
  const std::string key = Unhex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::string iv = Unhex("000102030405060708090a0b0c0d0e0f");
  const std::string plain = Unhex(
      "6bc1bee22e409f96e93d7e117393172a"
      "ae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52ef"
      "f69f2445df4f9b17ad2b417be66c3710");
  const std::string cipher = Unhex(
      "7649abac8119b246cee98e9b12e9197d"
      "5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e22229516"
      "3ff1caa1681fac09120eca307586e1a7");

  // Used first without MakeKey, so HasKey stays false and the zeroed output must stay zeroed.
  AES aes;
  std::string out(64, '\0');
  aes.Encrypt(U8(plain.data()), U8(out), 64);
  EXPECT_FALSE(aes.HasKey());
  EXPECT_EQ(out, std::string(64, '\0')) << "a cipher without a key must leave the output alone";

  // MakeKey reads 16 key bytes and 16 IV bytes.
  aes.MakeKey(U8(key.data()), U8(iv.data()));
  aes.Encrypt(U8(plain.data()), U8(out), 64);
  EXPECT_EQ(Hex(out), Hex(cipher));
  aes.Decrypt(U8(cipher.data()), U8(out), 64);
  EXPECT_EQ(Hex(out), Hex(plain));

  // Every call starts again from the vector, in place as well.
  std::string again = plain;
  // Same object, after two earlier calls, now in place. Each call must restart from the IV;
  // otherwise this chain would begin from the last block of the previous call.
  aes.Encrypt(U8(again), U8(again), 64);
  EXPECT_EQ(Hex(again), Hex(cipher));
  aes.Decrypt(U8(again), U8(again), 64);
  EXPECT_EQ(Hex(again), Hex(plain));
}

// openssl enc pads with PKCS#7 exactly as the library does, so it can encrypt whole texts.
std::optional<std::string> OpensslEncrypt(const std::string& plain, const char* key, const char* iv) {
  // mkstemp overwrites the XXXXXX in this writable array with a unique name.
  char path[] = "/tmp/tarnel-cipher-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return std::nullopt;
  // A short write counts as failure, and the result stays nullopt.
  const bool written = write(fd, plain.data(), plain.size()) == static_cast<ssize_t>(plain.size());
  close(fd);
  std::optional<std::string> result;
  if (written) {
    // -K and -iv take hex. -A keeps the Base64 on one line, matching the library's output, which
    // has no line breaks.
    const std::string cmd = "openssl enc -aes-128-cbc -K " + Hex(key) + " -iv " + Hex(iv) + " -base64 -A -in " + path;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      std::string out;
      char buf[512];
      // Reads until EOF in 512-byte chunks.
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      // A nonzero exit status from openssl leaves the result empty.
      if (pclose(p) == 0) {
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        result = out;
      }
    }
  }
  // Removes the temporary file whether or not the write or the command succeeded.
  unlink(path);
  return result;
}

// Skips the test when no openssl command line exists.
TEST(TextCipher, AgreesWithOpensslOnRandomTexts) {
  if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl command line";
  // A fixed seed makes the random lengths and bytes the same on every run.
  std::mt19937 rng(20260422);
  // The fixed lengths sit on and around block boundaries, and 14 random lengths below 300 follow.
  std::vector<std::size_t> lengths = {0, 1, 15, 16, 17, 31, 32, 33, 48, 100};
  for (int i = 0; i < 14; ++i) lengths.push_back(rng() % 300);
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    std::string plain;
    // Bytes run from 1 to 255, never NUL, since a text ends at its first NUL.
    for (std::size_t k = 0; k < lengths[i]; ++k) plain.push_back(static_cast<char>(1 + rng() % 255));  // text: no NUL
    // Every third length (i % 3 == 2) uses the run-log pair.
    const bool log = i % 3 == 2;
    const auto expected = OpensslEncrypt(plain, log ? kLogKey : kTransportKey, log ? kLogIv : kTransportIv);
    ASSERT_TRUE(expected.has_value());
    const std::string got = log ? EncryptLog(plain) : EncryptTransport(plain);
    EXPECT_EQ(got, *expected) << "length " << plain.size() << (log ? " (log pair)" : "");
    std::string back;
    // Decrypting openssl's output must also succeed and give back the plaintext.
    EXPECT_EQ(DecryptChecked(log ? LogCipher() : TransportCipher(), *expected, back), DecryptResult::kOk);
    EXPECT_EQ(back, plain) << "length " << plain.size();
  }
}

// EncryptBothTo encrypts two texts with different ciphers in one call. Each output must still
// match what openssl gives for that text alone.
TEST(TextCipher, TwoTextsAtOnceAgreeWithOpenssl) {
  if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl command line";
  // Either chain may be the longer one, by a block or by many; equal lengths; an empty text; and a
  // text too long for the stack.
  const std::pair<std::size_t, std::size_t> lengths[] = {{255, 290}, {290, 255}, {16, 16}, {0, 47},
                                                         {100, 0},   {1, 300},   {5000, 40}};
  std::mt19937 rng(20261213);
  for (const auto& [la, lb] : lengths) {
    std::string a, b;
    for (std::size_t k = 0; k < la; ++k) a.push_back(static_cast<char>(1 + rng() % 255));
    for (std::size_t k = 0; k < lb; ++k) b.push_back(static_cast<char>(1 + rng() % 255));
    // Outputs start as "old" so that leftover content would show as a mismatch.
    std::string out_a = "old", out_b = "old";
    EncryptBothTo(TransportCipher(), a, out_a, LogCipher(), b, out_b);
    // value_or("?") turns a failed openssl run into a visible mismatch rather than an exception.
    EXPECT_EQ(out_a, OpensslEncrypt(a, kTransportKey, kTransportIv).value_or("?")) << la << " beside " << lb;
    EXPECT_EQ(out_b, OpensslEncrypt(b, kLogKey, kLogIv).value_or("?")) << lb << " beside " << la;
  }
}

// Padding always adds 1 to 16 bytes. Fifteen bytes pad to one block, and 16 bytes to 24 characters
// of Base64. Sixteen bytes need a second whole block, and 32 bytes to 44 characters.
TEST(TextCipher, PaddingFillsTheLastBlockOrAddsOne) {
  const std::string fifteen = "abcdefghijklmno";
  const std::string sixteen = "abcdefghijklmnop";
  const std::string c15 = EncryptTransport(fifteen);
  const std::string c16 = EncryptTransport(sixteen);
  EXPECT_EQ(c15.size(), 24u);
  EXPECT_EQ(c16.size(), 44u);
  // One padding byte of value 0x01.
  EXPECT_EQ(DecryptBlocks(c15), fifteen + '\x01');
  // A whole extra block of 0x10 bytes.
  EXPECT_EQ(DecryptBlocks(c16), sixteen + std::string(16, '\x10'));

  // The IV is fixed, so equal texts give equal ciphertexts.
  EXPECT_EQ(EncryptTransport(fifteen), c15) << "a fixed vector gives the same text twice";
  EXPECT_EQ(EncryptTransport(std::string("abc\0def", 7)), EncryptTransport("abc")) << "text ends at its NUL";
  // An empty text still yields one block, made entirely of padding.
  EXPECT_EQ(EncryptTransport(""), EncryptBlocks(std::string(16, '\x10')));
  EXPECT_EQ(DecryptTransport(c16), sixteen);

  // The run-log pair is another pair: it neither encrypts alike nor reads transport text back.
  EXPECT_NE(EncryptLog(sixteen), c16);
  std::string wrong;
  // The result is ignored. The check is only that the wrong pair does not give back the plaintext.
  DecryptChecked(LogCipher(), c16, wrong);
  EXPECT_NE(wrong, sixteen);
  std::string line;
  EXPECT_EQ(DecryptLog(EncryptLog(sixteen), line), DecryptResult::kOk);
  EXPECT_EQ(line, sixteen);
}

// Each case records what DecryptTransport returns and prints, and what DecryptChecked reports. A
// mismatched padding byte gives empty output and a printed message. A last byte of 0, of 128 or
// more, or beyond the data gives kNoPadding, and the bytes are kept up to any NUL. Lengths that
// are not multiples of 16, empty input, and input that is not Base64 give kBadLength with empty
// output. Padding longer than one block, here 20 bytes of 0x14, is accepted.
TEST(TextCipher, DecryptionChecksLengthAndPadding) {
  // The exact message the printing path must emit, in GBK.
  const std::string failure = Gbk("去填充失败！解密出错！！\n");
  const std::string raw15(15, 'r'), raw17(17, 'r');
  const struct Case {
    const char* what;
    std::string cipher;
    std::string plain;
    DecryptResult result;
    bool prints_failure;
  } cases[] = {
      {"one padding byte", EncryptBlocks(std::string(15, 'a') + '\x01'), std::string(15, 'a'), DecryptResult::kOk, false},
      {"a whole block of padding", EncryptBlocks(std::string(16, '\x10')), "", DecryptResult::kOk, false},
      {"padding longer than a block", EncryptBlocks(std::string(12, 'b') + std::string(20, '\x14')), "bbbbbbbbbbbb",
       DecryptResult::kOk, false},
      {"text ends at its NUL", EncryptBlocks("cccccccc" + std::string(1, '\0') + "dddddd\x01"), "cccccccc",
       DecryptResult::kOk, false},
      {"a padding byte differs", EncryptBlocks(std::string(14, 'a') + "a\x02"), "", DecryptResult::kBadPadding, true},
      {"last byte 0", EncryptBlocks("abc" + std::string(13, '\0')), "abc", DecryptResult::kNoPadding, false},
      {"last byte 128 or more", EncryptBlocks(std::string(15, 'a') + '\x80'), std::string(15, 'a') + '\x80',
       DecryptResult::kNoPadding, false},
      {"last byte beyond the data", EncryptBlocks(std::string(15, 'a') + '\x11'), std::string(15, 'a') + '\x11',
       DecryptResult::kNoPadding, false},
      {"15 bytes", Base64Encode(raw15.data(), 15), "", DecryptResult::kBadLength, false},
      {"17 bytes", Base64Encode(raw17.data(), 17), "", DecryptResult::kBadLength, false},
      {"nothing", "", "", DecryptResult::kBadLength, false},
      {"not Base64 at all", "!!!!", "", DecryptResult::kBadLength, false},
      {"stops at a line break", EncryptTransport("hello") + "\r\nYWJj", "hello", DecryptResult::kOk, false},
  };
  // For each case, the printing path is checked, and then the checked path, which must report
  // through its result and print nothing.
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    const std::string plain = DecryptTransport(c.cipher);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(plain, c.plain) << c.what;
    EXPECT_EQ(printed, c.prints_failure ? failure : "") << c.what;

    std::string quiet;
    testing::internal::CaptureStdout();
    // Reuses one output string per case, so the result must replace its contents.
    EXPECT_EQ(DecryptChecked(TransportCipher(), c.cipher, quiet), c.result) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
    EXPECT_EQ(quiet, c.plain) << c.what;
  }
}

// Runs in a fresh process that read the settings at load: exits 0 when the transport cipher uses
// the expected pair and the ignored settings are exactly those expected.
[[noreturn]] void CheckTransportPair(const char* key, const char* iv, std::vector<std::string> ignored) {
  // Built by hand: "probe" is 5 bytes, and 11 bytes of 0x0b fill the one block.
  const std::string got = EncryptTransport("probe");
  const std::string want = EncryptBlocks(std::string("probe") + std::string(11, '\x0b'), key, iv);
  // Distinct exit codes and a message on stderr tell the failures apart. The death test accepts
  // only exit code 0.
  if (got != want) {
    std::fprintf(stderr, "transport ciphertext %s, expected %s\n", got.c_str(), want.c_str());
    std::exit(1);
  }
  // Must list exactly the variable names that were rejected, in order.
  if (IgnoredCipherSettings() != ignored) {
    std::fprintf(stderr, "unexpected list of ignored settings\n");
    std::exit(2);
  }
  std::exit(0);
}

// A value of exactly 16 bytes replaces the default key or IV. Values of 15 or 17 bytes, or an
// empty value, are ignored and named in the ignored list, and the default stays in use.
TEST(CipherSettings, SixteenByteValuesReplaceTheDefaults) {
  // The threadsafe style starts the child by running the binary again rather than only forking, so
  // the child reads the settings anew.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process reads the settings again
  const struct {
    const char* name;
    const char* value;
    const char* key;
    const char* iv;
    bool ignored;
  } cases[] = {
      {"TARNEL_TRANSPORT_KEY", "0123456789abcdef", "0123456789abcdef", kTransportIv, false},
      {"TARNEL_TRANSPORT_IV", "fedcba9876543210", kTransportKey, "fedcba9876543210", false},
      {"TARNEL_TRANSPORT_KEY", "0123456789abcde", kTransportKey, kTransportIv, true},
      {"TARNEL_TRANSPORT_KEY", "0123456789abcdefg", kTransportKey, kTransportIv, true},
      {"TARNEL_TRANSPORT_IV", "", kTransportKey, kTransportIv, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    // Only one variable is set per case. It is removed afterwards so the next child starts from
    // the defaults.
    setenv(c.name, c.value, 1);
    std::vector<std::string> ignored;
    if (c.ignored) ignored.emplace_back(c.name);
    // The empty pattern accepts any stderr, so only the exit code decides the result.
    EXPECT_EXIT(CheckTransportPair(c.key, c.iv, ignored), testing::ExitedWithCode(0), "");
    unsetenv(c.name);
  }
}

}  // namespace
}  // namespace tarnel::test
