/*
 * Builds an empty table file in memory and writes it in one piece. DbfImage lays out the bytes
 * from its arguments alone; CreateDbf adds today's date and the file work, and stops with 80 when
 * the path exists.
 */
#include "table/create.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/files.h"

namespace table {

std::string DbfImage(const std::vector<NewField>& fields, bool withMemo, uint16_t year,
                     uint8_t month, uint8_t day) {
  uint16_t headerLength = uint16_t(32 + 32 * fields.size() + 1);
  // The 1 is the deletion mark in front of the fields of each record.
  uint16_t recordLength = 1;
  for (const NewField& f : fields) recordLength = uint16_t(recordLength + f.length);
  std::string h(headerLength, '\0');
  h[0] = char(withMemo ? 131 : 3);
  h[1] = char(year - 1900), h[2] = char(month), h[3] = char(day);
  h[8] = char(headerLength & 0xFF), h[9] = char(headerLength >> 8);
  h[10] = char(recordLength & 0xFF), h[11] = char(recordLength >> 8);
  for (size_t i = 0; i < fields.size(); ++i) {
    char* d = &h[32 + 32 * i];
    // Ten characters at most leave the eleventh byte 0 as the name's end.
    std::memcpy(d, fields[i].name.data(), fields[i].name.size() < 10 ? fields[i].name.size() : 10);
    d[11] = fields[i].type;
    d[16] = char(fields[i].length);
    d[17] = char(fields[i].decimals);
  }
  h[headerLength - 1] = 13;
  h += char(26);
  return h;
}

uint16_t CreateDbf(const std::string& path, const std::vector<NewField>& fields, bool withMemo) {
  uint8_t attr = 0;
  if (platform::GetFileAttr(path, attr) == 0) return 80;
  platform::DosDate d = platform::GetDate();
  std::string image = DbfImage(fields, withMemo, d.year, d.month, d.day);
  platform::File f;
  uint16_t rc = platform::FileCreate(path, f);
  if (rc != 0) return rc;
  rc = platform::FileWrite(f, image.data(), image.size());
  // The file is closed after a failed write too, and the write's result takes precedence.
  uint16_t rc2 = platform::FileClose(f);
  return rc != 0 ? rc : rc2;
}

} // namespace table
