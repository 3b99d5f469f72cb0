#include "launcher/host_port.h"

bool SplitHostPort(std::u16string_view text, HostPort* parts) {
  *parts = HostPort();
  if (!text.empty() && text.front() == u'[') {
    const size_t close = text.find(u']');
    if (close == std::u16string_view::npos) return false;
    parts->host = text.substr(0, close + 1);
    const std::u16string_view rest = text.substr(close + 1);
    if (rest.empty()) return true;
    if (rest.front() != u':') return false;
    parts->port = rest.substr(1);
    parts->hasPort = true;
    return true;
  }
  const size_t colon = text.find(u':');
  parts->host = text.substr(0, colon);
  if (colon != std::u16string_view::npos) {
    parts->port = text.substr(colon + 1);
    parts->hasPort = true;
  }
  return true;
}

int ParsePort(std::u16string_view digits) {
  if (digits.empty() || digits.size() > 5) return -1;
  int port = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return -1;
    port = port * 10 + (c - u'0');
  }
  return (port >= 1 && port <= 65535) ? port : -1;
}
