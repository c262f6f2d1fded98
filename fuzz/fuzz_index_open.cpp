// Opens an arbitrary index file over a fixed table and walks and searches
// it. Whatever the bytes, the engine must end in an error or a result:
// never a crash, an out-of-bounds access or an endless loop.
//
// Input: byte 0 chooses which header fields are forced to plausible values
// (so that the walk gets past the checks of the open); bytes 1.. are the file.
//
// The seeds are indexes built over the target's own table (key length 4), so
// that they open: FUZZ_WRITE_SEEDS=DIR fuzz_index_open writes them into DIR
// and ends.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "errors/errors.h"
#include "index/index.h"
#include "platform/backend.h"
#include "platform/heap.h"
#include "table/create.h"
#include "table/table.h"

namespace {

#pragma pack(push, 1)
struct Rec {
  table::DeletionFlag deleted;
  table::Char<4> name;
};
#pragma pack(pop)
Rec Buf;
constexpr int Records = 24;

std::string Key() {
  std::string s = Buf.name.str();
  s.resize(4, ' ');
  return s;
}

std::string Dir;

void SetUpOnce() {
  platform::StartHeadless();
  platform::HeapInit(1 << 20);
  errors::HaltOnError = false;
  table::ClearSlots();
  table::InitTable();
  ndx::InitIndex();
  std::random_device rd;
  auto p = std::filesystem::temp_directory_path() / ("tavo-fuzz-index-" + std::to_string(rd()));
  std::filesystem::create_directories(p);
  Dir = p.string();
  std::string dbf = Dir + "/F.DBF";
  std::filesystem::remove(dbf);
  table::CreateDbf(dbf, {{"NAME", 'C', 4}}, false);
  table::Use(dbf, &Buf, sizeof Buf);
  // The work area lives on the heap arena, which the leak checker does not scan.
  std::atexit([] {
    table::CloseDatabases();
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  });
  for (int i = 0; i < Records; ++i) {
    table::ClearRecord();
    Buf.name.set(std::string(1, char('A' + i % 7)) + std::to_string(i % 5) + "  ");
    table::Append();
  }
}

void WriteSeed(const std::string& to, uint8_t force, const std::string& index) {
  std::ifstream in(index, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::ofstream(to, std::ios::binary).write(reinterpret_cast<const char*>(&force), 1) << bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* seeds = std::getenv("FUZZ_WRITE_SEEDS");
  if (!seeds) return 0;
  SetUpOnce();
  const std::string index = Dir + "/SEED.IND";
  ndx::MakeIndex(Key, index);
  if (errors::ErrorCode != 0) std::exit(1);
  WriteSeed(std::string(seeds) + "/name4.ind", 0, index);
  WriteSeed(std::string(seeds) + "/name4.ind.nocache", 8, index);
  WriteSeed(std::string(seeds) + "/name4.ind.forced", 7, index);
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (SetUpOnce(), true);
  (void)ready;
  if (size < 1) return 0;
  std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  uint8_t force = data[0];
  if (file.size() >= 21) {
    if (force & 1) file[0] = 0x31, file[1] = 0x54;
    if (force & 2) file[10] = 4;
    if (force & 4)
      for (int i = 0; i < 4; ++i) file[size_t(13 + i)] = char((Records >> (8 * i)) & 0xFF);
  }
  std::string path = Dir + "/F.IND";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), std::streamsize(file.size()));
  }
  errors::ErrorCode = 0;
  ndx::Set_Index_To(path + ((force & 8) ? " NOCACHE" : ""), 1, Key);
  if (errors::ErrorCode == 0) {
    table::GoTop();
    for (int i = 0; i < 3 * Records && errors::ErrorCode == 0 && !table::dEOF(); ++i)
      table::Skip(1);
    errors::ErrorCode = 0;
    table::GoBottom();
    for (int i = 0; i < 3 * Records && errors::ErrorCode == 0 && !table::dBOF(); ++i)
      table::Skip(-1);
    for (int r = 1; r <= Records; r += 5) {
      errors::ErrorCode = 0;
      table::Go(r);
      errors::ErrorCode = 0;
      ndx::FIND(std::string(1, char('A' + r % 7)));
    }
  }
  ndx::CloseIndexes(1);
  return 0;
}
