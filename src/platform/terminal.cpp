// The terminal back end: raw mode, alternate screen, our own escape
// sequences, terminfo only to learn the number of colours and whether the
// cursor shape can be set.
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/internal.h"
#include "platform/process.h"
#include "platform/renderer.h"
#include "platform/shell.h"

namespace platform {

namespace {
constexpr int kIn = 0, kOut = 1;
// Leaving: default colours, default cursor shape, cursor on, line wrap on,
// the normal screen back.
constexpr char kLeave[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";
constexpr char kLeaveLinux[] = "\x1b[0m\x1b[?0c\x1b[?25h\x1b[?7h\x1b[?1049l";
bool linuxConsole = false;
constexpr char kPasteOn[] = "\x1b[?2004h", kPasteOff[] = "\x1b[?2004l";
volatile sig_atomic_t bracketedPaste = 0;

void WriteLeave() {
  const char* seq = linuxConsole ? kLeaveLinux : kLeave;
  ssize_t r = ::write(1, seq, std::strlen(seq)); // async-signal-safe
  (void)r;
}
void WritePasteOff() {
  if (!bracketedPaste) return;
  ssize_t r = ::write(1, kPasteOff, sizeof kPasteOff - 1); // async-signal-safe
  (void)r;
}
// Entering: the alternate screen, no line wrap (the last cell of the screen
// must not scroll it); the first render clears it.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?7l";

volatile sig_atomic_t active = 0;
bool passThrough = false; // resident run: the normal screen belongs to the shell
bool rendering = true;    // display memory is drawn on flushes
volatile sig_atomic_t resized = 0;
struct termios saved;
int wakeRead = -1;
render::Screen screen;
int termCols = 80, termRows = 25;
int sideFd = -1;
void (*sideReady)() = nullptr;
void (*resizeHook)(int, int) = nullptr;
std::string (*besideRepaint)() = nullptr;
bool viewBlanked = false; // a full-screen view blanked the columns beside it
bool (*sizeWaitEscape)() = nullptr;
bool givenUp = false; // a pop-up given up at the request: nothing more is drawn

void WriteRaw(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(kOut, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // the terminal has gone away
      if (errno == EIO || errno == EPIPE) detail::RequestTermination(SIGHUP);
      return;
    }
    p += w;
    n -= size_t(w);
  }
}
// The shell's output goes to the terminal from a thread of its own, so that
// the terminal takes it while the screen model reads it. Every other write
// waits until that output is out, which keeps the order of the bytes.
std::mutex outMu;
std::condition_variable outCv;
std::deque<std::string> outQueue;
size_t outQueued = 0; // bytes queued or being written
bool outStop = false;
std::thread outWriter;
constexpr size_t kOutQueueLimit = size_t(4) << 20; // then the reader waits

void WriterLoop() {
  std::unique_lock<std::mutex> lock(outMu);
  for (;;) {
    outCv.wait(lock, [] { return outStop || !outQueue.empty(); });
    if (outQueue.empty()) return;
    std::string chunk = std::move(outQueue.front());
    outQueue.pop_front();
    lock.unlock();
    WriteRaw(chunk.data(), chunk.size());
    lock.lock();
    outQueued -= chunk.size();
    outCv.notify_all();
  }
}

void DrainOutput() {
  if (!outWriter.joinable()) return;
  std::unique_lock<std::mutex> lock(outMu);
  outCv.wait(lock, [] { return outQueued == 0; });
}

void StopWriter() {
  if (!outWriter.joinable()) return;
  DrainOutput();
  {
    std::lock_guard<std::mutex> lock(outMu);
    outStop = true;
  }
  outCv.notify_all();
  outWriter.join();
  outStop = false;
}

void WriteAll(const char* p, size_t n) {
  DrainOutput();
  WriteRaw(p, n);
}
void WriteAll(const std::string& s) { WriteAll(s.data(), s.size()); }

void OnResize(int) {
  resized = 1;
  if (detail::wakeFd >= 0) {
    char b = 1;
    ssize_t r = ::write(detail::wakeFd, &b, 1);
    (void)r;
  }
}

// A crash must not leave the terminal raw on the alternate screen.
void OnCrash(int sig) {
  detail::EmergencyRestore();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void QuerySize() {
  struct winsize ws {};
  if (::ioctl(kOut, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    termCols = ws.ws_col;
    termRows = ws.ws_row;
  }
}

bool SetRaw() {
  struct termios raw = saved;
  raw.c_iflag &=
      ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~tcflag_t(OPOST);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return ::tcsetattr(kIn, TCSANOW, &raw) == 0;
}

void DrainWake() {
  char buf[64];
  while (::read(wakeRead, buf, sizeof buf) > 0) {
  }
}

void FeedEmit(const KeyEvent& ev, void*) { detail::AcceptKey(ev); }

// Reads what the terminal has sent, without waiting.
void ReadInput() {
  char buf[4096];
  for (;;) {
    // a byte gives about one event: read only what the buffer can take
    if (detail::KeyBufferRoom() < sizeof buf) return;
    struct pollfd pf {
      kIn, POLLIN, 0
    };
    if (::poll(&pf, 1, 0) <= 0 || !(pf.revents & (POLLIN | POLLHUP | POLLERR))) return;
    ssize_t n = ::read(kIn, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      detail::RequestTermination(SIGHUP); // end of input: the terminal is gone
      return;
    }
    DecodeFeed(detail::inputDecoder, buf, size_t(n), MonotonicMs(), FeedEmit, nullptr);
    detail::inputDecoder.droppedBytes.clear();
    if (size_t(n) < sizeof buf) return;
  }
}

bool LargeEnough() { return termCols >= kLeastColumns && termRows >= detail::kLeastRows; }

// While the terminal is too small: one line asking for more room, until a
// resize makes it large enough. Keys typed meanwhile were typed blind and are
// dropped; those typed before stay (in a pop-up all are dropped, and Esc or
// the hot key gives the pop-up up).
void WaitForSize() {
  const size_t kept = detail::KeyBufferCount();
  bool waited = false;
  while (active && !LargeEnough()) {
    waited = true;
    std::string msg = "Please enlarge the terminal to " + std::to_string(kLeastColumns) + " x " +
                      std::to_string(detail::kLeastRows) + " (now " + std::to_string(termCols) +
                      " x " + std::to_string(termRows) + ")";
    if (int(msg.size()) > termCols) msg.resize(size_t(std::max(termCols, 1)));
    WriteAll("\x1b[0m\x1b[?25l\x1b[H\x1b[2J" + msg);
    render::Invalidate(screen);
    // input is read only while the key buffer has room for it
    struct pollfd pf[2] = {{wakeRead, POLLIN, 0}, {kIn, POLLIN, 0}};
    // a lone Esc is a key once its delay has passed
    KeyDecoder& d = detail::inputDecoder;
    int wait = -1;
    if (!d.pending.empty()) {
      const uint64_t age = MonotonicMs() - d.pendingSinceMs;
      wait = age >= kEscDelayMs ? 0 : int(kEscDelayMs - age);
    }
    int r = ::poll(pf, detail::KeyBufferRoom() >= 4096 ? 2 : 1, wait);
    if (r > 0 && (pf[0].revents & POLLIN)) DrainWake();
    if (r > 0 && (pf[1].revents & (POLLIN | POLLHUP | POLLERR))) ReadInput();
    DecodeTimeout(d, MonotonicMs(), FeedEmit, nullptr);
    detail::CheckTerminationSignal();
    if (sizeWaitEscape) {
      const bool quit = detail::KeyBufferHasChar(27) || sizeWaitEscape();
      ClearKeyBuffer();
      if (quit) {
        render::Invalidate(screen);
        givenUp = true;
        throw PopupAbandoned{};
      }
    } else {
      detail::DropKeysAfter(kept);
    }
    if (resized) {
      resized = 0;
      QuerySize();
      if (resizeHook) resizeHook(termCols, termRows);
    }
  }
  if (waited && active && !sizeWaitEscape) {
    ReadInput(); // what came before the resize was noticed was typed blind too
    detail::DropKeysAfter(kept);
  }
  detail::FollowTerminalSize(termCols, termRows);
}

void HandleEvents() {
  if (detail::continued) {
    // back from a stop: the shell had the terminal; take it again
    detail::continued = 0;
    SetRaw();
    if (!passThrough) WriteAll(kEnter, sizeof kEnter - 1);
    if (bracketedPaste) WriteAll(kPasteOn, sizeof kPasteOn - 1);
    render::Invalidate(screen);
  }
  if (resized) {
    resized = 0;
    QuerySize();
    render::Invalidate(screen);
    if (resizeHook) resizeHook(termCols, termRows);
  }
  // the display's size follows the terminal; only below 80 x 24 we wait
  if (!detail::FollowTerminalSize(termCols, termRows)) WaitForSize();
}
} // namespace

void detail::EmergencyRestore() {
  if (!active) return;
  WritePasteOff();
  if (!passThrough) WriteLeave();
  ::tcsetattr(kIn, TCSANOW, &saved);
}

static bool StartIn(bool alternate) {
  if (active) return true;
  if (!::isatty(kIn) || !::isatty(kOut)) return false;
  if (::tcgetattr(kIn, &saved) != 0) return false;

  int colors = 0;
  bool shapes = false, bce = false;
  const char* term = std::getenv("TERM");
  linuxConsole = term && std::strncmp(term, "linux", 5) == 0;
  if (detail::TerminfoQuery(kOut, colors, shapes, bce) && !linuxConsole) {
    // terminals of the xterm family take DECSCUSR even when their entry
    // does not say so; the linux console does not
    shapes = true;
  }
  std::string noColor = GetEnv("NO_COLOR");
  detail::colorDisplay = colors >= 8 && noColor.empty();

  int p[2];
  if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  wakeRead = p[0];
  detail::wakeFd = p[1];
  if (!SetRaw()) {
    ::close(p[0]);
    ::close(p[1]);
    wakeRead = detail::wakeFd = -1;
    return false;
  }
  active = 1;
  detail::backend = detail::Backend::Terminal;
  detail::InstallSignalHandlers(true);
  struct sigaction sa {};
  sa.sa_handler = OnResize;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGWINCH, &sa, nullptr);
  static bool atexitSet = false;
  if (!atexitSet) {
    std::atexit([] { StopTerminal(); });
    std::set_terminate([] {
      detail::EmergencyRestore();
      std::abort();
    });
    atexitSet = true;
  }
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    struct sigaction cr {};
    cr.sa_handler = OnCrash;
    sigemptyset(&cr.sa_mask);
    cr.sa_flags = SA_RESETHAND;
    sigaction(sig, &cr, nullptr);
  }

  QuerySize();
  detail::ResizeVideo(termCols, std::clamp(termRows, 25, 255));
  detail::cursorShape = detail::colorDisplay ? 0x0607 : 0x0C0D;
  detail::keepFirstRow = detail::keepLastRow = -1;
  detail::ResetClockState();
  detail::ResetKeyBuffer();
  ConsoleInit();

  screen = render::Screen{};
  screen.color = detail::colorDisplay;
  // 8-colour entries of xterm clones still show 90-97; the linux console
  // wants bold for bright foregrounds
  screen.brightCodes = !linuxConsole;
  screen.cursorShapes = shapes;
  screen.linuxCursor = linuxConsole;
  screen.bce = bce;
  screen.scrollRegion = !linuxConsole && detail::TerminfoScrollRegion();
  passThrough = !alternate;
  screen.scrollToLastRow = alternate;
  rendering = alternate;
  if (alternate) {
    WriteAll(kEnter, sizeof kEnter - 1);
    if (!LargeEnough()) WaitForSize();
  }
  return true;
}

bool StartTerminal() { return StartIn(true); }
bool StartPassThrough() { return StartIn(false); }

void TerminalSize(int& cols, int& rows) {
  if (!active) QuerySize();
  cols = termCols;
  rows = termRows;
}

bool detail::SavedTerminalModes(struct termios& t) {
  if (!active) return false;
  t = saved;
  return true;
}

void detail::AssumeShown() {
  const int top = ShownTop(), shown = ShownRows();
  const std::ptrdiff_t row = std::ptrdiff_t(VideoColumns()) * 2;
  screen.cells.assign(video.begin() + top * row, video.begin() + (top + shown) * row);
  screen.rows = shown;
  screen.cols = screen.drawnCols = VideoColumns();
  screen.valid = true;
  screen.termCol = screen.termRow = -1;
  screen.attr = -1;
  screen.cursorMode = -1;
  screen.cursorVisible = -1;
  screen.beyondBlank = false; // the shell's text, on a wider terminal
  rendering = true;
  givenUp = false;
}

void detail::StopRendering() {
  if (passThrough) rendering = false;
  givenUp = false;
}

std::string ReadTerminalBytes() {
  std::string out;
  if (!active) return out;
  char buf[4096];
  for (;;) {
    struct pollfd pf {
      kIn, POLLIN, 0
    };
    if (::poll(&pf, 1, 0) <= 0 || !(pf.revents & (POLLIN | POLLHUP | POLLERR))) break;
    ssize_t n = ::read(kIn, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      detail::RequestTermination(SIGHUP);
      break;
    }
    out.append(buf, size_t(n));
    if (size_t(n) < sizeof buf) break;
  }
  return out;
}

int WaitTerminalOrShell(Shell& sh, int timeoutMs) {
  if (!active) return 0;
  detail::CheckTerminationSignal();
  struct pollfd pf[3] = {{kIn, POLLIN, 0}, {wakeRead, POLLIN, 0}, {sh.master, POLLIN, 0}};
  int r = ::poll(pf, sh.master >= 0 ? 3 : 2, timeoutMs);
  int what = 0;
  if (r > 0 && (pf[1].revents & POLLIN)) DrainWake();
  detail::CheckTerminationSignal();
  if (detail::continued) {
    detail::continued = 0;
    SetRaw();
  }
  if (resized) {
    resized = 0;
    QuerySize();
    detail::FollowTerminalSize(termCols, termRows); // for the next pop-up
    render::Invalidate(screen);
    what |= kTerminalResized;
  }
  if (r > 0 && (pf[0].revents & (POLLIN | POLLHUP | POLLERR))) what |= kTerminalInput;
  if (r > 0 && sh.master >= 0 && (pf[2].revents & (POLLIN | POLLHUP | POLLERR)))
    what |= kShellOutput;
  return what;
}

void StopTerminal() {
  if (!active) return;
  StopWriter();
  WritePasteOff();
  bracketedPaste = 0;
  if (passThrough)
    WriteAll("\x1b[0m\x1b[?25h\r\n");
  else
    WriteAll(std::string(linuxConsole ? kLeaveLinux : kLeave));
  ::tcsetattr(kIn, TCSADRAIN, &saved);
  active = 0;
  detail::backend = detail::Backend::None;
  signal(SIGWINCH, SIG_DFL);
  // The kept rows (a fatal report) go to the normal screen as text.
  if (detail::keepFirstRow >= 0) {
    int last = std::min(detail::keepLastRow, detail::videoRows - 1);
    std::string out;
    for (int r = detail::keepFirstRow; r <= last; ++r) {
      out += render::RowAsText(detail::video.data() + size_t(r) * VideoColumns() * 2, screen.color,
                               screen.brightCodes, VideoColumns());
      out += "\r\n";
    }
    WriteAll(out);
    detail::keepFirstRow = detail::keepLastRow = -1;
  }
  if (wakeRead >= 0) ::close(wakeRead);
  if (detail::wakeFd >= 0) ::close(detail::wakeFd);
  wakeRead = detail::wakeFd = -1;
}

void detail::TerminalFlush() {
  if (!active || !rendering || givenUp) return;
  HandleEvents();
  std::string out;
  // on a 24-row terminal the view follows the cursor
  const int top = ShownTop();
  screen.termCols = termCols;
  screen.blankBeyond = InFullScreenView();
  if (screen.blankBeyond) {
    viewBlanked = true;
  } else if (viewBlanked && screen.valid) {
    // the view has ended: the shell's text beside display memory again
    viewBlanked = false;
    if (besideRepaint && termCols > VideoColumns()) {
      out += besideRepaint();
      screen.beyondBlank = false;
      screen.attr = -1;
      screen.termCol = screen.termRow = -1;
      screen.cursorVisible = 0;
    }
  }
  screen.cols = VideoColumns();
  render::Render(screen, video.data() + size_t(top) * screen.cols * 2, ShownRows(), cursorCol,
                 cursorRow - top, cursorShape, out);
  for (; bellsPending > 0; --bellsPending) out += '\a';
  if (!out.empty()) WriteAll(out);
}

void detail::TerminalPoll(int timeoutMs) {
  if (!active) return;
  CheckTerminationSignal();
  KeyDecoder& d = inputDecoder;
  int wait = timeoutMs;
  if (!d.pending.empty()) {
    uint64_t age = MonotonicMs() - d.pendingSinceMs;
    int left = age >= kEscDelayMs ? 0 : int(kEscDelayMs - age);
    wait = wait < 0 ? left : std::min(wait, left);
  }
  struct pollfd pf[3] = {{kIn, POLLIN, 0}, {wakeRead, POLLIN, 0}, {sideFd, POLLIN, 0}};
  int r = ::poll(pf, sideFd >= 0 && sideReady ? 3 : 2, wait);
  if (r > 0 && (pf[1].revents & POLLIN)) DrainWake();
  CheckTerminationSignal();
  // A resize that came with the input (its handler ran as poll returned,
  // after the wake-up pipe was looked at) is shown before the keys are read.
  if (resized || continued) TerminalFlush();
  if (r > 0 && sideFd >= 0 && sideReady && (pf[2].revents & (POLLIN | POLLHUP | POLLERR)))
    sideReady();
  if (r > 0 && (pf[0].revents & (POLLIN | POLLHUP | POLLERR))) ReadInput();
  DecodeTimeout(d, MonotonicMs(), FeedEmit, nullptr);
  CheckTerminationSignal();
}

void detail::TerminalBell() { ++bellsPending; }

void SetSideInput(int fd, void (*ready)()) {
  sideFd = fd;
  sideReady = ready;
}

void SetResizeHook(void (*hook)(int, int)) { resizeHook = hook; }

void SetBesideRepaint(std::string (*repaint)()) {
  besideRepaint = repaint;
  viewBlanked = false;
}

void SetSizeWaitEscape(bool (*hotKeySeen)()) { sizeWaitEscape = hotKeySeen; }

void FeedTerminalInput(const std::string& bytes) {
  DecodeFeed(detail::inputDecoder, bytes.data(), bytes.size(), MonotonicMs(), FeedEmit, nullptr);
  detail::inputDecoder.droppedBytes.clear();
}

void RingBell() {
  ++detail::bellsRung;
  if (active && !rendering)
    WriteAll("\a", 1);
  else if (active)
    ++detail::bellsPending;
}

void InvalidateScreen() { render::Invalidate(screen); }

void EnableBracketedPaste(bool on) {
  if (!active || bool(bracketedPaste) == on) return;
  // set before the request goes out, so that a signal in between still
  // turns it off
  if (on) bracketedPaste = 1;
  WriteAll(on ? kPasteOn : kPasteOff);
  if (!on) bracketedPaste = 0;
}

void QueueTerminalOutput(std::string bytes) {
  if (!active || bytes.empty()) return;
  std::unique_lock<std::mutex> lock(outMu);
  if (!outWriter.joinable()) outWriter = std::thread(WriterLoop);
  outCv.wait(lock, [] { return outQueued < kOutQueueLimit; });
  outQueued += bytes.size();
  outQueue.push_back(std::move(bytes));
  lock.unlock();
  outCv.notify_all();
  render::Invalidate(screen);
}

void TerminalWrite(const std::string& bytes) {
  if (active) {
    WriteAll(bytes);
    render::Invalidate(screen);
  }
}

} // namespace platform
