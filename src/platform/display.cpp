// Display memory, the hardware cursor and the BIOS video bytes.
#include "platform/display.h"

#include <algorithm>
#include <cstring>

#include "platform/internal.h"

namespace platform {

namespace detail {
Backend backend = Backend::None;
std::vector<uint8_t> video;
int videoRows = 0;
bool colorDisplay = true;
int cursorCol = 0, cursorRow = 0;
uint16_t cursorShape = 0x0607;
int bellsPending = 0;
size_t bellsRung = 0;

void Bell() {
  ++bellsRung;
  if (backend == Backend::Terminal) ++bellsPending;
}
int keepFirstRow = -1, keepLastRow = -1;

// Display memory is allocated once for the most rows the BIOS byte can
// describe and the widest rows, so that a pointer taken from VideoMemory
// stays valid across back-end starts and size changes.
constexpr int kMaxRows = 256;
int videoColumns = kLeastColumns;
bool followWidth = false;

void ResizeVideo(int cols, int rows) {
  rows = std::clamp(rows, 25, kMaxRows);
  if (video.size() != size_t(kMaxRows) * kMaxColumns * 2)
    video.assign(size_t(kMaxRows) * kMaxColumns * 2, 0);
  videoRows = rows;
  videoColumns = followWidth ? std::clamp(cols, kLeastColumns, kMaxColumns) : kLeastColumns;
  for (size_t i = 1; i < video.size(); i += 2) {
    video[i - 1] = ' ';
    video[i] = 0x07;
  }
  cursorCol = cursorRow = 0;
}
unsigned resizeCount = 0;

static void BlankCells(size_t from, size_t to) {
  for (size_t i = from; i < to; i += 2) {
    video[i] = ' ';
    video[i + 1] = 0x07;
  }
}

void SetVideoRows(int rows) {
  rows = std::clamp(rows, 25, 255);
  if (videoRows == 0) ResizeVideo(kLeastColumns, 25);
  if (rows == videoRows) return;
  int old = videoRows;
  // Rows that come into view are blank; rows that go out of view keep
  // their cells but nothing shows or reads them (drawing clips to the rows).
  BlankCells(size_t(old) * videoColumns * 2, size_t(rows) * videoColumns * 2);
  videoRows = rows;
  cursorRow = std::min(cursorRow, rows - 1);
  ConsoleRowsChanged(old, rows);
  ++resizeCount;
}

// Each cell keeps its column and row: the rows are spread out (or pushed
// together) in place; columns that come into view are blank. Rows out of
// view are not kept.
void SetVideoColumns(int cols) {
  cols = std::clamp(cols, kLeastColumns, kMaxColumns);
  if (videoRows == 0) ResizeVideo(kLeastColumns, 25);
  const int old = videoColumns;
  if (cols == old) return;
  const size_t oldRow = size_t(old) * 2, newRow = size_t(cols) * 2;
  const size_t keep = std::min(oldRow, newRow);
  uint8_t* v = video.data();
  if (cols > old) {
    for (int r = videoRows - 1; r >= 0; --r) {
      std::memmove(v + r * newRow, v + r * oldRow, keep);
      BlankCells(r * newRow + keep, (r + 1) * newRow);
    }
  } else {
    for (int r = 0; r < videoRows; ++r) std::memmove(v + r * newRow, v + r * oldRow, keep);
  }
  BlankCells(size_t(videoRows) * newRow, video.size());
  videoColumns = cols;
  cursorCol = std::min(cursorCol, cols - 1);
  ConsoleColumnsChanged(old, cols);
  ++resizeCount;
}

int shownRows = 0; // 0: all of display memory

bool FollowTerminalSize(int cols, int rows) {
  if (cols < kLeastColumns || rows < kLeastRows) return false;
  SetVideoRows(std::max(rows, 25));
  if (followWidth) SetVideoColumns(cols);
  shownRows = rows < 25 ? rows : 0;
  return true;
}
} // namespace detail

using namespace detail;

static void Ensure() {
  if (videoRows == 0) ResizeVideo(kLeastColumns, 25);
}

unsigned ScreenResizeCount() { return resizeCount; }

int VideoColumns() {
  Ensure();
  return videoColumns;
}

void FollowTerminalWidth(bool on) {
  followWidth = on;
  // back to the classic width at once; a wider one comes with the next size
  if (!on && videoRows != 0) SetVideoColumns(kLeastColumns);
}

static int fullScreenViews = 0;
FullScreenView::FullScreenView() { ++fullScreenViews; }
FullScreenView::~FullScreenView() { --fullScreenViews; }
bool InFullScreenView() { return fullScreenViews > 0; }

uint8_t* VideoMemory() {
  Ensure();
  return video.data();
}

int VideoRows() {
  Ensure();
  return videoRows;
}

uint8_t BiosRowsMinusOne() { return uint8_t(VideoRows() - 1); }

int ShownRows() { return shownRows > 0 ? std::min(shownRows, VideoRows()) : VideoRows(); }

int ShownTop() {
  const int shown = ShownRows();
  return cursorRow >= shown ? cursorRow - shown + 1 : 0;
}

uint8_t VideoMode() { return colorDisplay ? 3 : 7; }

bool TerminalHasColor() { return colorDisplay; }

void SetCursorPos(int col, int row) {
  Ensure();
  cursorCol = std::clamp(col, 0, videoColumns - 1);
  cursorRow = std::clamp(row, 0, videoRows - 1);
}

void GetCursorPos(int& col, int& row) {
  col = cursorCol;
  row = cursorRow;
}

void SetCursorShape(uint16_t shape) { cursorShape = shape; }
uint16_t GetCursorShape() { return cursorShape; }

void FlushScreen() {
  if (backend == Backend::Terminal) TerminalFlush();
}

void KeepRowsAfterExit(int firstRow, int lastRow) {
  keepFirstRow = firstRow;
  keepLastRow = lastRow;
}

std::string RowText(int row) {
  Ensure();
  if (row < 0 || row >= videoRows) return {};
  std::string s(size_t(videoColumns), ' ');
  for (int c = 0; c < videoColumns; ++c) s[c] = char(video[(size_t(row) * videoColumns + c) * 2]);
  return s;
}

uint8_t CharAt(int col, int row) {
  Ensure();
  if (col < 0 || col >= videoColumns || row < 0 || row >= videoRows) return 0;
  return video[(size_t(row) * videoColumns + col) * 2];
}

uint8_t AttrAt(int col, int row) {
  Ensure();
  if (col < 0 || col >= videoColumns || row < 0 || row >= videoRows) return 0;
  return video[(size_t(row) * videoColumns + col) * 2 + 1];
}

} // namespace platform
