// String helpers over counted strings (CP437 bytes, at most 255).
#pragma once
#include <cstdint>
#include <string>

namespace screen {

uint8_t UpCaseChar(uint8_t c);               // a-z and the eight CP437 pairs
std::string UpperCase(const std::string& s); // Country 5: 0xE1 becomes "SS"
std::string& LowerCase(std::string& s);      // in place; returns s
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
std::string Spaces(int n); // empty for n <= 0, at most 255
// The number in decimal, blanks before it up to width (never cut).
std::string RightAligned(long n, size_t width);
std::string Replicate(char c, int n);
int CountChar(char c, const std::string& s);
int NthPos(int n, char c, const std::string& s); // 1-based; 0 if fewer
// A directory search with attributes read-only, hidden, system, archive.
bool FileExists(const std::string& path);
// Writes the message (if any) to the console, reads one whole key and drops
// any keys still waiting.
void PauseKey(const std::string& message);

} // namespace screen
