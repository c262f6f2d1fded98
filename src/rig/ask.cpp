// The question to rigctld: its extended answers ("+f", "+m"), each a block
// of lines ended by "RPRT n":
//   get_freq:            get_mode:
//   Frequency: 28400000  Mode: USB
//   RPRT 0               Passband: 2400
//                        RPRT 0
#include <chrono>
#include <cstdio>

#include "platform/line_socket.h"
#include "platform/process.h"
#include "rig/rig.h"

namespace rig {

namespace {

using platform::SocketStatus;

struct Connection {
  platform::LineSocket socket;
  std::string address; // ShowAddress of the daemon it talks to
};
Connection Conn;
bool ReasonShown = false;
bool ClosedAtExit = false; // CloseRig is among the termination handlers

enum class Step { Ok, Garbage, Error };

struct Exchange {
  SocketStatus status = SocketStatus::Ok; // of the socket, when it failed
  Step step = Step::Ok;
  int rprt = 0;       // the daemon's error code when step is Error
  std::string detail; // the system's reason for SocketStatus::Failed
  std::string freq, mode;
};

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "28400000" or "28400000.000000"; false for anything else or beyond 1 THz.
bool ParseHz(const std::string& text, int64_t& hz) {
  const size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  if (!AllDigits(whole) || whole.size() > 12) return false;
  if (point != std::string::npos && point + 1 < text.size() && !AllDigits(text.substr(point + 1)))
    return false;
  hz = std::stoll(whole);
  return true;
}

// One answer block: the value of key, up to the RPRT line.
bool ReadAnswer(const std::string& key, std::string& value, Exchange& x,
                platform::SocketDeadline deadline) {
  for (;;) {
    std::string line;
    x.status = platform::LineSocketReadLine(Conn.socket, line, deadline, x.detail);
    if (x.status == SocketStatus::TooLong) {
      x.status = SocketStatus::Ok;
      x.step = Step::Garbage;
    }
    if (x.status != SocketStatus::Ok) return false;
    for (unsigned char c : line)
      if (c < ' ' || c >= 0x7F) {
        x.step = Step::Garbage;
        return false;
      }
    if (line.rfind("RPRT ", 0) == 0) {
      std::string code = line.substr(5);
      const bool negative = !code.empty() && code[0] == '-';
      if (negative) code.erase(0, 1);
      if (!AllDigits(code) || code.size() > 6) {
        x.step = Step::Garbage;
        return false;
      }
      x.rprt = (negative ? -1 : 1) * std::stoi(code);
      if (x.rprt != 0) {
        x.step = Step::Error;
        return false;
      }
      if (value.empty()) x.step = Step::Garbage; // RPRT 0 without the value
      return x.step == Step::Ok;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
      x.step = Step::Garbage;
      return false;
    }
    // "get_freq:" heads the block; "Key: value" lines follow.
    if (colon + 1 < line.size()) {
      std::string v = line.substr(colon + 1);
      while (!v.empty() && v.front() == ' ') v.erase(0, 1);
      while (!v.empty() && v.back() == ' ') v.pop_back();
      if (line.substr(0, colon) == key) value = v;
    }
  }
}

Exchange Converse(platform::SocketDeadline deadline) {
  Exchange x;
  x.status = platform::LineSocketSend(Conn.socket, "+f\n+m\n", deadline, x.detail);
  if (x.status != SocketStatus::Ok) return x;
  if (!ReadAnswer("Frequency", x.freq, x, deadline)) return x;
  ReadAnswer("Mode", x.mode, x, deadline);
  return x;
}

std::string SocketReason(SocketStatus st, const std::string& detail, const std::string& where,
                         int budgetMs) {
  switch (st) {
  case SocketStatus::Refused:
    return "Rig: connection refused at " + where;
  case SocketStatus::Timeout:
    return "Rig: no answer within " + std::to_string(budgetMs) + " ms from " + where;
  case SocketStatus::Closed:
    return "Rig: connection closed by " + where;
  case SocketStatus::NoHost:
    return "Rig: no such host " + where;
  case SocketStatus::TooLong:
    return "Rig: unreadable answer from " + where;
  default:
    return "Rig: " + detail + " at " + where;
  }
}

std::string ShowMHz(int64_t hz) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld.%06lld", (long long)(hz / 1'000'000),
                (long long)(hz % 1'000'000));
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

} // namespace

int FormBudgetMs() {
  const std::string v = platform::GetEnv(kWaitSetting);
  if (v.empty() || v.size() > 4 || !AllDigits(v)) return kFormBudgetMs;
  const int ms = std::stoi(v);
  return ms >= 1 && ms <= 5000 ? ms : kFormBudgetMs;
}

AskResult AskRig(Reading& out, std::string& reason, int budgetMs) {
  out = {};
  reason.clear();
  const std::string setting = platform::GetEnv(kSetting);
  if (setting.empty()) {
    CloseRig();
    return AskResult::NoRig;
  }
  Address a;
  if (!ParseAddress(setting, a)) {
    CloseRig();
    reason = std::string("Rig: ") + kSetting + "=" + setting +
             " is not HOST:PORT (as localhost:4532 or [::1]:4532)";
    return AskResult::Failed;
  }
  const std::string where = ShowAddress(a);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
  // A kept connection to another daemon, or one with bytes nobody asked
  // for (or closed by the daemon), starts over.
  if (platform::LineSocketIsOpen(Conn.socket) &&
      (Conn.address != where || platform::LineSocketStale(Conn.socket)))
    CloseRig();

  Exchange x;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool kept = platform::LineSocketIsOpen(Conn.socket);
    if (!kept) {
      std::string detail;
      const SocketStatus st =
          platform::LineSocketOpen(Conn.socket, a.host, a.port, deadline, detail);
      if (st != SocketStatus::Ok) {
        CloseRig();
        reason = SocketReason(st, detail, where, budgetMs);
        return AskResult::Failed;
      }
      Conn.address = where;
      // A fatal error ends a pop-up without the menu's own closing.
      if (!ClosedAtExit) platform::AddExitProc([] { CloseRig(); });
      ClosedAtExit = true;
    }
    x = Converse(deadline);
    // A kept connection that the daemon dropped meanwhile is opened again.
    if (kept && x.step == Step::Ok && x.status == SocketStatus::Closed) {
      CloseRig();
      continue;
    }
    break;
  }

  int64_t hz = 0;
  if (x.status != SocketStatus::Ok)
    reason = SocketReason(x.status, x.detail, where, budgetMs);
  else if (x.step == Step::Error)
    reason = "Rig: error RPRT " + std::to_string(x.rprt) + " from " + where;
  else if (x.step == Step::Garbage || !ParseHz(x.freq, hz))
    reason = "Rig: unreadable answer from " + where;
  else if (hz == 0)
    reason = "Rig: frequency 0 from " + where;
  else if (!InAmateurBand(hz) || FreqField(hz).empty())
    reason = "Rig: " + ShowMHz(hz) + " MHz is in no amateur band, from " + where;
  if (!reason.empty()) {
    // Out of step or broken: the next question starts on a new connection.
    // (After an error of the first answer the second is still under way.)
    if (x.status != SocketStatus::Ok || x.step != Step::Ok) CloseRig();
    return AskResult::Failed;
  }
  out.where = where;
  out.hz = hz;
  out.rigMode = x.mode;
  out.freq = FreqField(hz);
  out.mode = ModeField(x.mode);
  return AskResult::Ok;
}

void CloseRig() {
  platform::LineSocketClose(Conn.socket);
  Conn.address.clear();
}

void ResetRig() {
  CloseRig();
  ReasonShown = false;
}

bool RigConnected() { return platform::LineSocketIsOpen(Conn.socket); }

std::string ReasonToShow(const std::string& reason) {
  if (reason.empty() || ReasonShown) return "";
  ReasonShown = true;
  return reason;
}

} // namespace rig
