// EditMemo: a memo field's text through the editor and back, driven by
// scripted keys.
#include "store_fixture.h"

#include "forms/forms.h"
#include "forms/memo_slot.h"

using namespace memotest;

namespace {

constexpr uint8_t kCtrlW = 23; // save and leave

// SetUp opens the notes table once the base fixture is ready, so a memo file is current before any
// key is scripted. A test queues its keys first and then calls Edit, which uses them up.
class MemoEdit : public MemoStore {
protected:
  void SetUp() override {
    MemoStore::SetUp();
    platform::SetIdleLimitMs(2000);
    OpenNotes();
  }
  // Runs EditMemo through the form engine's slot, as a memo field does.
  int32_t Edit(int32_t block, const std::string& options = "NOSTATUS NORESIZE") {
    // The editor changes this by-value copy, so callers must take the new block number from the
    // return value. The key queue must end empty: a leftover key would run into the next Edit.
    forms::MemoEditor(block, options);
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
    return block;
  }
};

TEST_F(MemoEdit, NewMemoIsStoredAndAnUnchangedEmptyOneIsNot) {
  const std::string empty = ReadAll(MemoPath());
  platform::ScriptKey(kCtrlW);
  EXPECT_EQ(Edit(0), 0);
  EXPECT_EQ(ReadAll(MemoPath()), empty);

  // Block 0 stands for a field without a memo. Text typed there lands on block 1, the first one
  // behind the 512-byte header.
  platform::ScriptKeys("hello");
  platform::ScriptKey(13);
  platform::ScriptKeys("world");
  platform::ScriptKey(kCtrlW);
  int32_t b = Edit(0);
  EXPECT_EQ(b, 1);
  ASSERT_TRUE(memo::ReadMemo(b));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"hello", "world"}));
  EXPECT_FALSE(editor::MemoMode);
}

TEST_F(MemoEdit, ChangedMemoBecomesANewCopyAndTheOldOneIsCounted) {
  Store({"a"}), Store({"b"}), Store({"c"}), Store({"d"});
  int32_t five = Store({"block five"});
  ASSERT_EQ(five, 5);
  // Four one-block memos take blocks 1 to 4, so the fifth starts at byte 5 * 512 = 2560 and runs
  // to the end of the file. Only that many bytes are compared later, because the append pads the
  // block before it writes block 6.
  const std::string oldBlock = ReadAll(MemoPath()).substr(5 * 512);
  platform::ScriptKeys("new ");
  platform::ScriptKey(kCtrlW);
  int32_t b = Edit(five);
  EXPECT_EQ(b, 6);
  const std::string img = ReadAll(MemoPath());
  EXPECT_EQ(img.substr(5 * 512, oldBlock.size()), oldBlock);
  EXPECT_EQ(Word(img, 32), 1u);
  ASSERT_TRUE(memo::ReadMemo(b));
  EXPECT_EQ(Lines(), std::vector<std::string>{"new block five"});
}

TEST_F(MemoEdit, QuitKeepsTheFieldAndDeleteAllErasesIt) {
  int32_t b = Store({"keep me"});
  const std::string img = ReadAll(MemoPath());
  platform::ScriptKeys("xyz");
  platform::ScriptExtended(16); // Alt-Q
  platform::ScriptKeys("Y");    // abandon changes
  EXPECT_EQ(Edit(b), b);
  EXPECT_EQ(ReadAll(MemoPath()), img);

  platform::ScriptExtended(93); // Shift-F10: delete all text
  platform::ScriptKeys("Y");
  platform::ScriptKey(kCtrlW);
  // The field becomes 0 while the file stays as it was, so even the abandoned-block count at byte
  // 32 does not move.
  EXPECT_EQ(Edit(b), 0);
  EXPECT_EQ(ReadAll(MemoPath()), img); // erasing writes nothing
}

TEST_F(MemoEdit, ShowReadsOnlyAScreenfulAndStoresNothing) {
  std::vector<std::string> many;
  for (int i = 1; i <= 600; ++i) many.push_back("row " + std::to_string(i));
  int32_t b = Store(many);
  const std::string img = ReadAll(MemoPath());
  // No keys are scripted, so the preview has to return by itself. The second spelling checks a
  // lower-case option standing beside another one.
  for (const char* opt : {"SHOW", "show NOSTATUS"}) {
    EXPECT_EQ(Edit(b, opt), b) << opt;
    EXPECT_EQ(ReadAll(MemoPath()), img);
  }
  // What the preview read: the first block of text only.
  ASSERT_TRUE(memo::ReadMemo(b, true));
  // Rows 1 to 9 take 7 bytes each and the next ones 8, so the first 512 bytes hold 9 + 56 = 65
  // whole rows.
  EXPECT_GE(editor::LineCount, editor::MemoTextRows());
  EXPECT_LT(editor::LineCount, 600);
  EXPECT_EQ(memo::BlocksRead, 1);
}

TEST_F(MemoEdit, MemoLongerThanTheLineListOpensForViewingOnly) {
  std::vector<std::string> many;
  for (int i = 1; i <= 1500; ++i) many.push_back("row " + std::to_string(i));
  // Written past the line list, as another program may have.
  auto w = memo::AppendMemo(memo::CurrentMemo()->file, many, int(many.size()), false, 0);
  ASSERT_EQ(w.code, 0);
  int32_t b = w.block;
  const std::string img = ReadAll(MemoPath());
  platform::ScriptKeys("typed");
  platform::ScriptKey(kCtrlW);
  // The typed keys are consumed but must change nothing: saving from the line list would cut the
  // memo down to the lines it holds.
  EXPECT_EQ(Edit(b), b);
  EXPECT_EQ(ReadAll(MemoPath()), img); // the lines beyond the list survive
}

} // namespace

namespace {

TEST_F(MemoEdit, FormMemoFieldOpensTheEditorOnCtrlHome) {
  forms::InitForms();
  int32_t info = 0;
  // The field keeps the address of info, so info must outlive ReadGets, through which the new
  // block number arrives.
  forms::SayGet(1, 3, "Info ", forms::MemoVar{&info});
  forms::PICTURE("NOSTATUS NORESIZE");
  platform::ScriptExtended(119); // Ctrl-Home
  platform::ScriptKeys("from the form");
  platform::ScriptKey(kCtrlW); // leaves the editor
  platform::ScriptKey(kCtrlW); // finishes the form
  forms::ReadGets();
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
  ASSERT_GT(info, 0);
  ASSERT_TRUE(memo::ReadMemo(info));
  EXPECT_EQ(Lines(), std::vector<std::string>{"from the form"});
  EXPECT_EQ(forms::GetLevel(), 1);
}

TEST_F(MemoEdit, TooLittleMemoryRaises217BeforeAnythingIsRead) {
  int32_t b = Store({"text"});
  void* hog = platform::GetMem(platform::MaxAvail() - 6000);
  ASSERT_NE(hog, nullptr);
  int32_t block = b;
  memo::EditMemo(block, "");
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, Named("NOTES.DBT") + " [EditMemo]");
  EXPECT_EQ(block, b);
  platform::FreeMem(hog);

  // No room for a line while reading.
  ASSERT_TRUE(editor::PrepareLines());
  hog = platform::GetMem(platform::MaxAvail() - 500);
  // The code still holds 217 from the first half; without the reset the check below could pass
  // with nothing raised.
  errors::ErrorCode = 0;
  EXPECT_FALSE(memo::ReadMemo(b));
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, "Attempting to read memo " + Named("NOTES.DBT"));
  platform::FreeMem(hog);
}

} // namespace
