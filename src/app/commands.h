// The log's commands reached from the main menu.
#pragma once

namespace app {

// Opens the log's files (logbook::OpenLogFiles) and sets the colours and
// editor settings; run at the start of every MainMenu.
void OpenLog();

void EnterContacts();
void FindByNumber();
void FindByCall();
void PackLog();
void SubmitList();
void PrintLog();
void BrowseLog();

} // namespace app
