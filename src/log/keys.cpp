// The key makers read the counted strings straight from the buffer of the
// current work area, so they serve the application's static record as well
// as a buffer the table engine allocated (tavo-log).
#include "log/keys.h"

#include <cstddef>

#include "log/layout.h"

#include "screen/strings.h"
#include "table/workarea.h"

namespace logbook {

namespace {

constexpr size_t CallOffset = offsetof(LogBuffer, call);
constexpr size_t NumberOffset = offsetof(LogBuffer, number);
static_assert(decltype(LogBuffer::call)::capacity == CallKeyLength);
static_assert(decltype(LogBuffer::number)::capacity == NumberKeyLength);

// The field's characters blank-padded to its width and upper-cased; the key
// keeps that width even where upper-casing would lengthen it.
std::string FieldKey(size_t offset, size_t width) {
  std::string text;
  table::WorkArea* wa = table::Current();
  if (wa && wa->buffer && wa->bufferSize >= offset + 1 + width) {
    const uint8_t* p = static_cast<const uint8_t*>(wa->buffer) + offset;
    size_t len = p[0] < width ? p[0] : width;
    text.assign(reinterpret_cast<const char*>(p + 1), len);
  }
  text.resize(width, ' ');
  std::string key = screen::UpperCase(text);
  key.resize(width, ' ');
  return key;
}

} // namespace

std::string NumberKey() { return FieldKey(NumberOffset, NumberKeyLength); }
std::string CallKey() { return FieldKey(CallOffset, CallKeyLength); }

} // namespace logbook
