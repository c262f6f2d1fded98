/*
 * Moves a contact between logbook::LogRecord and an on-screen form by way of one shared buffer.
 * EntryForm copies the record into the buffer and sets up an input for each value; the caller then
 * runs forms::ReadGets, and StoreEntryForm copies the buffer back into the record. Leaving out
 * that last step loses what was typed, as the next EntryForm fills the buffer from the record
 * again.
 */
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
// Outlives EntryForm because the inputs are given pointers into it and are read only after
// EntryForm has returned.
FormValues Form;

constexpr int kLabelCol = 50;

void Text(int row, const char* label, std::string& value, int width) {
  forms::SayGet(kLabelCol, row, label, forms::StringVar{&value, width}, width, 0);
}

} // namespace

void DrawEntryFrame() { screen::DrawBox(49, 3, 71, 14, 0x84, " Tavo Info "); }

void CopyStationCall() {
  // Cut to kStationCallSize; without an edit text StationCall keeps its old value.
  if (forms::SGEditText) StationCall = forms::SGEditText->substr(0, kStationCallSize);
}

void EntryForm() {
  Form.call = logbook::LogRecord.call.str();
  Form.date = logbook::LogRecord.date.str();
  Form.time = logbook::LogRecord.time.str();
  Form.freq = logbook::LogRecord.freq.str();
  Form.mode = logbook::LogRecord.mode.str();
  Form.number = logbook::LogRecord.number.str();
  Form.name = logbook::LogRecord.name.str();
  Form.qth = logbook::LogRecord.qth.str();
  Form.subd = logbook::LogRecord.subd.value;
  Form.info = logbook::LogRecord.info.get();

  Text(4, "Call: ", Form.call, 11);
  // PICTURE and the SetGet calls name no input: they go with the SayGet before them, so the order
  // here matters.
  forms::PICTURE("@!");
  forms::SetGetValid(CopyStationCall);
  Text(5, "Date: ", Form.date, 10);
  forms::PICTURE("@!");
  forms::SetGetDateCheck();
  Text(6, "Time: ", Form.time, 5);
  forms::PICTURE("@!");
  Text(7, "Freq: ", Form.freq, 6);
  Text(8, "Mode: ", Form.mode, 3);
  Text(9, "Tavo: ", Form.number, 6);
  Text(10, "Name: ", Form.name, 10);
  Text(11, " QTH: ", Form.qth, 15);
  forms::SayGet(kLabelCol, 12, "Subd: ", forms::LogicalVar{&Form.subd}, 1, 0);
  forms::SayGet(kLabelCol, 13, "Info: ", forms::MemoVar{&Form.info}, 0, 0);
  forms::PICTURE("NOSTATUS NORESIZE");
}

void StoreEntryForm() {
  logbook::LogRecord.call.set(Form.call);
  logbook::LogRecord.date.set(Form.date);
  logbook::LogRecord.time.set(Form.time);
  logbook::LogRecord.freq.set(Form.freq);
  logbook::LogRecord.mode.set(Form.mode);
  logbook::LogRecord.number.set(Form.number);
  logbook::LogRecord.name.set(Form.name);
  logbook::LogRecord.qth.set(Form.qth);
  logbook::LogRecord.subd.set(Form.subd != 0);
  logbook::LogRecord.info.set(Form.info);
}

} // namespace app
