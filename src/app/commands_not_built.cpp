// The log's commands are not built yet: each returns at once, so the main
// menu is drawn again. Each definition moves to its own file when built.
#include "app/commands.h"

namespace app {

void OpenLog() {}
void EnterContacts() {}
void FindByNumber() {}
void FindByCall() {}
void PackLog() {}
void SubmitList() {}
void PrintLog() {}

} // namespace app
