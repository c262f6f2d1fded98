// Navigation and update of the current work area, in physical order or, when
// the index engine has an index open, in the controlling index's order.
#pragma once
#include <cstdint>

namespace table {

void GoTop();
void GoBottom();
void Skip(int32_t n);
void Go(int32_t n);
bool dEOF();
bool dBOF();
int32_t RecNo();
int32_t RecCount();
void Append();
void Replace();
void DeleteRec();
void RecallRec();
bool Deleted();
// Plain positioning for the index engine: no index call is made.
void GotoRecord(int32_t n);
// Whether the current record may be shown; no record is hidden here.
bool RecordVisible();

} // namespace table
