// tavo-log reindex: repairs the table's header, rebuilds tavo.ind and
// tavc.ind from the table with the log's key makers, then checks the log.
#include <cstdio>

#include "errors/errors.h"
#include "index/index.h"
#include "log/keys.h"
#include "log/open.h"
#include "logtool/check.h"
#include "logtool/common.h"
#include "logtool/reindex_check.h"
#include "table/table.h"

namespace logtool {

int RunReindex(const Args& args) {
  if (!args.rest.empty()) {
    Complain("reindex takes no arguments");
    return 2;
  }
  errors::ErrorCode = 0;
  const std::string use = UseText(TablePath(args.dir));
  table::Use(use, nullptr, 0);
  if (errors::ErrorCode != 0) return ReportEngineError();
  // Keys taken at the log's offsets from another table would build indexes
  // that look sound and answer wrongly.
  if (std::vector<std::string> layout = LayoutProblems(TablePath(args.dir)); !layout.empty()) {
    for (const std::string& p : layout) Complain(Cp437ToUtf8(p));
    Complain("the indexes were not rebuilt");
    table::CloseDatabases();
    return 1;
  }
  // A pack cut off is finished, and a kill before close can leave the
  // header's count, the end-of-file byte and the memo header of an older
  // state: they are rewritten from what is on the disk first.
  logbook::RepairLogFiles(use, nullptr, 0);
  if (errors::ErrorCode != 0) {
    int status = ReportEngineError();
    table::CloseDatabases();
    return status;
  }
  ndx::InitIndex();
  ndx::MakeIndex(logbook::NumberKey, args.dir + "/tavo.ind");
  if (errors::ErrorCode == 0) ndx::MakeIndex(logbook::CallKey, args.dir + "/tavc.ind");
  if (errors::ErrorCode != 0) {
    int status = ReportEngineError();
    table::CloseDatabases();
    return status;
  }
  table::CloseDatabases();
  // The full check holds every record's key; it runs only to name what the
  // streaming check found wrong.
  std::vector<std::string> problems;
  if (!RebuiltLogSound(args.dir)) problems = CheckLog(args.dir);
  for (const std::string& p : problems) std::printf("%s\n", Cp437ToUtf8(p).c_str());
  return problems.empty() ? 0 : 1;
}

} // namespace logtool
