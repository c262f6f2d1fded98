#include "app/entry_form.h"

#include "app/settings.h"
#include "forms/forms.h"
#include "log/open.h"
#include "screen/draw.h"

namespace app {

namespace {

struct FormValues {
  std::string call, date, time, freq, mode, number, name, qth;
  uint8_t subd = 0;
  int32_t info = 0;
};
FormValues F;

constexpr int kLabelCol = 50;

void Text(int row, const char* label, std::string& value, int width) {
  forms::SayGet(kLabelCol, row, label, forms::StringVar{&value, width}, width, 0);
}

} // namespace

void DrawEntryFrame() { screen::DrawBox(49, 3, 71, 14, 0x84, " Tavo Info "); }

void CopyStationCall() {
  if (forms::SGEditText) StationCall = forms::SGEditText->substr(0, kStationCallSize);
}

void EntryForm() {
  F.call = logbook::LogRecord.call.str();
  F.date = logbook::LogRecord.date.str();
  F.time = logbook::LogRecord.time.str();
  F.freq = logbook::LogRecord.freq.str();
  F.mode = logbook::LogRecord.mode.str();
  F.number = logbook::LogRecord.number.str();
  F.name = logbook::LogRecord.name.str();
  F.qth = logbook::LogRecord.qth.str();
  F.subd = logbook::LogRecord.subd.value;
  F.info = logbook::LogRecord.info.get();

  Text(4, "Call: ", F.call, 11);
  forms::PICTURE("@!");
  forms::SetGetValid(CopyStationCall);
  Text(5, "Date: ", F.date, 10);
  forms::PICTURE("@!");
  forms::SetGetDateCheck();
  Text(6, "Time: ", F.time, 5);
  forms::PICTURE("@!");
  Text(7, "Freq: ", F.freq, 6);
  Text(8, "Mode: ", F.mode, 3);
  Text(9, "Tavo: ", F.number, 6);
  Text(10, "Name: ", F.name, 10);
  Text(11, " QTH: ", F.qth, 15);
  forms::SayGet(kLabelCol, 12, "Subd: ", forms::LogicalVar{&F.subd}, 1, 0);
  forms::SayGet(kLabelCol, 13, "Info: ", forms::MemoVar{&F.info}, 0, 0);
  forms::PICTURE("NOSTATUS NORESIZE");
}

void StoreEntryForm() {
  logbook::LogRecord.call.set(F.call);
  logbook::LogRecord.date.set(F.date);
  logbook::LogRecord.time.set(F.time);
  logbook::LogRecord.freq.set(F.freq);
  logbook::LogRecord.mode.set(F.mode);
  logbook::LogRecord.number.set(F.number);
  logbook::LogRecord.name.set(F.name);
  logbook::LogRecord.qth.set(F.qth);
  logbook::LogRecord.subd.set(F.subd != 0);
  logbook::LogRecord.info.set(F.info);
}

} // namespace app
