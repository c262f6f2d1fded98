// The first parallel port: a file or device opened for appending, or a
// command fed through a pipe. Bytes are buffered and written in blocks; a
// failed write turns the status to I/O error until the port is reopened.
#include "platform/printer.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/internal.h"
#include "platform/process.h"

namespace platform {

namespace {
constexpr uint8_t kReady = kPrnSelected | kPrnNotBusy;
constexpr size_t kBlock = 4096;

bool opened = false;
int fd = -1;
pid_t child = -1;
uint8_t status = kReady;
std::string pendingOut;
bool realPort = false;

bool Scripted() { return detail::backend == detail::Backend::Headless && !realPort; }

bool FlushPending() {
  size_t done = 0;
  while (done < pendingOut.size()) {
    ssize_t w = ::write(fd, pendingOut.data() + done, pendingOut.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      pendingOut.clear();
      status = kPrnIoError | kPrnNotBusy;
      return false;
    }
    done += size_t(w);
  }
  pendingOut.clear();
  return true;
}

void Open() {
  opened = true;
  status = kReady;
  std::string target = GetEnv("TAVO_PRINTER");
  if (target.empty()) target = detail::DataDirDefault() + "/LPT1.PRN";
  // A closed pipe must give an I/O error, not end the program.
  ::signal(SIGPIPE, SIG_IGN);
  if (target[0] == '|') {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) {
      status = kPrnNotBusy; // not selected
      return;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
      ::close(p[0]);
      ::close(p[1]);
      status = kPrnNotBusy;
      return;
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
      std::string cmd = target.substr(1);
      ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(p[0]);
    fd = p[1];
    child = pid;
    return;
  }
  bool ambiguous = false;
  std::string path = ResolvePath(ExpandPath(target), &ambiguous);
  if (ambiguous) {
    status = kPrnNotBusy; // which of the files is meant is unknown: not selected
    return;
  }
  fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) status = kPrnNotBusy; // cannot be opened: not selected
}
} // namespace

void PrinterInit() {
  PrinterClose();
  if (Scripted()) return;
  Open();
}

void PrinterClose() {
  if (fd >= 0) {
    FlushPending();
    ::close(fd);
    fd = -1;
  }
  if (child > 0) {
    int st;
    while (::waitpid(child, &st, 0) < 0 && errno == EINTR) {
    }
    child = -1;
  }
  opened = false;
}

void UseRealPrinterPort(bool on) {
  PrinterClose();
  realPort = on;
}

uint8_t PrinterStatus() {
  if (Scripted()) return detail::HeadlessPrinterStatus();
  // A port that could not be opened is tried again, so that a printer
  // coming on line is seen by whoever waits for it.
  if (!opened || (fd < 0 && child < 0)) Open();
  return status;
}

uint8_t PrinterFlush() {
  if (Scripted()) return kReady; // nothing held back
  if (fd >= 0 && !pendingOut.empty()) FlushPending();
  return status;
}

uint8_t PrinterWrite(uint8_t ch) {
  if (Scripted()) return detail::HeadlessPrinterWrite(ch);
  if (!opened) Open();
  if (fd < 0 || status != kReady) return status;
  pendingOut.push_back(char(ch));
  // whole pages reach the printer at once; a form feed ends a page
  if (pendingOut.size() >= kBlock || ch == '\f') FlushPending();
  return status;
}

} // namespace platform
