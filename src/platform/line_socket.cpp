#include "platform/line_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

int MsLeft(SocketDeadline deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                  deadline - std::chrono::steady_clock::now())
                  .count();
  return left <= 0 ? 0 : int(std::min<long long>(left, 60'000));
}

// Waits for the events; false when the deadline passed first.
bool WaitFor(int fd, short events, SocketDeadline deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, MsLeft(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return true; // the call that follows reports the error
  }
}

SocketStatus FromErrno(int e, std::string& detail) {
  switch (e) {
  case ECONNREFUSED:
    return SocketStatus::Refused;
  case ECONNRESET:
  case EPIPE:
    return SocketStatus::Closed;
  case ETIMEDOUT:
    return SocketStatus::Timeout;
  default:
    detail = std::strerror(e);
    return SocketStatus::Failed;
  }
}

// One address: a non-blocking connect finished within the deadline.
SocketStatus ConnectOne(const addrinfo* a, SocketDeadline deadline, int& fdOut,
                        std::string& detail) {
  int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
  if (fd < 0) return FromErrno(errno, detail);
  if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) {
      int e = errno;
      ::close(fd);
      return FromErrno(e, detail);
    }
    if (!WaitFor(fd, POLLOUT, deadline)) {
      ::close(fd);
      return SocketStatus::Timeout;
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) {
      ::close(fd);
      return FromErrno(err, detail);
    }
  }
  const int one = 1;
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  fdOut = fd;
  return SocketStatus::Ok;
}

} // namespace

SocketStatus LineSocketOpen(LineSocket& s, const std::string& host, const std::string& port,
                            SocketDeadline deadline, std::string& detail) {
  LineSocketClose(s);
  // The name is looked up in the background, so that a name server that
  // does not answer cannot hold the caller past the deadline.
  struct Lookup {
    std::string host, port;
    addrinfo hints{};
    gaicb request{};
  };
  auto* q = new Lookup{host, port};
  q->hints.ai_family = AF_UNSPEC;
  q->hints.ai_socktype = SOCK_STREAM;
  q->hints.ai_flags = AI_NUMERICSERV;
  q->request.ar_name = q->host.c_str();
  q->request.ar_service = q->port.c_str();
  q->request.ar_request = &q->hints;
  gaicb* requests[1] = {&q->request};
  int rc = ::getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr);
  if (rc == 0) {
    for (;;) {
      rc = ::gai_error(&q->request);
      if (rc != EAI_INPROGRESS) break;
      const int ms = MsLeft(deadline);
      if (ms == 0) break;
      const timespec wait{ms / 1000, long(ms % 1000) * 1'000'000};
      ::gai_suspend(requests, 1, &wait);
    }
    if (rc == EAI_INPROGRESS) {
      const int cancel = ::gai_cancel(&q->request);
      if (cancel == EAI_ALLDONE) {
        rc = ::gai_error(&q->request); // ended meanwhile
      } else {
        // The resolver owns a request it could not drop until it ends: that
        // one is left to it (a few bytes, rarely).
        if (cancel == EAI_CANCELED) delete q;
        return SocketStatus::Timeout;
      }
    }
  } else {
    delete q;
    detail = ::gai_strerror(rc);
    return SocketStatus::Failed;
  }
  addrinfo* list = q->request.ar_result;
  delete q;
  if (rc != 0) {
    if (rc == EAI_NONAME || rc == EAI_NODATA || rc == EAI_FAIL) return SocketStatus::NoHost;
    detail = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
    return SocketStatus::Failed;
  }
  // The first address that accepts; otherwise the most telling failure.
  SocketStatus result = SocketStatus::NoHost;
  for (const addrinfo* a = list; a; a = a->ai_next) {
    int fd = -1;
    std::string why;
    SocketStatus st = ConnectOne(a, deadline, fd, why);
    if (st == SocketStatus::Ok) {
      s.fd = fd;
      result = st;
      break;
    }
    if (result == SocketStatus::NoHost || st == SocketStatus::Timeout) {
      result = st;
      detail = why;
    }
    if (st == SocketStatus::Timeout) break;
  }
  ::freeaddrinfo(list);
  return result;
}

SocketStatus LineSocketSend(LineSocket& s, const std::string& bytes, SocketDeadline deadline,
                            std::string& detail) {
  if (s.fd < 0) return SocketStatus::Closed;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(s.fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(s.fd, POLLOUT, deadline)) return SocketStatus::Timeout;
      continue;
    }
    return FromErrno(errno, detail);
  }
  return SocketStatus::Ok;
}

SocketStatus LineSocketReadLine(LineSocket& s, std::string& line, SocketDeadline deadline,
                                std::string& detail) {
  if (s.fd < 0) return SocketStatus::Closed;
  for (;;) {
    size_t end = s.pending.find('\n');
    if (end != std::string::npos) {
      line = s.pending.substr(0, end);
      s.pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line.size() > kMaxLine ? SocketStatus::TooLong : SocketStatus::Ok;
    }
    if (s.pending.size() > kMaxLine) return SocketStatus::TooLong;
    // Acknowledge at once: a daemon that writes an answer line by line
    // would otherwise wait for the delayed acknowledgement (40 ms) before
    // each further line (its Nagle algorithm). The kernel clears the flag
    // again, so it is set before every read.
    const int one = 1;
    (void)::setsockopt(s.fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    char buf[1024];
    ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
    if (n > 0) {
      s.pending.append(buf, size_t(n));
      continue;
    }
    if (n == 0) return SocketStatus::Closed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(s.fd, POLLIN, deadline)) return SocketStatus::Timeout;
      continue;
    }
    return FromErrno(errno, detail);
  }
}

bool LineSocketStale(LineSocket& s) {
  if (s.fd < 0) return true;
  if (!s.pending.empty()) return true;
  pollfd p{s.fd, POLLIN, 0};
  return ::poll(&p, 1, 0) != 0; // data, end of stream, an error
}

bool LineSocketIsOpen(const LineSocket& s) { return s.fd >= 0; }

void LineSocketClose(LineSocket& s) {
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.pending.clear();
}

} // namespace platform
