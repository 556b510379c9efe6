// Account commands, user-defined messages and the two account data submissions.
#include <tarnel/account.h>

#include <cstddef>
#include <cstring>

#include "codec/base64.h"
#include "receive/dispatch.h"
#include "requests/request.h"
#include "texts.h"

namespace tarnel {
namespace {

// ---- Commands and user-defined messages ----------------------------------------------------

constexpr Member kCommandMembers[] = {
    TARNEL_CHAR(AcctCommandRecord, flag_1), TARNEL_TEXT(AcctCommandRecord, text_1),
    TARNEL_TEXT(AcctCommandRecord, text_2), TARNEL_TEXT(AcctCommandRecord, text_3),
};
// Commands send and fill all four members, the flag first.
constexpr RecordDesc kCommand{"AcctCommandRecord", sizeof(AcctCommandRecord), kCommandMembers, kCommandMembers};
// A command query names its entry by the flag and the first text.
constexpr RecordDesc kCommandQuery{"AcctCommandRecord", sizeof(AcctCommandRecord),
                                   std::span<const Member>(kCommandMembers, 2), kCommandMembers};

// User-defined messages carry three texts each way.
constexpr Member kUserMsgMembers[] = {
    TARNEL_TEXT(UserDefineMsgRecord, text_1), TARNEL_TEXT(UserDefineMsgRecord, text_2),
    TARNEL_TEXT(UserDefineMsgRecord, text_3),
};
constexpr RecordDesc kUserMsg{"UserDefineMsgRecord", sizeof(UserDefineMsgRecord), kUserMsgMembers, kUserMsgMembers};

// The record ends 1089 − 65 = 1024 bytes after text_3 starts; text_1 begins right behind the
// one-byte flag.
static_assert(offsetof(AcctCommandRecord, text_1) == 1 && offsetof(AcctCommandRecord, text_3) == 65 &&
              sizeof(AcctCommandRecord) == 1089);
// The record ends 32 bytes after text_3 begins.
static_assert(offsetof(UserDefineMsgRecord, text_3) == 544 && sizeof(UserDefineMsgRecord) == 576);

// ---- Submissions ---------------------------------------------------------------------------

// The data block travels as Base64 in a 1024-character field: at most 768 bytes fit.
constexpr std::int32_t kMaxDataBytes = 768;

// Where a submission record keeps its texts around the data block.
struct SubmitLayout {
  std::span<const Member> head;  // texts before the data block, in wire order
  std::span<const Member> tail;  // texts after it
  Member data_len;               // decimal text: number of data bytes
  // A raw byte offset inside the record: the bytes there are read as a count of n, not as a text.
  std::size_t data;              // offset of the bytes
};

// Submission 45 sends eighteen texts before the data block.
constexpr Member kSubmit45Head[] = {
    TARNEL_TEXT(AcctSubmit45Record, text_1),   TARNEL_TEXT(AcctSubmit45Record, text_2),
    TARNEL_TEXT(AcctSubmit45Record, text_3),   TARNEL_TEXT(AcctSubmit45Record, text_4),
    TARNEL_TEXT(AcctSubmit45Record, text_5),   TARNEL_TEXT(AcctSubmit45Record, text_6),
    TARNEL_TEXT(AcctSubmit45Record, text_7),   TARNEL_TEXT(AcctSubmit45Record, text_8),
    TARNEL_TEXT(AcctSubmit45Record, text_9),   TARNEL_TEXT(AcctSubmit45Record, text_10),
    TARNEL_TEXT(AcctSubmit45Record, text_11),  TARNEL_TEXT(AcctSubmit45Record, text_12),
    TARNEL_TEXT(AcctSubmit45Record, text_13),  TARNEL_TEXT(AcctSubmit45Record, text_14),
    TARNEL_TEXT(AcctSubmit45Record, text_15),  TARNEL_TEXT(AcctSubmit45Record, text_16),
    TARNEL_TEXT(AcctSubmit45Record, text_17),  TARNEL_TEXT(AcctSubmit45Record, text_18),
};
// …and six after it.
constexpr Member kSubmit45Tail[] = {
    TARNEL_TEXT(AcctSubmit45Record, text_19),  TARNEL_TEXT(AcctSubmit45Record, text_20),
    TARNEL_TEXT(AcctSubmit45Record, text_21),  TARNEL_TEXT(AcctSubmit45Record, text_22),
    TARNEL_TEXT(AcctSubmit45Record, text_23),  TARNEL_TEXT(AcctSubmit45Record, text_24),
};
// Here data_len sits 20 bytes before the data, and the data area runs 1540 − 515 = 1025 bytes, of
// which at most 768 are sent.
constexpr SubmitLayout kSubmit45{kSubmit45Head, kSubmit45Tail, TARNEL_TEXT(AcctSubmit45Record, data_len),
                                 offsetof(AcctSubmit45Record, data)};

// Submission 46 sends four texts before the block and twenty after.
constexpr Member kSubmit46Head[] = {
    TARNEL_TEXT(AcctSubmit46Record, text_1),   TARNEL_TEXT(AcctSubmit46Record, text_2),
    TARNEL_TEXT(AcctSubmit46Record, text_3),   TARNEL_TEXT(AcctSubmit46Record, text_4),
};
constexpr Member kSubmit46Tail[] = {
    TARNEL_TEXT(AcctSubmit46Record, text_5),   TARNEL_TEXT(AcctSubmit46Record, text_6),
    TARNEL_TEXT(AcctSubmit46Record, text_7),   TARNEL_TEXT(AcctSubmit46Record, text_8),
    TARNEL_TEXT(AcctSubmit46Record, text_9),   TARNEL_TEXT(AcctSubmit46Record, text_10),
    TARNEL_TEXT(AcctSubmit46Record, text_11),  TARNEL_TEXT(AcctSubmit46Record, text_12),
    TARNEL_TEXT(AcctSubmit46Record, text_13),  TARNEL_TEXT(AcctSubmit46Record, text_14),
    TARNEL_TEXT(AcctSubmit46Record, text_15),  TARNEL_TEXT(AcctSubmit46Record, text_16),
    TARNEL_TEXT(AcctSubmit46Record, text_17),  TARNEL_TEXT(AcctSubmit46Record, text_18),
    TARNEL_TEXT(AcctSubmit46Record, text_19),  TARNEL_TEXT(AcctSubmit46Record, text_20),
    TARNEL_TEXT(AcctSubmit46Record, text_21),  TARNEL_TEXT(AcctSubmit46Record, text_22),
    TARNEL_TEXT(AcctSubmit46Record, text_23),  TARNEL_TEXT(AcctSubmit46Record, text_24),
};
constexpr SubmitLayout kSubmit46{kSubmit46Head, kSubmit46Tail, TARNEL_TEXT(AcctSubmit46Record, data_len),
                                 offsetof(AcctSubmit46Record, data)};

// These offsets must match the public record layout, or the head and tail texts and the data block
// would be read from the wrong bytes.
static_assert(offsetof(AcctSubmit45Record, data_len) == 495 && offsetof(AcctSubmit45Record, data) == 515 &&
              offsetof(AcctSubmit45Record, text_19) == 1540 && sizeof(AcctSubmit45Record) == 1903);
static_assert(offsetof(AcctSubmit46Record, data_len) == 79 && offsetof(AcctSubmit46Record, data) == 99 &&
              offsetof(AcctSubmit46Record, text_5) == 1124 && sizeof(AcctSubmit46Record) == 1942);
static_assert(sizeof(AcctSubmitResult) == 290);

// Header of kind 9, the texts before the block, the block as its Base64 and that text's length,
// the texts after it.
int SendSubmission(const Export& e, const void* record, const SubmitLayout& layout, std::int32_t platform) {
  // A null record is refused under the export's name before anything is built.
  if (record == nullptr) return Refuse(e.name);
  const auto* base = static_cast<const char*>(record);
  const char* len_text = base + layout.data_len.offset;
  // strnlen stops at the field's width, so a data_len text without a terminator is still read only
  // within its own field.
  const std::int32_t n = FieldToInt(std::string_view(len_text, strnlen(len_text, layout.data_len.width)));
  // 768 bytes encode to 4 × 256 = 1024 Base64 characters, exactly the field's width; anything
  // larger is refused rather than cut.
  if (n > kMaxDataBytes) return Refuse(e.name);
  // encoded starts empty, so a count of zero or below sends an empty block with length 0.
  char encoded[Base64EncodedSize(kMaxDataBytes) + 1] = "";
  if (n > 0) Base64EncodeTo(base + layout.data, static_cast<std::size_t>(n), encoded);
  Message m;
  // The header is built first, then the head texts; any failure refuses the whole request, and
  // nothing is sent.
  if (!m.Account(platform, e.func_id) || !m.Record(record, layout.head)) return Refuse(e.name);
  const std::string_view block(encoded);
  AppendText(m.text(), block);
  // The length sent is that of the Base64 text, not the byte count: 100 data bytes go as 136
  // characters and the number 136.
  AppendInt(m.text(), static_cast<std::int32_t>(block.size()));
  // The size check comes last, once the tail texts have been appended, so it covers the complete
  // body.
  if (!m.Record(record, layout.tail) || !m.BodyFits()) return Refuse(e.name);
  return m.Send();
}

// ---- Answers -------------------------------------------------------------------------------

constexpr Member kSubmitResultAnswer[] = {TARNEL_TEXT(AcctSubmitResult, message), TARNEL_TEXT(AcctSubmitResult, extra)};
// Nothing is sent from this record; an answer fills message and then extra.
constexpr RecordDesc kSubmitResult{"AcctSubmitResult", sizeof(AcctSubmitResult), {}, kSubmitResultAnswer};

// A submission's answer: Y or N with the message and the extra text, which reach the caller
// whatever the result; a short body is logged but still delivered.
void SubmissionResult(DispatchContext& ctx, const Handler& h, const ResponseHeader&,
                      std::span<const std::string_view> fields) {
  // Only the 290 bytes of the result are cleared, so members the body does not supply reach the
  // caller empty.
  std::memset(ctx.record, 0, sizeof(AcctSubmitResult));
  auto* result = reinterpret_cast<AcctSubmitResult*>(ctx.record);
  // A body shorter than two fields is logged, but the caller is still called.
  if (fields.size() < 2) LogBadBody(h.func_id, fields.size());
  bool ok = false;
  // With no fields at all the caller gets ok false and the blank-body text as the message.
  if (fields.empty()) {
    CopyText(result->message, sizeof result->message, text::kBodyBlank);
  } else if (IsYes(fields[0]) || IsNo(fields[0])) {
    ok = IsYes(fields[0]);
    FillRecord(ctx.record, h.record->answer, fields.subspan(1));
  } else {
    // Any other first field gives ok false and the not-Y/N text, with extra left empty.
    CopyText(result->message, sizeof result->message, text::kResultNotYN);
  }
  // The slot gets (ok, record pointer); an empty slot makes this a no-op.
  CallSlot(ctx, h.slot, ok, static_cast<const void*>(ctx.record));
}

// The handler keeps the default kind bit 1 and has no record or field-count rule.
constexpr Handler Ack(std::int32_t id, std::uint16_t slot, Shape shape) {
  return Handler{.func_id = id, .slot = slot, .shape = shape};
}
// A query row needs at least `fields` body fields and uses a 32-byte reason buffer.
constexpr Handler Query(std::int32_t id, std::uint16_t slot, const RecordDesc& rec, std::uint16_t fields,
                        const char* empty) {
  return Handler{.func_id = id, .slot = slot, .shape = Shape::kQueryRow, .record = &rec,
                 .count = CountRule::kAtLeast, .fields = fields, .empty_text = empty, .reason_width = 32};
}
// Submissions are served only under the account kind; the same id under another kind finds no
// handler.
constexpr Handler Submission(std::int32_t id, std::uint16_t slot) {
  return Handler{.func_id = id, .slot = slot, .shape = Shape::kCustom, .kinds = KindBit(kKindAccount),
                 .record = &kSubmitResult, .custom = SubmissionResult};
}

// Each entry pairs a function id with the callback slot its answer goes to. The command query
// needs at least 5 body fields, and the user-message query needs at least 4.
constexpr Handler kAccountHandlers[] = {
    Ack(10000091, 592, Shape::kAck),     Ack(10000092, 593, Shape::kAck),     Ack(10000093, 594, Shape::kAck),
    Query(10000094, 595, kCommand, 5, text::kEmptyCommand),
    Ack(10000200, 598, Shape::kAckText), Ack(10000201, 599, Shape::kAckText), Ack(10000202, 600, Shape::kAckText),
    Query(10000203, 601, kUserMsg, 4, text::kEmptyUserMessage),
    Submission(2000045, 61),             Submission(2000046, 62),
};
// The table is registered during static initialisation, before any frame can be dispatched.
TARNEL_REGISTER_HANDLERS(kAccountHandlers);

}  // namespace
}  // namespace tarnel

// ---- Exports -------------------------------------------------------------------------------

int32_t ReqCV_ACCT_AddCommand(const AcctCommandRecord* record, int32_t platform) {
  // Add, update and delete all send the full command record with an empty tag.
  return tarnel::SendRecord({"ReqCV_ACCT_AddCommand", 10000091}, "", record, tarnel::kCommand, platform);
}
int32_t ReqCV_ACCT_UptCommand(const AcctCommandRecord* record, int32_t platform) {
  return tarnel::SendRecord({"ReqCV_ACCT_UptCommand", 10000092}, "", record, tarnel::kCommand, platform);
}
int32_t ReqCV_ACCT_DelCommand(const AcctCommandRecord* record, int32_t platform) {
  return tarnel::SendRecord({"ReqCV_ACCT_DelCommand", 10000093}, "", record, tarnel::kCommand, platform);
}
int32_t ReqCV_ACCT_QryCommand(const AcctCommandRecord* record, int32_t platform) {
  // Only flag_1 and text_1 are sent to name the entry, while the answer rows fill all four
  // members.
  return tarnel::SendRecord({"ReqCV_ACCT_QryCommand", 10000094}, "", record, tarnel::kCommandQuery, platform);
}
int32_t ReqCV_AddUserDefineMsg(const UserDefineMsgRecord* record, int32_t platform) {
  return tarnel::SendRecord({"ReqCV_AddUserDefineMsg", 10000200}, "", record, tarnel::kUserMsg, platform);
}
int32_t ReqCV_UptUserDefineMsg(const UserDefineMsgRecord* record, int32_t platform) {
  return tarnel::SendRecord({"ReqCV_UptUserDefineMsg", 10000201}, "", record, tarnel::kUserMsg, platform);
}
// Delete and query name a user-defined message by one text only.
int32_t ReqCV_DelUserDefineMsg(const char* text, int32_t platform) {
  return tarnel::SendTexts({"ReqCV_DelUserDefineMsg", 10000202}, "", platform, {text});
}
int32_t ReqCV_QryUserDefineMsg(const char* text, int32_t platform) {
  return tarnel::SendTexts({"ReqCV_QryUserDefineMsg", 10000203}, "", platform, {text});
}
// Both submission exports share SendSubmission and differ only in the layout of their record.
int32_t ReqCV_ACCT_2000045(const AcctSubmit45Record* record, int32_t platform) {
  return tarnel::SendSubmission({"ReqCV_ACCT_2000045", 2000045}, record, tarnel::kSubmit45, platform);
}
int32_t ReqCV_ACCT_2000046(const AcctSubmit46Record* record, int32_t platform) {
  return tarnel::SendSubmission({"ReqCV_ACCT_2000046", 2000046}, record, tarnel::kSubmit46, platform);
}
