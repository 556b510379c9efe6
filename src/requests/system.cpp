// System and log-in requests, the registration answer and the system pushes.
#include <tarnel/system.h>

#include <cstring>
#include <iterator>

#include "receive/dispatch.h"
#include "requests/request.h"
#include "texts.h"

namespace tarnel {
namespace {

// ---- Request bodies ------------------------------------------------------------------------

constexpr Member kLoginAllWire[] = {
    TARNEL_TEXT(LoginAllRequest, text_1), TARNEL_CHAR(LoginAllRequest, flag_1), TARNEL_TEXT(LoginAllRequest, text_2),
    TARNEL_TEXT(LoginAllRequest, text_3), TARNEL_TEXT(LoginAllRequest, text_4), TARNEL_TEXT(LoginAllRequest, text_5),
};
// Same members and order as kSysLoginInfoAnswer, flag first, but taken from the request struct.
constexpr Member kSysLoginWire[] = {
    TARNEL_CHAR(SysLoginRequest, flag_1), TARNEL_TEXT(SysLoginRequest, text_1), TARNEL_TEXT(SysLoginRequest, text_2),
};
// SendTradeLogin appends the extra text and then the flag after these, so the body reads text_1,
// flag_1, text_2, text_3, extra, flag.
constexpr Member kTradeAccountWire[] = {
    TARNEL_TEXT(TradeAccount, text_1), TARNEL_CHAR(TradeAccount, flag_1), TARNEL_TEXT(TradeAccount, text_2),
    TARNEL_TEXT(TradeAccount, text_3),
};
// FutureAccount is split because the future log-in body interleaves two records: these three
// texts, the extra text, the two FutureAccountExtra texts, then text_4 and text_5 from
// kFutureAccountTail, and the flag last.
constexpr Member kFutureAccountHead[] = {
    TARNEL_TEXT(FutureAccount, text_1), TARNEL_TEXT(FutureAccount, text_2), TARNEL_TEXT(FutureAccount, text_3),
};
constexpr Member kFutureAccountTail[] = {TARNEL_TEXT(FutureAccount, text_4), TARNEL_TEXT(FutureAccount, text_5)};
// Sent between the head and the tail of FutureAccount, never on its own.
constexpr Member kFutureExtraWire[] = {TARNEL_TEXT(FutureAccountExtra, text_1), TARNEL_TEXT(FutureAccountExtra, text_2)};

// Log-in requests carry credentials: Send shows only their header.
int SendLogin(const Export& e, const void* record, std::span<const Member> members, std::int32_t platform) {
  // Only null is refused; empty members are sent as empty fields.
  if (record == nullptr) return Refuse(e.name);
  Message m;
  // The header carries an empty tag. Common stores func_id, which Send uses to decide whether the
  // body is masked in the logs. A record whose chunk would pass the limit is refused.
  if (!m.Common(platform, e.func_id, "") || !m.Record(record, members)) return Refuse(e.name);
  return m.Send();
}

int SendTradeLogin(const Export& e, const char* tag, const TradeAccount* account, const char* extra, char flag,
                   std::int32_t platform) {
  // extra must not be null, but an empty extra is sent as an empty field.
  if (tag == nullptr || account == nullptr || extra == nullptr) return Refuse(e.name);
  Message m;
  if (!m.Common(platform, e.func_id, tag) || !m.Record(account, kTradeAccountWire)) return Refuse(e.name);
  // The extra text and the flag are appended without a limit check of their own, so BodyFits below
  // is what catches a long extra.
  AppendText(m.text(), std::string_view(extra));
  AppendChar(m.text(), flag);
  // Measures the whole body from the header's end, including the record appended before, against
  // kChunkLimit.
  if (!m.BodyFits()) return Refuse(e.name);
  return m.Send();
}

// ---- Answer records ------------------------------------------------------------------------

constexpr Member kSysLoginInfoAnswer[] = {
    TARNEL_CHAR(SysLoginInfo, flag_1), TARNEL_TEXT(SysLoginInfo, text_1), TARNEL_TEXT(SysLoginInfo, text_2)};
// The request span is empty because this descriptor only fills the answer of the system log-in at
// slot 596.
constexpr RecordDesc kSysLoginInfo{"SysLoginInfo", sizeof(SysLoginInfo), {}, kSysLoginInfoAnswer};

// Registration answer: members in the order of the body fields 2 to 20 that fill them.
constexpr Member kSystemInfoAnswer[] = {
    TARNEL_TEXT(SystemInfoRecord, text_1),  TARNEL_TEXT(SystemInfoRecord, text_3),
    TARNEL_TEXT(SystemInfoRecord, text_6),  TARNEL_TEXT(SystemInfoRecord, text_7),
    TARNEL_TEXT(SystemInfoRecord, text_10), TARNEL_TEXT(SystemInfoRecord, text_11),
    TARNEL_TEXT(SystemInfoRecord, text_12), TARNEL_TEXT(SystemInfoRecord, text_13),
    TARNEL_TEXT(SystemInfoRecord, text_16), TARNEL_TEXT(SystemInfoRecord, text_17),
    TARNEL_TEXT(SystemInfoRecord, text_2),  TARNEL_TEXT(SystemInfoRecord, text_4),
    TARNEL_TEXT(SystemInfoRecord, text_18), TARNEL_TEXT(SystemInfoRecord, text_8),
    TARNEL_TEXT(SystemInfoRecord, text_14), TARNEL_TEXT(SystemInfoRecord, text_5),
    TARNEL_TEXT(SystemInfoRecord, text_19), TARNEL_TEXT(SystemInfoRecord, text_9),
    TARNEL_TEXT(SystemInfoRecord, text_15),
};
// Answer-only descriptor for the registration answer (10000000) outside kind 12; nineteen members,
// as the static_assert below checks.
constexpr RecordDesc kSystemInfo{"SystemInfoRecord", sizeof(SystemInfoRecord), {}, kSystemInfoAnswer};

// Five members, but its handler uses kAtLeast 5, so a push with more fields is still accepted and
// only the first five fill the record.
constexpr Member kPush90000000RecordAnswer[] = {
    TARNEL_TEXT(Push90000000Record, text_1),
    TARNEL_CHAR(Push90000000Record, flag_1),
    TARNEL_CHAR(Push90000000Record, flag_2),
    TARNEL_TEXT(Push90000000Record, text_2),
    TARNEL_TEXT(Push90000000Record, text_3),
};

// Sixty-three members; the handler below expects exactly 63 fields and a static_assert pins the
// count, so adding a member means changing both. kCode members store atoi of the field as one
// byte.
constexpr Member kPush90000001RecordAnswer[] = {
    TARNEL_TEXT(Push90000001Record, text_1),
    TARNEL_TEXT(Push90000001Record, text_2),
    TARNEL_TEXT(Push90000001Record, text_3),
    TARNEL_TEXT(Push90000001Record, text_4),
    TARNEL_TEXT(Push90000001Record, text_5),
    TARNEL_CODE(Push90000001Record, flag_1),
    TARNEL_CODE(Push90000001Record, flag_2),
    TARNEL_TEXT(Push90000001Record, text_6),
    TARNEL_TEXT(Push90000001Record, text_7),
    TARNEL_REAL(Push90000001Record, real_1),
    TARNEL_INT(Push90000001Record, int_1),
    TARNEL_CODE(Push90000001Record, flag_3),
    TARNEL_TEXT(Push90000001Record, text_8),
    TARNEL_CODE(Push90000001Record, flag_4),
    TARNEL_INT(Push90000001Record, int_2),
    TARNEL_CODE(Push90000001Record, flag_5),
    TARNEL_REAL(Push90000001Record, real_2),
    TARNEL_CODE(Push90000001Record, flag_6),
    TARNEL_INT(Push90000001Record, int_3),
    TARNEL_TEXT(Push90000001Record, text_9),
    TARNEL_INT(Push90000001Record, int_4),
    TARNEL_TEXT(Push90000001Record, text_10),
    TARNEL_TEXT(Push90000001Record, text_11),
    TARNEL_TEXT(Push90000001Record, text_12),
    TARNEL_TEXT(Push90000001Record, text_13),
    TARNEL_TEXT(Push90000001Record, text_14),
    TARNEL_TEXT(Push90000001Record, text_15),
    TARNEL_INT(Push90000001Record, int_5),
    TARNEL_CODE(Push90000001Record, flag_7),
    TARNEL_INT(Push90000001Record, int_6),
    TARNEL_TEXT(Push90000001Record, text_16),
    TARNEL_INT(Push90000001Record, int_7),
    TARNEL_TEXT(Push90000001Record, text_17),
    TARNEL_CODE(Push90000001Record, flag_8),
    TARNEL_CODE(Push90000001Record, flag_9),
    TARNEL_CODE(Push90000001Record, flag_10),
    TARNEL_INT(Push90000001Record, int_8),
    TARNEL_INT(Push90000001Record, int_9),
    TARNEL_TEXT(Push90000001Record, text_18),
    TARNEL_TEXT(Push90000001Record, text_19),
    TARNEL_TEXT(Push90000001Record, text_20),
    TARNEL_TEXT(Push90000001Record, text_21),
    TARNEL_TEXT(Push90000001Record, text_22),
    TARNEL_TEXT(Push90000001Record, text_23),
    TARNEL_TEXT(Push90000001Record, text_24),
    TARNEL_TEXT(Push90000001Record, text_25),
    TARNEL_INT(Push90000001Record, int_10),
    TARNEL_INT(Push90000001Record, int_11),
    TARNEL_INT(Push90000001Record, int_12),
    TARNEL_TEXT(Push90000001Record, text_26),
    TARNEL_TEXT(Push90000001Record, text_27),
    TARNEL_INT(Push90000001Record, int_13),
    TARNEL_TEXT(Push90000001Record, text_28),
    TARNEL_INT(Push90000001Record, int_14),
    TARNEL_TEXT(Push90000001Record, text_29),
    TARNEL_INT(Push90000001Record, int_15),
    TARNEL_INT(Push90000001Record, int_16),
    TARNEL_TEXT(Push90000001Record, text_30),
    TARNEL_TEXT(Push90000001Record, text_31),
    TARNEL_TEXT(Push90000001Record, text_32),
    TARNEL_TEXT(Push90000001Record, text_33),
    TARNEL_TEXT(Push90000001Record, text_34),
    TARNEL_TEXT(Push90000001Record, text_35),
};

// Thirty-one members, matched by the handler's kExactly 31 and a static_assert.
constexpr Member kPush90000002RecordAnswer[] = {
    TARNEL_TEXT(Push90000002Record, text_1),
    TARNEL_TEXT(Push90000002Record, text_2),
    TARNEL_TEXT(Push90000002Record, text_3),
    TARNEL_TEXT(Push90000002Record, text_4),
    TARNEL_TEXT(Push90000002Record, text_5),
    TARNEL_TEXT(Push90000002Record, text_6),
    TARNEL_TEXT(Push90000002Record, text_7),
    TARNEL_CODE(Push90000002Record, flag_1),
    TARNEL_TEXT(Push90000002Record, text_8),
    TARNEL_TEXT(Push90000002Record, text_9),
    TARNEL_TEXT(Push90000002Record, text_10),
    TARNEL_CODE(Push90000002Record, flag_2),
    TARNEL_TEXT(Push90000002Record, text_11),
    TARNEL_CODE(Push90000002Record, flag_3),
    TARNEL_CODE(Push90000002Record, flag_4),
    TARNEL_REAL(Push90000002Record, real_1),
    TARNEL_INT(Push90000002Record, int_1),
    TARNEL_TEXT(Push90000002Record, text_12),
    TARNEL_TEXT(Push90000002Record, text_13),
    TARNEL_CODE(Push90000002Record, flag_5),
    TARNEL_CODE(Push90000002Record, flag_6),
    TARNEL_TEXT(Push90000002Record, text_14),
    TARNEL_TEXT(Push90000002Record, text_15),
    TARNEL_TEXT(Push90000002Record, text_16),
    TARNEL_TEXT(Push90000002Record, text_17),
    TARNEL_INT(Push90000002Record, int_2),
    TARNEL_TEXT(Push90000002Record, text_18),
    TARNEL_INT(Push90000002Record, int_3),
    TARNEL_INT(Push90000002Record, int_4),
    TARNEL_CODE(Push90000002Record, flag_7),
    TARNEL_TEXT(Push90000002Record, text_19),
};

// Forty-seven members, matched by the handler's kExactly 47 and a static_assert.
constexpr Member kPush90000003RecordAnswer[] = {
    TARNEL_TEXT(Push90000003Record, text_1),
    TARNEL_TEXT(Push90000003Record, text_2),
    TARNEL_TEXT(Push90000003Record, text_3),
    TARNEL_CODE(Push90000003Record, flag_1),
    TARNEL_CODE(Push90000003Record, flag_2),
    TARNEL_CODE(Push90000003Record, flag_3),
    TARNEL_INT(Push90000003Record, int_1),
    TARNEL_INT(Push90000003Record, int_2),
    TARNEL_INT(Push90000003Record, int_3),
    TARNEL_INT(Push90000003Record, int_4),
    TARNEL_REAL(Push90000003Record, real_1),
    TARNEL_REAL(Push90000003Record, real_2),
    TARNEL_INT(Push90000003Record, int_5),
    TARNEL_INT(Push90000003Record, int_6),
    TARNEL_REAL(Push90000003Record, real_3),
    TARNEL_REAL(Push90000003Record, real_4),
    TARNEL_REAL(Push90000003Record, real_5),
    TARNEL_REAL(Push90000003Record, real_6),
    TARNEL_REAL(Push90000003Record, real_7),
    TARNEL_REAL(Push90000003Record, real_8),
    TARNEL_REAL(Push90000003Record, real_9),
    TARNEL_REAL(Push90000003Record, real_10),
    TARNEL_REAL(Push90000003Record, real_11),
    TARNEL_REAL(Push90000003Record, real_12),
    TARNEL_REAL(Push90000003Record, real_13),
    TARNEL_REAL(Push90000003Record, real_14),
    TARNEL_REAL(Push90000003Record, real_15),
    TARNEL_REAL(Push90000003Record, real_16),
    TARNEL_TEXT(Push90000003Record, text_4),
    TARNEL_INT(Push90000003Record, int_7),
    TARNEL_REAL(Push90000003Record, real_17),
    TARNEL_REAL(Push90000003Record, real_18),
    TARNEL_INT(Push90000003Record, int_8),
    TARNEL_INT(Push90000003Record, int_9),
    TARNEL_INT(Push90000003Record, int_10),
    TARNEL_REAL(Push90000003Record, real_19),
    TARNEL_REAL(Push90000003Record, real_20),
    TARNEL_INT(Push90000003Record, int_11),
    TARNEL_REAL(Push90000003Record, real_21),
    TARNEL_REAL(Push90000003Record, real_22),
    TARNEL_INT(Push90000003Record, int_12),
    TARNEL_REAL(Push90000003Record, real_23),
    TARNEL_INT(Push90000003Record, int_13),
    TARNEL_TEXT(Push90000003Record, text_5),
    TARNEL_INT(Push90000003Record, int_14),
    TARNEL_TEXT(Push90000003Record, text_6),
    TARNEL_REAL(Push90000003Record, real_24),
};

// Forty-nine members, matched by the handler's kExactly 49 and a static_assert.
constexpr Member kPush90000004RecordAnswer[] = {
    TARNEL_TEXT(Push90000004Record, text_1),
    TARNEL_TEXT(Push90000004Record, text_2),
    TARNEL_REAL(Push90000004Record, real_1),
    TARNEL_REAL(Push90000004Record, real_2),
    TARNEL_REAL(Push90000004Record, real_3),
    TARNEL_REAL(Push90000004Record, real_4),
    TARNEL_REAL(Push90000004Record, real_5),
    TARNEL_REAL(Push90000004Record, real_6),
    TARNEL_REAL(Push90000004Record, real_7),
    TARNEL_REAL(Push90000004Record, real_8),
    TARNEL_REAL(Push90000004Record, real_9),
    TARNEL_REAL(Push90000004Record, real_10),
    TARNEL_REAL(Push90000004Record, real_11),
    TARNEL_REAL(Push90000004Record, real_12),
    TARNEL_REAL(Push90000004Record, real_13),
    TARNEL_REAL(Push90000004Record, real_14),
    TARNEL_REAL(Push90000004Record, real_15),
    TARNEL_REAL(Push90000004Record, real_16),
    TARNEL_REAL(Push90000004Record, real_17),
    TARNEL_REAL(Push90000004Record, real_18),
    TARNEL_REAL(Push90000004Record, real_19),
    TARNEL_REAL(Push90000004Record, real_20),
    TARNEL_REAL(Push90000004Record, real_21),
    TARNEL_TEXT(Push90000004Record, text_3),
    TARNEL_INT(Push90000004Record, int_1),
    TARNEL_REAL(Push90000004Record, real_22),
    TARNEL_REAL(Push90000004Record, real_23),
    TARNEL_REAL(Push90000004Record, real_24),
    TARNEL_REAL(Push90000004Record, real_25),
    TARNEL_REAL(Push90000004Record, real_26),
    TARNEL_REAL(Push90000004Record, real_27),
    TARNEL_TEXT(Push90000004Record, text_4),
    TARNEL_REAL(Push90000004Record, real_28),
    TARNEL_REAL(Push90000004Record, real_29),
    TARNEL_REAL(Push90000004Record, real_30),
    TARNEL_REAL(Push90000004Record, real_31),
    TARNEL_REAL(Push90000004Record, real_32),
    TARNEL_REAL(Push90000004Record, real_33),
    TARNEL_REAL(Push90000004Record, real_34),
    TARNEL_REAL(Push90000004Record, real_35),
    TARNEL_REAL(Push90000004Record, real_36),
    TARNEL_REAL(Push90000004Record, real_37),
    TARNEL_REAL(Push90000004Record, real_38),
    TARNEL_REAL(Push90000004Record, real_39),
    TARNEL_REAL(Push90000004Record, real_40),
    TARNEL_REAL(Push90000004Record, real_41),
    TARNEL_CODE(Push90000004Record, flag_1),
    TARNEL_REAL(Push90000004Record, real_42),
    TARNEL_REAL(Push90000004Record, real_43),
};

// Fifty-nine text members, filled from 59 fields as the handler requires; a field longer than a
// member's width is cut to width - 1 bytes.
constexpr Member kPush90000011RecordAnswer[] = {
    TARNEL_TEXT(Push90000011Record, text_1),
    TARNEL_TEXT(Push90000011Record, text_2),
    TARNEL_TEXT(Push90000011Record, text_3),
    TARNEL_TEXT(Push90000011Record, text_4),
    TARNEL_TEXT(Push90000011Record, text_5),
    TARNEL_TEXT(Push90000011Record, text_6),
    TARNEL_TEXT(Push90000011Record, text_7),
    TARNEL_TEXT(Push90000011Record, text_8),
    TARNEL_TEXT(Push90000011Record, text_9),
    TARNEL_TEXT(Push90000011Record, text_10),
    TARNEL_TEXT(Push90000011Record, text_11),
    TARNEL_TEXT(Push90000011Record, text_12),
    TARNEL_TEXT(Push90000011Record, text_13),
    TARNEL_TEXT(Push90000011Record, text_14),
    TARNEL_TEXT(Push90000011Record, text_15),
    TARNEL_TEXT(Push90000011Record, text_16),
    TARNEL_TEXT(Push90000011Record, text_17),
    TARNEL_TEXT(Push90000011Record, text_18),
    TARNEL_TEXT(Push90000011Record, text_19),
    TARNEL_TEXT(Push90000011Record, text_20),
    TARNEL_TEXT(Push90000011Record, text_21),
    TARNEL_TEXT(Push90000011Record, text_22),
    TARNEL_TEXT(Push90000011Record, text_23),
    TARNEL_TEXT(Push90000011Record, text_24),
    TARNEL_TEXT(Push90000011Record, text_25),
    TARNEL_TEXT(Push90000011Record, text_26),
    TARNEL_TEXT(Push90000011Record, text_27),
    TARNEL_TEXT(Push90000011Record, text_28),
    TARNEL_TEXT(Push90000011Record, text_29),
    TARNEL_TEXT(Push90000011Record, text_30),
    TARNEL_TEXT(Push90000011Record, text_31),
    TARNEL_TEXT(Push90000011Record, text_32),
    TARNEL_TEXT(Push90000011Record, text_33),
    TARNEL_TEXT(Push90000011Record, text_34),
    TARNEL_TEXT(Push90000011Record, text_35),
    TARNEL_TEXT(Push90000011Record, text_36),
    TARNEL_TEXT(Push90000011Record, text_37),
    TARNEL_TEXT(Push90000011Record, text_38),
    TARNEL_TEXT(Push90000011Record, text_39),
    TARNEL_TEXT(Push90000011Record, text_40),
    TARNEL_TEXT(Push90000011Record, text_41),
    TARNEL_TEXT(Push90000011Record, text_42),
    TARNEL_TEXT(Push90000011Record, text_43),
    TARNEL_TEXT(Push90000011Record, text_44),
    TARNEL_TEXT(Push90000011Record, text_45),
    TARNEL_TEXT(Push90000011Record, text_46),
    TARNEL_TEXT(Push90000011Record, text_47),
    TARNEL_TEXT(Push90000011Record, text_48),
    TARNEL_TEXT(Push90000011Record, text_49),
    TARNEL_TEXT(Push90000011Record, text_50),
    TARNEL_TEXT(Push90000011Record, text_51),
    TARNEL_TEXT(Push90000011Record, text_52),
    TARNEL_TEXT(Push90000011Record, text_53),
    TARNEL_TEXT(Push90000011Record, text_54),
    TARNEL_TEXT(Push90000011Record, text_55),
    TARNEL_TEXT(Push90000011Record, text_56),
    TARNEL_TEXT(Push90000011Record, text_57),
    TARNEL_TEXT(Push90000011Record, text_58),
    TARNEL_TEXT(Push90000011Record, text_59),
};

// Twenty-three text members; the handler expects exactly 23 fields.
constexpr Member kPush90000012RecordAnswer[] = {
    TARNEL_TEXT(Push90000012Record, text_1),
    TARNEL_TEXT(Push90000012Record, text_2),
    TARNEL_TEXT(Push90000012Record, text_3),
    TARNEL_TEXT(Push90000012Record, text_4),
    TARNEL_TEXT(Push90000012Record, text_5),
    TARNEL_TEXT(Push90000012Record, text_6),
    TARNEL_TEXT(Push90000012Record, text_7),
    TARNEL_TEXT(Push90000012Record, text_8),
    TARNEL_TEXT(Push90000012Record, text_9),
    TARNEL_TEXT(Push90000012Record, text_10),
    TARNEL_TEXT(Push90000012Record, text_11),
    TARNEL_TEXT(Push90000012Record, text_12),
    TARNEL_TEXT(Push90000012Record, text_13),
    TARNEL_TEXT(Push90000012Record, text_14),
    TARNEL_TEXT(Push90000012Record, text_15),
    TARNEL_TEXT(Push90000012Record, text_16),
    TARNEL_TEXT(Push90000012Record, text_17),
    TARNEL_TEXT(Push90000012Record, text_18),
    TARNEL_TEXT(Push90000012Record, text_19),
    TARNEL_TEXT(Push90000012Record, text_20),
    TARNEL_TEXT(Push90000012Record, text_21),
    TARNEL_TEXT(Push90000012Record, text_22),
    TARNEL_TEXT(Push90000012Record, text_23),
};

// Twenty-two text members; the handler expects exactly 22 fields.
constexpr Member kPush90000013RecordAnswer[] = {
    TARNEL_TEXT(Push90000013Record, text_1),
    TARNEL_TEXT(Push90000013Record, text_2),
    TARNEL_TEXT(Push90000013Record, text_3),
    TARNEL_TEXT(Push90000013Record, text_4),
    TARNEL_TEXT(Push90000013Record, text_5),
    TARNEL_TEXT(Push90000013Record, text_6),
    TARNEL_TEXT(Push90000013Record, text_7),
    TARNEL_TEXT(Push90000013Record, text_8),
    TARNEL_TEXT(Push90000013Record, text_9),
    TARNEL_TEXT(Push90000013Record, text_10),
    TARNEL_TEXT(Push90000013Record, text_11),
    TARNEL_TEXT(Push90000013Record, text_12),
    TARNEL_TEXT(Push90000013Record, text_13),
    TARNEL_TEXT(Push90000013Record, text_14),
    TARNEL_TEXT(Push90000013Record, text_15),
    TARNEL_TEXT(Push90000013Record, text_16),
    TARNEL_TEXT(Push90000013Record, text_17),
    TARNEL_TEXT(Push90000013Record, text_18),
    TARNEL_TEXT(Push90000013Record, text_19),
    TARNEL_TEXT(Push90000013Record, text_20),
    TARNEL_TEXT(Push90000013Record, text_21),
    TARNEL_TEXT(Push90000013Record, text_22),
};

// Nineteen text members; the handler expects exactly 19 fields.
constexpr Member kPush90000014RecordAnswer[] = {
    TARNEL_TEXT(Push90000014Record, text_1),
    TARNEL_TEXT(Push90000014Record, text_2),
    TARNEL_TEXT(Push90000014Record, text_3),
    TARNEL_TEXT(Push90000014Record, text_4),
    TARNEL_TEXT(Push90000014Record, text_5),
    TARNEL_TEXT(Push90000014Record, text_6),
    TARNEL_TEXT(Push90000014Record, text_7),
    TARNEL_TEXT(Push90000014Record, text_8),
    TARNEL_TEXT(Push90000014Record, text_9),
    TARNEL_TEXT(Push90000014Record, text_10),
    TARNEL_TEXT(Push90000014Record, text_11),
    TARNEL_TEXT(Push90000014Record, text_12),
    TARNEL_TEXT(Push90000014Record, text_13),
    TARNEL_TEXT(Push90000014Record, text_14),
    TARNEL_TEXT(Push90000014Record, text_15),
    TARNEL_TEXT(Push90000014Record, text_16),
    TARNEL_TEXT(Push90000014Record, text_17),
    TARNEL_TEXT(Push90000014Record, text_18),
    TARNEL_TEXT(Push90000014Record, text_19),
};

// Forty-four text members; the handler expects exactly 44 fields.
constexpr Member kPush90000021RecordAnswer[] = {
    TARNEL_TEXT(Push90000021Record, text_1),
    TARNEL_TEXT(Push90000021Record, text_2),
    TARNEL_TEXT(Push90000021Record, text_3),
    TARNEL_TEXT(Push90000021Record, text_4),
    TARNEL_TEXT(Push90000021Record, text_5),
    TARNEL_TEXT(Push90000021Record, text_6),
    TARNEL_TEXT(Push90000021Record, text_7),
    TARNEL_TEXT(Push90000021Record, text_8),
    TARNEL_TEXT(Push90000021Record, text_9),
    TARNEL_TEXT(Push90000021Record, text_10),
    TARNEL_TEXT(Push90000021Record, text_11),
    TARNEL_TEXT(Push90000021Record, text_12),
    TARNEL_TEXT(Push90000021Record, text_13),
    TARNEL_TEXT(Push90000021Record, text_14),
    TARNEL_TEXT(Push90000021Record, text_15),
    TARNEL_TEXT(Push90000021Record, text_16),
    TARNEL_TEXT(Push90000021Record, text_17),
    TARNEL_TEXT(Push90000021Record, text_18),
    TARNEL_TEXT(Push90000021Record, text_19),
    TARNEL_TEXT(Push90000021Record, text_20),
    TARNEL_TEXT(Push90000021Record, text_21),
    TARNEL_TEXT(Push90000021Record, text_22),
    TARNEL_TEXT(Push90000021Record, text_23),
    TARNEL_TEXT(Push90000021Record, text_24),
    TARNEL_TEXT(Push90000021Record, text_25),
    TARNEL_TEXT(Push90000021Record, text_26),
    TARNEL_TEXT(Push90000021Record, text_27),
    TARNEL_TEXT(Push90000021Record, text_28),
    TARNEL_TEXT(Push90000021Record, text_29),
    TARNEL_TEXT(Push90000021Record, text_30),
    TARNEL_TEXT(Push90000021Record, text_31),
    TARNEL_TEXT(Push90000021Record, text_32),
    TARNEL_TEXT(Push90000021Record, text_33),
    TARNEL_TEXT(Push90000021Record, text_34),
    TARNEL_TEXT(Push90000021Record, text_35),
    TARNEL_TEXT(Push90000021Record, text_36),
    TARNEL_TEXT(Push90000021Record, text_37),
    TARNEL_TEXT(Push90000021Record, text_38),
    TARNEL_TEXT(Push90000021Record, text_39),
    TARNEL_TEXT(Push90000021Record, text_40),
    TARNEL_TEXT(Push90000021Record, text_41),
    TARNEL_TEXT(Push90000021Record, text_42),
    TARNEL_TEXT(Push90000021Record, text_43),
    TARNEL_TEXT(Push90000021Record, text_44),
};

// Two texts; the handler expects exactly 2 fields.
constexpr Member kPush90000101RecordAnswer[] = {
    TARNEL_TEXT(Push90000101Record, text_1),
    TARNEL_TEXT(Push90000101Record, text_2),
};

// Two texts; the handler accepts 2 or more fields and uses the first two.
constexpr Member kPush91000003RecordAnswer[] = {
    TARNEL_TEXT(Push91000003Record, text_1),
    TARNEL_TEXT(Push91000003Record, text_2),
};

// Seven members; the kChar member takes the field's first byte, or 0 when the field is empty, and
// int_1 is read with atoi.
constexpr Member kPush90000005RecordAnswer[] = {
    TARNEL_TEXT(Push90000005Record, text_1), TARNEL_TEXT(Push90000005Record, text_2),
    TARNEL_TEXT(Push90000005Record, text_3), TARNEL_TEXT(Push90000005Record, text_4),
    TARNEL_TEXT(Push90000005Record, text_5), TARNEL_CHAR(Push90000005Record, flag_1),
    TARNEL_INT(Push90000005Record, int_1),
};
// Four members: a char, a text and two reals read with atof.
constexpr Member kPush99990001RecordAnswer[] = {
    TARNEL_CHAR(Push99990001Record, flag_1), TARNEL_TEXT(Push99990001Record, text_1),
    TARNEL_REAL(Push99990001Record, real_1), TARNEL_REAL(Push99990001Record, real_2),
};

// Builds k<Rec> from k<Rec>Answer, so each answer table must be named after its struct. The
// request span is left empty because pushes are only received.
#define TARNEL_PUSH_DESC(Rec) constexpr RecordDesc k##Rec{#Rec, sizeof(Rec), {}, k##Rec##Answer}
TARNEL_PUSH_DESC(Push90000000Record);
TARNEL_PUSH_DESC(Push90000001Record);
TARNEL_PUSH_DESC(Push90000002Record);
TARNEL_PUSH_DESC(Push90000003Record);
TARNEL_PUSH_DESC(Push90000004Record);
TARNEL_PUSH_DESC(Push90000011Record);
TARNEL_PUSH_DESC(Push90000012Record);
TARNEL_PUSH_DESC(Push90000013Record);
TARNEL_PUSH_DESC(Push90000014Record);
TARNEL_PUSH_DESC(Push90000021Record);
TARNEL_PUSH_DESC(Push90000101Record);
TARNEL_PUSH_DESC(Push91000003Record);
TARNEL_PUSH_DESC(Push90000005Record);
TARNEL_PUSH_DESC(Push99990001Record);
#undef TARNEL_PUSH_DESC

// These checks fail the build when a struct or a table changes and the handler counts below are
// left unchanged, for example 63 members for 90000001.
static_assert(sizeof(Push90000001Record::text_35) == 21 && std::size(kPush90000001RecordAnswer) == 63);
static_assert(std::size(kPush90000002RecordAnswer) == 31 && std::size(kPush90000003RecordAnswer) == 47);
// Pins where int_1 sits in Push90000005Record, so a layout change in the public header stops the
// build here.
static_assert(std::size(kPush90000004RecordAnswer) == 49 && offsetof(Push90000005Record, int_1) == 148);
// The size check also covers the memset in RegistrationEcho, which clears sizeof(SystemInfoRecord)
// bytes of ctx.record.
static_assert(sizeof(SystemInfoRecord) == 1088 && std::size(kSystemInfoAnswer) == 19);

// The registration answer under kind 12 (gateway registration) follows the echo rule and leaves
// the record zeroed.
void RegistrationEcho(DispatchContext& ctx, const Handler& h, const ResponseHeader&,
                      std::span<const std::string_view> fields) {
  // The echo form fills no members, so the slot always sees an all-zero record whatever the body
  // holds.
  std::memset(ctx.record, 0, sizeof(SystemInfoRecord));
  bool ok = false;
  // With a single field, the text passed on is empty.
  const std::string_view second = fields.size() > 1 ? fields[1] : std::string_view{};
  // There are three outcomes: no fields gives the blank-body text, a first field that IsYes or
  // IsNo accepts passes the second field along with ok set only for yes, and any other first field
  // gives the not-Y/N text with ok false.
  if (fields.empty()) {
    // CopyText keeps at most kTextSize - 1 bytes and terminates the result, so a long second field
    // is cut rather than overrun.
    CopyText(ctx.text, kTextSize, text::kBodyBlank);
  } else if (IsYes(fields[0]) || IsNo(fields[0])) {
    ok = IsYes(fields[0]);
    CopyText(ctx.text, kTextSize, second);
  } else {
    CopyText(ctx.text, kTextSize, text::kResultNotYN);
  }
  // h.slot is 0 for this handler, the same slot as the kind-independent registration answer.
  CallSlot(ctx, h.slot, static_cast<const void*>(ctx.record), ok, static_cast<const char*>(ctx.text));
}

// Push kinds masks: k18 accepts kinds 1 and 8, k15 accepts kinds 1 and 5.
constexpr std::uint16_t k18 = KindBit(1) | KindBit(8);
constexpr std::uint16_t k15 = KindBit(1) | KindBit(5);

// Acknowledgement handler with no record; every field it does not set keeps its default.
constexpr Handler Ack(std::int32_t id, std::uint16_t slot, Shape shape = Shape::kAck) {
  return Handler{.func_id = id, .slot = slot, .shape = shape};
}
// Record-push handler: kinds limits the message kinds it accepts, and rule with n sets how many
// body fields a push must carry before the record is filled.
constexpr Handler Push(std::int32_t id, std::uint16_t slot, std::uint16_t kinds, const RecordDesc& rec,
                       CountRule rule, std::uint16_t n) {
  return Handler{.func_id = id, .slot = slot, .shape = Shape::kRecord, .kinds = kinds, .record = &rec,
                 .count = rule, .fields = n};
}

// Both 10000000 entries use slot 0. The second is limited to kind 12 and runs RegistrationEcho;
// the first leaves kinds at its default. Slots are not in id order (10000009 is slot 5, 10000004
// is slot 6). Each push's field count equals the size of its answer table, for example 49 for
// 90000004.
constexpr Handler kSystemHandlers[] = {
    {.func_id = 10000000, .slot = 0, .shape = Shape::kRecordAck, .record = &kSystemInfo},
    {.func_id = 10000000, .slot = 0, .shape = Shape::kCustom, .kinds = KindBit(12), .custom = RegistrationEcho},
    Ack(10000002, 1, Shape::kLoadAck),
    Ack(10000003, 2),
    Ack(10000005, 3),
    Ack(10000006, 4),
    Ack(10000009, 5),
    Ack(10000004, 6),
    Ack(10000007, 7),
    Ack(10000041, 8, Shape::kAckValue),
    Ack(10000021, 9),
    Ack(10000022, 10),
    Ack(10000024, 11),
    {.func_id = 10000020, .slot = 596, .shape = Shape::kRecordAck, .record = &kSysLoginInfo},
    Push(90000000, 51, kKind1, kPush90000000Record, CountRule::kAtLeast, 5),
    Push(90000001, 45, k18, kPush90000001Record, CountRule::kExactly, 63),
    Push(90000002, 46, k18, kPush90000002Record, CountRule::kExactly, 31),
    Push(90000003, 43, k18, kPush90000003Record, CountRule::kExactly, 47),
    Push(90000004, 44, k18, kPush90000004Record, CountRule::kExactly, 49),
    Push(90000005, 47, k18, kPush90000005Record, CountRule::kExactly, 7),
    Push(90000011, 41, k15, kPush90000011Record, CountRule::kExactly, 59),
    Push(90000012, 42, k15, kPush90000012Record, CountRule::kExactly, 23),
    Push(90000013, 39, k15, kPush90000013Record, CountRule::kExactly, 22),
    Push(90000014, 40, k15, kPush90000014Record, CountRule::kExactly, 19),
    Push(90000021, 60, kKind1, kPush90000021Record, CountRule::kExactly, 44),
    Push(90000101, 602, kKind1, kPush90000101Record, CountRule::kExactly, 2),
    Push(91000003, 50, KindBit(1) | KindBit(5) | KindBit(8), kPush91000003Record, CountRule::kAtLeast, 2),
    Push(99990001, 597, kKind1, kPush99990001Record, CountRule::kExactly, 4),
};
// The whole table is registered at once, so adding a handler means adding an entry above.
TARNEL_REGISTER_HANDLERS(kSystemHandlers);

}  // namespace
}  // namespace tarnel

using tarnel::Export;

// ---- Exports -------------------------------------------------------------------------------

int32_t ReqCV_LOADDATA(int32_t platform) { return tarnel::SendBare({"ReqCV_LOADDATA", 10000002}, "", platform); }

int32_t ReqCV_LoginAll(const LoginAllRequest* request, int32_t platform) {
  // The request has no tag and goes through SendLogin. Id 10000003 is acknowledged at slot 2.
  return tarnel::SendLogin({"ReqCV_LoginAll", 10000003}, request, tarnel::kLoginAllWire, platform);
}

// Id 10000005 is acknowledged at slot 3; the body is the account record, then extra, then flag.
int32_t ReqCV_LoginStock(const char* tag, const TradeAccount* account, const char* extra, char flag,
                         int32_t platform) {
  return tarnel::SendTradeLogin({"ReqCV_LoginStock", 10000005}, tag, account, extra, flag, platform);
}

// Same body as the stock log-in under id 10000009, which is acknowledged at slot 5.
int32_t ReqCV_LoginMargin(const char* tag, const TradeAccount* account, const char* extra, char flag,
                          int32_t platform) {
  return tarnel::SendTradeLogin({"ReqCV_LoginMargin", 10000009}, tag, account, extra, flag, platform);
}

// Id 10000006 is acknowledged at slot 4. It is built by hand because its body interleaves two
// records around the extra text.
int32_t ReqCV_LoginFuture(const char* tag, const FutureAccount* account, const FutureAccountExtra* account2,
                          const char* extra, char flag, int32_t platform) {
  using namespace tarnel;
  const Export e{"ReqCV_LoginFuture", 10000006};
  if (tag == nullptr || account == nullptr || account2 == nullptr || extra == nullptr) return Refuse(e.name);
  Message m;
  // A failed header or record step returns before anything is sent; the buffer is cleared by the
  // next Message.
  if (!m.Common(platform, e.func_id, tag) || !m.Record(account, kFutureAccountHead)) return Refuse(e.name);
  AppendText(m.text(), std::string_view(extra));
  // Each Record call checks only its own members, so the full body is checked by BodyFits once the
  // flag is added.
  if (!m.Record(account2, kFutureExtraWire) || !m.Record(account, kFutureAccountTail)) return Refuse(e.name);
  AppendChar(m.text(), flag);
  if (!m.BodyFits()) return Refuse(e.name);
  return m.Send();
}

// Answered at slot 596 with the SysLoginInfo record.
int32_t ReqCV_LogSysLogin(const SysLoginRequest* request, int32_t platform) {
  return tarnel::SendLogin({"ReqCV_LogSysLogin", 10000020}, request, tarnel::kSysLoginWire, platform);
}

// The init queries send an empty tag and a lone separator; ids 10000021, 10000022 and 10000024 are
// acknowledged at slots 9, 10 and 11.
int32_t ReqCV_ISSTOCKINIT(int32_t platform) { return tarnel::SendBare({"ReqCV_ISSTOCKINIT", 10000021}, "", platform); }
int32_t ReqCV_ISFUTUREINIT(int32_t platform) { return tarnel::SendBare({"ReqCV_ISFUTUREINIT", 10000022}, "", platform); }
int32_t ReqCV_ISMARGININIT(int32_t platform) { return tarnel::SendBare({"ReqCV_ISMARGININIT", 10000024}, "", platform); }
// Answered at slot 8 with the kAckValue shape.
int32_t ReqCV_GetRequestID(int32_t platform) { return tarnel::SendBare({"ReqCV_GetRequestID", 10000041}, "", platform); }
// The logout requests carry the caller's tag, which SendBare refuses when it is null.
int32_t ReqCV_LogoutStock(const char* tag, int32_t platform) { return tarnel::SendBare({"ReqCV_LogoutStock", 10000014}, tag, platform); }
int32_t ReqCV_LogoutFuture(const char* tag, int32_t platform) { return tarnel::SendBare({"ReqCV_LogoutFuture", 10000015}, tag, platform); }
int32_t ReqCV_LogoutMargin(const char* tag, int32_t platform) { return tarnel::SendBare({"ReqCV_LogoutMargin", 10000017}, tag, platform); }
