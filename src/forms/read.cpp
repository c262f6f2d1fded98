// ReadGets: the read loop over the fields of the current level, hooks in
// nested levels, and the memo editor call.
#include "forms/forms_internal.h"
#include "platform/console.h"
#include "screen/colors.h"
#include "screen/cursor.h"

namespace forms {

namespace detail {

void RunHook(const GetHook& hook, std::string& editText, int areaLength) {
  SGEditText = &editText;
  Current()->editSlot = &editText;
  const int8_t savedResult = SGReadResult;
  if (!OpenLevel()) return; // fatal mode off: the hook is skipped
  hook();
  ClearGets();
  SGReadResult = savedResult;
  CloseLevel();
  // The hook may have changed the length of the text; the editor works on
  // exactly one character per position.
  editText.resize(size_t(areaLength), ' ');
}

void CallMemoEditor(GetField& f) {
  if (!MemoEditor) return;
  int32_t* var = std::get<MemoVar>(f.var).v;
  int32_t work = *var;
  const int8_t savedResult = SGReadResult;
  if (!OpenLevel()) return;
  MemoEditor(work, CountedText(f.picture));
  ClearGets();
  SGReadResult = savedResult;
  CloseLevel();
  *var = work;
}

} // namespace detail

using namespace detail;

void ReadGets() {
  SGLastKey = 0;
  SGReadResult = 0;
  Level* L = Current();
  if (!L || L->count == 0) return;
  for (int i = 0; i < L->count; ++i) DrawGet(*L->table[i]);
  const uint16_t savedShape = screen::GetCursorShape();
  screen::CursorOn();

  int fieldNo = 1;
  while (fieldNo != -1) fieldNo = EditField(fieldNo);

  SGEditText = CurrentLevel > 1 ? Levels[CurrentLevel - 1].editSlot : nullptr;
  for (int i = 0; i < L->count; ++i) {
    const GetField& f = *L->table[i];
    PutAttrs(f.row, f.startCol, AreaLength(f), f.sayAttr);
  }
  ClearGets();
  platform::TextAttr = screen::StdAttr;
  screen::SetCursorShape(savedShape);
}

} // namespace forms
