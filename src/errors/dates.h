// Date texts in the country's format.
#pragma once
#include <cstdint>
#include <string>

namespace errors {

extern bool FourDigitYears; // initial off
void TwoDigitYears();

std::string TodayText();
std::string DateFrom(int16_t year, int16_t month, int16_t day);
std::string DateToCountry(const std::string& internal);
bool IsLeapYear(int year);
std::string ZeroFill(const std::string& s);
int CenturyBase();
void SyncBiosClock();

} // namespace errors
