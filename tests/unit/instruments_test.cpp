// Instruments, combination orders, fee parameters and the request-id map: exact plaintexts,
// refusals, and the records that query answers and pushes fill.
#include <gtest/gtest.h>
#include <tarnel/tarnel.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "support.h"

namespace tarnel::test {
namespace {

// Builds the instrument record used by the request cases. Only flag_1 varies, so one record shows
// a set flag and, with '\0', an empty field between the two flags (B:#::#:5).
InstrumentRecord Instrument(char flag_1) {
  InstrumentRecord r{};
  std::strcpy(r.text_1, "IF");
  std::strcpy(r.text_2, "CFFEX");
  std::strcpy(r.text_3, "t3");
  std::strcpy(r.text_4, "t4");
  r.flag_1 = flag_1;
  r.flag_2 = 'B';
  r.real_1 = 99.0;  // never sent
  r.int_1 = 5;
  r.int_2 = -6;
  return r;
}

// Builds the combination order shared by the S01, S06 and S03 comb requests. S01 add sends
// c1:#:B:#:3:#:10.500000:#:Z, which drops flag_2, int_2 and flag_3. Update bodies also drop
// flag_4, and only S03 inserts Q after B.
CombOrderRecord Comb() {
  CombOrderRecord r{};
  std::strcpy(r.text_1, "c1");
  r.flag_1 = 'B';
  r.flag_2 = 'Q';  // sent by S03 only
  r.int_1 = 3;
  r.int_2 = 77;  // never sent
  r.real_1 = 10.5;
  r.flag_3 = 'X';  // never sent
  r.flag_4 = 'Z';
  return r;
}

// Builds one fee parameter. A '\0' flag travels as an empty field, and the real goes out with six
// decimals, so -2 becomes -2.000000.
FeeParamRecord Fee(const char* a, const char* b, char flag, double real) {
  FeeParamRecord r{};
  std::strcpy(r.text_1, a);
  std::strcpy(r.text_2, b);
  r.flag_1 = flag;
  r.real_1 = real;
  return r;
}

// These are globals so that the capture-less lambdas in the request tables can name them. kFees
// feeds the add case (all three), the update case (the first) and the delete case (the first two,
// texts only).
const InstrumentRecord kInstrument = Instrument('A');
const CombOrderRecord kComb = Comb();
const FeeParamRecord kFees[] = {Fee("a1", "b1", 'F', 0.001), Fee("a2", "b2", '\0', 1.5), Fee("a3", "b3", 'G', -2)};

// text_1 and text_3 hold "unsent" so that a body carrying them would differ. The S02 add and
// delete bodies are just flag_1 then text_2: S:#:600000.
S02InstrumentRecord S02Instrument() {
  S02InstrumentRecord r{};
  std::strcpy(r.text_1, "unsent");
  r.flag_1 = 'S';
  std::strcpy(r.text_2, "600000");
  std::strcpy(r.text_3, "unsent");
  return r;
}

// Every member is set, yet the S03 add body ends with the two flags, a:#:b:#:c:#:X:#:Y, and leaves
// real_1 out.
S03InstrumentRecord S03Instrument() {
  S03InstrumentRecord r{};
  std::strcpy(r.text_1, "a");
  std::strcpy(r.text_2, "b");
  std::strcpy(r.text_3, "c");
  r.flag_1 = 'X';
  r.flag_2 = 'Y';
  r.real_1 = 1.0;
  return r;
}

// The S02 manual body is text_2, flag_1, int_1, real_1, flag_2 (t2:#:F:#:7:#:2.250000:#:G), so
// text_1 and int_2 stay behind.
S02CombOrderRecord S02Comb() {
  S02CombOrderRecord r{};
  std::strcpy(r.text_1, "unsent");
  std::strcpy(r.text_2, "t2");
  r.flag_1 = 'F';
  r.int_1 = 7;
  r.real_1 = 2.25;
  r.flag_2 = 'G';
  r.int_2 = 8;
  return r;
}

// Pairs a request call, which returns the function's result code, with the one plaintext it must
// send.
struct RequestCase {
  std::function<int32_t()> call;
  const char* sent;
};

TEST(InstrumentRequests, BodiesAreExact) {
  // These are static locals because the capture-less lambdas below can only refer to objects with
  // static storage duration.
  static const InstrumentRecord no_flag_1 = Instrument('\0');
  static const S02InstrumentRecord s02 = S02Instrument();
  static const S03InstrumentRecord s03 = S03Instrument();
  static const S02CombOrderRecord s02_comb = S02Comb();
  const RequestCase cases[] = {
      // The flags travel flag_2 first.
      {[] { return ReqCV_S01_AddInstrument(&kInstrument, 7); },
       "u1:#:7:#:1:#:1:#:1:#:11000020:#:10.0.0.5:#::#:IF:#:CFFEX:#:t3:#:t4:#:B:#:A:#:5:#:-6"},
      {[] { return ReqCV_S06_UptInstrument(&no_flag_1, 7); },
       "u1:#:7:#:1:#:1:#:1:#:16000021:#:10.0.0.5:#::#:IF:#:CFFEX:#:t3:#:t4:#:B:#::#:5:#:-6"},
      {[] { return ReqCV_S01_DelInstrument("IF", 7); }, "u1:#:7:#:1:#:1:#:1:#:11000022:#:10.0.0.5:#::#:IF"},
      {[] { return ReqCV_S06_QryInstrument(nullptr, 7); }, "u1:#:7:#:1:#:1:#:1:#:16000023:#:10.0.0.5:#::#:"},
      {[] { return ReqCV_S01_QryInstrument("IF", 7); }, "u1:#:7:#:1:#:1:#:1:#:11000023:#:10.0.0.5:#::#:IF"},
      {[] { return ReqCV_S02_AddInstrument(&s02, 7); }, "u1:#:7:#:1:#:1:#:1:#:12000010:#:10.0.0.5:#::#:S:#:600000"},
      {[] { return ReqCV_S02_DelInstrument(&s02, 7); }, "u1:#:7:#:1:#:1:#:1:#:12000012:#:10.0.0.5:#::#:S:#:600000"},
      {[] { return ReqCV_S02_QryInstrument("", 7); }, "u1:#:7:#:1:#:1:#:1:#:12000013:#:10.0.0.5:#::#:"},
      {[] { return ReqCV_S03_AddInstrument(&s03, 7); }, "u1:#:7:#:1:#:1:#:1:#:13000010:#:10.0.0.5:#::#:a:#:b:#:c:#:X:#:Y"},
      // S03 sends an empty text as it is.
      {[] { return ReqCV_S03_DelInstrument("", 7); }, "u1:#:7:#:1:#:1:#:1:#:13000012:#:10.0.0.5:#::#:"},
      {[] { return ReqCV_S03_QryInstrument("x", 7); }, "u1:#:7:#:1:#:1:#:1:#:13000013:#:10.0.0.5:#::#:x"},
      {[] { return ReqCV_S01_AddCombOrder(&kComb, 7); },
       "u1:#:7:#:1:#:1:#:1:#:11000030:#:10.0.0.5:#::#:c1:#:B:#:3:#:10.500000:#:Z"},
      {[] { return ReqCV_S01_UptCombOrder("ord", &kComb, 7); },
       "u1:#:7:#:1:#:1:#:1:#:11000031:#:10.0.0.5:#::#:ord:#:c1:#:B:#:3:#:10.500000"},
      {[] { return ReqCV_S01_DelCombOrder("ord", 7); }, "u1:#:7:#:1:#:1:#:1:#:11000032:#:10.0.0.5:#::#:ord"},
      {[] { return ReqCV_S01_QryCombOrder(7); }, "u1:#:7:#:1:#:1:#:1:#:11000033:#:10.0.0.5:#::#:"},
      {[] { return ReqCV_S01_RunCombOrder("ord", 7); }, "u1:#:7:#:1:#:1:#:1:#:11000034:#:10.0.0.5:#::#:ord"},
      {[] { return ReqCV_S01_StopCombOrder("ord", 7); }, "u1:#:7:#:1:#:1:#:1:#:11000035:#:10.0.0.5:#::#:ord"},
      {[] { return ReqCV_S01_ManualCombOrder(&kComb, 7); },
       "u1:#:7:#:1:#:1:#:1:#:11000036:#:10.0.0.5:#::#:c1:#:B:#:3:#:10.500000:#:Z"},
      {[] { return ReqCV_S06_AddCombOrder(&kComb, 7); },
       "u1:#:7:#:1:#:1:#:1:#:16000030:#:10.0.0.5:#::#:c1:#:B:#:3:#:10.500000:#:Z"},
      {[] { return ReqCV_S06_UptCombOrder("o6", &kComb, 7); },
       "u1:#:7:#:1:#:1:#:1:#:16000031:#:10.0.0.5:#::#:o6:#:c1:#:B:#:3:#:10.500000"},
      {[] { return ReqCV_S06_DelCombOrder("o6", 7); }, "u1:#:7:#:1:#:1:#:1:#:16000032:#:10.0.0.5:#::#:o6"},
      {[] { return ReqCV_S06_QryCombOrder(7); }, "u1:#:7:#:1:#:1:#:1:#:16000033:#:10.0.0.5:#::#:"},
      {[] { return ReqCV_S06_RunCombOrder("o6", 7); }, "u1:#:7:#:1:#:1:#:1:#:16000034:#:10.0.0.5:#::#:o6"},
      {[] { return ReqCV_S06_StopCombOrder("o6", 7); }, "u1:#:7:#:1:#:1:#:1:#:16000035:#:10.0.0.5:#::#:o6"},
      {[] { return ReqCV_S06_ManualCombOrder(&kComb, 7); },
       "u1:#:7:#:1:#:1:#:1:#:16000036:#:10.0.0.5:#::#:c1:#:B:#:3:#:10.500000:#:Z"},
      {[] { return ReqCV_S02_ManualCombOrder(&s02_comb, 7); },
       "u1:#:7:#:1:#:1:#:1:#:12000020:#:10.0.0.5:#::#:t2:#:F:#:7:#:2.250000:#:G"},
      {[] { return ReqCV_S02_QryCombOrder(7); }, "u1:#:7:#:1:#:1:#:1:#:12000021:#:10.0.0.5:#::#:"},
      {[] { return ReqCV_S03_AddCombOrder(&kComb, 7); },
       "u1:#:7:#:1:#:1:#:1:#:13000020:#:10.0.0.5:#::#:c1:#:B:#:Q:#:3:#:10.500000:#:Z"},
      {[] { return ReqCV_S03_DelCombOrder("o3", 7); }, "u1:#:7:#:1:#:1:#:1:#:13000022:#:10.0.0.5:#::#:o3"},
      {[] { return ReqCV_S03_QryCombOrder(7); }, "u1:#:7:#:1:#:1:#:1:#:13000023:#:10.0.0.5:#::#:"},
      {[] { return ReqCV_S03_RunCombOrder("o3", 7); }, "u1:#:7:#:1:#:1:#:1:#:13000024:#:10.0.0.5:#::#:o3"},
      {[] { return ReqCV_S03_StopCombOrder("o3", 7); }, "u1:#:7:#:1:#:1:#:1:#:13000025:#:10.0.0.5:#::#:o3"},
      {[] { return ReqCV_S03_ManualCombOrder(&kComb, 7); },
       "u1:#:7:#:1:#:1:#:1:#:13000026:#:10.0.0.5:#::#:c1:#:B:#:Q:#:3:#:10.500000:#:Z"},
      // Three fee parameters travel in one message of twelve fields.
      {[] { return ReqCV_S01_AddFeeParam(kFees, 3, 7); },
       "u1:#:7:#:1:#:1:#:1:#:11000040:#:10.0.0.5:#::#:a1:#:b1:#:F:#:0.001000:#:a2:#:b2:#::#:1.500000:#:a3:#:b3:#:G:#:"
       "-2.000000"},
      {[] { return ReqCV_S06_UptFeeParam(kFees, 1, 7); },
       "u1:#:7:#:1:#:1:#:1:#:16000041:#:10.0.0.5:#::#:a1:#:b1:#:F:#:0.001000"},
      {[] { return ReqCV_S01_DelFeeParam(kFees, 2, 7); }, "u1:#:7:#:1:#:1:#:1:#:11000042:#:10.0.0.5:#::#:a1:#:b1:#:a2:#:b2"},
      {[] { return ReqCV_S06_QryFeeParam(7); }, "u1:#:7:#:1:#:1:#:1:#:16000043:#:10.0.0.5:#::#:"},
      {[] { return ReqCV_S01_QryReqIDMap(7); }, "u1:#:7:#:1:#:1:#:1:#:11000051:#:10.0.0.5:#::#:"},
  };
  for (const auto& c : cases) {
    SendCapture cap;
    // Streaming the expected text names the failing case if the result code is not 0.
    EXPECT_EQ(c.call(), 0) << c.sent;
    EXPECT_EQ(cap.messages(), std::vector<std::string>{c.sent});
  }
}

// Two hundred copies of kFees[0] still go out as a single message of 800 body fields, so fee
// parameters have no per-message count cap, unlike quote items.
TEST(InstrumentRequests, FeeParametersHaveNoMessageLimit) {
  SendCapture cap;
  const std::vector<FeeParamRecord> fees(200, kFees[0]);
  EXPECT_EQ(ReqCV_S01_AddFeeParam(fees.data(), 200, 7), 0);
  ASSERT_EQ(cap.messages().size(), 1u);
  std::string expected = "u1:#:7:#:1:#:1:#:1:#:11000040:#:10.0.0.5:#:";
  for (int i = 0; i < 200; ++i) expected += ":#:a1:#:b1:#:F:#:0.001000";
  EXPECT_EQ(cap.last(), expected);
}

// Each case breaks one rule: an empty or null key, a null record or fee array, or a fee count of 0
// or -1. S01 delete refuses an empty key, while S03 delete, shown above, sends one as it is and
// refuses only null.
TEST(InstrumentRequests, BadArgumentsAreRefusedAndNothingIsSent) {
  const struct {
    const char* name;
    std::function<int32_t()> call;
  } cases[] = {
      {"ReqCV_S01_DelInstrument", [] { return ReqCV_S01_DelInstrument("", 7); }},
      {"ReqCV_S06_DelInstrument", [] { return ReqCV_S06_DelInstrument(nullptr, 7); }},
      {"ReqCV_S03_DelInstrument", [] { return ReqCV_S03_DelInstrument(nullptr, 7); }},
      {"ReqCV_S01_AddInstrument", [] { return ReqCV_S01_AddInstrument(nullptr, 7); }},
      {"ReqCV_S02_AddInstrument", [] { return ReqCV_S02_AddInstrument(nullptr, 7); }},
      {"ReqCV_S01_DelCombOrder", [] { return ReqCV_S01_DelCombOrder("", 7); }},
      {"ReqCV_S03_RunCombOrder", [] { return ReqCV_S03_RunCombOrder(nullptr, 7); }},
      {"ReqCV_S06_StopCombOrder", [] { return ReqCV_S06_StopCombOrder("", 7); }},
      {"ReqCV_S01_UptCombOrder", [] { return ReqCV_S01_UptCombOrder("", &kComb, 7); }},
      {"ReqCV_S06_UptCombOrder", [] { return ReqCV_S06_UptCombOrder("o", nullptr, 7); }},
      {"ReqCV_S02_ManualCombOrder", [] { return ReqCV_S02_ManualCombOrder(nullptr, 7); }},
      {"ReqCV_S01_AddFeeParam", [] { return ReqCV_S01_AddFeeParam(nullptr, 1, 7); }},
      {"ReqCV_S06_UptFeeParam", [] { return ReqCV_S06_UptFeeParam(kFees, 0, 7); }},
      {"ReqCV_S01_DelFeeParam", [] { return ReqCV_S01_DelFeeParam(kFees, -1, 7); }},
  };
  for (const auto& c : cases) ExpectRefused(c.name, c.call);
}

// Each acknowledged function id answers into its own slot. The slots do not follow the ids
// (11000021 uses 23, 11000022 uses 22), so the table must match entry by entry. Fee parameter ids
// use the plain kAck shape, which has no text.
TEST(InstrumentAnswers, Acknowledgements) {
  const struct {
    std::int32_t func_id;
    int slot;
    Shape shape;
  } cases[] = {
      {11000020, 21, Shape::kAckText},  {11000021, 23, Shape::kAckText},  {11000022, 22, Shape::kAckText},
      {16000020, 150, Shape::kAckText}, {16000021, 152, Shape::kAckText}, {16000022, 151, Shape::kAckText},
      {12000010, 63, Shape::kAckText},  {12000012, 64, Shape::kAckText},  {13000010, 71, Shape::kAckText},
      {13000012, 72, Shape::kAckText},  {11000030, 25, Shape::kAckText},  {11000031, 26, Shape::kAckText},
      {11000032, 27, Shape::kAckText},  {11000034, 29, Shape::kAckText},  {11000035, 30, Shape::kAckText},
      {11000036, 31, Shape::kAckText},  {16000030, 154, Shape::kAckText}, {16000031, 155, Shape::kAckText},
      {16000032, 156, Shape::kAckText}, {16000034, 158, Shape::kAckText}, {16000035, 159, Shape::kAckText},
      {16000036, 160, Shape::kAckText}, {12000020, 67, Shape::kAckText},  {13000020, 74, Shape::kAckText},
      {13000022, 75, Shape::kAckText},  {13000024, 77, Shape::kAckText},  {13000025, 78, Shape::kAckText},
      {13000026, 79, Shape::kAckText},  {11000040, 33, Shape::kAck},      {11000041, 35, Shape::kAck},
      {11000042, 34, Shape::kAck},      {16000040, 161, Shape::kAck},     {16000041, 163, Shape::kAck},
      {16000042, 162, Shape::kAck},
  };
  // A fresh recorder and feed for each id keep the call count at zero before the two answers.
  for (const auto& c : cases) {
    Recorder rec;
    rec.Arm(c.slot, c.shape);
    Feed feed(rec);
    // A Y answer must give ok with an empty error. An N answer must give not ok, with the words
    // after N as the error.
    feed.Answer(c.func_id, "Y:#:accepted");
    feed.Answer(c.func_id, "N:#:rejected");
    ASSERT_EQ(rec.calls().size(), 2u) << c.func_id;
    EXPECT_EQ(rec.calls()[0].slot, c.slot);
    EXPECT_EQ(rec.calls()[0].ok, true);
    EXPECT_EQ(rec.calls()[0].error, "");
    EXPECT_EQ(rec.calls()[1].ok, false);
    EXPECT_EQ(rec.calls()[1].error, "rejected");
    // Only kAckText carries a text. It holds the words after Y on success and stays empty on
    // refusal.
    if (c.shape == Shape::kAckText) {
      EXPECT_EQ(rec.calls()[0].text, "accepted") << c.func_id;
      EXPECT_EQ(rec.calls()[1].text, "");
    }
  }
}

// One query answer: a full row and what it must fill.
struct QueryCase {
  std::int32_t func_id;
  int slot;
  Shape shape;
  // This is the record size handed to Arm. It matches the record type that check reads back.
  std::size_t size;
  const char* empty;  // UTF-8
  std::string row;    // the smallest body that makes a row
  // Runs the record assertions on every call that carried a row.
  std::function<void(const Call&)> check;
};

// The table is shared by the row test and the empty/refused test, so each query id is checked both
// ways with the same slot, shape and size.
std::vector<QueryCase> Queries() {
  // Answer rows put flag_1 before flag_2, the reverse of the request body. They have no real
  // field, so real_1 stays 0.
  auto instrument = [](const Call& c) {
    const auto& r = c.as<InstrumentRecord>();
    EXPECT_STREQ(r.text_1, "IF");
    EXPECT_STREQ(r.text_4, "t4");
    EXPECT_EQ(r.flag_1, 'A');  // the earlier of the two flag fields
    EXPECT_EQ(r.flag_2, 'B');
    EXPECT_EQ(r.int_1, 5);
    EXPECT_EQ(r.int_2, -6);
    EXPECT_EQ(r.real_1, 0.0);
  };
  // With kQueryRow2 the first field after the result becomes the key, ord, and the rest fill the
  // record. S01 and S06 rows have no flag_2 field, so it stays 0. The rows do fill int_2 and
  // flag_3, which requests never send.
  auto comb = [](const Call& c) {
    EXPECT_EQ(c.key, "ord");
    const auto& r = c.as<CombOrderRecord>();
    EXPECT_STREQ(r.text_1, "c1");
    EXPECT_EQ(r.flag_1, 'B');
    EXPECT_EQ(r.flag_2, 0);
    EXPECT_EQ(r.int_1, 3);
    EXPECT_EQ(r.int_2, 4);
    EXPECT_EQ(r.real_1, 10.5);
    EXPECT_EQ(r.flag_3, 'C');
    EXPECT_EQ(r.int_3, 5);
    EXPECT_EQ(r.flag_4, 'D');
    EXPECT_EQ(r.real_2, -1.25);
  };
  auto fee = [](const Call& c) {
    const auto& r = c.as<FeeParamRecord>();
    EXPECT_STREQ(r.text_1, "a");
    EXPECT_STREQ(r.text_2, "b");
    EXPECT_EQ(r.flag_1, 'F');
    EXPECT_EQ(r.real_1, 0.5);
  };
  // Each minimal row is the result Y followed by exactly the fields its record takes: 9 fields for
  // the instrument row, 11 for the comb row and 5 for the fee row.
  const std::string instrument_row = "Y:#:IF:#:CFFEX:#:t3:#:t4:#:A:#:B:#:5:#:-6";
  const std::string comb_row = "Y:#:ord:#:c1:#:B:#:3:#:4:#:10.5:#:C:#:5:#:D:#:-1.25";
  const std::string fee_row = "Y:#:a:#:b:#:F:#:0.5";
  return {
      {11000023, 24, Shape::kQueryRow, sizeof(InstrumentRecord), "查询合约为空", instrument_row, instrument},
      {16000023, 153, Shape::kQueryRow, sizeof(InstrumentRecord), "查询合约为空", instrument_row, instrument},
      {12000013, 66, Shape::kQueryRow, sizeof(S02InstrumentRecord), "查询合约为空",
       "Y:#:S:#:t2:#:t3:#:1.5:#:2:#:3:#:4:#:5:#:Z",
       [](const Call& c) {
         // The S02 row skips text_1, which stays empty, and carries five reals (1.5 to 5) between
         // text_3 and flag_2.
         const auto& r = c.as<S02InstrumentRecord>();
         EXPECT_STREQ(r.text_1, "");
         EXPECT_EQ(r.flag_1, 'S');
         EXPECT_STREQ(r.text_2, "t2");
         EXPECT_STREQ(r.text_3, "t3");
         EXPECT_EQ(r.real_1, 1.5);
         EXPECT_EQ(r.real_5, 5.0);
         EXPECT_EQ(r.flag_2, 'Z');
       }},
      {13000013, 73, Shape::kQueryRow, sizeof(S03InstrumentRecord), "查询合约为空", "Y:#:a:#:b:#:c:#:X:#::#:9.75",
       [](const Call& c) {
         // S03 rows hold the three texts, the two flags, then real_1. This is the add body's order
         // plus the real the request leaves out.
         const auto& r = c.as<S03InstrumentRecord>();
         EXPECT_STREQ(r.text_1, "a");
         EXPECT_STREQ(r.text_2, "b");
         EXPECT_STREQ(r.text_3, "c");
         EXPECT_EQ(r.flag_1, 'X');
         EXPECT_EQ(r.flag_2, 0);  // empty field
         EXPECT_EQ(r.real_1, 9.75);
       }},
      {11000033, 28, Shape::kQueryRow2, sizeof(CombOrderRecord), "查询条件单为空", comb_row, comb},
      {16000033, 157, Shape::kQueryRow2, sizeof(CombOrderRecord), "查询条件单为空", comb_row, comb},
      {13000023, 76, Shape::kQueryRow2, sizeof(CombOrderRecord), "查询条件单为空",
       "Y:#:ord:#:c1:#:B:#:Q:#:3:#:4:#:10.5:#:C:#:5:#:D:#:-1.25",
       [](const Call& c) {
         // S03 rows carry flag_2 (Q) right after flag_1, one field more than the S01 and S06 comb
         // rows.
         EXPECT_EQ(c.key, "ord");
         const auto& r = c.as<CombOrderRecord>();
         EXPECT_EQ(r.flag_1, 'B');
         EXPECT_EQ(r.flag_2, 'Q');
         EXPECT_EQ(r.int_1, 3);
         EXPECT_EQ(r.int_2, 4);
         EXPECT_EQ(r.flag_4, 'D');
         EXPECT_EQ(r.real_2, -1.25);
       }},
      {12000021, 68, Shape::kQueryRow, sizeof(S02CombOrderRecord), "查询条件单为空",
       "Y:#:t1:#:t2:#:F:#:7:#:2.25:#:G:#:8:#:9:#:H",
       [](const Call& c) {
         // Unlike the S02 manual request, the row fills text_1 and also int_3 and flag_3.
         const auto& r = c.as<S02CombOrderRecord>();
         EXPECT_STREQ(r.text_1, "t1");
         EXPECT_STREQ(r.text_2, "t2");
         EXPECT_EQ(r.flag_1, 'F');
         EXPECT_EQ(r.int_1, 7);
         EXPECT_EQ(r.real_1, 2.25);
         EXPECT_EQ(r.flag_2, 'G');
         EXPECT_EQ(r.int_2, 8);
         EXPECT_EQ(r.int_3, 9);
         EXPECT_EQ(r.flag_3, 'H');
       }},
      {11000043, 36, Shape::kQueryRow, sizeof(FeeParamRecord), "查询费率为空", fee_row, fee},
      {16000043, 164, Shape::kQueryRow, sizeof(FeeParamRecord), "查询费率为空", fee_row, fee},
      {11000051, 32, Shape::kQueryRow, sizeof(ReqIdMapRecord), "查询ReqIDMap为空", "Y:#:r1:#:r2",
       [](const Call& c) {
         // The request-id map row is just its two texts.
         EXPECT_STREQ(c.as<ReqIdMapRecord>().text_1, "r1");
         EXPECT_STREQ(c.as<ReqIdMapRecord>().text_2, "r2");
       }},
  };
}

// Each query is fed three rows: one field short, exact, and one field over. Only the short row is
// refused and logged with its field count. The longer row is accepted, so query rows tolerate
// trailing fields, which pushes do not.
TEST(InstrumentAnswers, QueryRowsFillTheirRecords) {
  for (const auto& q : Queries()) {
    SCOPED_TRACE(q.func_id);
    Recorder rec;
    rec.Arm(q.slot, q.shape, q.size);
    LogCapture log;
    Feed feed(rec);
    // Cuts off the last field. For the fee row Y:#:a:#:b:#:F:#:0.5 this leaves Y:#:a:#:b:#:F.
    const std::string short_row = q.row.substr(0, q.row.rfind(":#:"));
    // Only the last trailing number differs. The call from (2, 1) must report last false, and the
    // one from (2, 2) must report last true.
    feed.Answer(q.func_id, short_row, 1, 2, 1);
    feed.Answer(q.func_id, q.row, 1, 2, 1);
    feed.Answer(q.func_id, q.row + ":#:extra", 1, 2, 2);
    ASSERT_EQ(rec.calls().size(), 2u);
    // Each separator holds one '#', so the field count is the '#' count plus one. The short fee
    // row has 3 and gives 4, logged as 11000043;4. This relies on no field value containing '#'.
    const auto n = std::count(short_row.begin(), short_row.end(), '#') + 1;  // fields
    EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + std::to_string(q.func_id) + ";" + std::to_string(n)));
    for (const Call& c : rec.calls()) {
      EXPECT_EQ(c.slot, q.slot);
      EXPECT_EQ(c.ok, true);
      // A row carries no error at all (nullopt), unlike acknowledgements, which give an empty
      // text.
      EXPECT_EQ(c.error, std::nullopt);
      q.check(c);
    }
    EXPECT_EQ(rec.calls()[0].last, false);
    EXPECT_EQ(rec.calls()[1].last, true);
  }
}

// A bare Y with zero counts means no rows: ok, with the query's empty message as the error, no
// record, no key and last set. A refusal's 40-character reason is cut to 31 characters in both the
// call and the log.
TEST(InstrumentAnswers, EmptyAndRefusedQueries) {
  const std::string reason(40, 'r');
  for (const auto& q : Queries()) {
    SCOPED_TRACE(q.func_id);
    Recorder rec;
    rec.Arm(q.slot, q.shape, q.size);
    LogCapture log;
    Feed feed(rec);
    feed.Answer(q.func_id, "Y", 1, 0, 0);
    feed.Answer(q.func_id, "N:#:" + reason);
    ASSERT_EQ(rec.calls().size(), 2u);
    for (const Call& c : rec.calls()) {
      EXPECT_FALSE(c.has_record);
      EXPECT_EQ(c.key, std::nullopt);
      EXPECT_EQ(c.last, true);
    }
    EXPECT_EQ(rec.calls()[0].ok, true);
    // The empty message is compared after Gbk, the same form in which it appears in the log.
    EXPECT_EQ(rec.calls()[0].error, Gbk(q.empty));
    EXPECT_EQ(rec.calls()[1].ok, false);
    EXPECT_EQ(rec.calls()[1].error, std::string(31, 'r'));
    EXPECT_TRUE(log.Contains(Gbk(q.empty)));
    EXPECT_TRUE(log.Contains(std::string(31, 'r')));
  }
}

TEST(InstrumentPushes, InstrumentStateFillsTextsFlagsAndDoubles) {
  // S01 and S06 instrument pushes share one layout, at slots 48 and 165.
  for (const auto& [func_id, slot] : {std::pair{91000001, 48}, std::pair{96000001, 165}}) {
    Recorder rec;
    rec.Arm(slot, Shape::kRecord, sizeof(InstrumentRecord));
    LogCapture log;
    Feed feed(rec);
    // A push has no result field. Its twelve fields are four texts, two flags and six doubles.
    const std::string body = "IF:#:CFFEX:#:t3:#:t4:#:A:#::#:1.5:#:2:#:3:#:4:#:5:#:-6";
    // One field short (11) and one over (13) are both fed before the valid body, so an empty call
    // list proves each was dropped. Pushes need the exact count.
    feed.Answer(func_id, body.substr(0, body.rfind(":#:")));
    feed.Answer(func_id, body + ":#:7");
    EXPECT_TRUE(rec.calls().empty());
    // Each log line names the id and the number of fields received.
    EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + std::to_string(func_id) + ";11"));
    EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + std::to_string(func_id) + ";13"));
    feed.Answer(func_id, body);
    ASSERT_EQ(rec.calls().size(), 1u);
    const auto& r = rec.calls()[0].as<InstrumentRecord>();
    EXPECT_STREQ(r.text_1, "IF");
    EXPECT_STREQ(r.text_2, "CFFEX");
    EXPECT_STREQ(r.text_3, "t3");
    EXPECT_STREQ(r.text_4, "t4");
    EXPECT_EQ(r.flag_1, 'A');
    // The empty sixth field leaves flag_2 at 0.
    EXPECT_EQ(r.flag_2, 0);
    // The six numbers land in real_1 to real_6, and int_1 and int_2 stay 0.
    EXPECT_EQ(r.real_1, 1.5);
    EXPECT_EQ(r.real_2, 2.0);
    EXPECT_EQ(r.real_5, 5.0);
    EXPECT_EQ(r.real_6, -6.0);
    EXPECT_EQ(r.int_1, 0);
    EXPECT_EQ(r.int_2, 0);
  }
}

// Four pushes are armed at once, and each accepted record lands in its own slot in feed order. A
// 40-character key is cut to 31 characters.
TEST(InstrumentPushes, CombinationOrders) {
  const std::string long_name(40, 'n');
  Recorder rec;
  rec.Arm(49, Shape::kRecord2, sizeof(CombOrderRecord));
  rec.Arm(166, Shape::kRecord2, sizeof(CombOrderRecord));
  rec.Arm(80, Shape::kRecord2, sizeof(CombOrderRecord));
  rec.Arm(70, Shape::kRecord, sizeof(S02CombOrderRecord));
  LogCapture log;
  Feed feed(rec);
  // The S01 body is ten fields: the key, then text_1, flag_1, int_1, int_2, real_1, flag_3, int_3,
  // flag_4 and real_2.
  feed.Answer(91000002, long_name + ":#:c1:#:B:#:3:#:4:#:10.5:#:C:#:5:#:D:#:-1.25");
  feed.Answer(96000002, "o6:#:c6:#:B:#:3:#:4:#:10.5:#:C:#:5:#:D:#:-1.25");
  feed.Answer(93000002, long_name + ":#:c3:#:B:#:Q:#:3:#:4:#:10.5:#:C:#:5:#:D:#:-1.25");
  // The S02 comb push uses kRecord, so it has no key, and all nine fields fill the record,
  // including text_1 (t1).
  feed.Answer(92000002, "t1:#:t2:#:F:#:7:#:2.25:#:G:#:8:#:9:#:H");
  feed.Answer(93000002, "o3:#:c3:#:B:#:3:#:4:#:10.5:#:C:#:5:#:D:#:-1.25");  // 10 fields: one short
  EXPECT_TRUE(log.Contains(Gbk("!无效数据体:") + "93000002;10"));
  ASSERT_EQ(rec.calls().size(), 4u);

  const Call& s01 = rec.calls()[0];
  EXPECT_EQ(s01.slot, 49);
  EXPECT_EQ(s01.key, std::string(31, 'n'));
  const auto& a = s01.as<CombOrderRecord>();
  EXPECT_STREQ(a.text_1, "c1");
  EXPECT_EQ(a.flag_1, 'B');
  // The S01 push has no flag_2 field, so it stays 0.
  EXPECT_EQ(a.flag_2, 0);
  EXPECT_EQ(a.int_1, 3);
  EXPECT_EQ(a.int_2, 4);
  EXPECT_EQ(a.real_1, 10.5);
  EXPECT_EQ(a.flag_3, 'C');
  EXPECT_EQ(a.int_3, 5);
  EXPECT_EQ(a.flag_4, 'D');
  EXPECT_EQ(a.real_2, -1.25);

  // The S06 push shares the S01 layout. Its short key o6 arrives whole.
  EXPECT_EQ(rec.calls()[1].slot, 166);
  EXPECT_EQ(rec.calls()[1].key, "o6");
  EXPECT_EQ(rec.calls()[1].as<CombOrderRecord>().real_2, -1.25);

  const Call& s03 = rec.calls()[2];
  EXPECT_EQ(s03.slot, 80);
  EXPECT_EQ(s03.key, std::string(31, 'n'));
  const auto& b = s03.as<CombOrderRecord>();
  EXPECT_STREQ(b.text_1, "c3");
  // flag_2 arrives only in the S03 push, from its Q field.
  EXPECT_EQ(b.flag_2, 'Q');
  EXPECT_EQ(b.int_1, 3);
  EXPECT_EQ(b.real_2, -1.25);

  const Call& s02 = rec.calls()[3];
  EXPECT_EQ(s02.slot, 70);
  const auto& c = s02.as<S02CombOrderRecord>();
  EXPECT_STREQ(c.text_1, "t1");
  EXPECT_STREQ(c.text_2, "t2");
  EXPECT_EQ(c.real_1, 2.25);
  EXPECT_EQ(c.int_3, 9);
  EXPECT_EQ(c.flag_3, 'H');
}

}  // namespace
}  // namespace tarnel::test
