// The browse command is not built yet: it returns at once, so the main menu
// is drawn again.
#include "app/commands.h"

namespace app {

void BrowseLog() {}

} // namespace app
