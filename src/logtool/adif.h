// tavo-log adif-export and adif-import, and what both need of the log.
#pragma once
#include <cstdint>
#include <string>

#include "adif/adif.h"
#include "log/layout.h"
#include "logtool/common.h"
#include "table/workarea.h"

namespace logtool {

int RunAdifExport(const Args& args);
int RunAdifImport(const Args& args);

// Opens TAVO.DBF of dir in the current work area over buffer, with its memo
// file; false (the problem reported on stderr) when it fails or the table's
// fields are not the log's. status gets the exit status for the failure.
// A writer (writer true) finishes a cut-off pack and repairs the headers
// first; otherwise the files are opened for reading only.
bool OpenLogForAdif(const std::string& dir, logbook::LogBuffer& buffer, int& status, bool writer);

// The stored texts of the current record (its file record), memo lines
// included when withInfo is set; false with the engine error set when the
// memo cannot be read.
bool StoredContact(const table::WorkArea& wa, bool withInfo, adif::Contact& c);

// "N records, P%" on stderr while more than a few thousand records go
// through, at most ten times a second, erased at the end; only when on
// (stderr is a terminal and --quiet was not given).
struct Progress {
  bool on = false;
  uint64_t total = 0; // what done counts toward 100%
  uint64_t lastMs = 0;
  bool shown = false;
  void Show(long records, uint64_t done);
  void Erase();
};

} // namespace logtool
