// The counterpart's view of a message: a parsed request and the answer built on its header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace counterpart {

struct Request {
  std::vector<std::string> header;  // user, platform, total, index, kind, funcId, localIP, tag
  std::string body;                 // the fields after the header, without the leading separator
  bool ok = false;
  std::int32_t func = 0;
  std::int32_t kind = 0;
  const std::string& user() const { return header[0]; }
};

Request Parse(const std::string& plain);

// Every body field, empty ones included.
std::vector<std::string_view> Fields(std::string_view body);

// An answer on the request's header: its user, platform, kind, function id and tag.
std::string Answer(const Request& r, int total, int index, std::string_view body);
// A push to the request's user under its own function id and kind (empty tag).
std::string Push(const Request& r, std::int32_t func, std::int32_t kind, std::string_view body);

// Why a message under `func` and `kind` with this body would never reach a front end's slot (no
// handler takes it, or its body has a field count the handler refuses); empty when it would.
std::string PushProblem(std::int32_t func, std::int32_t kind, std::string_view body);
// True for the function id of a request the library can send: every id it expects an answer to,
// and the few it sends without one.
bool KnownRequest(std::int32_t func);
// Why a reason text cannot travel whole in an "N" answer; empty when it can.
std::string ReasonProblem(std::string_view reason);

}  // namespace counterpart
