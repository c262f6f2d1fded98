// Leaving the editor: quit, escape, save and leave, leave.
#include "editor/internal.h"

namespace editor::detail {

void CmdQuit() {
  if (R.modified) {
    std::string q = MemoMode ? std::string("Abandon changes to memo? [Y/N]")
                             : "Abandon changes to " + ShownName(ShortName(FileName)) + "? [Y/N]";
    if (Ask(q, "YN") != 'Y') return;
  }
  EditorStatus = 1;
  R.done = true;
}

// Save and leave (Ctrl-K D, Ctrl-W, Alt-X) and leave (Ctrl-End, which in
// file mode does not write a text that was deleted entirely).
void CmdSaveAndLeave(bool leaveKey) {
  if (MemoMode) {
    if (EditorStatus != 2) EditorStatus = R.modified ? 0 : 1;
    R.done = true;
    return;
  }
  bool save = R.modified && !(leaveKey && EditorStatus == 2);
  if (save) {
    // a failed save keeps the editor open, so the text is not lost
    if (!SaveFile(false)) return;
    EditorStatus = 0;
  } else if (EditorStatus != 2) {
    EditorStatus = 1;
  }
  R.done = true;
}

} // namespace editor::detail
