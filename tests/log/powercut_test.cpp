// A simulated power cut at every point of adding contacts, a pack and an
// import: the platform's seam records each write, truncation, sync,
// creation, rename and deletion; a cut keeps of the files only what was
// synced before it (a file's bytes at its last sync, the names of the
// directory at its last sync) and loses everything else. Every contact that
// had been reported stored must be there, and every file must open.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "log_fixture.h"
#include "logtool/adif.h"
#include "logtool/check.h"
#include "logtool/common.h"
#include "platform/backend.h"
#include "platform/heap.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::shared_ptr<const std::string>;
// A file: its inode and how many files that inode number has been before
// (a number freed by a deletion is given to a new file).
using FileId = std::pair<ino_t, int>;

// The disk as a power cut would leave it: for each name of the directory,
// the inode it names and what of that inode's bytes are on the disk.
struct Disk {
  std::map<std::string, FileId> names;
  std::map<FileId, Bytes> bytes;
};
struct Cut {
  Disk disk;
  int acknowledged;   // contacts reported stored before this point
  std::string before; // the event about to happen
};

struct Recorder {
  std::string dir; // with a trailing '/'
  Disk durable;
  std::vector<Cut> cuts;
  int acknowledged = 0;
  std::map<ino_t, int> generation;
  FileId Id(ino_t ino) { return {ino, generation[ino]}; }
  bool inside(const std::string& path) const { return path.rfind(dir, 0) == 0; }
};
Recorder rec;

ino_t InodeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

Bytes ContentOf(int fd) {
  auto s = std::make_shared<std::string>();
  char buf[65536];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    s->append(buf, size_t(n));
    at += n;
  }
  return s;
}

// The names the directory holds now, as inodes.
std::map<std::string, FileId> NamesNow() {
  std::map<std::string, FileId> names;
  for (const auto& e : fs::directory_iterator(rec.dir))
    if (e.is_regular_file())
      names[e.path().filename().string()] = rec.Id(InodeOf(e.path().string()));
  return names;
}

int Record(const platform::FileEventInfo& e) {
  if (!rec.inside(e.path)) return 0;
  if (e.kind == platform::FileEvent::Read) return 0;
  // A cut just before this event.
  rec.cuts.push_back({rec.durable, rec.acknowledged, e.path});
  struct stat st;
  if (e.kind == platform::FileEvent::Create) {
    // A new file: none of its bytes is on the disk yet.
    if (::fstat(e.fd, &st) == 0) ++rec.generation[st.st_ino];
  } else if (e.kind == platform::FileEvent::Sync) {
    if (::fstat(e.fd, &st) == 0) rec.durable.bytes[rec.Id(st.st_ino)] = ContentOf(e.fd);
  } else if (e.kind == platform::FileEvent::DirSync) {
    rec.durable.names = NamesNow();
  }
  return 0;
}

class PowerCut : public ::testing::Test {
protected:
  fs::path dir;
  void SetUp() override {
    platform::StartHeadless();
    platform::HeapInit(8 << 20);
    errors::HaltOnError = false;
    errors::ErrorCode = 0;
    table::ClearSlots();
    table::InitTable();
    ndx::InitIndex();
    memo::InitMemo();
    std::random_device rd;
    for (;;) {
      dir = fs::temp_directory_path() / ("tavo-powercut-" + std::to_string(rd()));
      if (fs::create_directory(dir)) break;
    }
    fs::create_directory(dir / "log");
    fs::create_directory(dir / "cut");
  }
  void TearDown() override {
    platform::FileSeam = nullptr;
    table::CloseDatabases();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void OpenLog(const fs::path& where) {
    setenv("TAVO_DIR", where.c_str(), 1);
    errors::ErrorCode = 0;
    logbook::OpenLogFiles();
  }
  // Starts recording over the log's directory as it is (all of it on the
  // disk: it was synced before).
  void StartRecording() {
    ::sync();
    rec = Recorder{};
    rec.dir = (dir / "log").string() + "/";
    rec.durable.names = NamesNow();
    for (auto& [name, id] : rec.durable.names)
      rec.durable.bytes[id] = std::make_shared<std::string>(testsupport::ReadFile(rec.dir + name));
    platform::FileSeam = Record;
  }
  // Every cut recorded: the files it leaves open as Tavo opens them, check
  // passes after that open, and every contact reported stored is there.
  void CheckEveryCut(const char* what) {
    platform::FileSeam = nullptr;
    table::CloseDatabases();
    int checked = 0, lostFiles = 0;
    for (size_t i = 0; i < rec.cuts.size() && !HasFailure(); ++i) {
      const Cut& c = rec.cuts[i];
      std::error_code ec;
      fs::remove_all(dir / "cut", ec);
      fs::create_directory(dir / "cut");
      for (auto& [name, id] : c.disk.names) {
        auto b = c.disk.bytes.find(id);
        // A file never synced is there with no bytes (its data never reached the disk).
        testsupport::WriteFile(dir / "cut" / name, b == c.disk.bytes.end() ? "" : *b->second);
        lostFiles += b == c.disk.bytes.end();
      }
      OpenLog(dir / "cut");
      ASSERT_EQ(errors::ErrorCode, 0) << what << ", cut " << i << " before an event on " << c.before
                                      << ": " << errors::ErrorMessage;
      std::map<std::string, bool> calls;
      for (int32_t r = 1; r <= table::RecCount(); ++r) {
        table::GotoRecord(r);
        std::string call = logbook::LogRecord.call.str();
        calls[call.substr(0, call.find(' '))] = logbook::LogRecord.deleted.get();
      }
      for (int n = 1; n <= c.acknowledged; ++n)
        EXPECT_TRUE(calls.count(logtest::Call(n)))
            << what << ", cut " << i << ": contact " << n << " of " << c.acknowledged << " is lost";
      EXPECT_EQ(logtest::ForeignMemos(), std::vector<std::string>{}) << what << ", cut " << i;
      table::CloseDatabases();
      EXPECT_EQ(logtool::CheckLog((dir / "cut").string()), std::vector<std::string>{})
          << what << ", cut " << i;
      ++checked;
    }
    std::printf("power cuts during %s: %d cuts checked, %d files empty at a cut\n", what, checked,
                lostFiles);
  }
};

TEST_F(PowerCut, EveryContactReportedStoredSurvivesACut) {
  ASSERT_TRUE(logtest::MakeLog((dir / "log").string(), 3));
  OpenLog(dir / "log");
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  logbook::SyncLog();
  rec.acknowledged = 3;
  StartRecording();
  rec.acknowledged = 3;
  // Enter #: an Add, then what the operator is told.
  for (int n = 4; n <= 6; ++n) {
    ASSERT_TRUE(logtest::AddContact(n));
    logbook::SyncLog();
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    rec.acknowledged = n;
  }
  CheckEveryCut("adds");
}

TEST_F(PowerCut, APackLosesNothingAtAnyCut) {
  ASSERT_TRUE(logtest::MakeLog((dir / "log").string(), 12));
  OpenLog(dir / "log");
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  table::Go(12);
  table::DeleteRec();
  logbook::SyncLog();
  table::CloseDatabases();
  OpenLog(dir / "log");
  StartRecording();
  rec.acknowledged = 11;
  table::Pack();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  CheckEveryCut("a pack");
}

TEST_F(PowerCut, AnImportIsOnTheDiskWhenItEnds) {
  ASSERT_TRUE(logtest::MakeLog((dir / "log").string(), 2));
  OpenLog(dir / "log");
  table::CloseDatabases();
  std::string adif = "<adif_ver:5>3.1.4<eoh>\n";
  for (int n = 3; n <= 8; ++n)
    adif += "<call:" + std::to_string(logtest::Call(n).size()) + ">" + logtest::Call(n) +
            "<qso_date:8>20260105<time_on:4>1200<band:3>20m<mode:2>CW<ten_ten:" +
            std::to_string(std::to_string(n).size()) + ">" + std::to_string(n) +
            "<comment:" + std::to_string(8 + logtest::Call(n).size()) + ">memo of " +
            logtest::Call(n) + "<eor>\n";
  testsupport::WriteFile(dir / "in.adi", adif);
  StartRecording();
  rec.acknowledged = 2;
  logtool::Args args{(dir / "log").string(), {(dir / "in.adi").string()}};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = logtool::RunAdifImport(args);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, 0) << out << err;
  // The import is acknowledged when it ends: a cut after its last event
  // keeps all of it.
  rec.acknowledged = 8;
  rec.cuts.push_back({rec.durable, rec.acknowledged, "(after the import)"});
  CheckEveryCut("an import");
}

} // namespace
