// The C++ header on its own, with every slot's override check and forwarding function
// instantiated: built as C++17 and as C++20 with every warning an error.
#include <tarnel/tarnel.hpp>

#include <cstdio>

namespace {

class Handler final : public tarnel::Spi {
 public:
  void OnRtnConnected() override { ++events; }
  void OnRspS07_UptTWAPOrderVolumeDetail(bool, int32_t, VolumeRecord, const char*) override { ++events; }
  int events = 0;
};

}  // namespace

int main() {
  const CallbackTable all = tarnel::Api::Table<tarnel::Spi>();
  const CallbackTable mine = tarnel::Api::Table<Handler>();
  const CallbackTable open = tarnel::Api::Table<tarnel::Spi>(tarnel::Slots::kDeclared);
  static_assert(TARNEL_VERSION_MAJOR >= 0 && TARNEL_VERSION_MINOR >= 0 && TARNEL_VERSION_PATCH >= 0);
  std::printf("libtarnel %d.%d.%d headers: %s\n", TARNEL_VERSION_MAJOR, TARNEL_VERSION_MINOR, TARNEL_VERSION_PATCH,
              tarnel::Describe(-903));
  return all.OnRspSystemInfo != nullptr && open.OnRspSystemInfo != nullptr && mine.OnRspSystemInfo == nullptr &&
                 mine.OnRtnConnected != nullptr
             ? 0
             : 1;
}
