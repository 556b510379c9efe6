// tarnel-logcat: prints tarnel run logs in the clear.
//
// Every line of a run log is one log line encrypted on its own with the run-log key pair and
// Base64-encoded. The pair is the library's: TARNEL_LOG_KEY and TARNEL_LOG_IV replace the defaults
// when exactly 16 bytes long, so a log written under a replaced pair is read with the same settings.
// The plaintext is GBK; it is shown in the terminal's character set unless --raw asks for the bytes.
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "codec/cipher.h"

namespace {

constexpr char kProgram[] = "tarnel-logcat";

constexpr char kUsage[] =
    "usage: tarnel-logcat [--raw] [FILE...]\n"
    "Decrypts tarnel run logs (standard input when no FILE is given, or for \"-\") and prints one\n"
    "line for each log line, converted from GBK to the terminal's character set.\n"
    "  --raw   print the GBK bytes unchanged\n"
    "A line that does not decrypt is reported on standard error with its file and line number, and\n"
    "the exit status is then 1. The key pair follows TARNEL_LOG_KEY and TARNEL_LOG_IV as the library\n"
    "does.\n";

// GBK to the terminal's character set. Bytes that are not GBK, and characters the terminal cannot
// show and iconv cannot transliterate, become "?": a damaged character must not hide the rest of
// the line.
class Converter {
 public:
  explicit Converter(bool raw) {
    if (raw) return;
    const char* codeset = nl_langinfo(CODESET);
    const std::string target = std::string(codeset != nullptr && *codeset != '\0' ? codeset : "ASCII") + "//TRANSLIT";
    cd_ = iconv_open(target.c_str(), "GBK");
    if (cd_ == kNone)
      std::fprintf(stderr, "%s: cannot convert GBK to %s; printing the GBK bytes\n", kProgram, codeset);
  }
  ~Converter() {
    if (cd_ != kNone) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Replaces out with the converted text.
  void Convert(std::string_view in, std::string& out) {
    out.clear();
    if (cd_ == kNone) {
      out.assign(in);
      return;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buf[4096];
    while (left > 0) {
      char* dst = buf;
      std::size_t room = sizeof buf;
      const std::size_t r = iconv(cd_, &src, &left, &dst, &room);
      const int err = errno;
      out.append(buf, static_cast<std::size_t>(dst - buf));
      if (r == static_cast<std::size_t>(-1) && err != E2BIG) {
        out.push_back('?');
        ++src;
        --left;
      }
    }
    char* dst = buf;
    std::size_t room = sizeof buf;
    iconv(cd_, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<std::size_t>(dst - buf));
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t cd_ = kNone;
};

const char* Reason(tarnel::DecryptResult r) {
  switch (r) {
    case tarnel::DecryptResult::kBadLength:
      return "not a whole number of cipher blocks";
    case tarnel::DecryptResult::kBadPadding:
      return "bad padding";
    case tarnel::DecryptResult::kNoPadding:
      return "no padding";
    case tarnel::DecryptResult::kOk:
      break;
  }
  return "";
}

// Prints every line of one log; false when a line did not decrypt.
bool Cat(std::istream& in, const char* name, Converter& converter) {
  bool all_ok = true;
  std::string line, plain, shown;
  for (unsigned long number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const tarnel::DecryptResult r = tarnel::DecryptLog(line, plain);
    if (r != tarnel::DecryptResult::kOk) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s:%lu: cannot decrypt: %s\n", name, number, Reason(r));
      all_ok = false;
      continue;
    }
    converter.Convert(plain, shown);
    shown.push_back('\n');
    std::fwrite(shown.data(), 1, shown.size(), stdout);
  }
  return all_ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  bool raw = false;
  int first = 1;
  for (; first < argc; ++first) {
    const std::string_view arg = argv[first];
    if (arg == "--raw") {
      raw = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--") {
      ++first;
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "%s: unknown option %s\n%s", kProgram, argv[first], kUsage);
      return 2;
    } else {
      break;
    }
  }

  // Only the run-log pair matters here; say so when a setting could not be used.
  for (const auto& name : tarnel::IgnoredCipherSettings())
    if (name.starts_with("TARNEL_LOG_"))
      std::fprintf(stderr, "%s: setting %s ignored: it must be exactly 16 bytes\n", kProgram, name.c_str());

  Converter converter(raw);
  bool ok = true;
  if (first == argc) return Cat(std::cin, "(standard input)", converter) ? 0 : 1;
  for (int i = first; i < argc; ++i) {
    if (std::strcmp(argv[i], "-") == 0) {
      ok = Cat(std::cin, "(standard input)", converter) && ok;
      continue;
    }
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "%s: %s: %s\n", kProgram, argv[i], std::strerror(errno));
      ok = false;
      continue;
    }
    ok = Cat(file, argv[i], converter) && ok;
  }
  return ok ? 0 : 1;
}
