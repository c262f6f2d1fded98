// The form engine: labelled input fields over caller-owned variables,
// declared one SayGet at a time and read as a form by ReadGets.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "forms/memo_slot.h"
#include "screen/real48.h"

namespace forms {

// Field types. The alternative index of FieldVar is the type code.
enum TypeCode : uint8_t {
  kLogical = 0,  // one byte, 0 false, not 0 true
  kByte = 1,     // unsigned 8-bit
  kChar = 2,     // one character
  kDate = 3,     // counted string
  kTime = 4,     // counted string
  kReal = 5,     // six-byte real
  kString = 6,   // counted string
  kWord = 7,     // unsigned 16-bit
  kInteger = 8,  // signed 16-bit
  kShortInt = 9, // signed 8-bit
  kLongInt = 10, // signed 32-bit
  kMemo = 11,    // memo block number
};

// Typed references to the caller's variables. Text variables carry their
// capacity (a counted string holds at most 255 characters); storing never
// makes the text longer than the capacity.
struct LogicalVar {
  uint8_t* v;
};
struct ByteVar {
  uint8_t* v;
};
struct CharVar {
  uint8_t* v;
};
struct DateVar {
  std::string* v;
  int capacity = 255;
};
struct TimeVar {
  std::string* v;
  int capacity = 255;
};
struct RealVar {
  screen::Real48* v;
};
struct StringVar {
  std::string* v;
  int capacity = 255;
};
struct WordVar {
  uint16_t* v;
};
struct IntegerVar {
  int16_t* v;
};
struct ShortIntVar {
  int8_t* v;
};
struct LongIntVar {
  int32_t* v;
};
struct MemoVar {
  int32_t* v;
};

using FieldVar = std::variant<LogicalVar, ByteVar, CharVar, DateVar, TimeVar, RealVar, StringVar,
                              WordVar, IntegerVar, ShortIntVar, LongIntVar, MemoVar>;

inline TypeCode TypeOf(const FieldVar& var) { return TypeCode(var.index()); }

using GetHook = std::function<void()>;

constexpr int kMaxGets = 128;  // fields per level
constexpr int kMaxLevels = 6;  // nesting levels
constexpr int kRangeText = 14; // characters kept of a range text

// Settings.
extern bool SGInsert;       // insert mode of the field editor; initial off
extern uint16_t SGBeepFreq; // 550 Hz
extern uint16_t SGBeepTime; // 100 ms
extern uint8_t SGBeepCount; // 0: every beep is silent
extern bool EscapeEnabled;  // Esc ends a read (result 2); initial off
extern uint8_t MessageRow;  // screen row of the range message; initial 1

// Read results.
extern int8_t SGReadResult; // 0 normal, -1 PgDn, -2 PgUp/backing out, 1 Ctrl-Q, 2 Esc
extern uint8_t SGLastKey;   // last key command (extended keys as command codes)
// While a hook runs: the edit text of the field being read (readable and
// writable). Null outside hooks at level 1.
extern std::string* SGEditText;

// Declares a field at the current level and shows it (label and value in the
// standard attribute). Column and row are 1-based and window-relative, or a
// 0-based row and column under screen::RowColMode. Width and decimals follow
// the rules of each type (0 picks the default width where there is one).
void SayGet(int col, int row, const std::string& label, FieldVar var, int width = 0,
            int decimals = 0);
// Refine the last field declared at the current level; nothing when there
// is none.
void PICTURE(const std::string& text);
void SetGetRange(const std::string& minimum, const std::string& maximum);
void SetGetRequired();
void SetGetClearFirst();
// The last field, a text field, holds a date in the current format: a text
// that is neither blank nor a real date fails on every way of leaving the
// field (finishing keys too), and Esc or Ctrl-Q keep the variable's value.
void SetGetDateCheck();
void SetGetWhen(GetHook hook);  // entry hook
void SetGetValid(GetHook hook); // exit hook

// Reads the pending fields of the current level, then discards them.
void ReadGets();
// When set, a read waiting for a key follows a resize of the screen: this
// lays the screen out again and may move the fields (PlaceGet); the field
// being read is then drawn again with its text, cursor and state as they
// were. Unset (the log's forms): the read does not look at the size.
extern std::function<void()> ReadRelayout;
// While a read runs: the text of the field being read, trailing blanks left
// out; "" otherwise.
std::string ReadingText();
// Moves text field n (1-based, current level; no template) to screen column
// col and row with an input area of `width` cells; the field being read
// keeps room for the text typed into it and the cursor after it.
void PlaceGet(int n, int col, int row, int width);
// Moves every field of the current level by dCol columns and dRow rows and
// draws them there (for ReadRelayout, after the picture below is drawn).
void MoveGets(int dCol, int dRow);
// Discards the pending fields of the current level.
void ClearGets();

int GetLevel();    // 1..6; 0 before start-up and after the exit procedure
int PendingGets(); // fields declared at the current level

// Country classes (loaded by InitForms from errors::Country; call again after
// changing the country).
struct CountryClasses {
  std::string trueLetters;    // upper case
  std::string falseLetters;   // upper case, blank included
  std::string logicalLetters; // accepted, both cases
  std::string displayPair;    // (false, true)
};
extern CountryClasses Classes;
void LoadCountryClasses();
// The letter a logical value is shown with: the display pair's, else Y/N.
char LogicalLetter(bool value);
bool IsLetter(uint8_t c); // A-Z, a-z, CP437 128-154 and 160-167

// Command code of an extended key (scan code), 0 when the key is ignored.
uint8_t CommandCode(uint8_t scan);

// Start-up: level 1 and its table, settings to their defaults, the country
// classes, the insert-mode slot of the cursor and the exit procedure. Runs
// after the heap arena and the screen layer are set up; a second call starts
// afresh and forgets (does not free) the tables of the first.
// Raises 217 "For GET table [SAYGET4]" when the heap cannot hold the table.
void InitForms();

} // namespace forms
