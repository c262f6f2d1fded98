// EditText: options, window and colour records, the edit loop with
// autosave, and the command dispatch.
#include <algorithm>

#include "editor/internal.h"
#include "editor/pick.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/textfiles.h"
#include "screen/colors.h"
#include "screen/cursor.h"
#include "screen/draw.h"
#include "screen/prompt.h"
#include "screen/strings.h"

namespace editor {

// The outcome of a run: 0 when changes were saved or, in a memo, kept; 1 when it ended without
// that; 2 while the text stands deleted entirely.
uint8_t EditorStatus = 1;
bool MemoMode = false;
bool WordWrap = false;
int WrapWidth = 78;

namespace detail {

// FileWindow is refitted when the screen changes size, while MemoWindow keeps what SetEditorWindow
// stored.
WindowRec FileWindow, MemoWindow;
// Slots count from 1 to 10, so entry 0 is not filled.
Color FileColors[11], MemoColors[11];
// The state of the current run. EditText starts it afresh, and it stays readable after the run,
// which EditFile relies on for its result.
Run R;
Block B;
bool InsertMode = true;
std::string FileName = kNoName;
std::string DefaultDir;
std::string DefaultExt = "TXT";
std::string HelpFile = "EDITOR.HLP";
std::string SearchText, ReplaceText, SearchOptions, BlockFileName, GotoText;
int LastSearchKind = 0;
PrinterSettings Printer;

// Grows with each change and is not reset. The edit loop compares it before and after a key to see
// whether that key changed the text, which R.modified cannot tell once it is set.
static uint64_t changeCounter = 0;

void MarkChanged() {
  R.modified = true;
  ++changeCounter;
  if (EditorStatus == 2) EditorStatus = 1; // new text after a deletion is text to store
}

// tavo-edit says once why a key cannot change a read-only text.
static void TellReadOnly() {
  if (MemoMode || R.toldReadOnly || R.readOnlyWhy.empty()) return;
  R.toldReadOnly = true;
  Message(ShownName(ShortName(FileName)) + " is read only:;" + R.readOnlyWhy + ".");
}

bool EditingAllowed() {
  if (R.opt.noEdit) {
    ErrorTone();
    TellReadOnly();
    return false;
  }
  return true;
}

// Takes the first reason that applies, so the order of the tests decides which one the user reads.
// It must run after the load flags and FileName are set, and it lets the message appear once again
// for the new text.
void NoteReadOnly() {
  R.toldReadOnly = false;
  R.readOnlyWhy.clear();
  if (MemoMode) return;
  if (R.lossyLoad)
    R.readOnlyWhy = "it holds characters that code page 437 lacks";
  else if (R.opt.noEdit && R.splitLoad)
    R.readOnlyWhy = "its long lines were not to be split";
  else if (R.opt.noEdit)
    R.readOnlyWhy = "it was opened with NOEDIT";
  else if (R.truncatedLoad)
    R.readOnlyWhy = "it was not loaded whole; save it under another name";
  else if (FileThere(FileName) && !platform::MayWriteFile(FileName))
    R.readOnlyWhy = "you may not write it; save it under another name";
}

static void SetDefaultColors() {
  static const uint8_t fileColor[10][2] = {{14, 1}, {1, 7}, {7, 1},  {7, 1},  {15, 7},
                                           {0, 7},  {0, 7}, {15, 0}, {15, 7}, {0, 7}};
  static const uint8_t memoColor[10][2] = {{14, 0}, {7, 0}, {15, 2}, {15, 2}, {15, 2},
                                           {15, 2}, {0, 3}, {14, 0}, {15, 2}, {0, 2}};
  static const uint8_t mono[10][2] = {{15, 0}, {0, 7}, {7, 0},  {7, 0},  {15, 7},
                                      {0, 7},  {0, 7}, {15, 0}, {15, 7}, {0, 7}};
  bool color = screen::IsColorDisplay();
  for (int i = 0; i < 10; ++i) {
    const uint8_t* f = color ? fileColor[i] : mono[i];
    const uint8_t* m = color ? memoColor[i] : mono[i];
    FileColors[i + 1] = {f[0], f[1]};
    MemoColors[i + 1] = {m[0], m[1]};
  }
}

// Removes " WORD" (followed by a blank or the end) from both the upper-cased
// and the original text; true when it was there.
static bool TakeWord(std::string& up, std::string& orig, const std::string& word) {
  // The leading blank makes the word match only at its start, and the test after it rejects longer
  // words: "RULERS" does not count as RULER.
  std::string key = " " + word;
  size_t p = 0;
  while ((p = up.find(key, p)) != std::string::npos) {
    size_t end = p + key.size();
    if (end == up.size() || up[end] == ' ') {
      up.erase(p, key.size());
      // Both strings are cut at the same place, so positions found in the upper-cased copy stay
      // valid in the original, which keeps the case of the file name.
      orig.erase(p, key.size());
      return true;
    }
    p = end;
  }
  return false;
}

// " WRAP=digits" or " WRAP": -1 when absent, 0 for the window width.
static int TakeWrap(std::string& up, std::string& orig) {
  size_t p = 0;
  while ((p = up.find(" WRAP=", p)) != std::string::npos) {
    size_t end = p + 6;
    while (end < up.size() && up[end] != ' ') ++end;
    std::string digits = up.substr(p + 6, end - p - 6);
    bool numeric =
        !digits.empty() && digits.size() <= 3 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    up.erase(p, end - p);
    orig.erase(p, end - p);
    return numeric ? std::stoi(digits) : 0;
  }
  if (TakeWord(up, orig, "WRAP")) return 0;
  return -1;
}

static std::string ParseOptions(const std::string& options, int& wrap) {
  // The blank in front lets the first word be found like the others, since TakeWord looks for a
  // blank before each.
  std::string orig = " " + screen::TrimRight(screen::TrimLeft(options));
  std::string up = orig;
  for (char& c : up) c = char(screen::UpCaseChar(uint8_t(c)));
  Options& o = R.opt;
  // Options left from an earlier run are dropped before the new ones are read.
  o = Options();
  o.fullScreen = TakeWord(up, orig, "FULLSCREEN");
  o.noBackup = TakeWord(up, orig, "NOBACKUP");
  o.autoSave = TakeWord(up, orig, "AUTOSAVE");
  o.noEdit = TakeWord(up, orig, "NOEDIT");
  o.noStatus = TakeWord(up, orig, "NOSTATUS");
  o.noResize = TakeWord(up, orig, "NORESIZE");
  o.noRestore = TakeWord(up, orig, "NORESTORE");
  o.noCreate = TakeWord(up, orig, "NOCREATE");
  o.ruler = TakeWord(up, orig, "RULER");
  o.show = TakeWord(up, orig, "SHOW");
  if (TakeWord(up, orig, "PLAIN")) o.noEdit = o.noCreate = true;
  // Recorded after PLAIN is handled, so it holds for both ways of asking for no editing.
  R.askedNoEdit = o.noEdit;
  wrap = TakeWrap(up, orig);
  // What is left once the option words are gone is the file name, in the case it was typed.
  return screen::TrimRight(screen::TrimLeft(orig));
}

// Needs MemoMode and R.opt to be set already. It points R at one colour table, copies the window
// and notes the screen size, the baseline that FollowResize compares against.
static void SelectWindow() {
  R.colors = MemoMode ? MemoColors : FileColors;
  R.win = MemoMode ? MemoWindow : FileWindow;
  // Only the run's copy becomes full screen; the stored window is left for later runs.
  if (R.opt.fullScreen) R.win = {1, 1, platform::VideoColumns(), screen::ViewRows(), 1, ""};
  R.minWidth = R.opt.noEdit ? 4 : 12;
  R.layoutRows = screen::ViewRows();
  R.layoutCols = platform::VideoColumns();
  R.resizes = platform::ScreenResizeCount();
  ComputeGeometry();
}

// Compares resize counts and not sizes, so a screen that changed and went back to its old size is
// still noticed.
bool ResizePending() { return platform::ScreenResizeCount() != R.resizes; }

bool FollowResize() {
  if (!ResizePending()) return false;
  R.resizes = platform::ScreenResizeCount();
  int rows = screen::ViewRows(), cols = platform::VideoColumns();
  // the memo window is the caller's; the file window follows the screen: an
  // edge that reached the screen's edge keeps reaching it
  if (!MemoMode || R.opt.fullScreen) {
    auto fit = [&](WindowRec& w) {
      // Rows are compared with the old layout. On 25 rows growing to 50, a bottom of 25 becomes 50
      // and a bottom of 20 stays. Shrinking to 15 gives bottom 15, and a top of 18 moves up to 12.
      if (w.bottom >= R.layoutRows || w.bottom > rows) w.bottom = rows;
      if (w.top > w.bottom - 3) w.top = std::max(1, w.bottom - 3);
      if (w.right >= R.layoutCols || w.right > cols) w.right = cols;
      if (w.left > w.right - 20) w.left = std::max(1, w.right - 20);
    };
    fit(R.win);
    // The stored file window is fitted too, so the next run starts from the new size.
    if (!MemoMode) fit(FileWindow);
  }
  if (!MemoMode) screen::PromptRow = uint8_t(rows / 2);
  // Updated only after the windows are fitted, since the fitting needs the old size.
  R.layoutRows = rows;
  R.layoutCols = cols;
  ComputeGeometry();
  DrawFrame();
  return true;
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// tavo-edit's file: a name only, in file-system form; null when the name
// comes with the options.
static const std::string* givenName = nullptr;

// Opens the file of the options (or the given name); false ends the editing run.
static bool OpenStartFile(std::string name) {
  if (givenName) {
    name = *givenName;
  } else {
    name = FsName(screen::TrimRight(screen::TrimLeft(name)));
  }
  std::string path;
  // A given name that holds * or ? but exists as a file is opened as it stands; otherwise the
  // wildcard leads to the pick list.
  if (!name.empty() && HasWildcard(name) && !(givenName && FileThere(FileForName(name)))) {
    name = PickFile(WithDefaultDir(name));
    path = name.empty() ? std::string() : platform::ExpandPath(name);
  }
  // No name, or nothing picked, starts an unnamed text.
  if (name.empty()) name = kNoName;
  if (path.empty()) path = FileForName(name);
  std::string shown = ShownName(name);
  if (path.size() > kMaxPath) { // refused, never cut
    Message(shown + " is an Invalid filename. ");
    return false;
  }
  R.form = TextForm(); // a new file: UTF-8 with LF line ends
  // Set before loading, and put back to kNoName when the load fails, so that no later save can hit
  // a file that was not read.
  FileName = path;
  if (givenName) TellRecoveryFiles(path);
  if (FileThere(path)) {
    // a file that could not be read opens no text under its name
    if (!LoadFile(path)) {
      R.loadFailed = true;
      FileName = kNoName;
      return false;
    }
    return true;
  }
  bool noname = screen::UpperCase(name) == kNoName;
  // An unnamed text is tried as a file of that name, and refused when it could not be created
  // there.
  if (IsDirectory(path) || (noname && !CanCreate(path))) {
    Message(shown + " is an Invalid filename. ");
    return false;
  }
  // The bare name replaces the full path, because SaveInPlace compares FileName with kNoName to
  // see that the text has no file yet.
  if (noname) FileName = kNoName;
  R.tabKeyTypesTab = TabsBelong(path);
  NoteReadOnly();
  return true;
}

static void AutoSave() {
  if (!R.opt.autoSave || MemoMode) return;
  // Counts passes of the edit loop that changed the text, not characters, and saves on each 500th.
  if (++R.autoSaveCount < 500) return;
  R.autoSaveCount = 0;
  SaveInPlace();
}

void SaveInPlace() {
  if (MemoMode || FileName == kNoName || R.truncatedLoad) return; // would need a name dialog
  if (!SaveChecks(FileName)) return;
  // The modified flag is put back after the write, so quitting still asks and leaving still saves
  // as if this save had not happened.
  bool keep = R.modified;
  int rc = WriteLines(FileName, 1, LineCount, !R.opt.noBackup);
  if (rc == 1) ReportWriteError("Error writing current file.");
  // Source and stamp follow the file only after a write that succeeded.
  if (rc == 0) {
    R.source = FileName;
    R.stamp = platform::StampOf(FileName);
  }
  R.modified = keep;
}

// Carries out a command code from TranslateCommand. Codes without a case sound the error tone, as
// do the two save commands in a memo, which has no file of its own.
void RunCommand(int code) {
  switch (code) {
  case 1:
    CmdDeleteLeft();
    break;
  case 2:
    CmdHideBlock();
    break;
  case 3:
    CmdReadBlock();
    break;
  case 4:
    CmdWriteBlock();
    break;
  case 5:
    CmdCopyBlock(false);
    break;
  case 6:
    CmdCopyBlock(true);
    break;
  case 7:
    CmdDeleteBlock();
    break;
  case 8:
    CmdPrint(true);
    break;
  case 9:
    if (!MemoMode)
      SaveFile(false);
    else
      ErrorTone();
    break;
  case 10:
    CmdSaveAndLeave(false);
    break;
  case 11:
  case 23:
    CmdQuit();
    break;
  case 12:
    CmdFind(LastSearchKind, true);
    break;
  case 14:
    CmdFind(14, false);
    break;
  case 15:
    CmdFind(15, false);
    break;
  case 16:
    CmdGotoBlock(false);
    break;
  case 17:
    CmdGotoBlock(true);
    break;
  case 18:
    CmdDeleteWord();
    break;
  case 19:
    CmdDeleteLine();
    break;
  case 20:
    CmdTab();
    break;
  case 21:
    CmdNewLine();
    break;
  case 22:
    CmdInsertLine();
    break;
  case 24:
    break; // back tab does nothing
  case 25:
    CmdHelp();
    break;
  case 26:
    CmdHelpFileName();
    break;
  case 27:
    if (!MemoMode)
      SaveFile(true);
    else
      ErrorTone();
    break;
  case 28:
    CmdDefaultDir();
    break;
  case 29:
    CmdLoadFile();
    break;
  case 30:
    CmdDefaultExt();
    break;
  case 34:
    CmdPrint(false);
    break;
  case 35:
    CmdPrinterSettings();
    break;
  case 36:
    CmdGotoLine();
    break;
  case 38:
    CmdDeleteAll();
    break;
  case 40:
    CmdHome();
    break;
  case 41:
    CmdPageDown();
    break;
  case 42:
    CmdLeft();
    break;
  case 43:
    CmdRight();
    break;
  case 44:
    CmdDown();
    break;
  case 45:
    CmdUp();
    break;
  case 46:
    CmdPageUp();
    break;
  case 48:
    InsertMode = !InsertMode;
    break;
  case 49:
    CmdDeleteChar();
    break;
  case 50:
    CmdWordLeft();
    break;
  case 51:
    CmdWordRight();
    break;
  case 52:
    // The column is kept here, unlike in the next case; DrawAll brings line and column into range
    // afterwards.
    R.line = LineCount;
    break;
  case 53:
    R.line = 1;
    R.col = 1;
    break;
  case 54:
    CmdMarkBegin();
    break;
  case 55:
    CmdMarkEnd();
    break;
  case 56:
    CmdEnd();
    break;
  case 58:
    CmdSaveAndLeave(true);
    break;
  case 59:
    CmdLiteral();
    break;
  case 60:
    CmdWrapWidth();
    break;
  case 61:
    CmdReformat();
    break;
  case 62:
    CmdToggleWrap();
    break;
  default:
    ErrorTone();
    break;
  }
}

// Opens the text, then reads and handles one key at a time, drawing after each, until a command
// sets R.done. A memo skips the opening, as its caller's text is already in EditorLines.
static void EditLoop(const std::string& name) {
  platform::TakeRefusedChar(); // typed before this text was opened
  ownKeysTaken = platform::KeysTaken();
  DrawFrame();
  if (!MemoMode && !OpenStartFile(name)) return;
  if (R.done) return;
  R.line = R.col = R.topLine = R.firstCol = 1;
  DrawAll();
  // SHOW draws the text once and returns without reading a key.
  if (R.opt.show) {
    EditorStatus = 1;
    screen::CursorOff();
    return;
  }
  while (!R.done) {
    uint64_t before = changeCounter;
    int key = ReadEditorKey();
    if (key == kRefusedCharKey) {
      if (R.opt.noEdit)
        TellReadOnly();
      else
        TellRefusedChar(RefusedChar);
    } else if (KeyPasted) {
      // Pasted keys are tested before the command keys, so a control character in pasted text goes
      // to PasteKey and cannot start a command. Key codes of 256 and up are dropped.
      if (!R.opt.noEdit && key < 256) PasteKey(uint8_t(key));
    } else if (key == 127) {
      if (!R.opt.noEdit) CmdDeleteLeft(); // DEL acts as Backspace
    } else if ((key >= 1 && key <= 27) || key >= 256) {
      // Code 255 hands the key to UserKeyProc. Without such a procedure it sounds the error tone,
      // as code 0 does, and a negative code is passed over silently.
      int code = TranslateCommand(key);
      if (code == 255 && UserKeyProc)
        UserKeyProc(key);
      else if (code > 0 && code != 255)
        RunCommand(code);
      else if (code >= 0)
        ErrorTone();
    } else if (!R.opt.noEdit) {
      TypeChar(uint8_t(key));
    } else {
      TellReadOnly();
    }
    if (changeCounter != before) {
      if (!KeyPasted) R.pasteTail = false;
      AutoSave();
    }
    // Skipped once the run is over, since EditText is about to put the old screen back.
    if (!R.done) DrawAll();
  }
}

} // namespace detail

using namespace detail;

void SetEditorWindow(int left, int top, int right, int bottom, uint8_t style,
                     const std::string& title) {
  int rows = screen::ViewRows();
  if (screen::RowColMode) {
    int c1, r1, c2, r2;
    screen::ConvertPosition(left, top, c1, r1);
    screen::ConvertPosition(right, bottom, c2, r2);
    left = c1, top = r1, right = c2, bottom = r2;
  }
  // Each edge is checked in turn against the edges already settled, so one
  // bad corner costs only its own coordinate.
  const int cols = platform::VideoColumns();
  // On 80 columns, left 70 with right 75 is too narrow: left falls back to 1, and right stays 75
  // because it is checked against the new left. The right edge must lie more than 20 columns from
  // the left, the bottom more than 3 rows from the top.
  int l = (left >= 1 && left <= cols && left + 20 < right) ? left : 1;
  int r = (right >= 1 && right <= cols && l + 20 < right) ? right : cols;
  int t = (top >= 1 && top <= rows && top + 3 < bottom) ? top : 1;
  int b = (bottom >= 1 && bottom <= rows && t + 3 < bottom) ? bottom : rows;
  MemoWindow.left = l;
  MemoWindow.right = r;
  MemoWindow.top = t;
  MemoWindow.bottom = b;
  MemoWindow.style = style;
  MemoWindow.title = title.substr(0, 80);
}

// Changes the memo colours only; a slot outside 1 to 10 is ignored.
void SetEditorColor(int slot, uint8_t fg, uint8_t bg) {
  if (slot >= 1 && slot <= 10) MemoColors[slot] = {fg, bg};
}

// Tells how many text rows a memo would have with these options. It runs the real parsing and
// window set-up on the shared state, then puts R and MemoMode back, so a run in progress is not
// disturbed.
int MemoTextRows(const std::string& options) {
  Run keep = R;
  int wrap;
  ParseOptions(options, wrap);
  bool memo = MemoMode;
  MemoMode = true;
  SelectWindow();
  int h = R.height;
  MemoMode = memo;
  R = keep;
  return h;
}

// Puts the settings that outlive a single run back to their defaults, including the switches and
// search texts that EditText leaves alone.
void InitEditor() {
  InitKeyTables();
  SetDefaultColors();
  int rows = screen::ViewRows();
  FileWindow = MemoWindow = {1, 1, platform::VideoColumns(), rows, 1, ""};
  EditorCapacity = kDefaultCapacity;
  EditorStatus = 1;
  MemoMode = false;
  WordWrap = false;
  WrapWidth = 78;
  InsertMode = true;
  FileName = kNoName;
  DefaultDir = platform::CurrentDir();
  if (DefaultDir.empty() || DefaultDir.back() != '/') DefaultDir += '/';
  DefaultExt = "TXT";
  HelpFile = "EDITOR.HLP";
  SearchText = ReplaceText = SearchOptions = BlockFileName = GotoText = "";
  LastSearchKind = 0;
  Printer = PrinterSettings();
  InitPick();
}

bool EditFile(const std::string& name) {
  // Points to the caller's string without copying it, so it is cleared again before returning.
  givenName = &name;
  WatchForHangup();
  EditText("");
  EndWatch();
  givenName = nullptr;
  return !R.loadFailed;
}

void EditText(const std::string& options) {
  uint8_t rowCol = screen::RowColMode;
  screen::RowColMode = 0;
  EditorStatus = 1;
  // the caller's prompt-box and pick-list settings
  uint8_t pRow = screen::PromptRow, pStyle = screen::PromptStyle;
  std::string pTitle = screen::PromptTitle;
  uint8_t pc[4] = {screen::PromptBoxFg, screen::PromptBoxBg, screen::PromptTextFg,
                   screen::PromptTextBg};
  PickSettings pick = Pick;
  uint8_t fg, bg, efg, ebg;
  screen::GetColors(fg, bg, efg, ebg);
  int wl, wt, wr, wb;
  platform::GetConsoleWindow(wl, wt, wr, wb);
  uint16_t cursor = screen::GetCursorShape();

  // The order matters: a fresh R, then the options, which are stored in it, then the window, whose
  // width and colours are used below.
  R = Run();
  B = Block();
  int wrap = -1;
  // a counted string: a file name among the options is never cut at 79
  std::string name = ParseOptions(options.substr(0, kMaxPath), wrap);
  SelectWindow();
  // Without a WRAP option the switch and width stay as the last run left them. WRAP=72 sets 72;
  // WRAP and WRAP=1 both take the window width.
  if (wrap >= 0) {
    WordWrap = true;
    WrapWidth = (wrap >= 2 && wrap <= 254) ? wrap : R.width;
  }
  screen::SetPromptBox(uint8_t(screen::ViewRows() / 2), 0x82, "");
  screen::SetPromptColors(R.colors[5].fg, R.colors[5].bg, R.colors[6].fg, R.colors[6].bg);
  // tavo-edit's questions follow a resize with the window below them; a
  // memo's caller owns the screen around the memo window
  struct KeepRelayout {
    std::function<void()> was = screen::PromptRelayout;
    // The destructor puts the caller's handler back however the function is left.
    ~KeepRelayout() { screen::PromptRelayout = was; }
  } keepRelayout;
  if (!MemoMode) screen::PromptRelayout = [] { DrawAll(); };
  SetPickWindow(5, 5, 19, 20, 0x81, "");
  SetPickColors(R.colors[7].fg, R.colors[7].bg, R.colors[8].fg, R.colors[8].bg);
  // Taken before the editor draws anything, so that it holds the caller's screen.
  ScreenSave();

  if (!PrepareLines()) {
    Ask("Insufficient memory to initialize editor.;Press any key... CENTERTEXT", "");
  } else {
    if (!MemoMode) ClearLines();
    if (MemoMode) {
      // A memo works on the caller's lines. The count is brought to at least 1 and at most the
      // capacity, and the vector is sized to match, so there is a line for the cursor.
      LineCount = std::clamp(LineCount, 1, EditorCapacity);
      EditorLines.resize(LineCount);
    }
    EditLoop(name);
    // A file's text is dropped at the end; a memo's stays for its caller to read.
    if (!MemoMode) ClearLines();
  }

  platform::ConsoleWindow(wl, wt, wr, wb);
  screen::SetColors(fg, bg, efg, ebg);
  // After SHOW the cursor stays hidden; otherwise the caller gets its own shape back.
  screen::SetCursorShape(R.opt.show ? screen::kCursorHidden : cursor);
  if (!R.opt.noRestore) ScreenRestore();
  screen::RowColMode = rowCol;
  screen::PromptRow = pRow;
  screen::PromptStyle = pStyle;
  screen::PromptTitle = pTitle;
  screen::SetPromptColors(pc[0], pc[1], pc[2], pc[3]);
  Pick = pick;
}

} // namespace editor
