// Every request function with fuzzed arguments: records whose every byte is random (texts left
// unterminated at their width), random texts, flags and numbers, arrays of rows with counts that
// are negative, zero or the array's length. The send path is replaced by a capture, so nothing
// leaves the process; ASan sees every read past a record or a text.
#include <fuzzer/FuzzedDataProvider.h>
#include <tarnel/tarnel.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "support.h"

namespace {

using tarnel::test::SendCapture;

template <typename T>
constexpr bool kIsRecord = std::is_pointer_v<T> && std::is_class_v<std::remove_cv_t<std::remove_pointer_t<T>>>;

// Owns what the arguments point at for the length of one call. Every record or text is its own
// allocation of exactly its size, so a read past it is a heap overflow.
class Arguments {
 public:
  explicit Arguments(FuzzedDataProvider& in) : in_(in) {}

  // `rows`: a record pointer followed by a count (baskets, fees, market items).
  // `count`: the count that follows such a pointer.
  template <typename T>
  T Next(bool rows, bool count) {
    if constexpr (std::is_same_v<T, std::int32_t>) {
      if (count) return in_.ConsumeIntegralInRange<std::int32_t>(-1, last_rows_);
      return in_.ConsumeIntegral<std::int32_t>();
    } else if constexpr (std::is_same_v<T, char>) {
      return in_.ConsumeIntegral<char>();
    } else if constexpr (std::is_same_v<T, const char*>) {
      if (in_.ConsumeIntegralInRange<int>(0, 15) == 0) return nullptr;
      texts_.push_back(in_.ConsumeRandomLengthString(4096));
      return texts_.back().c_str();
    } else {
      static_assert(kIsRecord<T>, "a parameter type the request target does not know");
      using Rec = std::remove_cv_t<std::remove_pointer_t<T>>;
      const int n = rows ? in_.ConsumeIntegralInRange<int>(0, 4) : 1;
      last_rows_ = n;
      if (!rows && in_.ConsumeIntegralInRange<int>(0, 15) == 0) return nullptr;
      const std::size_t size = sizeof(Rec) * static_cast<std::size_t>(n);
      auto block = std::make_unique<unsigned char[]>(size == 0 ? 1 : size);
      const std::vector<unsigned char> bytes = in_.ConsumeBytes<unsigned char>(size);
      std::copy(bytes.begin(), bytes.end(), block.get());
      for (std::size_t i = bytes.size(); i < size; ++i) block[i] = static_cast<unsigned char>('A' + i % 26);
      T p = size == 0 ? nullptr : reinterpret_cast<T>(block.get());
      records_.push_back(std::move(block));
      return p;
    }
  }

 private:
  FuzzedDataProvider& in_;
  int last_rows_ = 0;
  std::deque<std::string> texts_;
  std::vector<std::unique_ptr<unsigned char[]>> records_;
};

template <typename F>
struct Driver;

template <typename... A>
struct Driver<std::int32_t (*)(A...)> {
  static constexpr std::array<bool, sizeof...(A) + 2> kInt{std::is_same_v<A, std::int32_t>..., false, false};
  static constexpr std::array<bool, sizeof...(A) + 2> kRec{kIsRecord<A>..., false, false};
  // A record pointer followed by two numbers is an array and its count (the platform last).
  static constexpr bool Rows(std::size_t i) { return kRec[i] && kInt[i + 1] && kInt[i + 2]; }
  static constexpr bool Count(std::size_t i) { return i > 0 && Rows(i - 1); }

  template <std::size_t... I>
  static std::int32_t Call(std::int32_t (*fn)(A...), Arguments& args, std::index_sequence<I...>) {
    // A braced list evaluates left to right, so the count is drawn after its array.
    std::tuple<A...> values{args.Next<A>(Rows(I), Count(I))...};
    return std::apply(fn, values);
  }
  static std::int32_t Run(std::int32_t (*fn)(A...), Arguments& args) {
    return Call(fn, args, std::index_sequence_for<A...>{});
  }
};

using Thunk = std::int32_t (*)(Arguments&);
template <auto Fn>
std::int32_t Invoke(Arguments& args) {
  return Driver<decltype(Fn)>::Run(Fn, args);
}

constexpr Thunk kExports[] = {
#define X(name) &Invoke<&name>,
#include "exports.inc"
#undef X
};
static_assert(std::size(kExports) == 582);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SendCapture* capture = new SendCapture();
  FuzzedDataProvider in(data, size);
  // A few requests per input, so that one input can mix families.
  for (int k = 0; k < 4 && in.remaining_bytes() > 0; ++k) {
    const auto which = in.ConsumeIntegralInRange<std::size_t>(0, std::size(kExports) - 1);
    Arguments args(in);
    const std::int32_t r = kExports[which](args);
    // The capture accepts everything: a request either refuses its arguments or is sent.
    if (r != 0 && r != -1) std::abort();
  }
  for (const std::string& m : capture->messages()) {
    // Every message starts with the header of the identity the capture set up.
    if (m.rfind("u1:#:", 0) != 0) std::abort();
  }
  capture->clear();
  return 0;
}
