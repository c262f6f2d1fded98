// State shared by the editor's files; not for other modules.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/keyboard.h"
#include "platform/textfiles.h"

namespace editor::detail {

struct WindowRec {
  int left = 1, top = 1, right = 80, bottom = 25;
  uint8_t style = 1;
  std::string title;
};

struct Color {
  uint8_t fg = 7, bg = 0;
};

// Window records and colour tables (slots 1..10; index 0 unused).
extern WindowRec FileWindow, MemoWindow;
extern Color FileColors[11], MemoColors[11];

struct Options {
  bool fullScreen = false, noBackup = false, autoSave = false, noEdit = false;
  bool noStatus = false, noResize = false, noRestore = false, noCreate = false;
  bool ruler = false, show = false;
};

// Positions are 1-based lines and columns.
struct Block {
  int bLine = 0, bCol = 0, eLine = 0, eCol = 0;
  bool marked = false;
};

// How a text file stores its text: UTF-8 or bytes, CR LF or LF, a BOM.
// A file that is not UTF-8 is in the charset of TAVO_EDIT_CHARSET.
enum class Charset : uint8_t { Cp437, Latin1, Cp1252 };
struct TextForm {
  bool utf8 = true, crlf = false, bom = false;
  Charset charset = Charset::Cp437; // of a file that is not UTF-8
};
// TAVO_EDIT_CHARSET: "cp437" (or unset), "latin1", "cp1252".
Charset EditCharset();
const char* CharsetName(Charset c);
// True when the code-page-437 character c can be written into the file.
bool CanEncode(uint8_t c, const TextForm& form);
bool CharsetHas(char32_t u, Charset cs); // a single-byte charset has the character

// State of one editing run.
struct Run {
  Options opt;
  WindowRec win; // working copy of the record of the current mode
  Color* colors = nullptr;
  // geometry (screen columns and rows)
  int textLeft = 1, textTop = 2, textRight = 80, textBottom = 25;
  int statusRow = 0; // 0: none
  int rulerRow = 0;  // 0: none
  int width = 80, height = 24;
  int minWidth = 12;
  int layoutRows = 25;  // screen rows the window was laid out for
  int layoutCols = 80;  // and screen columns
  unsigned resizes = 0; // the screen's resize count at that time
  // cursor and view
  int line = 1, col = 1;
  int topLine = 1, firstCol = 1;
  bool modified = false;
  int autoSaveCount = 0;
  bool done = false;
  bool truncatedLoad = false; // the text is not the whole file: never written over it
  std::string source;         // the file the text was loaded from
  platform::FileStamp stamp;  // the source as it was read or last written
  bool splitLoad = false;     // long lines were read in pieces
  bool lossyLoad = false;     // characters were shown as "?": never written back
  bool loadFailed = false;    // the named file could not be read
  // the lines as read or last written, with the line end each had ("" for
  // a piece of a split line and an unterminated last line)
  std::vector<std::string> loaded, loadedEnds;
  bool finalNewline = true;    // the file ends with a line end
  bool loadedEmpty = false;    // the file was empty
  bool pasteTail = false;      // the empty last line is a paste's final line end
  bool wrapUsed = false;       // word wrap was on: trailing marks are paragraph marks
  std::string readOnlyWhy;     // why the file cannot be saved as it is ("": it can)
  bool toldReadOnly = false;   // a refused key has said why
  bool tabKeyTypesTab = false; // the file holds tabs or is a Makefile, *.mk, *.go
  TextForm form;               // how the text is written back
  bool askedNoEdit = false;    // NOEDIT of the options (a load may add its own)
  std::vector<uint8_t> savedScreen;
  int savedCols = 80; // the width of savedScreen's rows
  bool haveScreen = false;
  int blockState = 0;        // 0 none, 1 Grow, 2 Shrink, 3 Move
  std::string statusMessage; // shown instead of the status line when set
};

extern Run R;
extern Block B;

// Persistent settings and dialog texts.
extern bool InsertMode;
extern std::string FileName;   // path; "NONAME.TXT" when none
extern std::string DefaultDir; // with a trailing "/"
extern std::string DefaultExt;
extern std::string HelpFile;
extern std::string SearchText, ReplaceText, SearchOptions, BlockFileName, GotoText;
extern int LastSearchKind; // 0 none, 14 find, 15 replace
struct PrinterSettings {
  std::string port = "1";
  int16_t topMargin = 6, leftMargin = 10, pageLength = 54;
};
extern PrinterSettings Printer;

constexpr const char* kNoName = "NONAME.TXT";
constexpr const char* kPressKey = ";Press any key... CENTERTEXT";

// Lines (1-based access; the caller keeps n in 1..LineCount).
std::string& Line(int n);
// Forgets the line table (tests of the start-up memory rules).
void DropLineTable();
void InsertLine(int n, const std::string& text); // becomes line n
void DeleteLine(int n);
std::string StripRight(const std::string& s);
// The next line of a text file's bytes from `pos` (LF or CR LF ends it; the
// last line may lack one); false at the end of the data.
bool NextTextLine(const std::string& data, size_t& pos, std::string& line);
int LineLen(int n);

// Colours and display.
uint8_t SlotAttr(int slot);
void ComputeGeometry();
void DrawFrame();
void DrawAll();
void DrawStatus();
void ShowCursor();
void KeepCursorVisible();
// The screen column (1-based, before scrolling) of character column `col`
// of line n: tabs are wide in tavo-edit.
int ScreenCol(int n, int col);
std::string DisplayName();
void ScreenSave();
void ScreenRestore();
void Tone(unsigned hz, unsigned ms);
extern int ToneCount;       // tones sounded so far
extern unsigned LastToneHz; // the last tone's frequency
void ErrorTone();
void RefuseTone();

// A prompt box with the editor's colours; returns the key.
uint8_t Ask(const std::string& message, const std::string& keys);
void Message(const std::string& text); // text + ";Press any key... CENTERTEXT"
std::string EditorAsk(const std::string& prompt, const std::string& text);
// Reads the fields that `declare` puts in an open prompt box, in the dialog
// colours, on the whole screen, with Esc ending the read.
void ReadDialogGets(const std::function<void()>& declare);
// While one lives, in tavo-edit, a resize during ReadDialogGets takes the
// open box away, lays out the window below at the new size, and calls
// `reopen`, which draws the box again and moves the fields into it.
struct DialogRelayout {
  explicit DialogRelayout(std::function<void()> reopen);
  ~DialogRelayout();
  DialogRelayout(const DialogRelayout&) = delete;
  DialogRelayout& operator=(const DialogRelayout&) = delete;
  std::function<void()> was;
};

// Key reading: a command key (1..27, 256 + scan) or a text character; the
// window mode runs inside while Scroll Lock is on. kRefusedCharKey: a
// character code page 437 lacks was typed (RefusedChar); memos never see it.
constexpr int kRefusedCharKey = 0x10000;
extern char32_t RefusedChar;
extern uint64_t ownKeysTaken; // KeysTaken after the key ReadEditorKey took last
int ReadEditorKey();
// Waits for a key (true) or a change of Scroll Lock away from lockState;
// with stopOnResize also for a resize or a refused character (false).
bool NextKeyEvent(platform::KeyEvent& ev, bool lockState, bool stopOnResize = false);
// The terminal changed its size since the window was laid out; the window
// is laid out again (a window that reached the bottom keeps reaching it).
bool ResizePending();
bool FollowResize();
int TranslateCommand(int key);
extern bool KeyPasted; // the key ReadEditorKey returned came inside a paste
void PasteKey(uint8_t c);
void InitKeyTables();
void RunCommand(int code);
void WindowMode();
bool WindowModeAllowed();

// Commands.
void TypeChar(uint8_t c);
void TellRefusedChar(char32_t u); // a typed character the text cannot hold
void MarkChanged();
bool EditingAllowed();
// Sets why the open file is read only (from what the load found).
void NoteReadOnly();
void CmdLeft();
void CmdRight();
void CmdUp();
void CmdDown();
void CmdPageUp();
void CmdPageDown();
void CmdHome();
void CmdEnd();
void CmdWordLeft();
void CmdWordRight();
void CmdGotoLine();
void CmdDeleteLeft();
void CmdDeleteChar();
void CmdDeleteWord();
void CmdDeleteLine();
void CmdNewLine();
void CmdInsertLine();
void CmdTab();
void CmdLiteral();
void CmdDeleteAll();
void CmdMarkBegin();
void CmdMarkEnd();
void CmdHideBlock();
void CmdCopyBlock(bool move);
void CmdDeleteBlock();
void CmdWriteBlock();
void CmdReadBlock();
void CmdGotoBlock(bool end);
bool InBlock(int line, int col);
std::vector<std::string> BlockLines(); // the block's text, one entry a line
void CmdFind(int kind, bool repeat);
// Before writing over the file the text came from: asks when another
// program changed it, or when its long lines were split; false to stop.
bool SaveChecks(const std::string& path);
// Autosave: the text written over its own file, when no dialog is needed.
void SaveInPlace();
// Saves the text; a write error is reported with `failure`.
bool SaveFile(bool askName, const std::string& failure = "Error writing current file.");
// Writes lines first..last (of `lines` when given, else of the text): 0
// written, 1 a write error (not yet reported), 2 refused and reported.
int WriteLines(const std::string& path, int firstLine, int lastLine, bool backup,
               const std::vector<std::string>* lines = nullptr);
std::string ShortName(const std::string& path);
bool FileThere(const std::string& path);
bool IsDirectory(const std::string& path);
std::string AskFileName(const std::string& prompt, const std::string& initial);
void CmdLoadFile();
void CmdDefaultDir();
void CmdDefaultExt();
void CmdHelpFileName();
// Loads a file into the line table (replacing the text); false on a read error.
bool LoadFile(const std::string& path);
bool TabsBelong(const std::string& path);
// What reading a file found besides its lines.
struct ReadFacts {
  TextForm form;
  platform::FileStamp stamp;
  std::vector<std::string> ends; // each line's end as read (see Run::loadedEnds)
  bool finalNewline = true, empty = false;
  bool split = false; // lines longer than 254 characters went on in pieces
  bool lossy = false; // characters that code page 437 lacks (shown as "?")
};
// Reads a file's lines (up to `room` lines); reports like LoadFile.
bool ReadFileLines(const std::string& path, int room, std::vector<std::string>& out,
                   bool& truncated, ReadFacts* facts = nullptr);
// Tells why a write failed: `failure`, then the error text of the code.
void ReportWriteError(const std::string& failure);
extern uint16_t WriteErrorCode; // DOS code of the last failed write
// The file a typed name (file-system form) means: the name as given when such
// a file exists, "NAME." is NAME, a name part without a point gets the
// default extension; relative names are in the default directory.
std::string FileForName(const std::string& name);
constexpr size_t kMaxPath = 255; // a longer path is refused, never cut
// The name question: the typed answer in file-system form, trimmed ("" when
// cancelled); `offered` (file-system form) comes back unchanged when accepted.
std::string AskName(const std::string& prompt, const std::string& offered);
// Text files: UTF-8 or bytes; names: UTF-8 on disk, code page 437 on screen.
bool IsUtf8(const std::string& data);
std::string DecodeText(const std::string& data, TextForm& form, bool& lossy);
void EncodeLine(const std::string& line, const TextForm& form, std::string& out);
void EncodeChars(const std::string& line, const TextForm& form, std::string& out);
// What a file was read as, for keeping its untouched lines (file_bytes.cpp).
void RememberLoaded(std::vector<std::string> ends, bool finalNewline);
void ForgetLoaded();
// The whole text as the file's bytes; the lines and ends written on request.
std::string TextBytes(std::vector<std::string>* writtenLines = nullptr,
                      std::vector<std::string>* writtenEnds = nullptr);
void RememberWritten(std::vector<std::string> lines, std::vector<std::string> ends);
// Unsaved work of a run that is ended by a signal (recovery.cpp).
void WatchForHangup();
void EndWatch();
void TellRecoveryFiles(const std::string& path);
std::string FsName(const std::string& typed);
std::string ShownName(const std::string& name);
std::string WithDefaultExt(const std::string& name);
std::string WithDefaultDir(const std::string& name);
bool HasWildcard(const std::string& s);
bool CanCreate(const std::string& path);
void CmdPrint(bool blockAllowed);
void CmdPrinterSettings();
void CmdWrapWidth();
void CmdReformat();
void CmdToggleWrap();
void WrapAfterTyping();
void CmdHelp();
void CmdQuit();
void CmdSaveAndLeave(bool leaveKey);

// Help file lookup: as named, along PATH, beside the program.
std::string FindHelpFile(const std::string& name);

} // namespace editor::detail
