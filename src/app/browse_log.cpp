// Browse: the log's table as a full-screen grid, over a saved screen.
#include "app/commands.h"
#include "browse/browse.h"
#include "screen/draw.h"
#include "screen/windows.h"
#include "table/table.h"

namespace app {

void BrowseLog() {
  // A failed look-up leaves the log at its end, where Browse shows nothing.
  if (table::dEOF()) table::GoTop();
  screen::PushWindow(1, 1, 80, screen::ViewRows());
  browse::Browse(" ");
  screen::PopWindow();
}

} // namespace app
