// File commands: reading and writing text files with .BAK backups, the
// name dialog, loading, and the default directory, extension and help file.
#include <algorithm>

#include "editor/internal.h"
#include "editor/pick.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "screen/strings.h"

namespace editor::detail {

bool IsDirectory(const std::string& path) {
  uint8_t attr = 0;
  return platform::GetFileAttr(path, attr) == 0 && (attr & platform::faDirectory);
}

bool FileThere(const std::string& path) {
  uint8_t attr = 0;
  return platform::GetFileAttr(path, attr) == 0 && !(attr & platform::faDirectory);
}

static std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithDefaultExt(const std::string& name) {
  if (name.empty() || BaseName(name).find('.') != std::string::npos) return name;
  return name + "." + DefaultExt;
}

std::string WithDefaultDir(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '~') return name;
  return DefaultDir + name;
}

std::string ShortName(const std::string& path) {
  if (path.size() > DefaultDir.size() && path.compare(0, DefaultDir.size(), DefaultDir) == 0)
    return path.substr(DefaultDir.size());
  return path;
}

bool CanCreate(const std::string& path) {
  if (path.empty() || path[0] == ' ' || IsDirectory(path)) return false;
  platform::File f;
  if (platform::FileCreate(path, f) != 0) return false;
  platform::FileClose(f);
  platform::FileDelete(path);
  return true;
}

static void StatusNote(const std::string& text) {
  R.statusMessage = text;
  DrawStatus();
  R.statusMessage.clear();
}

bool ReadFileLines(const std::string& path, int room, std::vector<std::string>& out,
                   bool& truncated) {
  StatusNote("Reading  " + ShortName(path));
  truncated = false;
  platform::File f;
  uint64_t size = 0;
  std::string data;
  uint16_t rc = platform::FileOpen(path, f, true);
  if (rc == 0) rc = platform::FileSize(f, size);
  if (rc == 0) {
    // enough for `room` lines even when every line is a full piece; a larger
    // file cannot fit anyway, so the rest is never read into memory
    uint64_t want = std::min<uint64_t>(size, uint64_t(std::max(room, 0)) * 256 + 1024);
    data.resize(want);
    size_t moved = 0;
    rc = want ? platform::FileRead(f, data.data(), want, &moved) : 0;
  }
  if (platform::FileIsOpen(f)) platform::FileClose(f);
  if (rc != 0) {
    Ask("Disk read error reading file", "\x1b");
    return false;
  }
  while (!data.empty() && data.back() == 0x1A) data.pop_back(); // end-of-text marks
  bool outOfMemory = false;
  size_t pos = 0;
  std::string line;
  while (NextTextLine(data, pos, line)) {
    // a line too long for the editor goes on in the next line; nothing is lost
    do {
      if (int(out.size()) >= room) {
        truncated = true;
        break;
      }
      if (platform::MaxAvail() <= 1000) {
        truncated = outOfMemory = true;
        break;
      }
      out.push_back(line.substr(0, kMaxLineLength));
      line.erase(0, std::min<size_t>(line.size(), kMaxLineLength));
    } while (!line.empty());
    if (truncated) break;
  }
  if (outOfMemory) {
    LinesOutOfMemory = true;
    Message("Insufficient memory to read file. ");
  } else if (truncated) {
    std::string max = int(out.size()) >= EditorCapacity
                          ? "Maximum of " + std::to_string(EditorCapacity) + " lines allowed;"
                          : std::string();
    Ask(max + "Entire file not loaded.;Press any key... CENTERTEXT", "");
  }
  return true;
}

bool LoadFile(const std::string& path) {
  std::vector<std::string> lines;
  bool truncated = false;
  if (!ReadFileLines(path, EditorCapacity, lines, truncated)) return false;
  ClearLines();
  if (!lines.empty()) {
    EditorLines = std::move(lines);
    LineCount = int(EditorLines.size());
  }
  FileName = path;
  R.modified = false;
  R.truncatedLoad = truncated;
  B = Block();
  R.line = R.col = R.topLine = R.firstCol = 1;
  return true;
}

static std::string BackupName(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    return path + ".BAK";
  return path.substr(0, dot) + ".BAK";
}

int WriteLines(const std::string& path, int firstLine, int lastLine, bool backup,
               const std::vector<std::string>* lines) {
  auto lineAt = [&](int n) -> const std::string& { return lines ? (*lines)[n - 1] : Line(n); };
  std::string data;
  for (int n = firstLine; n <= lastLine; ++n) data += StripRight(lineAt(n)) + "\r\n";
  // a name given with the options (or kept from a load) may not exist yet
  if (R.opt.noCreate && !FileThere(path)) {
    Message("File creation not permitted.");
    return 2;
  }
  uint64_t free = 0;
  if (platform::FreeSpace(path, free) == 0 && free <= data.size()) {
    Message("Insufficient disk space.");
    return 2;
  }
  StatusNote("Writing " + ShortName(path));
  if (backup && FileThere(path)) {
    std::string bak = BackupName(path);
    if (FileThere(bak)) platform::FileDelete(bak);
    // the old text must survive until the new one is written
    if (platform::FileRename(path, bak) != 0) return 1;
  }
  platform::File f;
  if (platform::FileCreate(path, f) != 0) return 1;
  size_t moved = 0;
  uint16_t rc = data.empty() ? 0 : platform::FileWrite(f, data.data(), data.size(), &moved);
  uint16_t rcClose = platform::FileClose(f);
  return (rc == 0 && rcClose == 0) ? 0 : 1;
}

std::string AskFileName(const std::string& prompt, const std::string& initial) {
  if (R.opt.noCreate) {
    Message("File creation not permitted.");
    return "";
  }
  std::string text = initial == kNoName ? std::string() : ShortName(initial);
  for (;;) {
    std::string name = screen::TrimRight(screen::TrimLeft(EditorAsk(prompt, text)));
    if (name.empty()) return "";
    text = name;
    name = WithDefaultExt(name);
    std::string path = platform::ExpandPath(WithDefaultDir(name));
    if (screen::UpperCase(BaseName(name)) == kNoName) {
      Message(name + ";is a reserved name.");
      continue;
    }
    bool exists = FileThere(path);
    if (!exists && !CanCreate(path)) {
      Message(name + ";not a valid DOS filename, or conflicts with a directory.");
      continue;
    }
    if (exists && Ask("File " + screen::UpperCase(name) + " exists" + ". " + "Overwrite [Y/N] ?",
                      "YN\x1b") != 'Y')
      continue;
    return path;
  }
}

bool SaveFile(bool askName, const std::string& failure) {
  if (MemoMode) return false;
  std::string path = FileName;
  // a file that was not loaded entirely is never written over unasked
  if (askName || path == kNoName || R.truncatedLoad) {
    path = AskFileName("Save to File:", FileName);
    if (path.empty()) return false;
  }
  int rc = WriteLines(path, 1, LineCount, !R.opt.noBackup);
  if (rc == 1) Message(failure);
  if (rc != 0) return false;
  R.modified = false;
  R.truncatedLoad = false;
  FileName = path;
  return true;
}

void CmdLoadFile() {
  if (MemoMode) {
    ErrorTone();
    return;
  }
  std::string name = screen::TrimRight(
      screen::TrimLeft(EditorAsk("Load File:", FileName == kNoName ? "" : ShortName(FileName))));
  if (name.empty()) return;
  std::string path = WithDefaultDir(WithDefaultExt(name));
  if (HasWildcard(path)) {
    path = PickFile(path);
    if (path.empty()) return;
  }
  path = platform::ExpandPath(path);
  if (R.opt.noCreate && path != FileName) {
    Message("Cannot create file other than " + ShortName(FileName));
    return;
  }
  if (R.modified) {
    uint8_t k = Ask("Save File:" + ShortName(FileName) + "? [Y/N]", "YN\x1b");
    if (k != 'Y' && k != 'N') return;
    if (k == 'Y' && !SaveFile(false, "Error writing " + ShortName(FileName))) return;
  }
  if (FileThere(path)) {
    LoadFile(path);
    return;
  }
  std::string shown = ShortName(path);
  if (Ask(shown + " not found" + ";" + "Create a new file? [Y/N]" + " CENTERTEXT", "YN") != 'Y')
    return;
  if (!CanCreate(path)) {
    Message(shown + " is an Invalid filename. ");
    return;
  }
  ClearLines();
  FileName = path;
  R.modified = false;
  R.truncatedLoad = false;
  B = Block();
  R.line = R.col = R.topLine = R.firstCol = 1;
}

void CmdDefaultDir() {
  std::string v = screen::TrimRight(screen::TrimLeft(EditorAsk("Default Directory:", DefaultDir)));
  if (v.empty() || v == DefaultDir) return;
  std::string dir = platform::ExpandPath(v);
  if (!IsDirectory(dir)) {
    Ask("Invalid Directory:;" + v + " CENTERTEXT", "");
    return;
  }
  if (dir.empty() || dir.back() != '/') dir += '/';
  DefaultDir = dir;
}

void CmdDefaultExt() {
  std::string v = screen::TrimRight(screen::TrimLeft(EditorAsk("Default Extension:", DefaultExt)));
  if (v.empty()) return;
  if (v.find_first_of(".,;:><|") != std::string::npos) {
    Ask("Invalid extension...", "");
    return;
  }
  DefaultExt = v;
}

void CmdHelpFileName() {
  std::string v = screen::TrimRight(screen::TrimLeft(EditorAsk("Help File:", HelpFile)));
  if (!v.empty()) HelpFile = v;
}

} // namespace editor::detail
