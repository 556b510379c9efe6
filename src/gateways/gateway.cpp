/*
 * Sends one pass-through request: the export's header for the given platform and tag, then the
 * caller's body unchanged, refused when an input is null, the header fails or the body outgrows
 * the chunk.
 */
#include "gateways/gateway.h"

namespace tarnel::gateway {

int SendPassThrough(const Export& e, const char* tag, const char* body, std::int32_t platform) {
  if (tag == nullptr || body == nullptr) return Refuse(e.name);
  Message m;
  if (!m.Header(e, platform, tag)) return Refuse(e.name);
  AppendText(m.text(), std::string_view(body));
  if (!m.BodyFits()) return Refuse(e.name);
  return m.Send();
}

}  // namespace tarnel::gateway
