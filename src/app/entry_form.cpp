#include "app/entry_form.h"

#include "log/open.h"
#include "app/settings.h"
#include "forms/forms.h"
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
  F.call = Log.call.str();
  F.date = Log.date.str();
  F.time = Log.time.str();
  F.freq = Log.freq.str();
  F.mode = Log.mode.str();
  F.number = Log.number.str();
  F.name = Log.name.str();
  F.qth = Log.qth.str();
  F.subd = Log.subd.value;
  F.info = Log.info.get();

  Text(4, "Call: ", F.call, 11);
  forms::PICTURE("@!");
  forms::SetGetValid(CopyStationCall);
  Text(5, "Date: ", F.date, 10);
  forms::PICTURE("@!");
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
  Log.call.set(F.call);
  Log.date.set(F.date);
  Log.time.set(F.time);
  Log.freq.set(F.freq);
  Log.mode.set(F.mode);
  Log.number.set(F.number);
  Log.name.set(F.name);
  Log.qth.set(F.qth);
  Log.subd.set(F.subd != 0);
  Log.info.set(F.info);
}

} // namespace app
