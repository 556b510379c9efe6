// Spot baskets: the global store and the stores of S01, S04 and S06.
#include <tarnel/baskets.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "receive/dispatch.h"
#include "requests/request.h"
#include "texts.h"

namespace tarnel {
namespace {

constexpr Member kRowWire[] = {
    TARNEL_TEXT(SpotBasketRow, row_key_a), TARNEL_TEXT(SpotBasketRow, row_key_b), TARNEL_INT(SpotBasketRow, row_value)};
// A delete names its row by the two keys alone.
constexpr std::span<const Member> kRowKeys{kRowWire, 2};
constexpr RecordDesc kSpotBasketRow{"SpotBasketRow", sizeof(SpotBasketRow), kRowWire, kRowWire};

static_assert(sizeof(SpotBasketRow) == 68 && offsetof(SpotBasketRow, row_key_b) == 32 &&
              offsetof(SpotBasketRow, row_value) == 64);

// One message per row, each repeating the basket name, numbered index/total. Every message is
// built and checked before the first one leaves, so a row that cannot travel never leaves a
// basket half-changed on the server. Returns the sum of the send results.
int SendRows(const Export& e, const char* name, const SpotBasketRow* rows, std::int32_t count, std::int32_t platform,
             std::span<const Member> members) {
  if (name == nullptr || rows == nullptr) return Refuse(e.name);
  auto build = [&](Message& m, std::int32_t i) {
    if (!m.Common(platform, e.func_id, "", count, i + 1)) return false;
    AppendText(m.text(), std::string_view(name));
    return m.Record(&rows[i], members) && m.BodyFits();
  };
  for (std::int32_t i = 0; i < count; ++i) {
    Message m;
    if (!build(m, i)) return Refuse(e.name);
  }
  // Summed wide: a long basket whose sends all fail must not wrap round to a success.
  std::int64_t sum = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    Message m;
    build(m, i);
    sum += m.Send();
  }
  return static_cast<int>(std::max<std::int64_t>(sum, INT32_MIN));
}

// Add, Upt and the global Del: a basket name and at least one row are required.
int SendCheckedRows(const Export& e, const char* name, const SpotBasketRow* rows, std::int32_t count,
                    std::int32_t platform, std::span<const Member> members) {
  if (name == nullptr || *name == '\0' || rows == nullptr || count < 1) return Refuse(e.name);
  return SendRows(e, name, rows, count, platform, members);
}

// The strategy stores' Del: without rows it deletes the whole basket.
int SendDelete(const Export& e, const char* name, const SpotBasketRow* rows, std::int32_t count,
               std::int32_t platform) {
  if (count < 1) return SendTexts(e, "", platform, {name});
  return SendRows(e, name, rows, count, platform, kRowKeys);
}

// A query without a name asks with an empty field.
int SendQuery(const Export& e, const char* name, std::int32_t platform) {
  return name != nullptr ? SendTexts(e, "", platform, {name}) : SendBare(e, "", platform);
}

constexpr Handler Ack(std::int32_t id, std::uint16_t slot) {
  return Handler{.func_id = id, .slot = slot, .shape = Shape::kAckText};
}
// Rows arrive one message each: name in field 2, the row from field 3.
constexpr Handler Query(std::int32_t id, std::uint16_t slot, const char* empty, std::uint16_t reason_width) {
  return Handler{.func_id = id, .slot = slot, .shape = Shape::kQueryRow2, .record = &kSpotBasketRow,
                 .count = CountRule::kAtLeast, .fields = 5, .empty_text = empty, .reason_width = reason_width,
                 .key_width = 1024};
}

constexpr Handler kBasketHandlers[] = {
    Ack(10000100, 12), Ack(10000101, 14), Ack(10000102, 13), Query(10000103, 15, text::kEmptyGlobalBasket, 32),
    Ack(10000104, 16),
    Ack(11000010, 17), Ack(11000011, 19), Ack(11000012, 18), Query(11000013, 20, text::kEmptyBasket, 32),
    Ack(14000010, 81), Ack(14000011, 83), Ack(14000012, 82), Query(14000013, 84, text::kEmptyBasket, 1024),
    Ack(16000010, 146), Ack(16000011, 148), Ack(16000012, 147), Query(16000013, 149, text::kEmptyBasket, 32),
};
TARNEL_REGISTER_HANDLERS(kBasketHandlers);

}  // namespace
}  // namespace tarnel

// ---- Exports -------------------------------------------------------------------------------

int32_t ReqCV_G_AddSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform) {
  return tarnel::SendCheckedRows({"ReqCV_G_AddSpotBasket", 10000100}, name, rows, count, platform, tarnel::kRowWire);
}
int32_t ReqCV_G_UptSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform) {
  return tarnel::SendCheckedRows({"ReqCV_G_UptSpotBasket", 10000101}, name, rows, count, platform, tarnel::kRowWire);
}
int32_t ReqCV_G_DelSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform) {
  return tarnel::SendCheckedRows({"ReqCV_G_DelSpotBasket", 10000102}, name, rows, count, platform, tarnel::kRowKeys);
}
int32_t ReqCV_G_QrySpotBasket(const char* name, int32_t platform) {
  return tarnel::SendQuery({"ReqCV_G_QrySpotBasket", 10000103}, name, platform);
}
int32_t ReqCV_G_DelSpotBasketGroup(const char* name, int32_t platform) {
  return tarnel::SendKey({"ReqCV_G_DelSpotBasketGroup", 10000104}, "", name, platform);
}

// The three strategy stores share one set of operations; base is the store's first identifier.
#define TARNEL_BASKET_STORE(S, base)                                                                               \
  int32_t ReqCV_##S##_AddSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform) { \
    return tarnel::SendCheckedRows({"ReqCV_" #S "_AddSpotBasket", base}, name, rows, count, platform,              \
                                   tarnel::kRowWire);                                                              \
  }                                                                                                                \
  int32_t ReqCV_##S##_UptSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform) { \
    return tarnel::SendCheckedRows({"ReqCV_" #S "_UptSpotBasket", base + 1}, name, rows, count, platform,          \
                                   tarnel::kRowWire);                                                              \
  }                                                                                                                \
  int32_t ReqCV_##S##_DelSpotBasket(const char* name, const SpotBasketRow* rows, int32_t count, int32_t platform) { \
    return tarnel::SendDelete({"ReqCV_" #S "_DelSpotBasket", base + 2}, name, rows, count, platform);              \
  }                                                                                                                \
  int32_t ReqCV_##S##_QrySpotBasket(const char* name, int32_t platform) {                                         \
    return tarnel::SendQuery({"ReqCV_" #S "_QrySpotBasket", base + 3}, name, platform);                            \
  }

TARNEL_BASKET_STORE(S01, 11000010)
TARNEL_BASKET_STORE(S04, 14000010)
TARNEL_BASKET_STORE(S06, 16000010)
#undef TARNEL_BASKET_STORE
