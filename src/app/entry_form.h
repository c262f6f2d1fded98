// The contact form over the log's record buffer.
#pragma once

namespace app {

// The form's frame: double sides with a shadow, " Tavo Info ".
void DrawEntryFrame();
// Declares the ten fields of the contact form on the current form level,
// over copies of the record buffer's fields (the form engine edits text
// variables, the buffer holds counted strings).
void EntryForm();
// Puts the values of the form read last back into the record buffer.
void StoreEntryForm();
// The Call field's exit hook: its edit text becomes StationCall.
void CopyStationCall();

} // namespace app
