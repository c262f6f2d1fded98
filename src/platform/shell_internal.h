// What the shell's files share inside the platform layer: the scanner of
// the shell's output (shell_scan.cpp), the screen model (shell_model.cpp)
// and the pseudo-terminal (shell.cpp).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace platform {

inline constexpr int kGround = 0, kEsc = 1, kEscInter = 2, kCsi = 3, kString = 4, kStringEsc = 5;
inline constexpr int kMouseNumbers[] = {1000, 1002, 1003, 1005, 1006, 1015};
inline constexpr size_t kParamsKept = 1024;

// The numbers of a parameter string, split at ';' (subparameters after ':'
// stay with their group); an empty group is -1.
struct Group {
  long n = -1;
  std::string text; // the whole group, subparameters included
  std::vector<long> sub;
};
std::vector<Group> Groups(const std::string& params, size_t from);

// One byte of output through the scanner; `at` is its offset in the piece.
void Scan(OutputScan& s, unsigned char b, long at);
void ScanBytes(OutputScan& s, const char* p, size_t from, size_t to);
// The same for bytes known to be text only (no control but CR, LF and
// tab), and for one whole SGR: in ground before and after, faster.
void ScanPlain(OutputScan& s, const char* p, size_t from, size_t to);
void ScanSgr(OutputScan& s, const char* p, size_t from, size_t to);

// The font number that carries dim, concealed and overline in the model's
// cells (libvterm keeps none of the three).
inline int ModelFont(const OutputScan& s) {
  return (s.dim ? 1 : 0) | (s.conceal ? 2 : 0) | (s.overline ? 4 : 0);
}

// A new screen model of the shell's size.
void NewModel(Shell& sh);
// Output to the model; skip lets it skip lines that scroll away unseen.
void FeedModel(Shell& sh, const char* p, size_t n, bool skip);

namespace detail {
// Reaps the processes of other sessions that became our children when
// their parents ended (after a SIGCHLD; cheap otherwise).
void ReapAdopted(const Shell& sh);
} // namespace detail

} // namespace platform
