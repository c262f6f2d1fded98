#include "app/settings.h"

namespace app {

std::string StationCall(11, ' ');

const std::string SwapFile1 = "SWAP1.SWP";
const std::string SwapFile2 = "SWAP2.SWP";

} // namespace app
