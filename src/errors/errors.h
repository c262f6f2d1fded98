// The shared error state, the table of error texts and the fatal report.
#pragma once
#include <cstdint>
#include <string>

namespace errors {

// Text values are counted strings: CP437 bytes, at most 255 of them.
using CountedString = std::string;

extern uint16_t ErrorCode;         // 0 = none
extern CountedString ErrorMessage; // the raiser's message; LF starts a new line
extern bool HaltOnError;           // on: raising runs the fatal report
extern bool WaitAfterError;        // on: the report waits for a key
extern uint8_t DateFormat;         // set at start-up from the country
extern uint8_t Country;

// Records the error; with HaltOnError on runs ReportError, which ends the
// program with the code as exit status.
void RaiseError(uint16_t code, const CountedString& message);
void ReportError();
CountedString ErrorText(uint16_t code);
void InitErrorsAndCountry();
// The country step alone: DOS country code (from the locale) and the
// COUNTRY override give the setting stored in Country and DateFormat.
uint8_t CountrySetting(int dosCountry, const std::string& countryEnv, bool envPresent);
int DosCountryFromLocale();

CountedString TrimRight(const CountedString& s);
CountedString CenturyDigits();
int LastPos(char c, const CountedString& s);
CountedString DefaultExtension(const CountedString& name, const CountedString& ext);
bool KeyWaiting();
uint8_t WaitKey();

} // namespace errors
