// Going resident, swapping the arena through its two files, and the pop-up
// run with its failures, headless.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "errors/errors.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "resident/install.h"
#include "resident/kernel.h"
#include "resident/popup.h"
#include "resident/swap.h"

namespace fs = std::filesystem;
using namespace resident;

namespace {

// In paragraphs of 16 bytes, the unit of the resident calls, this is 262144 / 16 = 16384.
constexpr size_t kArena = 256 * 1024;

int popups = 0;
std::string seenInPopup; // the arena's first bytes as the procedure saw them
// Points into the arena at an address that stays valid while the pages are given back, so the
// tests can read through it before, during and after a swap.
uint8_t* block = nullptr;

void CountingProc() {
  ++popups;
  seenInPopup.assign(reinterpret_cast<char*>(block), 8);
}
void FailingProc() { errors::RaiseError(2, "Failure to open TAVO.DBF [OpenDbf]"); }
// Going resident succeeded: the loop is not run headless.
struct StayedResident {};
void Stay() { throw StayedResident{}; }
// GoResident returns only when it refuses, so a plain return is the failure here and the exception
// from Stay is the success. A HaltException is not caught and fails the test.
void GoResidentOk(uint32_t paragraphs, bool swap) {
  try {
    GoResident(paragraphs, 0, "SWAP1.SWP", "SWAP2.SWP", swap);
    ADD_FAILURE() << "refused";
  } catch (const StayedResident&) {
  }
}

// symlink_status does not follow links, so even a dangling link counts as something left behind.
bool Exists(const std::string& p) { return fs::exists(fs::symlink_status(p)); }
// The mask drops the file type and keeps the permission bits. st starts zeroed, so a missing path
// gives 0 and matches none of the expected modes.
unsigned Mode(const std::string& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

struct ResidentTest : ::testing::Test {
  std::string runtime;
  // Rebuilds the process-wide state that tests change: the hot-key table, the disk functions, the
  // stay hook and the pop-up frame. The heap has to exist before GetMem, and the runtime directory
  // before anything goes resident.
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "tavo-resident-XXXXXX").string();
    runtime = ::mkdtemp(t.data());
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    platform::StartHeadless();
    platform::ResetExitProcs();
    platform::HeapInit(kArena);
    KernelReset();
    // Tests replace single entries with failing or recording functions, so all three are set back
    // to the real ones.
    SwapDisk = {platform::FileWriteAt, platform::FileReadAt, platform::FreeSpace};
    StayResident = Stay;
    Frame = PopupFrame{};
    popups = 0;
    // 100000 bytes are 6250 paragraphs, which puts a known lower bound under MemoryInUse().
    block = static_cast<uint8_t*>(platform::GetMem(100000));
    std::memcpy(block, "PROGRAM!", 8);
  }
  void TearDown() override {
    // Unloading comes before the directory is removed, while its files are still in place. Tests
    // whose swap was refused or already unloaded pass here too, so the call has to accept that
    // state.
    SwapUnload();
    fs::remove_all(runtime);
  }
  // The hot key is defined and enabled before going resident, because GoResident does not return
  // on success. 0x080F holds the shift mask 0x08 in its high byte and scan code 15 in its low
  // byte, which is why the tests press it as KernelKey(15, 0x08).
  void GoSwapped() {
    ASSERT_TRUE(DefineHotKey(0x080F, CountingProc, nullptr));
    EnablePopups();
    GoResidentOk(MemoryAllocated(), true);
    ASSERT_TRUE(Swap.on);
  }
};

} // namespace

TEST_F(ResidentTest, MemoryFiguresAndSizeRefusals) {
  const uint32_t inUse = MemoryInUse();
  EXPECT_GE(inUse * 16, 100000u);
  EXPECT_EQ(MemoryAllocated(), kArena / 16);
  // One paragraph below what is in use would cut off live data, and 16385 is one more than the
  // arena has. A refusal returns; an acceptance would throw out of the test.
  for (uint32_t paragraphs : {inUse - 1, MemoryAllocated() + 1}) {
    GoResident(paragraphs, 0, "SWAP1.SWP", "SWAP2.SWP", true);
    EXPECT_FALSE(Swap.on) << paragraphs;
  }
  EXPECT_TRUE(fs::is_empty(runtime)); // nothing made for a refusal
  // a smaller image limits the heap to it
  GoResidentOk(inUse + 800, false);
  // The image ends 800 paragraphs above the memory in use, so no free block can exceed 800 * 16 =
  // 12800 bytes.
  EXPECT_LE(platform::MaxAvail(), 800u * 16);
}

TEST_F(ResidentTest, ExchangeFileSequence) {
  GoSwapped();
  // A copy, because the path is checked again after SwapUnload.
  const std::string dir = Swap.dir;
  EXPECT_EQ(fs::path(dir).parent_path(), fs::path(runtime));
  EXPECT_EQ(Mode(dir), 0700u);
  EXPECT_EQ(Mode(Swap.file1), 0600u);
  EXPECT_FALSE(Exists(Swap.file2));
  EXPECT_EQ(fs::file_size(Swap.file1), kArena);
  EXPECT_EQ(std::memcmp(block, "\0\0\0\0\0\0\0\0", 8), 0); // pages given back while idle

  // the second file exists only during an exchange, and the message shows
  static bool secondSeen;
  // Static, since a lambda that becomes a plain function pointer cannot capture locals.
  static std::string row;
  secondSeen = false;
  // Looks at the disk and the screen in the middle of the exchange, then does the real read. Each
  // read overwrites both values, so the checks below see the last one.
  SwapDisk.readAt = [](platform::File& f, uint64_t pos, void* buf, size_t n, size_t* moved) {
    secondSeen = fs::exists(Swap.file2);
    row = platform::RowText(24);
    return platform::FileReadAt(f, pos, buf, n, moved);
  };
  ASSERT_TRUE(KernelKey(15, 0x08));
  // KernelPopupDue gives the slot number counted from 1, and 0 when nothing is due; RunPopup takes
  // that number.
  RunPopup(KernelPopupDue());
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(seenInPopup, "PROGRAM!");
  EXPECT_TRUE(secondSeen);
  EXPECT_EQ(row.substr(0, 16), "  Swapping in...");
  EXPECT_FALSE(Exists(Swap.file2));
  EXPECT_EQ(std::memcmp(block, "\0\0\0\0\0\0\0\0", 8), 0); // out again
  // the first file holds the program's image until the next pop-up
  std::string image(kArena, '\0');
  FILE* f = std::fopen(Swap.file1.c_str(), "rb");
  ASSERT_TRUE(f);
  ASSERT_EQ(std::fread(image.data(), 1, image.size(), f), image.size());
  std::fclose(f);
  // The file is a byte-for-byte image from the heap base, so the block's distance from the base is
  // also its position in the file.
  EXPECT_EQ(image.substr(size_t(block - static_cast<uint8_t*>(platform::HeapBase())), 8),
            "PROGRAM!");
  EXPECT_EQ(platform::RowText(24), std::string(80, ' ')); // the row is put back
  SwapUnload();
  EXPECT_FALSE(Exists(dir));
  EXPECT_EQ(std::memcmp(block, "PROGRAM!", 8), 0); // unloading brings the image back
}

TEST_F(ResidentTest, FirstCopyFailuresEndWithStatus1) {
  using WriteAt = uint16_t (*)(platform::File&, uint64_t, const void*, size_t, size_t*);
  // The two ways a write can fail: success reported with too few bytes moved, and an error code. A
  // check of the return value alone would miss the first.
  const WriteAt failures[] = {
      [](platform::File&, uint64_t, const void*, size_t n, size_t* moved) -> uint16_t {
        *moved = n / 2; // short write
        return 0;
      },
      [](platform::File&, uint64_t, const void*, size_t, size_t* moved) -> uint16_t {
        *moved = 0; // disk full
        return 101;
      },
  };
  for (WriteAt w : failures) {
    // Run again by hand for each case: scan code 15 would still be taken from the previous round
    // and DefineHotKey would refuse it. It must come before the next line, because it restores the
    // real writeAt.
    SetUp();
    SwapDisk.writeAt = w;
    ASSERT_TRUE(DefineHotKey(0x080F, CountingProc, nullptr));
    try {
      GoResident(MemoryAllocated(), 0, "SWAP1.SWP", "SWAP2.SWP", true);
      FAIL() << "went resident";
    } catch (const platform::HaltException& h) {
      EXPECT_EQ(h.code, 1);
    }
    EXPECT_EQ(platform::RowText(0).substr(0, 50), kSwapSetupFailed);
    EXPECT_TRUE(fs::is_empty(runtime)); // no file, no directory left
  }
}

TEST_F(ResidentTest, TooLittleFreeSpaceRefuses) {
  SwapDisk.freeSpace = [](const std::string&, uint64_t& bytes) -> uint16_t {
    // The free space must be more than 2 * 262144 = 524288 bytes. This refusal comes before
    // anything is created and returns to the caller, while a failed first copy halts.
    bytes = 2 * kArena; // exactly twice is not enough
    return 0;
  };
  ASSERT_TRUE(DefineHotKey(0x080F, CountingProc, nullptr));
  GoResident(MemoryAllocated(), 0, "SWAP1.SWP", "SWAP2.SWP", true);
  EXPECT_FALSE(Swap.on);
  EXPECT_TRUE(fs::is_empty(runtime));
  EXPECT_EQ(std::memcmp(block, "PROGRAM!", 8), 0);
  // the reason names the directory
  EXPECT_NE(SwapSetupFailure.find("not enough free space"), std::string::npos) << SwapSetupFailure;
  EXPECT_NE(SwapSetupFailure.find(runtime), std::string::npos) << SwapSetupFailure;
}

TEST_F(ResidentTest, DeletedSwapFileRingsOnceWithoutPopup) {
  GoSwapped();
  fs::remove(Swap.file1);
  const size_t bells = platform::BellsRung();
  ASSERT_TRUE(KernelKey(15, 0x08));
  RunPopup(KernelPopupDue());
  EXPECT_EQ(platform::BellsRung(), bells + 1);
  EXPECT_EQ(popups, 0);
  // The request is closed as after a finished pop-up, so a later press is accepted again.
  EXPECT_TRUE(Kernel.ready);
  EXPECT_FALSE(Kernel.slots[0].active);
}

TEST_F(ResidentTest, FatalErrorInPopupUnloadsAndLeavesTheRunGoing) {
  ASSERT_TRUE(DefineHotKey(0x080F, FailingProc, nullptr));
  EnablePopups();
  GoResidentOk(MemoryAllocated(), true);
  const std::string dir = Swap.dir;
  static int left;
  left = 0;
  // Counts how often the pop-up's frame is left; the error path must do it exactly once.
  Frame.leave = [] { ++left; };
  platform::ScriptPause(500); // the report drops keys typed ahead, then waits
  platform::ScriptKeys("x");
  ASSERT_TRUE(KernelKey(15, 0x08));
  RunPopup(KernelPopupDue()); // returns: the shell goes on
  // The scripted key is used up, which shows that the report waited for it.
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(platform::RowText(1).substr(0, 15), "Program halted.");
  EXPECT_TRUE(Kernel.popupsOff);
  EXPECT_FALSE(Exists(dir));
  // the hot key now asks for the notice of why nothing pops up
  EXPECT_NE(Kernel.offAfterError, 0);
  EXPECT_FALSE(Kernel.noticeDue);
  EXPECT_TRUE(KernelKey(15, 0x08));
  EXPECT_TRUE(Kernel.noticeDue);
  EXPECT_EQ(KernelPopupDue(), 0);
}

TEST_F(ResidentTest, FailedExchangeShowsTheFatalMessageAndUnloads) {
  GoSwapped();
  const std::string dir = Swap.dir;
  // The read fails once the exchange is under way, so the procedure must not run and pop-ups end
  // for good. A swap file found missing beforehand only rings the bell.
  SwapDisk.readAt = [](platform::File&, uint64_t, void*, size_t, size_t* moved) -> uint16_t {
    *moved = 0;
    return 100;
  };
  platform::ScriptKeys("x");
  ASSERT_TRUE(KernelKey(15, 0x08));
  RunPopup(KernelPopupDue());
  EXPECT_EQ(popups, 0);
  EXPECT_TRUE(Kernel.popupsOff);
  EXPECT_FALSE(Exists(dir));
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
}

// The high byte is the mask, 0x04 for Ctrl and 0x08 for Alt, and the low byte the scan code:
// Ctrl+Alt+T is 0x0C00 + 0x14 = 0x0C14. Names are read in either case and shown in capitals with
// hyphens.
TEST(HotKeyNames, NamesAndRefusals) {
  struct {
    const char* name;
    uint16_t key;
    const char* shown;
  } good[] = {{"Alt+Tab", 0x080F, "ALT-TAB"},      {"alt+t", 0x0814, "ALT-T"},
              {"Ctrl+]", 0x041B, "CTRL-]"},        {"Alt+F10", 0x0844, "ALT-F10"},
              {"Ctrl+A", 0x041E, "CTRL-A"},        {"Ctrl+F5", 0x043F, "CTRL-F5"},
              {"Ctrl+Alt+T", 0x0C14, "CTRL-ALT-T"}};
  for (const auto& g : good) {
    uint16_t key = 0;
    std::string shown;
    ASSERT_TRUE(HotKeyFromName(g.name, key, shown)) << g.name;
    EXPECT_EQ(key, g.key) << g.name;
    EXPECT_EQ(shown, g.shown);
  }
  // and the keys no terminal sends as a sequence of their own
  for (const char* bad :
       {"",         "T",          "Shift+Tab",  "Alt+Foo",        "Hyper+T",  "Alt+F13",
        "Alt+",     "Ctrl+I",     "Ctrl+M",     "Ctrl+J",         "Ctrl+H",   "Ctrl+[",
        "Ctrl+Tab", "Ctrl+Enter", "Ctrl+Space", "Ctrl+Backspace", "Ctrl+Esc", "Ctrl+Shift+A",
        "Ctrl+1",   "Ctrl+Alt+I", "ctrl+i"}) {
    uint16_t key = 0;
    std::string shown;
    EXPECT_FALSE(HotKeyFromName(bad, key, shown)) << bad;
  }
}
