/*
 * Makes and drops shared memory maps of open files; both functions meet in the FileMap, whose null
 * data pointer marks it empty, so unmapping twice or before any mapping does nothing.
 */
#include "platform/filemap.h"

#include <cerrno>
#include <sys/mman.h>

namespace platform {

uint16_t FileMapShared(File& f, uint64_t bytes, bool writable, FileMap& m) {
  FileUnmap(m);
  if (f.fd < 0) return 6;
  if (bytes == 0 || bytes > uint64_t(SIZE_MAX / 2)) return 8;
  int prot = PROT_READ | (writable ? PROT_WRITE : 0);
  void* p = ::mmap(nullptr, size_t(bytes), prot, MAP_SHARED, f.fd, 0);
  if (p == MAP_FAILED) return DosCodeFromErrno(errno);
  m.data = static_cast<uint8_t*>(p);
  m.bytes = size_t(bytes);
  return 0;
}

void FileUnmap(FileMap& m) {
  if (m.data) ::munmap(m.data, m.bytes);
  m.data = nullptr;
  m.bytes = 0;
}

} // namespace platform
