// Settings files: the name rules, whole-or-nothing saves (a read-only file, a
// read-only directory, a file size limit), and the F2 loader and F3 save
// dialog on the headless screen over a temporary directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ioresult.h"
#include "settings/settings.h"
#include "support/scratch.h"
#include "support/screen_text.h"
#include "toolkit/filepick.h"
#include "toolkit/pick.h"

namespace {

std::vector<uint8_t> Bytes(const void* record, size_t size) {
  auto* begin = static_cast<const uint8_t*>(record);
  return {begin, begin + size};
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const void* data, size_t size) { WriteTestFile(path, data, size); }

LabelDefinitionRecord GoodLabel(uint16_t count) {
  LabelDefinitionRecord label;
  std::memset(&label, 0, sizeof label);
  label.LabelCount = count;
  label.LabelHeight = 2;
  label.LabelWidth = 10;
  label.LabelsPerLine = 1;
  return label;
}

TEST(SettingsFileNames, BaseName8) {
  struct Case {
    const char* path;
    const char* base;
  } cases[] = {
      {"/home/ann/labels/SHIP.LBL", "SHIP"}, {"ship.lbl", "ship"},  {"LONGERNAME.LBL", "LONGERNA"},
      {"a.b.c", "a"},                        {"noext", ""},         {"dir.d/file", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BaseName8(c.path), c.base) << c.path;
}

TEST(SettingsFileNames, TheExtensionIsForcedInTheNamesCase) {
  struct Case {
    const char* typed;
    const char* extension;
    const char* name;
  } cases[] = {
      {"FOO", "PRN", "FOO.PRN"},     {"FOO.TXT", "PRN", "FOO.PRN"},   {"ship", "LBL", "ship.lbl"},
      {"Ship", "LBL", "Ship.LBL"},   {" foo  ", "LBL", "foo.lbl"},    {"", "LBL", ""},
      {"        ", "LBL", ""},       {"abcdefgh", "LBL", "abcdefgh.lbl"},
      {"sub/foo", "LBL", "sub/foo.lbl"}, {"a.b/foo", "LBL", "a.b/foo.lbl"},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveFileName(c.typed, c.extension), c.name) << c.typed;
}

// A fresh temporary directory, made current for the test; the records and
// remembered names are put back afterwards.
class SettingsFiles : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    PickStartup();
    FilePickStartup();
    savedLabel = LabelDefinition;
    savedCodes = PrinterCodes;
    savedNames[0] = LabelFileName;
    savedNames[1] = PrinterFileName;
    CombinedIoResult();  // nothing pending from earlier tests
    ResetSettings();
  }
  void TearDown() override {
    LabelDefinition = savedLabel;
    PrinterCodes = savedCodes;
    LabelFileName = savedNames[0];
    PrinterFileName = savedNames[1];
    HeadlessScreenTest::TearDown();
  }
  // Names in the directory, sorted.
  std::vector<std::string> Listing(const std::string& directory = ".") {
    std::vector<DirEntry> entries;
    EXPECT_EQ(SearchDirectory(directory, "*", 0x3F, 1000, entries), 0);
    std::vector<std::string> names;
    for (const DirEntry& entry : entries)
      if (entry.name != "..") names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchDirectory scratch{true};
  LabelDefinitionRecord savedLabel;
  PrinterCodesRecord savedCodes;
  std::string savedNames[2];
};

// ---- SaveBlock ----

TEST_F(SettingsFiles, SaveWritesTheWholeRecordNewOrOver) {
  LabelDefinitionRecord label = GoodLabel(7);
  ASSERT_TRUE(SaveBlock("NEW.LBL", sizeof label, &label));
  EXPECT_EQ(Contents("NEW.LBL"), std::string(reinterpret_cast<char*>(&label), sizeof label));
  std::string old(3000, 'o');
  Write("OLD.LBL", old.data(), old.size());
  ASSERT_EQ(chmod("OLD.LBL", 0640), 0);
  ASSERT_TRUE(SaveBlock("OLD.LBL", sizeof label, &label));
  EXPECT_EQ(Contents("OLD.LBL").size(), sizeof label) << "the old file's tail is gone";
  struct stat info;
  ASSERT_EQ(stat("OLD.LBL", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "the old file's permissions stay";
  EXPECT_EQ(Listing(), (std::vector<std::string>{"NEW.LBL", "OLD.LBL"})) << "no temporary left";
  EXPECT_EQ(CombinedIoResult(), 0);
}

TEST_F(SettingsFiles, RefusedSavesLeaveTheOldFileWhole) {
  LabelDefinitionRecord label = GoodLabel(7);
  Write("RO.LBL", "old", 3);
  ASSERT_EQ(chmod("RO.LBL", 0444), 0);
  EXPECT_FALSE(SaveBlock("RO.LBL", sizeof label, &label)) << "a read-only file, even for root";
  EXPECT_EQ(Contents("RO.LBL"), "old");
  ASSERT_EQ(mkdir("DIR.LBL", 0755), 0);
  EXPECT_FALSE(SaveBlock("DIR.LBL", sizeof label, &label));
  EXPECT_FALSE(SaveBlock("nowhere/X.LBL", sizeof label, &label));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"DIR.LBL", "RO.LBL"}));
  EXPECT_EQ(CombinedIoResult(), 0) << "each save collected its own error";
}

TEST_F(SettingsFiles, ReadOnlyDirectoryRefusesTheSave) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes every directory";
  ASSERT_EQ(mkdir("locked", 0755), 0);
  Write("locked/OLD.LBL", "old", 3);
  ASSERT_EQ(chmod("locked", 0555), 0);
  LabelDefinitionRecord label = GoodLabel(7);
  EXPECT_FALSE(SaveBlock("locked/NEW.LBL", sizeof label, &label));
  EXPECT_FALSE(SaveBlock("locked/OLD.LBL", sizeof label, &label));
  EXPECT_EQ(Contents("locked/OLD.LBL"), "old");
  EXPECT_EQ(Listing("locked"), std::vector<std::string>{"OLD.LBL"});
}

// A file size limit stands in for a full disk: the write stops short.
TEST_F(SettingsFiles, FullDiskLeavesTheOldFileWholeAndNoTemporary) {
  std::string old(1000, 'o');
  Write("BIG.LBL", old.data(), old.size());
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    LabelDefinitionRecord label = GoodLabel(7);
    _exit(SaveBlock("BIG.LBL", sizeof label, &label) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "the save reported failure";
  EXPECT_EQ(Contents("BIG.LBL"), old);
  EXPECT_EQ(Listing(), std::vector<std::string>{"BIG.LBL"});
}

// ---- The loader ----

// The screen's row 12 (the error box's text row) at each key wait.
std::string Row12() { return ScreenRowBytes(12); }

TEST_F(SettingsFiles, LoadChosenFileRemembersItsName) {
  LabelDefinitionRecord label = GoodLabel(42);
  ASSERT_EQ(mkdir("sub", 0755), 0);
  Write("sub/Ship.lbl", &label, sizeof label);
  // Right to "sub", into it, and the first file there.
  PlatformScriptKeys({Key::Right, Key::Enter, Key::Enter});
  std::string path;
  EXPECT_TRUE(LoadSettingsFile("*.LBL", "", sizeof LabelDefinition, &LabelDefinition, LabelFileName,
                               &path));
  EXPECT_EQ(PlatformScriptRemaining(), 0u);
  EXPECT_EQ(Bytes(&LabelDefinition, sizeof label), Bytes(&label, sizeof label));
  EXPECT_EQ(LabelFileName, "Ship");
  // The file itself, for a print that must not go into it.
  EXPECT_TRUE(path.ends_with("/sub/Ship.lbl")) << path;
  EXPECT_TRUE(FilePickShowExtensions) << "the picker's switches are put back";
  EXPECT_FALSE(FilePickKeepCase);
}

TEST_F(SettingsFiles, FailedLoadsShowTheBoxAndChangeNothing) {
  LabelDefinitionRecord good = GoodLabel(42);
  LabelDefinitionRecord unusable = GoodLabel(42);
  unusable.LabelWidth = 71;
  struct Case {
    const char* what;
    void (*make)(const LabelDefinitionRecord&, const LabelDefinitionRecord&);
  } cases[] = {
      {"short", [](const LabelDefinitionRecord& g, const LabelDefinitionRecord&) { Write("A.LBL", &g, 1985); }},
      {"unusable", [](const LabelDefinitionRecord&, const LabelDefinitionRecord& u) { Write("A.LBL", &u, sizeof u); }},
      {"a FIFO", [](const LabelDefinitionRecord&, const LabelDefinitionRecord&) { mkfifo("A.LBL", 0644); }},
      {"a device", [](const LabelDefinitionRecord&, const LabelDefinitionRecord&) { EXPECT_EQ(symlink("/dev/null", "A.LBL"), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink("A.LBL");
    c.make(good, unusable);
    ResetSettings();
    LabelFileName = "KEEP";
    LabelDefinitionRecord before = LabelDefinition;
    ScreensAtWait.clear();
    SnapshotAtEachWait(Row12);
    PlatformScriptKeys({Key::Enter, Key::Enter, Char('x'), Key::Esc});
    EXPECT_FALSE(LoadSettingsFile("*.LBL", "", sizeof LabelDefinition, &LabelDefinition, LabelFileName));
    EXPECT_EQ(PlatformScriptRemaining(), 0u);
    ASSERT_EQ(ScreensAtWait.size(), 4u);
    EXPECT_NE(ScreensAtWait[3].find(" Error loading  file.  Press ESC. "), std::string::npos)
        << ScreensAtWait[3];
    EXPECT_EQ(Bytes(&LabelDefinition, sizeof before), Bytes(&before, sizeof before));
    EXPECT_EQ(LabelFileName, "KEEP");
  }
}

TEST_F(SettingsFiles, FileThatVanishesBeforeTheLoad) {
  PrinterCodesRecord codes;
  std::memset(&codes, 0, sizeof codes);
  Write("GONE.PRN", &codes, sizeof codes);
  ScreensAtWait.clear();
  // The file goes while the list is on the screen.
  SnapshotAtEachWait([] {
    unlink("GONE.PRN");
    return Row12();
  });
  std::memset(&PrinterCodes, 0x22, sizeof PrinterCodes);
  PrinterCodesRecord before = PrinterCodes;
  PlatformScriptKeys({Key::Enter, Key::Esc});
  EXPECT_FALSE(LoadSettingsFile("*.PRN", "printer definition", sizeof PrinterCodes, &PrinterCodes,
                                PrinterFileName));
  ASSERT_EQ(ScreensAtWait.size(), 2u);
  EXPECT_NE(ScreensAtWait[1].find(" Error loading printer definition file.  Press ESC. "),
            std::string::npos);
  EXPECT_EQ(Bytes(&PrinterCodes, sizeof before), Bytes(&before, sizeof before));
}

TEST_F(SettingsFiles, NothingToListAndEscape) {
  ScreensAtWait.clear();
  SnapshotAtEachWait(Row12);
  PlatformScriptKeys({Key::Esc});
  LabelFileName = "KEEP";
  EXPECT_TRUE(LoadSettingsFile("nope/*.LBL", "", sizeof LabelDefinition, &LabelDefinition, LabelFileName));
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  EXPECT_EQ(ScreensAtWait[0].substr(23, 34), "\xB3 No matching files.  Press ESC. \xB3")
      << "the box spans columns 24 to 57";
  // Esc in the picker: nothing happens at all.
  PlatformScriptKeys({Key::Esc});
  EXPECT_TRUE(LoadSettingsFile("*.LBL", "", sizeof LabelDefinition, &LabelDefinition, LabelFileName));
  EXPECT_EQ(ScreensAtWait.size(), 2u) << "no error box after Esc";
  EXPECT_EQ(LabelFileName, "KEEP");
  EXPECT_FALSE(WindowShadows);
}

// ---- The save dialog ----

// What the save window said when the dialog paused.
std::vector<std::string> pauses;
void RecordPause(unsigned ms) { pauses.push_back(std::to_string(ms) + ":" + ScreenRowBytes(12).substr(20, 39)); }

class SaveDialog : public SettingsFiles {
 protected:
  void SetUp() override {
    SettingsFiles::SetUp();
    pauses.clear();
    Platform.sleepMs = RecordPause;
  }
  void Save(std::initializer_list<KeyCode> keys, std::string& remembered) {
    PlatformScriptKeys(keys);
    label = GoodLabel(9);
    SaveSettingsFile("LBL", sizeof label, &label, remembered, &path);
    EXPECT_EQ(PlatformScriptRemaining(), 0u);
  }
  std::string Image() { return std::string(reinterpret_cast<char*>(&label), sizeof label); }
  LabelDefinitionRecord label;
  std::string path = "unchanged";  // the file the remembered name stands for
};

TEST_F(SaveDialog, TheWindowOffersTheRememberedName) {
  ScreensAtWait.clear();
  SnapshotAtEachWait([] {
    return ScreenRowBytes(11).substr(19, 41) + "|" + ScreenRowBytes(12).substr(19, 41);
  });
  std::string remembered = "OLD";
  Save({Key::Enter}, remembered);
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  // Columns 20 to 60; the prompt from column 22, the 8-cell field from 46.
  EXPECT_EQ(ScreensAtWait[0], "\xD5" + std::string(9, '\xCD') + " Save Configuration " +
                                  std::string(10, '\xCD') + "\xB8|\xB3 Enter Filename to save: " +
                                  "OLD     " + std::string(6, ' ') + "\xB3");
  EXPECT_EQ(Contents("OLD.LBL"), Image());
  EXPECT_EQ(remembered, "OLD");
  EXPECT_TRUE(pauses.empty()) << "a successful save does not pause";
  EXPECT_FALSE(WindowShadows);
}

TEST_F(SaveDialog, ReplacesAFileThatDiffersOnlyInCase) {
  Write("ship.lbl", "old", 3);
  Write("Other.LBL", "other", 5);
  std::string remembered;
  Save({Char('S'), Char('H'), Char('I'), Char('P'), Key::Enter}, remembered);
  EXPECT_EQ(Contents("ship.lbl"), Image());
  EXPECT_EQ(remembered, "ship");
  EXPECT_EQ(path, "ship.lbl");
  Save({Key::Ctrl('Y'), Char('n'), Char('e'), Char('w'), Key::Enter}, remembered);
  EXPECT_EQ(Contents("new.lbl"), Image()) << "lower case name, lower case extension";
  EXPECT_EQ(Listing(), (std::vector<std::string>{"Other.LBL", "new.lbl", "ship.lbl"}));
  EXPECT_EQ(remembered, "new");
  EXPECT_EQ(path, "new.lbl");
}

TEST_F(SaveDialog, EscapeOrBlankNameAborts) {
  std::string remembered = "KEEP";
  Save({Char('x'), Key::Esc}, remembered);
  Save({Key::Ctrl('Y'), Char(' '), Char(' '), Key::Enter}, remembered);
  std::string aborted = std::string(15, ' ') + "Aborted." + std::string(16, ' ');
  EXPECT_EQ(pauses, (std::vector<std::string>{"500:" + aborted, "500:" + aborted}));
  EXPECT_EQ(remembered, "KEEP");
  EXPECT_EQ(path, "unchanged");
  EXPECT_TRUE(Listing().empty());
}

TEST_F(SaveDialog, FailedSaveSaysSoAndKeepsTheName) {
  Write("RO.LBL", "old", 3);
  ASSERT_EQ(chmod("RO.LBL", 0444), 0);
  std::string remembered = "RO";
  Save({Key::Enter}, remembered);
  std::string error = std::string(10, ' ') + "Error saving file." + std::string(11, ' ');
  EXPECT_EQ(pauses, std::vector<std::string>{"2000:" + error});
  EXPECT_EQ(Contents("RO.LBL"), "old");
  EXPECT_EQ(remembered, "RO");
  EXPECT_EQ(path, "unchanged");
}

}  // namespace
