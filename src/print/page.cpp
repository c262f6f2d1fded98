// The page image and its control strings, and EJECT.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory_resource>
#include <new>
#include <vector>

#include "errors/errors.h"
#include "platform/heap.h"
#include "platform/printer.h"
#include "print/internal.h"
#include "print/print.h"

namespace print {

namespace {

constexpr size_t kPageBytes = size_t(kPageColumns) * kPageRows; // 5280

struct ControlEntry {
  int col, row;
  std::pmr::string text;
};

using ControlList = std::pmr::vector<ControlEntry>;

char* page = nullptr; // kPageBytes, on the heap arena; nullptr: no page
// The list lives in static storage, its entries on the heap arena.
alignas(ControlList) unsigned char controlStorage[sizeof(ControlList)];
ControlList* controls = nullptr;

ControlList& Controls() {
  if (!controls) controls = new (controlStorage) ControlList(platform::HeapResource());
  return *controls;
}

void DiscardPage() {
  if (page) platform::FreeMem(page);
  page = nullptr;
  // Releasing the capacity too: the arena is what the resident run swaps.
  ControlList(platform::HeapResource()).swap(Controls());
}

} // namespace

void ForgetPage() {
  page = nullptr;
  controls = nullptr;
}

void AtPrintControl(int col, int row, const std::string& text) {
  auto& list = Controls();
  for (ControlEntry& e : list)
    if (e.col == col && e.row == row) {
      if (platform::MaxAvail() < text.size() + 1) {
        errors::RaiseError(217, "[AtPrint/AtPrintControl]");
        return;
      }
      e.text.assign(text);
      return;
    }
  // Room for the entry, its text and the list growing.
  size_t need = sizeof(ControlEntry) * (list.size() + 1) + text.size() + 1;
  if (platform::MaxAvail() < need) {
    errors::RaiseError(217, "[AtPrint/AtPrintControl]");
    return;
  }
  try {
    list.push_back(ControlEntry{col, row, std::pmr::string(text, platform::HeapResource())});
  } catch (const std::bad_alloc&) {
    errors::RaiseError(217, "[AtPrint/AtPrintControl]");
  }
}

void AtPrint(int col, int row, const std::string& text) {
  if (!page) {
    if (platform::MaxAvail() < kPageBytes) {
      errors::RaiseError(217, "[AtPrint]");
      return;
    }
    page = static_cast<char*>(platform::GetMem(kPageBytes));
    std::memset(page, ' ', kPageBytes);
  }
  std::string visible;
  visible.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\0') {
      visible += text[i];
      continue;
    }
    size_t end = text.find('\0', i + 1);
    if (end == std::string::npos) end = text.size();
    // position of the opening character, 1-based: i + 1
    AtPrintControl(col + int(i), row, text.substr(i + 1, end - i - 1));
    i = end;
  }
  if (row < 1 || row > kPageRows) return;
  for (size_t j = 0; j < visible.size(); ++j) {
    long c = long(col) + long(j);
    if (c >= 1 && c <= kPageColumns)
      page[size_t(row - 1) * kPageColumns + size_t(c - 1)] = visible[j];
  }
}

std::function<void(int row)> RowPrinted;

namespace {

int rowsTaken = 0; // rows of the page being sent that the port took whole

void CountRow() {
  ++rowsTaken;
  if (RowPrinted) RowPrinted(rowsTaken);
}

// The channel reports the page's line feeds while the page is being sent.
struct CountingRows {
  CountingRows() {
    rowsTaken = 0;
    LineTaken = CountRow;
  }
  ~CountingRows() { LineTaken = nullptr; }
};

void SendPage() {
  CountingRows counting;
  auto& list = Controls();
  // Row by row, then column; equal keys keep their order.
  std::stable_sort(list.begin(), list.end(), [](const ControlEntry& a, const ControlEntry& b) {
    return a.row * 1000 + a.col < b.row * 1000 + b.col;
  });
  size_t next = 0;
  for (int row = 1; row <= kPageRows; ++row) {
    const char* cells = page + size_t(row - 1) * kPageColumns;
    int len = kPageColumns;
    while (len > 0 && cells[len - 1] == ' ') --len;
    // entries of rows outside the page are never sent
    while (next < list.size() && list[next].row < row) ++next;
    size_t first = next;
    while (next < list.size() && list[next].row == row) ++next;
    if (first == next) {
      PrinterWrite(std::string(cells, size_t(len)));
    } else {
      size_t k = first;
      std::string out;
      for (int col = 1; col <= kPageColumns; ++col) {
        while (k < next && list[k].col < col) ++k;
        if (k < next && list[k].col == col) out.append(list[k].text);
        out += col <= len ? cells[col - 1] : ' ';
      }
      PrinterWrite(out);
    }
    PrinterWrite("\r\n");
  }
  PrinterFlush();
}

} // namespace

void EJECT() {
  if (page) {
    SendPage();
    DiscardPage();
    return;
  }
  bool retried = false;
  for (;;) {
    uint8_t status = platform::WritePrinterPort("\f", 1).status;
    if ((status & 0x38) == 0x10) return; // selected, no I/O error, paper present
    switch (AskNotAvailable(status)) {
    case 'A':
      errors::RaiseError(status, "[EJECT]");
      return;
    case 'R':
      errors::ErrorCode = 0;
      retried = true;
      continue;
    case 'I':
      errors::ErrorCode = 0;
      return;
    default:
      if (!retried) return;
    }
  }
}

} // namespace print
