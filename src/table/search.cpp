// Search: scans the raw records in chunks of whole records for a text,
// ignoring case (a..z and the code-page 437 letter pairs). The longest word
// of the text drives a Horspool scan; the whole text is compared only at its
// candidates and must lie within one record.
#include <cstring>

#include "errors/errors.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "table/navigate.h"
#include "table/pack.h"
#include "table/slots.h"
#include "table/workarea.h"

namespace table {

namespace {

struct FoldTable {
  uint8_t map[256];
  FoldTable() {
    for (int i = 0; i < 256; ++i) map[i] = uint8_t(i);
    for (int c = 'a'; c <= 'z'; ++c) map[c] = uint8_t(c - 'a' + 'A');
    static const uint8_t pairs[][2] = {{0x84, 0x8E}, {0x94, 0x99}, {0x81, 0x9A}, {0xA4, 0xA5},
                                       {0x82, 0x90}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}};
    for (auto& p : pairs) map[p[0]] = p[1];
  }
};
const FoldTable Fold;

bool EqualFolded(const uint8_t* a, const uint8_t* foldedB, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (Fold.map[a[i]] != foldedB[i]) return false;
  return true;
}

struct Buffer {
  void* p = nullptr;
  ~Buffer() {
    if (p) platform::FreeMem(p);
  }
};

} // namespace

uint8_t FoldCase(uint8_t c) { return Fold.map[c]; }

void Search(const std::string& text, uint8_t& field, bool fromTop) {
  std::string s = text;
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  uint8_t restriction = field;
  field = 0;
  WorkArea* wa = Guard("Search");
  if (!wa) return;
  s = errors::TrimRight(s);
  if (s.empty()) return;
  if (restriction > wa->fieldCount) restriction = 0;

  size_t bufSize = platform::MaxAvail();
  if (bufSize > 65520) bufSize = 65520;
  if (bufSize < 4096) {
    errors::RaiseError(217, "[Search]");
    return;
  }
  const size_t rl = wa->recordLength;
  int32_t first = fromTop ? 1 : wa->recNo + 1;
  if (first < 1) first = 1;
  int64_t records = int64_t(wa->recordCount) - (first - 1);
  if (records <= 0) return;
  uint64_t total = uint64_t(records) * rl;
  if (bufSize > total) bufSize = size_t(total);
  bufSize = bufSize / rl * rl;
  if (bufSize == 0) {
    // A record longer than the scan buffer: scan one record at a time.
    if (platform::MaxAvail() < rl) {
      errors::RaiseError(217, "[Search]");
      return;
    }
    bufSize = rl;
  }
  Buffer buf;
  buf.p = platform::GetMem(bufSize);
  if (!buf.p) {
    errors::RaiseError(217, "[Search]");
    return;
  }
  uint8_t* chunk = static_cast<uint8_t*>(buf.p);
  const int32_t start = wa->recNo;

  // Key word: the longest blank-separated word (the first of equal ones).
  size_t kwPos = 0, kwLen = 0;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    size_t j = s.find(' ', i);
    if (j == std::string::npos) j = s.size();
    if (j - i > kwLen) kwPos = i, kwLen = j - i;
    i = j;
  }
  std::string folded(s.size(), '\0');
  for (size_t i = 0; i < s.size(); ++i) folded[i] = char(Fold.map[uint8_t(s[i])]);
  const uint8_t* pat = reinterpret_cast<const uint8_t*>(folded.data());
  const uint8_t* kw = pat + kwPos;
  size_t skip[256];
  for (size_t& v : skip) v = kwLen;
  for (size_t i = 0; i + 1 < kwLen; ++i) skip[kw[i]] = kwLen - 1 - i;
  const uint8_t last = kw[kwLen - 1];

  uint64_t filePos = uint64_t(wa->headerLength) + uint64_t(first - 1) * rl;
  int32_t chunkFirst = first; // record number of the chunk's first record
  uint64_t left = total;
  while (left > 0) {
    if (Settings.EscapeEnabled && Settings.EscapeEnabled() && errors::KeyWaiting()) {
      if (errors::WaitKey() == 27) return; // abandoned where it stands
      while (errors::KeyWaiting()) errors::WaitKey();
    }
    size_t n = left < bufSize ? size_t(left) : bufSize;
    size_t got = 0;
    uint16_t rc = platform::FileReadAt(wa->file, filePos, chunk, n, &got);
    if (rc != 0 && rc != 100) {
      errors::RaiseError(rc, "File:  " + wa->fileName + " [Search]");
      return;
    }
    got = got / rl * rl;
    if (got == 0) break;
    for (size_t i = kwLen - 1; i < got;) {
      uint8_t c = Fold.map[chunk[i]];
      if (c != last) {
        i += skip[c];
        continue;
      }
      size_t kwStart = i + 1 - kwLen;
      if (EqualFolded(chunk + kwStart, kw, kwLen - 1) && kwStart >= kwPos) {
        size_t occ = kwStart - kwPos;
        size_t recStart = occ / rl * rl;
        if (occ + s.size() <= recStart + rl && EqualFolded(chunk + occ, pat, s.size())) {
          size_t inRec = occ - recStart;
          // The field holding the first character; an occurrence that begins
          // in the deletion flag counts for the first field it reaches.
          uint8_t fno = 0;
          for (int f = 0; f < wa->fieldCount; ++f) {
            const FieldDesc& d = wa->fields[f];
            size_t from = inRec < 1 ? 1 : inRec;
            if (from >= d.offset && from < size_t(d.offset) + d.length) {
              fno = uint8_t(f + 1);
              break;
            }
          }
          if (inRec == 0 && s.size() < 2) fno = 0;
          if (fno != 0 && (restriction == 0 || restriction == fno)) {
            Go(chunkFirst + int32_t(occ / rl));
            if (errors::ErrorCode == 0) field = fno;
            return;
          }
        }
      }
      i += skip[c];
    }
    filePos += got;
    left -= got;
    chunkFirst += int32_t(got / rl);
  }
  if (start >= 1 && start <= wa->recordCount) Go(start);
}

} // namespace table
