// File commands: reading and writing text files with .BAK backups, the
// name dialog, loading, and the default directory, extension and help file.
#include <algorithm>

#include "editor/internal.h"
#include "editor/pick.h"
#include "errors/errors.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/textfiles.h"
#include "screen/strings.h"

namespace editor::detail {

// A user's names are exact: notes.txt is not Notes.txt.
bool IsDirectory(const std::string& path) { return platform::PathKind(path) == 2; }

bool FileThere(const std::string& path) { return platform::PathKind(path) == 1; }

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

std::string FileForName(const std::string& name) {
  if (name.empty()) return name;
  std::string path = platform::ExpandPath(WithDefaultDir(name));
  if (FileThere(path)) return path;
  std::string base = BaseName(path);
  if (base.size() > 1 && base.back() == '.' && base != "..") return path.substr(0, path.size() - 1);
  if (base.find('.') == std::string::npos) return path + "." + DefaultExt;
  return path;
}

std::string AskName(const std::string& prompt, const std::string& offered) {
  std::string shown = ShownName(offered);
  std::string v = screen::TrimRight(screen::TrimLeft(EditorAsk(prompt, shown)));
  if (v.empty()) return "";
  if (v == screen::TrimRight(screen::TrimLeft(shown))) return offered;
  return FsName(v);
}

// 0 when a file of that name can be made (tried by making and removing it).
static uint16_t CreateCheck(const std::string& path) {
  if (path.empty() || path[0] == ' ' || path.size() > kMaxPath) return 3;
  if (IsDirectory(path)) return 5;
  return platform::CreateProbe(path); // a dangling link stays a link
}

bool CanCreate(const std::string& path) { return CreateCheck(path) == 0; }

static void StatusNote(const std::string& text) {
  R.statusMessage = text;
  DrawStatus();
  R.statusMessage.clear();
}

uint16_t WriteErrorCode = 0;
static std::string writeErrorNote; // what could not be written, when not the file

void ReportWriteError(const std::string& failure) {
  Message(failure + ";" + writeErrorNote + errors::ErrorText(WriteErrorCode));
}

bool ReadFileLines(const std::string& path, int room, std::vector<std::string>& out,
                   bool& truncated, ReadFacts* facts) {
  StatusNote("Reading  " + ShownName(ShortName(path)));
  truncated = false;
  ReadFacts local;
  ReadFacts& rf = facts ? *facts : local;
  rf = ReadFacts();
  uint64_t size = 0;
  std::string data;
  // enough for `room` lines even when every line is a full piece of
  // three-byte characters; a larger file cannot fit anyway, so the rest
  // is never read into memory; nor more than the heap could hold as lines
  uint64_t want = uint64_t(std::max(room, 0)) * 256 * 3 + 1024;
  bool heapCut = false;
  if (want > platform::MaxAvail()) {
    want = platform::MaxAvail();
    heapCut = true;
  }
  uint16_t rc = platform::ReadTextFile(path, want, data, size, rf.stamp);
  if (rc != 0) {
    Ask("Disk read error reading file", "\x1b");
    return false;
  }
  bool cut = data.size() < size;
  heapCut = heapCut && cut;
  if (cut) { // the part read ends with a whole line, not inside a character
    size_t nl = data.rfind('\n');
    if (nl != std::string::npos) data.resize(nl + 1);
  }
  rf.empty = data.empty();
  while (!data.empty() && data.back() == 0x1A) data.pop_back(); // end-of-text marks
  data = DecodeText(data, rf.form, rf.lossy);
  bool outOfMemory = false;
  size_t pos = 0;
  std::string line;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    size_t stop = nl == std::string::npos ? data.size() : nl;
    line.assign(data, pos, stop - pos);
    std::string end = nl == std::string::npos ? "" : "\n";
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      end.insert(0, "\r");
    }
    pos = stop + 1;
    // a line too long for the editor goes on in the next line; nothing is lost
    if (line.size() > size_t(kMaxLineLength)) rf.split = true;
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
      rf.ends.push_back(line.empty() ? end : std::string());
    } while (!line.empty());
    if (truncated) break;
  }
  rf.finalNewline = rf.ends.empty() || !rf.ends.back().empty();
  if (cut) truncated = true;
  if (heapCut) outOfMemory = true;
  if (outOfMemory) {
    LinesOutOfMemory = true;
    std::string how;
    if (!MemoMode) { // what tavo-edit would need, and how to get it
      size_t used = platform::HeapSize() - platform::MaxAvail();
      uint64_t need = (size + used) / 1024 / 1024 * 1024 + 2048;
      how = ";The file needs a heap of about " + std::to_string(need) + " KiB (now " +
            std::to_string(platform::HeapSize() / 1024) + ");TAVO_HEAP=" + std::to_string(need) +
            " gives it that.";
    }
    Message("Insufficient memory to read file. " + how);
  } else if (truncated) {
    std::string max = int(out.size()) >= EditorCapacity
                          ? "Maximum of " + std::to_string(EditorCapacity) + " lines allowed;"
                          : std::string();
    Ask(max + "Entire file not loaded.;Press any key... CENTERTEXT", "");
  }
  return true;
}

// Files whose tabs mean something: those that hold tabs, and makefiles
// and Go sources whatever they hold.
bool TabsBelong(const std::string& path) {
  std::string base = BaseName(path);
  auto ends = [&](const char* tail) {
    size_t n = std::char_traits<char>::length(tail);
    return base.size() > n && base.compare(base.size() - n, n, tail) == 0;
  };
  if (base == "Makefile" || base == "makefile" || base == "GNUmakefile" || ends(".mk") ||
      ends(".go"))
    return true;
  for (int n = 1; n <= LineCount; ++n)
    if (Line(n).find('\t') != std::string::npos) return true;
  return false;
}

// A text that starts over: a new file, or one just loaded.
static void StartText(const std::string& path) {
  FileName = path;
  R.modified = false;
  R.truncatedLoad = false;
  R.splitLoad = R.lossyLoad = false;
  R.source.clear();
  R.stamp = platform::FileStamp();
  R.form = TextForm(); // a new file: UTF-8 with LF line ends
  R.opt.noEdit = R.askedNoEdit;
  ForgetLoaded();
  R.pasteTail = false;
  R.tabKeyTypesTab = false;
  B = Block();
  R.line = R.col = R.topLine = R.firstCol = 1;
}

// Work files of a save that was cut off are removed, and the user told.
static void RemoveStaleWork(const std::string& path) {
  std::vector<std::string> gone = platform::RemoveStaleWorkFiles(path);
  if (gone.empty()) return;
  std::string names;
  for (const std::string& g : gone) names += ";" + ShownName(g);
  Message("Removed the work files of a save that was cut off:" + names);
}

bool LoadFile(const std::string& path) {
  std::vector<std::string> lines;
  bool truncated = false;
  ReadFacts facts;
  if (!ReadFileLines(path, EditorCapacity, lines, truncated, &facts)) return false;
  ClearLines();
  if (!lines.empty()) {
    EditorLines = std::move(lines);
    LineCount = int(EditorLines.size());
  }
  StartText(path);
  R.source = FileName;
  R.stamp = facts.stamp;
  R.form = facts.form;
  R.truncatedLoad = truncated;
  R.splitLoad = facts.split;
  RememberLoaded(std::move(facts.ends), facts.finalNewline);
  R.tabKeyTypesTab = TabsBelong(FileName);
  R.loadedEmpty = facts.empty;
  RemoveStaleWork(FileName);
  std::string shown = ShownName(ShortName(FileName));
  if (facts.lossy) {
    // written back, the "?" would replace the characters
    R.lossyLoad = true;
    R.opt.noEdit = true;
    R.truncatedLoad = true;
    Message(shown + " holds characters that code page 437 lacks;it is opened read-only.");
  } else if (facts.split && !R.opt.noEdit &&
             Ask(shown + " has lines longer than 254 characters;they are split in pieces." +
                     ";Edit the file split? [Y/N] CENTERTEXT",
                 "YN") != 'Y') {
    R.opt.noEdit = true;
    R.truncatedLoad = true;
  } else if (facts.split && R.opt.noEdit) {
    R.truncatedLoad = true;
  }
  NoteReadOnly();
  return true;
}

// The backup of a file is its whole name plus ".BAK", so that tool.py and
// tool.sh, or notes.txt and a notes.BAK of the user's, never share one.
static std::string BackupName(const std::string& path) {
  std::string bak = path + ".BAK";
  return platform::SameFile(bak, path) ? std::string() : bak;
}

static bool AnsweredYes(const std::string& question) {
  return screen::UpCaseChar(Ask(question, "")) == 'Y';
}

int WriteLines(const std::string& path, int firstLine, int lastLine, bool backup,
               const std::vector<std::string>* lines) {
  auto lineAt = [&](int n) -> const std::string& { return lines ? (*lines)[n - 1] : Line(n); };
  bool whole = !lines && firstLine == 1 && lastLine == LineCount;
  std::string data;
  std::vector<std::string> written, ends;
  if (whole) {
    data = TextBytes(&written, &ends);
  } else {
    for (int n = firstLine; n <= lastLine; ++n) EncodeLine(StripRight(lineAt(n)), R.form, data);
  }
  WriteErrorCode = 0;
  writeErrorNote.clear();
  // a name given with the options (or kept from a load) may not exist yet
  bool exists = FileThere(path);
  if (R.opt.noCreate && !exists) {
    Message("File creation not permitted.");
    return 2;
  }
  // decided by the kernel (root, groups, ACLs), before a backup is made
  if (exists && !platform::MayWriteFile(path)) {
    WriteErrorCode = 5;
    return 1;
  }
  uint64_t free = 0;
  if (platform::FreeSpace(path, free) == 0 && free <= data.size()) {
    Message("Insufficient disk space.");
    return 2;
  }
  StatusNote("Writing " + ShownName(ShortName(path)));
  if (backup && exists) {
    std::string bak = BackupName(path);
    // the old text is copied: the file itself keeps its mode, owner and links
    uint16_t rc = bak.empty() ? 0 : platform::FileCopy(path, bak);
    if (rc != 0 && !AnsweredYes("No backup can be made (" + ShownName(ShortName(bak)) + ": " +
                                errors::ErrorText(rc) + ").;Save without one? <y/N>"))
      return 2;
  }
  WriteErrorCode = platform::FileSaveText(path, data);
  if (WriteErrorCode != 0) return 1;
  if (whole) RememberWritten(std::move(written), std::move(ends));
  return 0;
}

std::string AskFileName(const std::string& prompt, const std::string& initial) {
  if (R.opt.noCreate) {
    Message("File creation not permitted.");
    return "";
  }
  std::string text = initial == kNoName ? std::string() : ShortName(initial);
  for (;;) {
    std::string name = AskName(prompt, text);
    if (name.empty()) return "";
    text = name;
    std::string path = FileForName(name);
    std::string shown = ShownName(name);
    if (screen::UpperCase(BaseName(path)) == kNoName) {
      Message(shown + ";is a reserved name.");
      continue;
    }
    bool exists = FileThere(path);
    uint16_t rc = exists && path.size() <= kMaxPath ? 0 : CreateCheck(path);
    if (rc != 0) {
      std::string why = rc == 5 ? ";" + errors::ErrorText(rc) : std::string();
      Message(shown + ";not a valid DOS filename, or conflicts with a directory." + why);
      continue;
    }
    // the file of a text that was not loaded whole is never written over
    if (exists && R.truncatedLoad && !R.source.empty() && platform::SameFile(path, R.source)) {
      Message(shown + ";was not loaded whole: choose another name.");
      continue;
    }
    if (exists && Ask("File " + screen::UpperCase(shown) + " exists" + ". " + "Overwrite [Y/N] ?",
                      "YN\x1b") != 'Y')
      continue;
    return path;
  }
}

bool SaveChecks(const std::string& path) {
  bool over = !R.source.empty() && platform::SameFile(path, R.source);
  if (!over) return true;
  std::string shown = ShownName(ShortName(FileName));
  platform::FileStamp now = platform::StampOf(path);
  // another program wrote the file since we read it
  if (R.stamp.known && now.known && now != R.stamp &&
      !AnsweredYes(shown + " was changed on disk since it was read. Overwrite? <y/N>"))
    return false;
  if (R.splitLoad && !AnsweredYes("Lines were split; save over " + shown + "? <y/N>")) return false;
  return true;
}

bool SaveFile(bool askName, const std::string& failure) {
  if (MemoMode) return false;
  std::string path = FileName;
  // a file that was not loaded entirely is never written over unasked
  if (askName || path == kNoName || R.truncatedLoad) {
    path = AskFileName("Save to File:", FileName);
    if (path.empty()) return false;
  }
  if (!SaveChecks(path)) return false;
  int rc = WriteLines(path, 1, LineCount, !R.opt.noBackup);
  if (rc == 1) ReportWriteError(failure);
  if (rc != 0) return false;
  R.modified = false;
  R.truncatedLoad = false;
  bool same = !R.source.empty() && platform::SameFile(path, R.source);
  if (!same) R.splitLoad = false; // a new file was written whole
  FileName = path;
  R.source = FileName;
  R.stamp = platform::StampOf(FileName);
  if (R.opt.noEdit == R.askedNoEdit) NoteReadOnly();
  return true;
}

void CmdLoadFile() {
  if (MemoMode) {
    ErrorTone();
    return;
  }
  std::string name = AskName("Load File:", FileName == kNoName ? "" : ShortName(FileName));
  if (name.empty()) return;
  std::string path;
  if (HasWildcard(name)) {
    path = PickFile(WithDefaultDir(WithDefaultExt(name)));
    if (path.empty()) return;
    path = platform::ExpandPath(path);
  } else {
    path = FileForName(name);
  }
  std::string shown = ShownName(ShortName(path));
  if (path.size() > kMaxPath) {
    Message(shown + " is an Invalid filename. ");
    return;
  }
  if (R.opt.noCreate && path != FileName) {
    Message("Cannot create file other than " + ShownName(ShortName(FileName)));
    return;
  }
  if (R.modified) {
    std::string current = ShownName(ShortName(FileName));
    uint8_t k = Ask("Save File:" + current + "? [Y/N]", "YN\x1b");
    if (k != 'Y' && k != 'N') return;
    if (k == 'Y' && !SaveFile(false, "Error writing " + current)) return;
  }
  if (FileThere(path)) {
    LoadFile(path);
    return;
  }
  if (Ask(shown + " not found" + ";" + "Create a new file? [Y/N]" + " CENTERTEXT", "YN") != 'Y')
    return;
  if (!CanCreate(path)) {
    Message(shown + " is an Invalid filename. ");
    return;
  }
  ClearLines();
  StartText(path);
  R.tabKeyTypesTab = TabsBelong(path);
  NoteReadOnly();
}

void CmdDefaultDir() {
  std::string v = AskName("Default Directory:", DefaultDir);
  if (v.empty() || v == DefaultDir) return;
  std::string dir = platform::ExpandPath(v);
  if (!IsDirectory(dir)) {
    Ask("Invalid Directory:;" + ShownName(v) + " CENTERTEXT", "");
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
  std::string v = AskName("Help File:", HelpFile);
  if (!v.empty()) HelpFile = v;
}

} // namespace editor::detail
