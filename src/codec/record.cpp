#include "codec/record.h"

#include <cstring>

#include "codec/envelope.h"

namespace tarnel {

bool AppendRecord(std::string& out, const void* record, std::span<const Member> members) {
  const auto* base = static_cast<const unsigned char*>(record);
  const std::size_t start = out.size();
  std::size_t chunk = start;
  for (const Member& m : members) {
    const unsigned char* p = base + m.offset;
    switch (m.kind) {
      case MemberKind::kText:
        AppendText(out, reinterpret_cast<const char*>(p), m.width);
        break;
      case MemberKind::kChar:
        AppendChar(out, static_cast<char>(*p));
        break;
      case MemberKind::kCode:
        AppendCode(out, static_cast<char>(*p));
        break;
      case MemberKind::kInt: {
        std::int32_t v;
        std::memcpy(&v, p, sizeof v);
        AppendInt(out, v);
        break;
      }
      case MemberKind::kReal: {
        double v;
        std::memcpy(&v, p, sizeof v);
        AppendReal(out, v);
        break;
      }
      case MemberKind::kChunk:
        chunk = out.size();
        continue;
    }
    if (out.size() - chunk > kChunkLimit) {
      out.resize(start);
      return false;
    }
  }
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
