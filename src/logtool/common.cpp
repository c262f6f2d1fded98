/*
 * Finds the log's directory, builds the table and memo paths under it, and turns failures into
 * stderr lines and exit statuses. ReportEngineError reads the engine's global error state, so it
 * must run before anything resets that state. It converts the engine's texts with Cp437ToUtf8,
 * while Complain prints its message as given.
 */
#include "logtool/common.h"

#include <cstdio>

#include "errors/errors.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace logtool {

std::string DefaultDir() {
  std::string d = platform::GetEnv("TAVO_DIR");
  if (!d.empty()) return d;
  std::string xdg = platform::GetEnv("XDG_DATA_HOME");
  if (!xdg.empty()) return xdg + "/tavo";
  return platform::GetEnv("HOME") + "/.local/share/tavo";
}

void Complain(const std::string& message) {
  std::fprintf(stderr, "tavo-log: %s\n", message.c_str());
}

int ReportEngineError() {
  uint16_t code = errors::ErrorCode;
  std::string message = errors::ErrorMessage;
  // The engine's messages may carry CR LF line breaks; show them as lines.
  std::string shown;
  for (char c : message)
    if (c != '\r') shown += c;
  std::fprintf(stderr, "tavo-log: error %u (%s): %s\n", unsigned(code),
               Cp437ToUtf8(errors::TrimRight(errors::ErrorText(code))).c_str(),
               Cp437ToUtf8(shown).c_str());
  // Exit statuses are 8 bits: a code that does not fit is reported as 1.
  return code == 0 ? 1 : (code <= 255 ? code : 1);
}

std::string Cp437ToUtf8(const std::string& s, bool lineBreaks) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (c == '\n' && lineBreaks) {
      out += '\n';
      continue;
    }
    // NUL, and a byte whose lookup gives 0, becomes a blank, so no NUL cuts the text short when a
    // caller prints it through c_str().
    char32_t u = c == 0 ? U' ' : platform::UnicodeFromCp437(c);
    if (u == 0) u = U' ';
    platform::AppendUtf8(out, u);
  }
  return out;
}

std::string TablePath(const std::string& dir) { return dir + "/TAVO.DBF"; }
std::string MemoPath(const std::string& dir) { return dir + "/TAVO.DBT"; }

// Quotes keep a path with blanks in one piece, since callers may append a word such as READONLY.
std::string UseText(const std::string& path) {
  return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

} // namespace logtool
