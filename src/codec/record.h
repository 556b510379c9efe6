// Record descriptors: one per caller or answer record, naming its members (offset, kind, width)
// in request wire order and in answer order. One body formatter and one record filler serve every
// family; the descriptors are built with offsetof/sizeof on the public structs, so the tables cannot
// drift from the header.
#pragma once

#include <array>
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
  const char* name = nullptr;  // the public header's member name (tools name members in their files)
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

// ---- One list for both directions -----------------------------------------------------------
// In most records the request body is the answer order with the members that only the server
// fills left out: such a record is listed once, with those members marked, and both member lists
// are derived from it.

// A member in answer order; `sent` is false for members that requests never carry.
struct Field {
  // Implicit, so that a plain member in a list reads as a sent one.
  constexpr Field(Member m, bool s = true) : member(m), sent(s) {}  // NOLINT(google-explicit-constructor)
  constexpr Field() : Field(Member{0, 0, MemberKind::kText}, false) {}
  Member member;
  bool sent;
};
constexpr Field ServerOnly(Member m) { return Field(m, false); }

template <std::size_t N>
struct Layout {
  std::array<Member, N> answer{};
  std::array<Member, N> request{};
  std::size_t sent = 0;
};

template <std::size_t N>
constexpr Layout<N> MakeLayout(const std::array<Field, N>& fields) {
  Layout<N> l;
  for (std::size_t i = 0; i < N; ++i) {
    l.answer[i] = fields[i].member;
    if (fields[i].sent) l.request[l.sent++] = fields[i].member;
  }
  return l;
}

// True when no two members overlap and each lies inside the record: with the member count checked
// too, the list then names every member exactly once.
constexpr bool Disjoint(std::span<const Member> members, std::size_t size) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].offset + members[i].width > size) return false;
    for (std::size_t j = i + 1; j < members.size(); ++j) {
      const bool apart = members[i].offset + members[i].width <= members[j].offset ||
                         members[j].offset + members[j].width <= members[i].offset;
      if (!apart) return false;
    }
  }
  return true;
}

template <std::size_t N>
constexpr RecordDesc Describe(const char* name, std::size_t size, const Layout<N>& l) {
  return RecordDesc{name, size, std::span<const Member>(l.request.data(), l.sent), std::span<const Member>(l.answer)};
}

template <std::size_t N>
constexpr Layout<N> MakeLayout(const Field (&fields)[N]) {
  std::array<Field, N> a{};
  for (std::size_t i = 0; i < N; ++i) a[i] = fields[i];
  return MakeLayout(a);
}

}  // namespace tarnel

// Declares desc##Fields, desc##Layout and the descriptor `desc` of record type Rec, checked to name
// each member once.
#define TARNEL_DESCRIBE_RECORD(desc, Rec, ...)                                                      \
  constexpr ::tarnel::Field desc##Fields[] = {__VA_ARGS__};                                         \
  constexpr auto desc##Layout = ::tarnel::MakeLayout(desc##Fields);                                 \
  constexpr ::tarnel::RecordDesc desc = ::tarnel::Describe(#Rec, sizeof(Rec), desc##Layout);        \
  static_assert(::tarnel::Disjoint(desc.answer, sizeof(Rec)), #Rec ": a member is listed twice")

// Member builders, for descriptor tables: TARNEL_TEXT(S13TwapOrderRecord, text_1), ...
#define TARNEL_MEMBER(Rec, m, k) ::tarnel::Member{offsetof(Rec, m), sizeof(static_cast<Rec*>(nullptr)->m), k, #m}
#define TARNEL_TEXT(Rec, m) TARNEL_MEMBER(Rec, m, ::tarnel::MemberKind::kText)
#define TARNEL_CHAR(Rec, m) TARNEL_MEMBER(Rec, m, ::tarnel::MemberKind::kChar)
#define TARNEL_CODE(Rec, m) TARNEL_MEMBER(Rec, m, ::tarnel::MemberKind::kCode)
#define TARNEL_INT(Rec, m) TARNEL_MEMBER(Rec, m, ::tarnel::MemberKind::kInt)
#define TARNEL_REAL(Rec, m) TARNEL_MEMBER(Rec, m, ::tarnel::MemberKind::kReal)
#define TARNEL_CHUNK ::tarnel::Member{0, 0, ::tarnel::MemberKind::kChunk}
