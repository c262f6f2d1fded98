// Internal state of the form engine shared by its source files.
#pragma once
#include <cstdint>
#include <string>

#include "forms/forms.h"

namespace forms::detail {

// One declared field. The record, its label copy and its template live in
// the heap arena; label and template are counted strings (length byte, then
// the characters).
struct GetField {
  uint8_t* label = nullptr;
  uint8_t* picture = nullptr; // template, or the option text of a memo field
  int pictureSize = 0;        // bytes allocated for `picture`
  uint8_t funcLetter = 0xFF;  // as typed; 0xFF when none
  uint8_t sayAttr = 0x07, getAttr = 0x70;
  int row = 1, col = 1; // label position, 1-based screen coordinates
  int startCol = 1;     // first column of the input area (may pass the last)
  FieldVar var;
  int endCol = 0;   // last column of the input area; startCol - 1 when empty
  int decimals = 0; // type 4: the hours flag
  bool required = false, ranged = false, clearFirst = false;
  bool dateText = false;          // a text field that must hold a date (SetGetDateCheck)
  std::string rangeMin, rangeMax; // at most kRangeText characters
  TypeCode type = kString;
  GetHook when, valid;
  int number = 0;
  int width = 0;
};

struct Level {
  GetField** table = nullptr; // kMaxGets slots in the arena
  int count = 0;
  std::string* editSlot = nullptr; // edit text of the field read at this level
};

extern Level Levels[kMaxLevels + 1]; // index 1..6
extern int CurrentLevel;             // 0 while the engine is not initialised

// Levels (declare.cpp). OpenLevel raises 220/217 and returns false when no
// level can be opened.
bool OpenLevel();
void CloseLevel();
Level* Current(); // null while not initialised

// Heap arena counted strings.
std::string CountedText(const uint8_t* cs);
void PutCounted(uint8_t* cs, const std::string& text, int capacity);

// Drawing with the multi-row rule: column c of a row shows on row
// + (c - 1) / W at column (c - 1) % W + 1, W the screen's width (80 in the
// log); cells off the screen are skipped.
void PutText(int row, int col, const std::string& text, uint8_t attr);
void PutAttrs(int row, int col, int count, uint8_t attr);
void PlaceCursor(int row, int col);

// Values (values.cpp).
int AreaLength(const GetField& f);
// The text typed into f while it is being read, trailing blanks left out.
std::string ReadingTextOf(const GetField& f);
std::string Template(const GetField& f); // empty for memo fields
bool IsTemplateChar(uint8_t c);
bool IsLiteral(const GetField& f, int pos); // pos 0-based in the input area
void PutLiterals(const GetField& f, std::string& text);
bool IsNumberType(TypeCode t);
// Value text for display, and the edit text loaded on entry. `overflow` tells
// that a number did not fit and is shown as '*'.
std::string ValueText(const GetField& f, bool* overflow = nullptr, bool forEdit = false);
// Formats a number for a number field's input area ('*' when it overflows).
std::string FormatNumber(const GetField& f, double value, bool* overflow = nullptr);
void StoreText(GetField& f, const std::string& text);
double TextToNumber(const std::string& text); // StrToReal as a double
void DrawSay(const GetField& f);
void DrawGet(const GetField& f);
void DrawEdit(const GetField& f, const std::string& text);

// Checks (checks.cpp). `inside`: the cursor is still in the field with its
// field number unchanged (finishing keys).
bool CheckField(GetField& f, std::string& text, bool inside);
bool DateValid(const GetField& f, const std::string& text);
bool TimeValid(const GetField& f, std::string& text);
// A text field's date in the current DateFormat and FourDigitYears, by the
// positions the table engine stores it from: blank, or a real date.
bool TextDateValid(const std::string& text);
void ShowRangeMessage(const GetField& f);

// Key commands and the beep (country.cpp / edit.cpp).
void Beep();
bool IsLogicalLetter(uint8_t c);
uint8_t DecimalSep();

// Field editor (edit.cpp). Runs one field; `fieldNo` may be changed by
// Ctrl-R / Ctrl-C. Returns the next field number, -1 when the read ends.
int EditField(int& fieldNo);

// Runs an entry or exit hook in a level of its own (read.cpp).
void RunHook(const GetHook& hook, std::string& editText, int areaLength);
void CallMemoEditor(GetField& f);

} // namespace forms::detail
