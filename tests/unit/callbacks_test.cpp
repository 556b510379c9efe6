// The callback table as the caller declares it: every member where the library calls its slot,
// and with the parameters the library passes. The library copies the caller's table as a flat
// array of 681 pointers, so a member one place off would receive another slot's arguments.
#include <gtest/gtest.h>
#include <tarnel/callbacks.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

// Exactly 681 pointer-sized members with nothing between them. One member too many or too few, or
// any padding, changes the size, and every slot after it would sit where the library reads a
// different one.
static_assert(sizeof(CallbackTable) == 681 * sizeof(void*), "681 pointers, no padding");

// One member of every calling shape, typed as the library calls it.
template <typename Member, typename Expected>
constexpr bool kIs = std::is_same_v<Member, Expected>;
// Each assertion pins one member to its exact function-pointer type. A parameter added, dropped,
// reordered or retyped in the header then fails to compile instead of receiving another shape's
// arguments at run time. std::is_same_v compares exactly, so even a bool in place of an int32_t
// counts.
static_assert(kIs<decltype(CallbackTable::OnRspSystemInfo), void (*)(const SystemInfoRecord*, bool, const char*)>);
// The int32 comes first here, ahead of the bool and the text, unlike the log-in shape on the next
// line.
static_assert(kIs<decltype(CallbackTable::OnRspLOADDATA), void (*)(std::int32_t, bool, const char*)>);
static_assert(kIs<decltype(CallbackTable::OnRspLoginStock), void (*)(bool, std::int32_t, const char*)>);
// Two differently named responses share the plain (bool, int32, text) shape.
static_assert(kIs<decltype(CallbackTable::OnRspGetRequestID), void (*)(bool, std::int32_t, const char*)>);
// A leading text comes before the usual bool, int32 and text.
static_assert(
    kIs<decltype(CallbackTable::OnRspS13_AddTWAPOrder), void (*)(const char*, bool, std::int32_t, const char*)>);
static_assert(kIs<decltype(CallbackTable::OnRspDeep_InsertOrder), void (*)(bool, std::int32_t, const char*)>);
// Query responses add a record pointer in front and a trailing bool after the text.
static_assert(kIs<decltype(CallbackTable::OnRspS13_QryTWAPOrder),
                  void (*)(const S13TwapOrderRecord*, bool, std::int32_t, const char*, bool)>);
// The same query tail, with a text where a record pointer would be.
static_assert(kIs<decltype(CallbackTable::OnRspMOM_QueryOrdersEx),
                  void (*)(const char*, bool, std::int32_t, const char*, bool)>);
// A text and then a row pointer, both ahead of the query tail.
static_assert(kIs<decltype(CallbackTable::OnRspG_QrySpotBasket),
                  void (*)(const char*, const SpotBasketRow*, bool, std::int32_t, const char*, bool)>);
static_assert(kIs<decltype(CallbackTable::OnRspS03_QryCombOrder),
                  void (*)(const char*, const CombOrderRecord*, bool, std::int32_t, const char*, bool)>);
// Pushes receive only a record pointer.
static_assert(kIs<decltype(CallbackTable::OnRtn90000001), void (*)(const Push90000001Record*)>);
static_assert(kIs<decltype(CallbackTable::OnRtnS05_TWAPOVOrder), void (*)(const S05TpovOrderRecord*)>);
// This push passes a text ahead of its record pointer.
static_assert(kIs<decltype(CallbackTable::OnRtn91000002), void (*)(const char*, const CombOrderRecord*)>);
static_assert(kIs<decltype(CallbackTable::OnRspLogSysLogin), void (*)(const SysLoginInfo*, bool, const char*)>);
// The bool leads, followed by a result pointer, and there is no text at all.
static_assert(kIs<decltype(CallbackTable::OnRspACCT_2000046), void (*)(bool, const AcctSubmitResult*)>);
// VolumeRecord is passed by value between the int32 and the text, so its layout is part of the
// calling shape.
static_assert(kIs<decltype(CallbackTable::OnRspS07_UptTWAPOrderVolumeDetail),
                  void (*)(bool, std::int32_t, VolumeRecord, const char*)>);
// A push with an int32 and a text, and no record.
static_assert(kIs<decltype(CallbackTable::OnRtn53000099), void (*)(std::int32_t, const char*)>);
// No parameters at all.
static_assert(kIs<decltype(CallbackTable::OnRtnConnected), void (*)()>);
// A push that has the same shape as the response declared on the S13 line above.
static_assert(kIs<decltype(CallbackTable::OnRtn19262016), void (*)(const char*, bool, std::int32_t, const char*)>);

// Pairs the byte offset the compiler gives a member with the slot it must occupy. The name is kept
// only for failure messages.
struct Place {
  std::size_t offset;
  int slot;
  const char* name;
};
// offsetof is evaluated at compile time against CallbackTable. #member turns the member into text,
// so a failing check names it.
#define AT(member, slot) Place{offsetof(CallbackTable, member), slot, #member}

// The first and last slot of every block, every push, and the slots that are never called.
constexpr Place kPlaces[] = {
    // System, log-in, global baskets, S01.
    AT(OnRspSystemInfo, 0), AT(OnRspLOADDATA, 1), AT(OnRtn10000004, 6), AT(OnRtn10000007, 7),
    AT(OnRspGetRequestID, 8), AT(OnRspISMARGININIT, 11), AT(OnRspG_AddSpotBasket, 12), AT(OnRspG_UptSpotBasket, 14),
    AT(OnRspG_DelSpotBasketGroup, 16), AT(OnRspS01_AddSpotBasket, 17), AT(OnRspS01_QryInstrument, 24),
    AT(OnRspS01_ManualCombOrder, 31), AT(OnRspS01_QryReqIDMap, 32), AT(OnRspS01_QryFeeParam, 36),
    AT(OnRtnConnected, 37), AT(OnRtnDisconnected, 38),
    // System and S01 pushes, slots never called, account data.
    AT(OnRtn90000013, 39), AT(OnRtn90000014, 40), AT(OnRtn90000011, 41), AT(OnRtn90000012, 42),
    AT(OnRtn90000003, 43), AT(OnRtn90000004, 44), AT(OnRtn90000001, 45), AT(OnRtn90000002, 46),
    AT(OnRtn90000005, 47), AT(OnRtn91000001, 48), AT(OnRtn91000002, 49), AT(OnRtn91000003, 50),
    AT(OnRtn90000000, 51), AT(reserved_52, 52), AT(reserved_53, 53), AT(reserved_54, 54), AT(reserved_55, 55),
    AT(reserved_56, 56), AT(reserved_57, 57), AT(reserved_58, 58), AT(reserved_59, 59), AT(OnRtn90000021, 60),
    AT(OnRspACCT_2000045, 61), AT(OnRspACCT_2000046, 62),
    // S02, S03.
    AT(OnRspS02_AddInstrument, 63), AT(reserved_65, 65), AT(OnRspS02_QryInstrument, 66), AT(reserved_69, 69),
    AT(OnRtn92000002, 70), AT(OnRspS03_AddInstrument, 71), AT(OnRspS03_QryCombOrder, 76), AT(OnRtn93000002, 80),
    // S04, S05.
    AT(OnRspS04_AddSpotBasket, 81), AT(OnRspS04_QrySpotBasket, 84), AT(OnRspS04_AddTWAPOrder, 85),
    AT(OnRtnS04_TWAPOrder, 91), AT(OnRspS04_AddTPOVOrder, 92), AT(OnRtnS04_TPOVOrder, 98),
    AT(OnRspS05_AddTWAPOVOrder, 99), AT(OnRtnS05_TWAPOVOrder, 105), AT(OnRspS05_AddTPOVOrder, 106),
    AT(OnRtnS05_TPOVOrder, 112), AT(OnRspS05_AddTWAPOrder, 113), AT(OnRspS05_QryTWAPOrderVolume, 119),
    AT(OnRspS05_QryTWAPOrderVolumeDetail, 120), AT(OnRspS05_UptTWAPOrderVolumeDetail, 121),
    AT(OnRtnS05_TWAPOrder, 122), AT(OnRspS05_AddTWAPPLUSOrder, 123), AT(OnRtnS05_TWAPPLUSOrder, 129),
    AT(OnRspS05_AddVWAPPLUSOrder, 130), AT(OnRtnS05_VWAPPLUSOrder, 136), AT(OnRspS05_AddVWAPOrder, 137),
    AT(OnRspS05_QryVWAPOrderVolume, 143), AT(OnRspS05_QryVWAPOrderVolumeDetail, 144), AT(OnRtnS05_VWAPOrder, 145),
    // S06, S07.
    AT(OnRspS06_AddSpotBasket, 146), AT(OnRspS06_AddInstrument, 150), AT(OnRspS06_AddCombOrder, 154),
    AT(OnRspS06_AddFeeParam, 161), AT(OnRtn96000001, 165), AT(OnRtn96000002, 166), AT(OnRspS07_AddTPOVOrder, 167),
    AT(OnRtnS07_TPOVOrder, 173), AT(OnRspS07_AddTPOVVAOrder, 174), AT(OnRtnS07_TPOVVAOrder, 180),
    AT(OnRspS07_AddTWAPOrder, 181), AT(OnRspS07_UptTWAPOrderVolumeDetail, 189), AT(OnRtnS07_TWAPOrder, 190),
    AT(OnRspS07_AddTWAPPLUSOrder, 191), AT(OnRtnS07_TWAPPLUSOrder, 197), AT(OnRspS07_AddVWAPPLUSOrder, 198),
    AT(OnRtnS07_VWAPPLUSOrder, 204), AT(OnRspS07_AddVWAPOrder, 205), AT(OnRspS07_QryVWAPOrderVolumeDetail, 212),
    AT(OnRtnS07_VWAPOrder, 213),
    // Conditional orders, position management.
    AT(OnRspS09_AddCondOrder, 214), AT(OnRtnS09_CondOrder, 219), AT(OnRspS09_QryStockRapidCondOrderLimit, 221),
    AT(OnRspS10_AddCondOrder, 222), AT(OnRtnS10_CondOrder, 227), AT(OnRspS10_QryMarginRapidCondOrderLimit, 229),
    AT(OnRspS11_AddPosMan, 230), AT(OnRtnS11_PosMan, 237), AT(OnRspS12_AddPosMan, 238), AT(OnRspS12_StopPosMan, 241),
    AT(OnRtnS12_PosMan, 245),
    // S13, S14.
    AT(OnRspS13_AddTWAPOrder, 246), AT(OnRtnS13_TWAPOrder, 253), AT(OnRspS13_AddVWAPOrder, 254),
    AT(OnRtnS13_VWAPOrder, 261), AT(OnRtnS13_ICEOrder, 269), AT(OnRspS13_QryTPOVOrder, 273),
    AT(OnRtnS13_TPOVOrder, 277), AT(OnRspS14_AddTWAPOrder, 278), AT(OnRtnS14_TWAPOrder, 285),
    AT(OnRtnS14_VWAPOrder, 293), AT(OnRtnS14_ICEOrder, 301), AT(OnRtnS14_TPOVOrder, 309),
    // Grids S15, S16, algorithmic S17, S18.
    AT(OnRspS15_AddGridTrade, 310), AT(OnRspS15_AddAndRunGridTrade, 317), AT(OnRtnS15_GridTrade, 318),
    AT(OnRspS16_AddGridTrade, 319), AT(OnRtnS16_GridTrade, 327), AT(OnRspS17_AddTWAPOrder, 328),
    AT(OnRtnS17_TWAPOrder, 335), AT(OnRtnS17_VWAPOrder, 343), AT(OnRtnS17_ICEOrder, 351),
    AT(OnRtnS17_TPOVOrder, 359), AT(OnRspS18_AddTWAPOrder, 360), AT(OnRtnS18_TWAPOrder, 367),
    AT(OnRtnS18_VWAPOrder, 375), AT(OnRtnS18_ICEOrder, 383), AT(OnRtnS18_TPOVOrder, 391),
    // Grids S19, S20, debt S21.
    AT(OnRspS19_AddGridTrade, 392), AT(OnRtnS19_GridTrade, 400), AT(OnRspS20_AddGridTrade, 401),
    AT(OnRtnS20_GridTrade, 409), AT(OnRspS21_AddAutoDebt, 410), AT(OnRspS21_EndAutoDebt, 415),
    AT(OnRtnS21_AutoDebt, 417),
    // S22, S23, S24, S25.
    AT(OnRspS22_AddTWAPOrder, 418), AT(OnRspS22_AddAndRunTWAPOrder, 425), AT(OnRtnS22_TWAPOrder, 426),
    AT(OnRtnS22_VWAPOrder, 435), AT(OnRspS22_AddAndRunICEOrder, 443), AT(OnRtnS22_ICEOrder, 444),
    AT(OnRtnS22_TPOVOrder, 453), AT(OnRspS23_AddTWAPOrder, 454), AT(OnRtnS23_TWAPOrder, 462),
    AT(OnRtnS23_VWAPOrder, 471), AT(OnRtnS23_ICEOrder, 480), AT(OnRtnS23_TPOVOrder, 489),
    AT(OnRspS24_AddTWAPOrder, 490), AT(OnRtnS24_TWAPOrder, 498), AT(OnRspS25_AddTWAPOrder, 499),
    AT(OnRtnS25_TWAPOrder, 507),
    // Position management S26, S27, debt S28, S29.
    AT(OnRspS26_AddPosMan, 508), AT(OnRtnS26_PosMan, 515), AT(OnRspS27_AddPosMan, 516), AT(OnRtnS27_PosMan, 523),
    AT(OnRspS28_AddAutoDebt, 524), AT(OnRtnS28_AutoDebt, 531), AT(OnRspS29_AddAutoDebt, 532),
    AT(OnRspS29_AddAndRunAutoDebt, 538), AT(OnRtnS29_AutoDebt, 539),
    // S30, S31.
    AT(OnRspS30_AddTWAPOrder, 540), AT(OnRtnS30_TWAPOrder, 548), AT(OnRspS30_AddVWAPOrder, 549),
    AT(OnRtnS30_VWAPOrder, 557), AT(OnRspS31_AddTWAPOrder, 558), AT(OnRtnS31_TWAPOrder, 566),
    AT(OnRtnS31_VWAPOrder, 575),
    // Conditional orders S32, S33.
    AT(OnRspS32_AddCondOrder, 576), AT(OnRtn19261016, 577), AT(OnRtnS32_CondOrder, 581),
    AT(OnRspS32_QryStockRapidCondOrderLimit, 583), AT(OnRspS33_AddCondOrder, 584), AT(OnRtn19262016, 585),
    AT(OnRtnS33_CondOrder, 589), AT(OnRspS33_QryMarginRapidCondOrderLimit, 591),
    // Account commands, system log-in, user-defined messages, market subscription.
    AT(OnRspACCT_AddCommand, 592), AT(OnRspACCT_QryCommand, 595), AT(OnRspLogSysLogin, 596),
    AT(OnRtn99990001, 597), AT(OnRspAddUserDefineMsg, 598), AT(OnRspQryUserDefineMsg, 601),
    AT(OnRtn90000101, 602), AT(OnRspStockSubMarket, 603),
    // Gateways.
    AT(OnRspDeep_InsertOrder, 604), AT(OnRspDeep_QryChildOrder, 607), AT(OnRspMOM_TradeLoginEx, 608),
    AT(OnRspMOM_ETFWithdrawEx_ASync, 621), AT(OnRtn52000098, 622), AT(OnRtn52000099, 623),
    AT(OnRspMOMALGO_InitUser, 624), AT(OnRspMOMALGO_S01_AddGridTrade, 625), AT(OnRtnMOMALGO_S01_GridTrade, 633),
    AT(OnRspMOMALGO_S02_AddTwap, 634), AT(OnRtnMOMALGO_S02_Twap, 642), AT(OnRspMOMALGO_S02_AddTwapPlus, 643),
    AT(OnRtnMOMALGO_S02_TwapPlus, 651), AT(OnRspMOMALGO_S02_AddTpov, 652), AT(OnRspMOMALGO_S02_AddAndRunTpov, 659),
    AT(OnRtnMOMALGO_S02_Tpov, 660), AT(OnRspSOPITPDK_TradeLoginEx, 661), AT(OnRspSOPITPDK_GetTradeDate, 675),
    AT(OnRspSOPITPDK_TradableQty_SO_SDJSEx, 677), AT(OnRtn53000098, 678), AT(OnRtn53000099, 679),
    AT(OnRspSOPITPDK_Query_SO_MaxLockCoverVolume, 680),
};
#undef AT

// Only the first and last members of each block are listed. If a member is added or removed inside
// a block, the offset of the block's last member moves, so checking block ends together with the
// total size catches a shift anywhere.
TEST(CallbackTable, MembersSitAtTheirSlots) {
  // Slot times pointer size: with 8-byte pointers, OnRtnConnected at slot 37 must sit at byte 296.
  for (const Place& p : kPlaces) EXPECT_EQ(p.offset, static_cast<std::size_t>(p.slot) * sizeof(void*)) << p.name;
}

}  // namespace
