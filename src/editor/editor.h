// The full-screen text editor: its line table, options, windows, colours
// and the editing run. The memo store fills EditorLines/LineCount, sets
// MemoMode, calls EditText and reads the lines and EditorStatus back.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace editor {

constexpr int kDefaultCapacity = 1024;
constexpr int kMaxLineLength = 254;      // typing and joining stop here
constexpr uint8_t kParagraphMark = 0xAE; // end of a paragraph in word-wrap mode

// Text. Lines 1..LineCount are EditorLines[0..LineCount-1]; the vector may be
// larger (unused slots are empty). LineCount is at least 1 while editing.
extern int EditorCapacity; // line slots; may shrink when the heap is small
extern std::vector<std::string> EditorLines;
extern int LineCount;

// How the last editing run ended: 0 changed text to store, 1 nothing to
// store, 2 the text was deleted entirely.
extern uint8_t EditorStatus;

extern bool MemoMode; // editing a memo (set by the memo store around EditText)
extern bool WordWrap; // word-wrap mode, read by the memo store when writing
extern int WrapWidth;

// Makes sure the line table exists (shrinking EditorCapacity on a small
// heap). False when even 25 lines do not fit; the table is then absent.
bool PrepareLines();
// Before the first run: a line table as large as the heap holds, so that
// ordinary files load whole (the memo editor keeps its 1024 lines).
void SizeLinesToHeap();
// Empties every slot and leaves one empty line.
void ClearLines();
// Stores line n (1-based, 1..EditorCapacity) when more than 1000 bytes of
// heap remain; otherwise sets the out-of-memory flag and returns false.
// Raises LineCount to n when needed.
bool StoreLine(int n, const std::string& text);
extern bool LinesOutOfMemory;

// Runs one editing run (options of at most 255 characters: option words
// and, in file mode, the file name) and sets EditorStatus.
void EditText(const std::string& options);

// tavo-edit: one editing run on the named file (file-system form, up to 255
// characters). The name is a name only: no option words are read from it.
// False when the file exists but could not be read (nothing was opened).
// Ended by SIGHUP or SIGTERM with unsaved changes, the run leaves them in a
// recovery file and says so on the terminal.
bool EditFile(const std::string& name);

// The memo window record; invalid coordinates keep their defaults.
void SetEditorWindow(int left, int top, int right, int bottom, uint8_t style,
                     const std::string& title);
// One slot (1..10) of the memo colour table.
void SetEditorColor(int slot, uint8_t fg, uint8_t bg);
// Text rows of the memo window with the given options (a preview reads that
// many lines).
int MemoTextRows(const std::string& options = "");

// Optional procedures: a user key procedure for command code 255 and one for
// function keys (scan codes 59..113). This system installs none.
extern std::function<void(int key)> UserKeyProc;
extern std::function<void(int scan)> FunctionKeyProc;

// Start-up: key tables, defaults, window records and colour tables.
void InitEditor();

} // namespace editor
