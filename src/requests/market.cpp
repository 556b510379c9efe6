// Market data subscriptions: IOPV of one security, quotes of a list of stocks.
#include <tarnel/market.h>

#include <cstddef>

#include "receive/dispatch.h"
#include "requests/request.h"

namespace tarnel {
namespace {

// Both records travel character first, whatever their layout.
constexpr Member kSecurityKeyWire[] = {TARNEL_CHAR(SecurityKey, flag_1), TARNEL_TEXT(SecurityKey, text_1)};
constexpr RecordDesc kSecurityKey{"SecurityKey", sizeof(SecurityKey), kSecurityKeyWire, {}};
constexpr Member kMarketItemWire[] = {TARNEL_CHAR(MarketItem, flag_1), TARNEL_TEXT(MarketItem, text_1)};

static_assert(offsetof(SecurityKey, flag_1) == 31 && sizeof(SecurityKey) == 32);
static_assert(offsetof(MarketItem, text_1) == 1 && sizeof(MarketItem) == 32);

constexpr std::int32_t kMaxItems = 100;

// All items in one message, each formatted as a chunk of its own.
int SendItems(const Export& e, const MarketItem* items, std::int32_t count, std::int32_t platform) {
  if (items == nullptr || count < 1 || count > kMaxItems) return Refuse(e.name);
  Message m;
  if (!m.Common(platform, e.func_id, "")) return Refuse(e.name);
  for (std::int32_t i = 0; i < count; ++i)
    if (!m.Record(&items[i], kMarketItemWire)) return Refuse(e.name);
  return m.Send();
}

// The IOPV requests get no answer through the callback table.
constexpr Handler kMarketHandlers[] = {
    {.func_id = 10000300, .slot = 603, .shape = Shape::kAck},
};
TARNEL_REGISTER_HANDLERS(kMarketHandlers);

}  // namespace
}  // namespace tarnel

// ---- Exports -------------------------------------------------------------------------------

int32_t ReqCV_SubIOPV(const SecurityKey* key, int32_t platform) {
  return tarnel::SendRecord({"ReqCV_SubIOPV", 40000001}, "", key, tarnel::kSecurityKey, platform);
}
int32_t ReqCV_UnSubIOPV(const SecurityKey* key, int32_t platform) {
  return tarnel::SendRecord({"ReqCV_UnSubIOPV", 40000002}, "", key, tarnel::kSecurityKey, platform);
}
int32_t ReqCV_StockSubMarket(const MarketItem* items, int32_t count, int32_t platform) {
  return tarnel::SendItems({"ReqCV_StockSubMarket", 10000300}, items, count, platform);
}
