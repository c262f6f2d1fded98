// The shared error state and RaiseError.
#include "errors/errors.h"

namespace errors {

uint16_t ErrorCode = 0;
CountedString ErrorMessage;
bool HaltOnError = true;
bool WaitAfterError = false;
uint8_t DateFormat = 0;
uint8_t Country = 0;

void RaiseError(uint16_t code, const CountedString& message) {
  ErrorCode = code;
  ErrorMessage = message.substr(0, 255);
  if (HaltOnError) ReportError();
}

} // namespace errors
