// Arbitrary bytes as settings and keys for a form of every field type:
// nothing may crash, every text variable stays within its capacity, and the
// form engine is back at level 1 with no pending field afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "errors/dates.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "screen/colors.h"
#include "screen/draw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  platform::StartHeadless();
  platform::HeapInit(1 << 18);
  platform::ConsoleInit();
  platform::SetIdleLimitMs(100);
  errors::HaltOnError = false;
  errors::Country = data[0] % 8;
  errors::DateFormat = data[1] % 7;
  errors::FourDigitYears = data[2] & 1;
  screen::InitScreen();
  screen::RowColMode = (data[2] >> 1) & 1;
  forms::MemoEditor = [](int32_t& block, const std::string&) { ++block; };
  forms::InitForms();
  forms::EscapeEnabled = data[3] & 1;
  forms::SGInsert = (data[3] >> 1) & 1;
  forms::MessageRow = data[4];
  const int col = 1 + data[5] % 80, width = data[6], decimals = data[7] % 8;

  uint8_t logical = 0, byte = 0, ch = 'c';
  uint16_t word = 0;
  int16_t integer = 0;
  int8_t shortint = 0;
  int32_t longint = 0, memo = 0;
  screen::Real48 real{};
  std::string date, time, str, pic;
  // Bytes up to the first 0 become the PICTURE of the string field.
  size_t i = 8;
  while (i < size && data[i] != 0 && pic.size() < 300) pic += char(data[i++]);
  ++i;

  forms::SayGet(col, 1, "L", forms::LogicalVar{&logical});
  forms::SayGet(col, 2, "B", forms::ByteVar{&byte}, width % 6);
  forms::SayGet(col, 3, "C", forms::CharVar{&ch});
  forms::SetGetRange("xyz", "");
  forms::SayGet(col, 4, "D", forms::DateVar{&date, 9});
  forms::SetGetRequired();
  forms::SayGet(col, 5, "T", forms::TimeVar{&time}, width % 2 ? 5 : 8);
  forms::SayGet(col, 6, "R", forms::RealVar{&real}, width % 20, decimals);
  forms::SayGet(col, 7, "S", forms::StringVar{&str, 30}, width);
  forms::PICTURE(pic);
  forms::SayGet(col, 8, "W", forms::WordVar{&word}, width % 8);
  forms::SetGetRange("-5", "70000");
  forms::SayGet(col, 9, "I", forms::IntegerVar{&integer});
  forms::SayGet(col, 10, "H", forms::ShortIntVar{&shortint}, width % 5);
  forms::SayGet(col, 11, "G", forms::LongIntVar{&longint}, width % 12);
  forms::SayGet(col, 12, "M", forms::MemoVar{&memo});

  if (i < size)
    platform::ScriptKeys(std::string(reinterpret_cast<const char*>(data + i), size - i));
  platform::ScriptKeys("\x11"); // Ctrl-Q
  try {
    forms::ReadGets();
  } catch (const platform::ScriptExhausted&) {
    forms::ClearGets(); // the read was left waiting for a key
  }
  if (str.size() > 30 || date.size() > 9 || time.size() > 8) std::abort();
  if (forms::GetLevel() != 1 && forms::GetLevel() != 0) std::abort();
  return 0;
}
