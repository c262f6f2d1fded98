// The memo-editor slot of the form engine. The memo store fills it at its
// start-up; while it is empty a memo field cannot be declared (SayGet raises
// 220) and Ctrl-Home in a memo field does nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace forms {

// Edits the memo whose block number is `block` (0: no memo yet) and leaves the
// new block number there. `options` is the field's PICTURE text, or empty.
// The form engine opens a nested form level around the call, so the editor
// may declare and read forms of its own.
using MemoEditorProc = std::function<void(int32_t& block, const std::string& options)>;

extern MemoEditorProc MemoEditor;

} // namespace forms
