/*
 * AES-128 CBC encryption in place, built on the processor's AES instructions when compiling for
 * x86 with GCC or Clang; on other targets it builds stubs, and Make returns null. Make checks the
 * processor once and expands the key into the 11 round keys in rounds_. Each encrypt call loads
 * those keys into a Schedule of registers, then runs Chain for one buffer or Chains for two.
 * Chains interleaves the two chains over their shared length and finishes the longer one with
 * Chain.
 */
#include "codec/aes_ni.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TARNEL_AES_NI 1
#include <immintrin.h>
#endif

namespace tarnel {

#ifdef TARNEL_AES_NI
namespace {

// The target attribute lets these functions use the AES intrinsics without compiling the whole
// file for AES. Make reaches them only after HasAes succeeds.
#define TARNEL_AES_TARGET __attribute__((target("aes,sse2")))

// Three shift-and-XOR steps make each 32-bit word the XOR of itself and all lower words. The 0xff
// shuffle copies the assist's top word into all four lanes before the final XOR.
TARNEL_AES_TARGET __m128i ExpandStep(__m128i key, __m128i assist) {
  assist = _mm_shuffle_epi32(assist, 0xff);
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  return _mm_xor_si128(key, assist);
}

TARNEL_AES_TARGET void Expand(const std::uint8_t key[16], std::uint8_t (*rounds)[16]) {
  __m128i k[11];
  k[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
  // The round constant must be an immediate, hence one line per round.
  k[1] = ExpandStep(k[0], _mm_aeskeygenassist_si128(k[0], 0x01));
  k[2] = ExpandStep(k[1], _mm_aeskeygenassist_si128(k[1], 0x02));
  k[3] = ExpandStep(k[2], _mm_aeskeygenassist_si128(k[2], 0x04));
  k[4] = ExpandStep(k[3], _mm_aeskeygenassist_si128(k[3], 0x08));
  k[5] = ExpandStep(k[4], _mm_aeskeygenassist_si128(k[4], 0x10));
  k[6] = ExpandStep(k[5], _mm_aeskeygenassist_si128(k[5], 0x20));
  k[7] = ExpandStep(k[6], _mm_aeskeygenassist_si128(k[6], 0x40));
  k[8] = ExpandStep(k[7], _mm_aeskeygenassist_si128(k[7], 0x80));
  k[9] = ExpandStep(k[8], _mm_aeskeygenassist_si128(k[8], 0x1b));
  k[10] = ExpandStep(k[9], _mm_aeskeygenassist_si128(k[9], 0x36));
  // The aligned store needs 16-byte rows; rounds_ is alignas(16), and each row is exactly 16
  // bytes.
  for (int i = 0; i < 11; ++i) _mm_store_si128(reinterpret_cast<__m128i*>(rounds[i]), k[i]);
}

struct Schedule {
  __m128i k[11];
};

TARNEL_AES_TARGET inline void Load(const std::uint8_t (*rounds)[16], Schedule& s) {
  for (int i = 0; i < 11; ++i) s.k[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(rounds[i]));
}

TARNEL_AES_TARGET inline __m128i Block(const Schedule& s, __m128i x) {
  x = _mm_xor_si128(x, s.k[0]);
  for (int r = 1; r < 10; ++r) x = _mm_aesenc_si128(x, s.k[r]);
  return _mm_aesenclast_si128(x, s.k[10]);
}

// n must be a multiple of 16. Each ciphertext block feeds the next block's XOR, so the blocks run
// strictly one after another. With n of 0 the data is left unchanged.
TARNEL_AES_TARGET void Chain(const Schedule& s, const std::uint8_t iv[16], std::uint8_t* p, std::size_t n) {
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
  for (std::size_t i = 0; i < n; i += 16) {
    auto* q = reinterpret_cast<__m128i*>(p + i);
    c = Block(s, _mm_xor_si128(_mm_loadu_si128(q), c));
    _mm_storeu_si128(q, c);
  }
}

TARNEL_AES_TARGET void Chains(const Schedule& sa, const std::uint8_t iv_a[16], std::uint8_t* a, std::size_t na,
                              const Schedule& sb, const std::uint8_t iv_b[16], std::uint8_t* b, std::size_t nb) {
  __m128i ca = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv_a));
  __m128i cb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv_b));
  // Example: with na of 48 and nb of 80, three block pairs run interleaved, then Chain encrypts
  // b's last 32 bytes, starting from cb.
  const std::size_t both = na < nb ? na : nb;
  std::size_t i = 0;
  for (; i < both; i += 16) {
    auto* qa = reinterpret_cast<__m128i*>(a + i);
    auto* qb = reinterpret_cast<__m128i*>(b + i);
    __m128i xa = _mm_xor_si128(_mm_xor_si128(_mm_loadu_si128(qa), ca), sa.k[0]);
    __m128i xb = _mm_xor_si128(_mm_xor_si128(_mm_loadu_si128(qb), cb), sb.k[0]);
    // The two aesenc calls in each round do not depend on each other, so one can proceed while the
    // other's result is pending.
    for (int r = 1; r < 10; ++r) {
      xa = _mm_aesenc_si128(xa, sa.k[r]);
      xb = _mm_aesenc_si128(xb, sb.k[r]);
    }
    ca = _mm_aesenclast_si128(xa, sa.k[10]);
    cb = _mm_aesenclast_si128(xb, sb.k[10]);
    _mm_storeu_si128(qa, ca);
    _mm_storeu_si128(qb, cb);
  }
  // next holds the continuing chain's last ciphertext block, which becomes the IV for its
  // remaining blocks as CBC requires.
  alignas(16) std::uint8_t next[16];
  if (i < na) {
    _mm_store_si128(reinterpret_cast<__m128i*>(next), ca);
    Chain(sa, next, a + i, na - i);
  } else if (i < nb) {
    _mm_store_si128(reinterpret_cast<__m128i*>(next), cb);
    Chain(sb, next, b + i, nb - i);
  }
}

bool HasAes() {
  static const bool has = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
  return has;
}

}  // namespace

// Returns null without allocating when the instructions are missing.
std::unique_ptr<AesNi> AesNi::Make(const std::uint8_t key[16]) {
  if (!HasAes()) return nullptr;
  std::unique_ptr<AesNi> k(new AesNi);
  Expand(key, k->rounds_);
  return k;
}

void AesNi::EncryptCbc(const std::uint8_t iv[16], std::uint8_t* data, std::size_t n) const {
  Schedule s;
  Load(rounds_, s);
  Chain(s, iv, data, n);
}

void AesNi::EncryptCbc2(const AesNi& ka, const std::uint8_t iv_a[16], std::uint8_t* a, std::size_t na,
                        const AesNi& kb, const std::uint8_t iv_b[16], std::uint8_t* b, std::size_t nb) {
  Schedule sa, sb;
  Load(ka.rounds_, sa);
  Load(kb.rounds_, sb);
  Chains(sa, iv_a, a, na, sb, iv_b, b, nb);
}

#else

// Because Make returns only null here, the encrypt bodies can be empty.
std::unique_ptr<AesNi> AesNi::Make(const std::uint8_t*) { return nullptr; }
void AesNi::EncryptCbc(const std::uint8_t*, std::uint8_t*, std::size_t) const {}
void AesNi::EncryptCbc2(const AesNi&, const std::uint8_t*, std::uint8_t*, std::size_t, const AesNi&,
                        const std::uint8_t*, std::uint8_t*, std::size_t) {}

#endif

}  // namespace tarnel
