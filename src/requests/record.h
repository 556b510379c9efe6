// Record descriptors: one per caller or answer record, naming its members (offset, kind, width)
// in request wire order and in answer order. One body formatter and one record filler serve every
// family; the descriptors are built with offsetof/sizeof on the public structs, so the tables cannot
// drift from the header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarnel {

enum class MemberKind : std::uint8_t {
  kText,   // out: the text up to its NUL or its width; in: at most width - 1 bytes, terminated
  kChar,   // out: "%c", a zero byte as an empty field; in: the field's first byte, 0 when empty
  kCode,   // out: "%i" of the byte's value; in: atoi of the field, taken as one byte
  kInt,    // out: "%d"; in: atoi
  kReal,   // out: "%lf", six decimals; in: atof
  kChunk,  // out only: a new body chunk starts here (each chunk must fit kChunkLimit bytes)
};

struct Member {
  std::uint32_t offset;
  std::uint32_t width;
  MemberKind kind;
};

struct RecordDesc {
  const char* name;
  std::size_t size;
  std::span<const Member> request;  // wire order of a request body
  std::span<const Member> answer;   // order in which answer fields fill the record
};

// Appends one ":#:"-preceded field per member. False when a chunk would pass kChunkLimit bytes;
// out is then left as it was.
bool AppendRecord(std::string& out, const void* record, std::span<const Member> members);

// Fills members in order from fields[0], fields[1], ...; members without a field are left as they
// are (callers zero the record first).
void FillRecord(void* record, std::span<const Member> members, std::span<const std::string_view> fields);

// Copies at most width - 1 bytes of field into dst and terminates it.
void CopyText(char* dst, std::size_t width, std::string_view field);

}  // namespace tarnel

// Member builders, for descriptor tables: TARNEL_TEXT(S13TwapOrderRecord, text_1), ...
#define TARNEL_MEMBER(Rec, m, k) ::tarnel::Member{offsetof(Rec, m), sizeof(static_cast<Rec*>(nullptr)->m), k}
#define TARNEL_TEXT(Rec, m) TARNEL_MEMBER(Rec, m, ::tarnel::MemberKind::kText)
#define TARNEL_CHAR(Rec, m) TARNEL_MEMBER(Rec, m, ::tarnel::MemberKind::kChar)
#define TARNEL_CODE(Rec, m) TARNEL_MEMBER(Rec, m, ::tarnel::MemberKind::kCode)
#define TARNEL_INT(Rec, m) TARNEL_MEMBER(Rec, m, ::tarnel::MemberKind::kInt)
#define TARNEL_REAL(Rec, m) TARNEL_MEMBER(Rec, m, ::tarnel::MemberKind::kReal)
#define TARNEL_CHUNK ::tarnel::Member{0, 0, ::tarnel::MemberKind::kChunk}
