// The application's compiled-in settings.
#pragma once
#include <cstdint>
#include <string>

namespace app {

// The station callsign (at most 12 characters): the default answer of the
// callsign questions, set by the entry form's Call field, blanked by the
// main menu after every choice. Ships blank.
extern std::string StationCall;
constexpr int kStationCallSize = 12;

// Handed to the resident manager.
extern const std::string SwapFile1; // "SWAP1.SWP"
extern const std::string SwapFile2; // "SWAP2.SWP"

// Alt (shift bit 0x08) with the scan code of Tab (0x0F).
constexpr uint16_t kHotKey = 0x080F;

} // namespace app
