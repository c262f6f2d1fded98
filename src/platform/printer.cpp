// The first parallel port: a file or device opened for appending, or a
// command fed through a pipe. Nothing is buffered here: each write goes to
// the device at once and reports how many bytes it took.
#include "platform/printer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/internal.h"
#include "platform/process.h"

namespace platform {

ssize_t (*detail::PrinterPortWriteCall)(int, const void*, size_t) = ::write;

namespace {
constexpr uint8_t kReady = kPrnSelected | kPrnNotBusy;
constexpr uint8_t kNotSelected = kPrnNotBusy;
constexpr uint8_t kWriteFailed = kPrnIoError | kPrnNotBusy;

struct Port {
  bool opened = false; // an open was tried since the last close
  bool command = false;
  int fd = -1;
  pid_t child = -1;
  uint8_t status = kReady;
  std::string error; // why the last open or write failed
};
Port port;
bool realPort = false;

bool Scripted() { return detail::backend == detail::Backend::Headless && !realPort; }

void Fail(uint8_t status, int err) {
  port.status = status;
  port.error = std::strerror(err);
}

void WaitForCommand() {
  if (port.child <= 0) return;
  int st;
  while (::waitpid(port.child, &st, 0) < 0 && errno == EINTR) {
  }
  port.child = -1;
}

void CloseFd() {
  if (port.fd >= 0) ::close(port.fd);
  port.fd = -1;
}

void StartCommand(const std::string& cmd) {
  port.command = true;
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return Fail(kNotSelected, errno);
  pid_t pid = ::fork();
  if (pid < 0) {
    int err = errno;
    ::close(p[0]);
    ::close(p[1]);
    return Fail(kNotSelected, err);
  }
  if (pid == 0) {
    ::dup2(p[0], 0);
    // What the command writes to the terminal would land in the middle of
    // the program's screen: output to a terminal goes to /dev/null.
    int null = ::open("/dev/null", O_WRONLY);
    for (int out = 1; out <= 2 && null >= 0; ++out)
      if (::isatty(out)) ::dup2(null, out);
    if (null > 2) ::close(null);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(p[0]);
  port.fd = p[1];
  port.child = pid;
}

void OpenFile(const std::string& target) {
  port.command = false;
  bool ambiguous = false;
  std::string path = ResolvePath(ExpandPath(target), &ambiguous);
  if (ambiguous) { // which of the files is meant is unknown: not selected
    port.status = kNotSelected;
    port.error = "two files differ only in case";
    return;
  }
  port.fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (port.fd < 0) Fail(kNotSelected, errno);
}

void Open() {
  port.opened = true;
  port.status = kReady;
  port.error.clear();
  std::string target = GetEnv("TAVO_PRINTER");
  if (target.empty()) target = detail::DataDirDefault() + "/LPT1.PRN";
  // A closed pipe must give an I/O error, not end the program.
  ::signal(SIGPIPE, SIG_IGN);
  if (target[0] == '|')
    StartCommand(target.substr(1));
  else
    OpenFile(target);
}

// A file past the file-size limit is a write error, not the end of the
// program: SIGXFSZ is ignored while the port writes.
class NoFileSizeSignal {
public:
  NoFileSizeSignal() {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGXFSZ, &ign, &old_);
  }
  ~NoFileSizeSignal() { sigaction(SIGXFSZ, &old_, nullptr); }

private:
  struct sigaction old_ {};
};

} // namespace

uint8_t OpenPrinterPort() {
  if (Scripted()) return detail::HeadlessPrinterStatus();
  if (!port.opened) Open();
  return port.status;
}

void ClosePrinterPort() {
  CloseFd();
  WaitForCommand();
  port = Port{};
}

void UseRealPrinterPort(bool on) {
  ClosePrinterPort();
  realPort = on;
}

uint8_t PrinterPortStatus() {
  if (Scripted()) return detail::HeadlessPrinterStatus();
  // A port that could not be opened is tried again, so that a printer
  // coming on line is seen by whoever waits for it.
  if (!port.opened || (port.fd < 0 && port.status == kNotSelected)) {
    ClosePrinterPort();
    Open();
  }
  return port.status;
}

std::string PrinterPortError() { return Scripted() ? std::string() : port.error; }

PortReport WritePrinterPort(const char* bytes, size_t n) {
  if (Scripted()) {
    size_t taken = 0;
    uint8_t st = kReady;
    while (taken < n) {
      st = detail::HeadlessPrinterWrite(uint8_t(bytes[taken]));
      if ((st & (kPrnSelected | kPrnIoError | kPrnTimeout | kPrnOutOfPaper)) != kPrnSelected) break;
      ++taken;
    }
    return {taken, st};
  }
  // A file or device that failed is opened afresh: the disk may have been
  // freed, the file system remounted, the file rotated. A command that
  // ended is not started again in the middle of a listing.
  if (port.opened && port.status != kReady && !port.command) ClosePrinterPort();
  if (!port.opened) Open();
  if (port.fd < 0 || port.status != kReady) return {0, port.status};
  size_t done = 0;
  NoFileSizeSignal guard;
  while (done < n) {
    ssize_t w = detail::PrinterPortWriteCall(port.fd, bytes + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      Fail(kWriteFailed, errno);
      break;
    }
    if (w == 0) {
      Fail(kWriteFailed, ENOSPC);
      break;
    }
    done += size_t(w);
  }
  return {done, port.status};
}

} // namespace platform
