#include "app/settings.h"

#include "platform/process.h"

namespace app {

std::string StationCall(11, ' ');
std::string DataDir() {
  std::string dir = platform::GetEnv("TAVO_DIR");
  if (!dir.empty()) return dir;
  std::string xdg = platform::GetEnv("XDG_DATA_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/tavo";
  std::string home = platform::GetEnv("HOME");
  return (home.empty() ? std::string(".") : home) + "/.local/share/tavo";
}

const std::string SwapFile1 = "SWAP1.SWP";
const std::string SwapFile2 = "SWAP2.SWP";

} // namespace app
