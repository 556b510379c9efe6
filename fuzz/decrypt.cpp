// The transport decoder on arbitrary text: Base64 decoding and decryption must refuse anything
// that was not encrypted with the transport key without reading past the input, and both must
// give back exactly what their encoders produced.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "codec/base64.h"
#include "codec/cipher.h"

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A padding failure is reported on standard output; keep libFuzzer's report readable.
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDOUT_FILENO);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string decoded;
  if (tarnel::Base64Decode(text, decoded) != decoded.size()) std::abort();
  (void)tarnel::DecryptTransport(text);

  // Round trips: bytes through Base64, and a text (up to its first NUL) through the cipher.
  if (tarnel::Base64Decode(tarnel::Base64Encode(data, size)) != text) std::abort();
  const std::string_view plain = text.substr(0, text.find('\0'));
  if (tarnel::DecryptTransport(tarnel::EncryptTransport(plain)) != plain) std::abort();
  return 0;
}
