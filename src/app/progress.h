// Progress of a long command on the message row (records done of all).
#pragma once
#include <cstdint>
#include <string>

namespace app {

// Saves the message row; "what" names the work ("Printing", "Packing").
void BeginProgress(const std::string& what);
// Draws " what done of all " at most every 100 ms (the first call at once).
void ShowProgress(int32_t done, int32_t all);
// Gives the message row back.
void EndProgress();

} // namespace app
