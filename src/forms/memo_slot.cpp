#include "forms/memo_slot.h"

namespace forms {

MemoEditorProc MemoEditor;

} // namespace forms
