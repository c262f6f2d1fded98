// A TCP client for line protocols with a deadline on every step: connect,
// send and read a line never wait past it. IPv4 and IPv6; the host is a name
// or a literal address (IPv6 without brackets).
#pragma once
#include <chrono>
#include <string>

namespace platform {

using SocketDeadline = std::chrono::steady_clock::time_point;

struct LineSocket {
  int fd = -1;
  std::string pending; // bytes read past the last line handed out
};

enum class SocketStatus {
  Ok,
  Refused, // nothing listens there
  Timeout, // the deadline passed
  Closed,  // the peer closed the connection (or reset it)
  NoHost,  // the name resolves to no address
  TooLong, // a line longer than kMaxLine
  Failed,  // any other error; detail says which
};

constexpr size_t kMaxLine = 512;

// Connects to the first address of host that accepts before the deadline.
// detail: the system's reason for NoHost and Failed.
SocketStatus LineSocketOpen(LineSocket& s, const std::string& host, const std::string& port,
                            SocketDeadline deadline, std::string& detail);
SocketStatus LineSocketSend(LineSocket& s, const std::string& bytes, SocketDeadline deadline,
                            std::string& detail);
// One line without its line end ("\n" or "\r\n").
SocketStatus LineSocketReadLine(LineSocket& s, std::string& line, SocketDeadline deadline,
                                std::string& detail);
// True when bytes nobody asked for are waiting, or the peer has closed: a
// connection kept open is no longer in step.
bool LineSocketStale(LineSocket& s);
bool LineSocketIsOpen(const LineSocket& s);
void LineSocketClose(LineSocket& s);

} // namespace platform
