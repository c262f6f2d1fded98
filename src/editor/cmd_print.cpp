// Printing the text or the block on the first parallel port, and the
// printer settings form.
#include <algorithm>

#include "editor/internal.h"
#include "forms/forms.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "screen/colors.h"
#include "screen/draw.h"
#include "screen/prompt.h"

namespace editor::detail {

// Sends lines of text to the printer as bytes, page by page, and edits the settings that shape
// those pages. CmdPrint collects the block or the whole text, checks the port and the printer
// state, then passes each piece through SendWithRetry, Send and Taken, so a refused byte becomes a
// question to the operator. CmdPrinterSettings changes the shared Printer record, which CmdPrint
// reads on its next run.
static bool Ready(uint8_t st) {
  return (st & platform::kPrnSelected) && !(st & platform::kPrnOutOfPaper);
}

// Sends what the port has not taken yet of `bytes`; `sent` counts what it took.
static bool Send(const std::string& bytes, size_t& sent) {
  if (sent < bytes.size())
    sent += platform::WritePrinterPort(bytes.data() + sent, bytes.size() - sent).written;
  return sent == bytes.size();
}

static bool Send(const std::string& bytes) {
  size_t sent = 0;
  return Send(bytes, sent);
}

static const char* kEscBox = "Press ESCape to stop printing.";

// Sends one piece, asking to retry while the printer refuses it; false
// when the operator aborts.
static bool SendWithRetry(const std::string& bytes) {
  size_t sent = 0;
  while (!Send(bytes, sent)) {
    if (Ask("Printer not ready.;Retry or Abort?", "RA") == 'A') return false;
    Ask(kEscBox, screen::kLeaveOpenHidden);
  }
  return true;
}

void CmdPrint(bool blockAllowed) {
  if (Ask("Print document or block? [Y/N]", "YN\x1b") != 'Y') return;
  std::vector<std::string> lines;
  if (blockAllowed && B.marked)
    lines = BlockLines();
  else
    lines.assign(EditorLines.begin(), EditorLines.begin() + LineCount);
  // only the first port exists on this platform
  if (Printer.port != "1") {
    Message("Printer not ready.");
    return;
  }
  platform::ClosePrinterPort();
  if (!Ready(platform::OpenPrinterPort())) {
    platform::ClosePrinterPort();
    Message("Printer not ready.");
    return;
  }
  Ask(kEscBox, screen::kLeaveOpenHidden);
  std::string margin;
  for (int i = 0; i < Printer.topMargin; ++i) margin += "\r\n";
  std::string indent(std::max<int>(0, Printer.leftMargin), ' ');
  int perPage = std::max<int>(1, Printer.pageLength);
  bool ok = SendWithRetry(margin);
  for (size_t i = 0; ok && i < lines.size(); ++i) {
    std::string text = StripRight(lines[i]);
    ok = SendWithRetry((text.empty() ? text : indent + text) + "\r\n");
    bool last = i + 1 == lines.size();
    if (ok && (last || (i + 1) % perPage == 0)) ok = SendWithRetry("\f" + margin);
    platform::KeyEvent ev;
    if (ok && platform::PeekKeyEvent(ev) && ev.ch == 27) {
      platform::ReadKeyEvent();
      {
        if (!last) Send("\f");
        break;
      }
    }
  }
  screen::ClosePrompt();
  platform::ClosePrinterPort();
}

void CmdPrinterSettings() {
  static const char* labels[4] = {"LPT Printer Port........: ", "Top Margin (lines)......: ",
                                  "Left Margin (characters): ", "Lines per Page..........: "};
  std::string msg;
  for (int i = 0; i < 4; ++i) msg += std::string(labels[i]) + "     " + (i < 3 ? ";" : "");
  auto open = [&msg] {
    std::string title = screen::PromptTitle;
    screen::PromptTitle = "Printer Settings";
    screen::AskKey(msg, screen::kLeaveOpen);
    screen::PromptTitle = title;
  };
  open();
  std::string port = Printer.port;
  int16_t top = Printer.topMargin, left = Printer.leftMargin, page = Printer.pageLength;
  int col = screen::PromptLeft + 2, row = screen::PromptTop + 1;
  // the settings follow a resize: the box drawn again, the fields moved in
  DialogRelayout follow([&] {
    open();
    const int c = screen::PromptLeft + 2, r = screen::PromptTop + 1;
    forms::MoveGets(c - col, r - row);
    col = c, row = r;
  });
  ReadDialogGets([&] {
    forms::SayGet(col, row, labels[0], forms::StringVar{&port, 1}, 1);
    forms::SayGet(col, row + 1, labels[1], forms::IntegerVar{&top}, 3);
    forms::SayGet(col, row + 2, labels[2], forms::IntegerVar{&left}, 3);
    forms::SayGet(col, row + 3, labels[3], forms::IntegerVar{&page}, 3);
  });
  screen::ClosePrompt();
  if (forms::SGReadResult > 0) return;
  // values that cannot make a page keep the old setting; tavo-edit says so
  std::string why;
  if (port.size() == 1 && port[0] >= '1' && port[0] <= '9')
    Printer.port = port;
  else
    why += ";The printer port is a digit 1 to 9.";
  if (top >= 0 && top <= 60)
    Printer.topMargin = top;
  else
    why += ";The top margin is 0 to 60 lines.";
  if (left >= 0 && left <= 200)
    Printer.leftMargin = left;
  else
    why += ";The left margin is 0 to 200 characters.";
  if (page >= 1 && page <= 255)
    Printer.pageLength = page;
  else
    why += ";A page is 1 to 255 lines.";
  if (!why.empty() && !MemoMode) Message("The old setting was kept:" + why);
}

} // namespace editor::detail
