// AES-128 encryption in CBC mode with the processor's AES instructions (constant time), beside the
// platform's transform. Its reason to exist is EncryptCbc2: a request and its run-log line are two
// independent CBC chains, and one chain keeps the AES unit waiting on each block's result; two
// chains fed by turns fill those waits. Where the processor lacks the instructions, Make returns
// null and the platform's transform serves alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tarnel {

class AesNi {
 public:
  // Null unless the processor has the AES instructions.
  static std::unique_ptr<AesNi> Make(const std::uint8_t key[16]);

  // CBC over n bytes (a multiple of 16) in place.
  void EncryptCbc(const std::uint8_t iv[16], std::uint8_t* data, std::size_t n) const;
  // Two chains at once, each with its own key and vector; a may be this key's, b another's.
  static void EncryptCbc2(const AesNi& ka, const std::uint8_t iv_a[16], std::uint8_t* a, std::size_t na,
                          const AesNi& kb, const std::uint8_t iv_b[16], std::uint8_t* b, std::size_t nb);

 private:
  AesNi() = default;
  alignas(16) std::uint8_t rounds_[11][16] = {};
};

}  // namespace tarnel
