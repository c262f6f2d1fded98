/*
 * Splits a daemon setting into host and port and joins them again for display. ParseAddress takes
 * the bracketed or the plain form, then puts both through the same port and host checks.
 */
#include "rig/rig.h"

namespace rig {

namespace {

bool IsPort(const std::string& p) {
  // At most five digits, so stol below cannot overflow; "65536" gets past here and fails the range
  // test.
  if (p.empty() || p.size() > 5) return false;
  for (char c : p)
    if (c < '0' || c > '9') return false;
  const long v = std::stol(p);
  return v >= 1 && v <= 65535;
}

} // namespace

bool ParseAddress(const std::string& setting, Address& out) {
  out = {};
  std::string host, port;
  if (!setting.empty() && setting[0] == '[') {
    const size_t close = setting.find(']');
    if (close == std::string::npos || close == 1) return false;
    host = setting.substr(1, close - 1);
    const std::string rest = setting.substr(close + 1);
    if (rest.empty())
      port = kDefaultPort;
    else if (rest[0] == ':')
      port = rest.substr(1);
    else
      return false;
  } else {
    const size_t colon = setting.find(':');
    // A second colon: an IPv6 address without brackets, whose port would be
    // a guess.
    if (colon != std::string::npos && setting.find(':', colon + 1) != std::string::npos)
      return false;
    host = setting.substr(0, colon);
    port = colon == std::string::npos ? kDefaultPort : setting.substr(colon + 1);
  }
  if (host.empty() || !IsPort(port)) return false;
  for (unsigned char c : host)
    if (c <= ' ' || c >= 0x7F) return false;
  out.host = host;
  // Going through a number drops leading zeros: "04532" and "4532" give one ShowAddress text,
  // which AskRig compares before keeping a connection.
  out.port = std::to_string(std::stol(port));
  return true;
}

std::string ShowAddress(const Address& a) {
  const bool v6 = a.host.find(':') != std::string::npos;
  return (v6 ? "[" + a.host + "]" : a.host) + ":" + a.port;
}

} // namespace rig
