#include "app/rig_entry.h"

#include <algorithm>

#include "forms/forms.h"
#include "log/open.h"
#include "platform/display.h"
#include "rig/rig.h"
#include "screen/colors.h"
#include "screen/draw.h"

namespace app {

namespace {

int NoteRow = 0; // 0: no note shown
uint8_t Saved[80 * 2];

} // namespace

void FillFromRig() {
  rig::Reading r;
  std::string reason;
  if (rig::AskRig(r, reason, rig::FormBudgetMs()) == rig::AskResult::Ok) {
    logbook::LogRecord.freq.set(r.freq);
    logbook::LogRecord.mode.set(r.mode);
    return;
  }
  const std::string note = rig::ReasonToShow(reason);
  if (note.empty()) return;
  ClearRigNote();
  NoteRow = std::clamp(int(forms::MessageRow), 1, platform::VideoRows());
  screen::CopyFromScreen(NoteRow, 1, 80, Saved);
  std::string line = note.substr(0, 80);
  line.resize(80, ' ');
  screen::WriteCells(NoteRow, 1, line, screen::StdAttr);
}

void ClearRigNote() {
  if (NoteRow == 0) return;
  screen::CopyToScreen(NoteRow, 1, 80, Saved);
  NoteRow = 0;
}

} // namespace app
