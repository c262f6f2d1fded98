// The log's key makers: the Ten-Ten number for tavo.ind and the callsign for
// tavc.ind, upper-cased, at their full width, from the record buffer of the
// current work area (the log's 80-byte buffer: deletion flag, date (11),
// time (6), callsign (12), frequency (7), mode (4), number (7), ...).
#pragma once
#include <string>

namespace logbook {

constexpr int NumberKeyLength = 6;
constexpr int CallKeyLength = 11;

std::string NumberKey(); // LogNumber, 6 characters
std::string CallKey();   // LogCall, 11 characters

} // namespace logbook
