/*
 * Converts a record's raw bytes to body fields and back, driven by a member list of offsets,
 * widths and kinds. AppendRecord batches formatted fields through a 4096-byte stack buffer and
 * enforces kChunkLimit for each chunk, removing everything it appended on failure. FillRecord
 * pairs members with parsed fields by position, and CopyText bounds and terminates the text
 * members.
 */
#include "codec/record.h"

#include <cstring>

#include "codec/envelope.h"

namespace tarnel {

bool AppendRecord(std::string& out, const void* record, std::span<const Member> members) {
  const auto* base = static_cast<const unsigned char*>(record);
  // start is both the rollback point and the beginning of the first chunk, so what out already
  // held never counts toward a chunk.
  const std::size_t start = out.size();
  std::size_t chunk = start;
  // Fields are written into a stack buffer that goes to out in a few large appends.
  char buf[4096];
  char* p = buf;
  const auto flush = [&] {
    out.append(buf, p);
    p = buf;
  };
  for (const Member& m : members) {
    const unsigned char* at = base + m.offset;
    // The most bytes this member can add; flushing first keeps every Put call inside buf.
    const std::size_t room = kSep.size() + (m.kind == MemberKind::kText ? m.width : kNumberRoom);
    if (room > static_cast<std::size_t>(buf + sizeof buf - p)) flush();
    switch (m.kind) {
      case MemberKind::kText:
        // A text wider than the whole buffer skips it and goes straight into out; the flush above
        // has already emptied buf, so field order is kept.
        if (room > sizeof buf)
          AppendText(out, reinterpret_cast<const char*>(at), m.width);
        else
          p = PutText(p, reinterpret_cast<const char*>(at), m.width);
        break;
      case MemberKind::kChar:
        p = PutChar(p, static_cast<char>(*at));
        break;
      case MemberKind::kCode:
        p = PutCode(p, static_cast<char>(*at));
        break;
      case MemberKind::kInt: {
        std::int32_t v;
        std::memcpy(&v, at, sizeof v);
        p = PutInt(p, v);
        break;
      }
      case MemberKind::kReal: {
        double v;
        std::memcpy(&v, at, sizeof v);
        p = PutReal(p, v);
        break;
      }
      case MemberKind::kChunk:
        flush();
        chunk = out.size();
        // A chunk marker writes nothing and skips the limit check; later fields count from here.
        continue;
    }
    // A chunk's size is what out has gained since the marker plus what still waits in buf.
    if (out.size() + static_cast<std::size_t>(p - buf) - chunk > kChunkLimit) {
      out.resize(start);
      return false;
    }
  }
  flush();
  return true;
}

void CopyText(char* dst, std::size_t width, std::string_view field) {
  if (width == 0) return;
  const std::size_t n = std::min(field.size(), width - 1);
  if (n != 0) std::memcpy(dst, field.data(), n);  // an empty view may hold no pointer at all
  dst[n] = '\0';
}

void FillRecord(void* record, std::span<const Member> members, std::span<const std::string_view> fields) {
  auto* base = static_cast<unsigned char*>(record);
  // Surplus fields are ignored and surplus members left untouched; a kChunk member still takes up
  // a field position, which it skips.
  const std::size_t n = std::min(members.size(), fields.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Member& m = members[i];
    const std::string_view f = fields[i];
    unsigned char* p = base + m.offset;
    switch (m.kind) {
      case MemberKind::kText:
        CopyText(reinterpret_cast<char*>(p), m.width, f);
        break;
      case MemberKind::kChar:
        *p = f.empty() ? 0 : static_cast<unsigned char>(f[0]);
        break;
      case MemberKind::kCode:
        *p = static_cast<unsigned char>(FieldToInt(f));
        break;
      case MemberKind::kInt: {
        const std::int32_t v = FieldToInt(f);
        std::memcpy(p, &v, sizeof v);
        break;
      }
      case MemberKind::kReal: {
        const double v = FieldToReal(f);
        std::memcpy(p, &v, sizeof v);
        break;
      }
      case MemberKind::kChunk:
        break;
    }
  }
}

}  // namespace tarnel
