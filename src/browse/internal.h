// Module state of the browse grid and the operations its files share.
// Every position here is a 0-based screen row and column.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace browse {

constexpr int kMaxColumns = 128;
// One entry per data row; display memory has at most 256 rows.
constexpr int kMaxDataRows = 256;

struct BrowseColumn {
  uint8_t field = 0;
  uint8_t editable = 1;
  uint8_t width = 0;
  int16_t left = 0;
};

// A heading in the heap arena; the text follows the record.
struct BrowseHeading {
  BrowseHeading* next;
  uint8_t column;
  uint8_t length;
  char* Text() { return reinterpret_cast<char*>(this + 1); }
};

struct BrowseGeometry {
  int16_t left = 0, right = 79, width = 80;
  int16_t keyHelpRow = 0, headingRow = 1, firstDataRow = 2;
  int16_t messageRow = 24, statusRow = 23, lastDataRow = 22, dataRows = 21;
};

struct BrowseOptions {
  bool noMenu = false, noStatus = false, noModify = false, noAppend = false, noPack = false,
       noDelete = false, noFollow = false, noPrompt = false, command = false, plain = false;
  uint8_t freezeField = 0;
  bool firstFieldSet = false;
};

struct BrowseColours {
  uint8_t deletedFg = 0, deletedBg = 4, deletedCursorFg = 14, deletedCursorBg = 4;
  uint8_t barFg = 0, barBg = 7;
};

struct BrowseGrid {
  std::array<BrowseColumn, kMaxColumns + 1> columns{}; // 1..128
  int16_t columnCount = 0;
  BrowseHeading* headings = nullptr;
  int16_t LockCount = 0, FirstScrolled = 1, LastShown = 1, CurrentColumn = 1;
  int32_t CurrentOrdinal = 0, TopOrdinal = 0;
  std::array<int32_t, kMaxDataRows> RowRecords{};
  bool hasIndex = false;
  bool frameMarked = false;
  // The screen size the rows were laid out for (platform::ScreenResizeCount).
  unsigned resizes = 0;
  uint8_t restoreAttr = 0x07;
  // The caller's colours, taken at the start of a browse.
  uint8_t fg = 7, bg = 0, enhFg = 0, enhBg = 7;
  std::string optionText; // the browse's own copy
  bool quit = false;
};

struct EnterMoveState {
  char value = 'S';
  bool overridden = false;
  char saved = 'S';
};

extern BrowseGeometry Geometry;
extern BrowseOptions Options;
extern BrowseColours Colours;
extern BrowseGrid Grid;
extern EnterMoveState EnterMove;
extern std::string BrowseExitKeys;

// A pack that leaves no record unwinds to the browse's resume point.
struct PackEmptied {};

// options.cpp
void ResetGeometry();
void LayOutRows();
void ChangeOptions();
void ReadOptions();
void FreeHeadings();
std::string HeadingOf(int column);

// layout.cpp
void LayOutColumns();
int ScrollOffset();
int ColumnPos(int column); // screen column where the column is drawn
int DisplayWidth(int column);
bool IsExitKey(uint8_t ch);

// draw.cpp
int RowOffset();
void DrawFrame();
void WriteStatusTexts();
void DrawRow();
void DrawSeparators(int firstRow, int lastRow);
void DrawPage();
void RedrawKeepingPage();
void ScrollAfterDown();
void ScrollAfterUp();
void ShowCursorCell();
void HideCursorCell();
void UseCallerColours();
std::string CurrentKey();

// navigate.cpp
void EndEnterMoveOverride();
void RowUp();
void RowDown();
void PageUp();
void PageDown();
void FirstRecord();
void LastRecord();
void ColumnRight();
void ColumnLeft();
void PageRight();
void PageLeft();
void MainLoop();

// commands.cpp
void OpenMessageRow();
void CloseMessageRow();
// Drops every key typed ahead.
void DiscardKeys();
void NotPermitted(const std::string& title);
void Edit(bool withF2);
void AppendRecord();
void DeleteOrRecall();
void PackTable();

// jump.cpp
void GoToRecord();
void FindByKey();
void SearchText();

// browse.cpp
void SetUpView();
// After the screen's rows changed: the view laid out again for the new size,
// the current record kept on the screen (on its row when that is still a
// data row, else on the last one); false when nothing changed.
bool FollowResize();

} // namespace browse
