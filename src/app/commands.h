// The log's commands reached from the main menu.
#pragma once

namespace app {

void EnterContacts();
void FindByNumber();
void FindByCall();
void PackLog();
void SubmitList();
void PrintLog();
void BrowseLog();

} // namespace app
