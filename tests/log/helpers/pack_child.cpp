// The child of the pack kill test: opens the log of TAVO_DIR as Tavo does,
// then, until it is killed, marks about a tenth of the contacts deleted,
// adds as many new ones (each with a memo naming it) and packs, printing
// "pack N" once each pack has returned.
#include <cstdio>
#include <cstdlib>
#include <random>

#include "../log_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::mt19937 g(uint32_t(std::strtoul(argv[1], nullptr, 10)));
  errors::HaltOnError = false;
  table::InitTable();
  ndx::InitIndex();
  memo::InitMemo();
  logbook::OpenLogFiles();
  if (errors::ErrorCode != 0) {
    std::printf("error %u: %s\n", unsigned(errors::ErrorCode), errors::ErrorMessage.c_str());
    return 3;
  }
  int next = 1000000 + int(g() % 1000) * 1000;
  for (long pack = 1;; ++pack) {
    const int32_t count = table::RecCount();
    for (int i = 0; i < count / 10; ++i) {
      table::Go(int32_t(g() % uint32_t(count)) + 1);
      table::DeleteRec();
      if (!logtest::AddContact(next++)) return 4;
    }
    errors::ErrorCode = 0;
    table::Pack();
    if (errors::ErrorCode != 0) {
      std::printf("error %u: %s\n", unsigned(errors::ErrorCode), errors::ErrorMessage.c_str());
      return 5;
    }
    std::printf("pack %ld\n", pack);
    std::fflush(stdout);
  }
}
