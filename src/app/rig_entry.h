// The radio's frequency and mode in a new contact (TAVO_RIG).
#pragma once

namespace app {

// Puts the rig's frequency and mode into the record buffer's Freq and Mode;
// without a rig, or when it cannot tell, they stay as they are. The first
// failure of the run is shown on the message row until ClearRigNote.
void FillFromRig();
// Puts back what the message row held under the failure, if one is shown.
void ClearRigNote();

} // namespace app
