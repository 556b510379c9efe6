/*
 * Cuts the ":#:"-separated plain text of a message into an eight-field header and a body, and
 * builds answers and pushes in the same layout. Answer and Push both go through Build, keeping the
 * request's user and platform. PushProblem and KnownRequest check function ids and field counts
 * against the library's handler table.
 */
#include "wire.h"

#include <cstdlib>

#include "receive/dispatch.h"

namespace counterpart {

Request Parse(const std::string& plain) {
  Request r;
  std::size_t pos = 0;
  // Each of the first seven header fields must end in a separator, or the partial header comes
  // back with ok false. The eighth may close the text: "u:#:p:#:1:#:1:#:3:#:100:#:ip:#:t" gives an
  // eight-field header and an empty body.
  for (int i = 0; i < 8; ++i) {
    const std::size_t sep = plain.find(":#:", pos);
    if (sep == std::string::npos) {
      if (i == 7) r.header.push_back(plain.substr(pos)), pos = plain.size();
      else return r;
      break;
    }
    r.header.push_back(plain.substr(pos, sep - pos));
    pos = sep + 3;
  }
  r.body = pos <= plain.size() ? plain.substr(pos) : std::string();
  r.ok = r.header.size() == 8;
  if (r.ok) {
    // atoi gives 0 for a non-numeric field, so such a request parses with func or kind 0 instead
    // of failing.
    r.kind = std::atoi(r.header[4].c_str());
    r.func = std::atoi(r.header[5].c_str());
  }
  return r;
}

// An empty body yields one empty field, never an empty vector, which lets PushProblem read
// fields[0]; a trailing separator adds an empty field, so "a:#:" gives {"a", ""}.
std::vector<std::string_view> Fields(std::string_view body) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t sep = body.find(":#:", pos);
    out.push_back(body.substr(pos, sep == std::string_view::npos ? std::string_view::npos : sep - pos));
    if (sep == std::string_view::npos) return out;
    pos = sep + 3;
  }
}

namespace {
std::string Build(const Request& r, std::string_view total, std::string_view index, std::string_view kind,
                  std::string_view func, std::string_view tag, std::string_view body) {
  std::string s;
  // Every header field, the last included, is followed by the separator, so the body starts where
  // Parse looks for it.
  for (std::string_view f : {std::string_view(r.header[0]), std::string_view(r.header[1]), total, index, kind, func,
                             std::string_view("127.0.0.1"), tag}) {
    s.append(f);
    s.append(":#:");
  }
  s.append(body);
  return s;
}
}  // namespace

std::string Answer(const Request& r, int total, int index, std::string_view body) {
  return Build(r, std::to_string(total), std::to_string(index), r.header[4], r.header[5], r.header[7], body);
}

std::string Push(const Request& r, std::int32_t func, std::int32_t kind, std::string_view body) {
  return Build(r, "1", "1", std::to_string(kind), std::to_string(func), "", body);
}

std::string PushProblem(std::int32_t func, std::int32_t kind, std::string_view body) {
  const tarnel::Handler* h = tarnel::FindHandler(func, kind);
  const std::string id = std::to_string(func);
  if (h == nullptr) return "no callback takes function id " + id + " under kind " + std::to_string(kind);
  const auto fields = Fields(body);
  // The record pushes and the rows of a query (unless the answer is a refusal) are counted by the
  // receiving side; a message with another count is dropped there with a log line only.
  const bool query = h->shape == tarnel::Shape::kQueryRow || h->shape == tarnel::Shape::kQueryRow2;
  // With kExactly and h->fields 5, the body "a:#:b" has 2 fields and gets a message.
  const bool counted = h->shape == tarnel::Shape::kRecord || h->shape == tarnel::Shape::kRecord2 ||
                       h->shape == tarnel::Shape::kCodeText || (query && fields[0] != "N");
  // Other shapes, and query answers whose first field is "N", go unchecked.
  if (!counted) return {};
  const std::string have = ", this one has " + std::to_string(fields.size());
  if (h->count == tarnel::CountRule::kExactly && fields.size() != h->fields)
    return "function id " + id + " takes exactly " + std::to_string(h->fields) + " body fields" + have;
  if (h->count == tarnel::CountRule::kAtLeast && fields.size() < h->fields)
    return "function id " + id + " takes at least " + std::to_string(h->fields) + " body fields" + have;
  return {};
}

bool KnownRequest(std::int32_t func) {
  for (const tarnel::Handler* h : tarnel::AllHandlers())
    if (h->func_id == func) return true;
  // Sent without an answer to follow, so no handler names them: the keep-alive, the three log-outs
  // and the IOPV subscriptions.
  static constexpr std::int32_t kUnanswered[] = {88888888, 10000014, 10000015, 10000017, 40000001, 40000002};
  for (const std::int32_t id : kUnanswered)
    if (id == func) return true;
  return false;
}

std::string ReasonProblem(std::string_view reason) {
  if (reason.find(":#:") != std::string_view::npos)
    return "the reason holds the field separator \":#:\", where the front end would cut it";
  return {};
}

}  // namespace counterpart
