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

TEST(SettingsFileNames, TheDialogOffersTheNameAsThePickerShowsIt) {
  struct Case {
    const char* path;
    const char* offered;
  } cases[] = {
      {"/home/ann/labels/SHIP.LBL", "SHIP"},
      {"shipping-labels-for-the-north.LBL", "shipping-labels-for-the-north"},
      {"a.b.lbl", "a.b"},
      {"\xFF\xFE" "bad.lbl", "??bad"},
      {"\xE6\x97\xA5\xE6\x9C\xAC.lbl", "??"},  // 日本: no code page 437 glyph
      {"\xC3\x89t\xC3\xA9.lbl", "\x90t\x82"},  // Été
      {".hidden", ".hidden"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveDialogName(c.path), c.offered) << c.path;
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
      // A typed extension's case does not count: only the name before it.
      {"foo.TXT", "LBL", "foo.lbl"},  {"FOO.txt", "LBL", "FOO.LBL"},
      // Capitals beyond ASCII count (É, Ω); letters without case do not.
      {"\xC3\x89T\xC3\x89", "LBL", "\xC3\x89T\xC3\x89.LBL"},
      {"\xC3\xA9t\xC3\xA9", "LBL", "\xC3\xA9t\xC3\xA9.lbl"},
      {"\xCE\xA9mega", "LBL", "\xCE\xA9mega.LBL"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", "LBL", "\xE6\x97\xA5\xE6\x9C\xAC.lbl"},
      {"\xFF\xFE" "bad", "LBL", "\xFF\xFE" "bad.lbl"},
      // Long names are kept whole.
      {"shipping-labels-for-the-north", "LBL", "shipping-labels-for-the-north.lbl"},
      // Nothing but dots and blanks would be a hidden ".lbl": aborted.
      {".", "LBL", ""},  {" . ", "LBL", ""},  {"..", "LBL", ""},  {". .", "LBL", ""},
      {".lbl", "LBL", ""},  {"sub/", "LBL", ""},  {"sub/.", "LBL", ""},
      {"a.", "LBL", "a.lbl"},  {"..a", "LBL", ""},  {"a..", "LBL", "a..lbl"},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveFileName(c.typed, c.extension), c.name) << c.typed;
}

// Which path F3 writes, from what the field holds when the user leaves it.
TEST(SettingsFileNames, SaveGoesBackToTheLoadedFileUnlessTheNameWasEdited) {
  ScratchDirectory scratch{true};
  struct Case {
    const char* typed;
    const char* remembered;
    const char* path;
  } cases[] = {
      // Left as offered: the very file, its bytes and extension spelling kept.
      {"shipping-labels", "shipping-labels.LBL", "shipping-labels.LBL"},
      {"??bad", "\xFF\xFE" "bad.lbl", "\xFF\xFE" "bad.lbl"},
      {"??", "/elsewhere/\xE6\x97\xA5\xE6\x9C\xAC.lbl", "/elsewhere/\xE6\x97\xA5\xE6\x9C\xAC.lbl"},
      {"ship  ", "/home/ann/ship.lbl", "/home/ann/ship.lbl"},
      // A remembered name of another kind is never written over.
      {"notes", "notes.txt", "notes.lbl"},
      // Edited: kept characters keep their bytes, typed ones are UTF-8, in the
      // current directory; a "?" shown for a byte is never written.
      {"??bad2", "\xFF\xFE" "bad.lbl", "\xFF\xFE" "bad2.lbl"},
      {"x??bad", "\xFF\xFE" "bad.lbl", "x\xFF\xFE" "bad.lbl"},
      {"??", "/elsewhere/\xE6\x97\xA5\xE6\x9C\xAC" "2.lbl", "\xE6\x97\xA5\xE6\x9C\xAC.lbl"},
      {"\x90t\x82", "", "\xC3\x89t\xC3\xA9.LBL"},
      {"?", "", "?.lbl"},
      {"shipping", "shipping-labels.LBL", "shipping.lbl"},
      {".", "ship.lbl", ""},
      {"", "ship.lbl", ""},
  };
  for (const Case& c : cases) {
    std::string remembered = c.remembered;
    EXPECT_EQ(SavePathFor(c.typed, SaveDialogName(remembered), remembered, "LBL"), c.path)
        << c.typed << " from " << c.remembered;
  }
}

// A file named on the command line is offered whole, as given, and Enter
// writes back to it whatever its extension; an edit is a new name by the
// usual rules.
TEST(SettingsFileNames, ANameOfferedWholeIsThePathAsGiven) {
  ScratchDirectory scratch{true};
  struct Case {
    const char* typed;
    const char* remembered;
    const char* path;
  } cases[] = {
      {"my.label.dat", "my.label.dat", "my.label.dat"},
      {"sub/x.LBL", "sub/x.LBL", "sub/x.LBL"},
      {"NEW", "NEW", "NEW"},
      {"??bad.dat", "\xFF\xFE" "bad.dat", "\xFF\xFE" "bad.dat"},
      {"sub/y.LBL", "sub/x.LBL", "sub/y.lbl"},
      {"??bad2.dat", "\xFF\xFE" "bad.dat", "\xFF\xFE" "bad2.lbl"},
      {"my.label2.dat", "my.label.dat", "my.label2.lbl"},
      {"", "my.label.dat", ""},
  };
  for (const Case& c : cases) {
    std::string remembered = c.remembered;
    std::string offered = SaveDialogName(remembered, true);
    EXPECT_EQ(SavePathFor(c.typed, offered, remembered, "LBL", true), c.path)
        << c.typed << " from " << c.remembered;
  }
  EXPECT_EQ(SaveDialogName("sub/\xC3\x89t\xC3\xA9.LBL", true), "sub/\x90t\x82.LBL");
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

  ScratchDirectory scratch{true};
  LabelDefinitionRecord savedLabel;
  PrinterCodesRecord savedCodes;
  std::string savedNames[2];
};

// ---- Changes not yet saved ----

TEST_F(SettingsFiles, ChangesAreWorkNotBytes) {
  EXPECT_FALSE(RecordChanged(SettingsRecord::Label));
  EXPECT_FALSE(RecordChanged(SettingsRecord::Printer));
  // The form pads a line it shows to the label's width: no change of work.
  LabelDefinition.LabelLines[0] = {3, {'a', 'b', 'c'}};
  MarkRecordUnchanged(SettingsRecord::Label);
  LabelDefinition.LabelLines[0] = {10, {'a', 'b', 'c', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};
  EXPECT_FALSE(NoteRecordChanges(SettingsRecord::Label));
  // A character, an attribute or a number is.
  struct Case {
    const char* what;
    void (*change)();
  } cases[] = {
      {"a character", [] { LabelDefinition.LabelLines[0].chars[1] = 'x'; }},
      {"an attribute", [] { LabelDefinition.CellAttrs[4] = PrintAttr::Underline; }},
      {"the count", [] { LabelDefinition.LabelCount = 11; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LabelDefinitionRecord before = LabelDefinition;
    c.change();
    EXPECT_TRUE(NoteRecordChanges(SettingsRecord::Label));
    // Put back, it stays a change until the next load or save.
    LabelDefinition = before;
    EXPECT_TRUE(RecordChanged(SettingsRecord::Label));
    MarkRecordUnchanged(SettingsRecord::Label);
    EXPECT_FALSE(RecordChanged(SettingsRecord::Label));
  }
  // An edit typed back within a field counts too.
  EXPECT_TRUE(NoteRecordChanges(SettingsRecord::Label, true));
  // Printer codes are their bytes; a length the codes imply is no change.
  PrinterCodes.entry[0] = {2, {27, 69}};
  MarkRecordUnchanged(SettingsRecord::Printer);
  PrinterCodes.entry[0].CodeLength = 5;
  EXPECT_FALSE(RecordChanged(SettingsRecord::Printer));
  PrinterCodes.entry[0].code[1] = 70;
  EXPECT_TRUE(RecordChanged(SettingsRecord::Printer));
}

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
  EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"NEW.LBL", "OLD.LBL"})) << "no temporary left";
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
  EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"DIR.LBL", "RO.LBL"}));
  EXPECT_EQ(CombinedIoResult(), 0) << "each save collected its own error";
}

// A new file cannot be made there; a writable old one is written in place.
TEST_F(SettingsFiles, ReadOnlyDirectoryTakesNoNewFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes every directory";
  ASSERT_EQ(mkdir("locked", 0755), 0);
  Write("locked/OLD.LBL", "old", 3);
  ASSERT_EQ(chmod("locked", 0555), 0);
  LabelDefinitionRecord label = GoodLabel(7);
  EXPECT_FALSE(SaveBlock("locked/NEW.LBL", sizeof label, &label));
  EXPECT_TRUE(SaveBlock("locked/OLD.LBL", sizeof label, &label));
  EXPECT_EQ(Contents("locked/OLD.LBL").size(), sizeof label);
  EXPECT_EQ(DirectoryListing("locked"), std::vector<std::string>{"OLD.LBL"});
}

// A file size limit stands in for a full disk: the write stops short. A file
// with one name goes through a temporary file; a hard-linked one is written in
// place and put back.
TEST_F(SettingsFiles, FullDiskLeavesTheOldFileWholeAndNoTemporary) {
  for (bool linked : {false, true}) {
    std::string old(1000, linked ? 'h' : 'o');
    Write("BIG.LBL", old.data(), old.size());
    if (linked) {
      ASSERT_EQ(link("BIG.LBL", "LINK.LBL"), 0);
    }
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
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the save reported failure, linked " << linked;
    EXPECT_TRUE(Contents("BIG.LBL") == old) << "the old bytes are back, linked " << linked;
    if (linked) {
      struct stat big, other;
      ASSERT_EQ(stat("BIG.LBL", &big), 0);
      ASSERT_EQ(stat("LINK.LBL", &other), 0);
      EXPECT_EQ(big.st_ino, other.st_ino) << "still one file";
      ASSERT_EQ(unlink("LINK.LBL"), 0);
    }
    EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"BIG.LBL"});
  }
}

// The longest name Linux takes is saved new, over itself, and hard-linked.
TEST_F(SettingsFiles, TheLongestNameSavesBack) {
  const std::string name = std::string(251, 'n') + ".lbl";
  for (uint16_t count : {1, 2, 3}) {
    if (count == 3) {
      ASSERT_EQ(link(name.c_str(), "other.lbl"), 0);
    }
    LabelDefinitionRecord label = GoodLabel(count);
    ASSERT_TRUE(SaveBlock(name, sizeof label, &label)) << "save " << count;
    EXPECT_TRUE(Contents(name) == std::string(reinterpret_cast<char*>(&label), sizeof label));
  }
  EXPECT_TRUE(Contents("other.lbl") == Contents(name)) << "the link is kept";
  EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{name, "other.lbl"}));
}

// ---- The loader ----

// The screen's row 12 (the error box's text row) at each key wait.
std::string Row12() { return ScreenRowBytes(12); }
// The error box of a failed load: its message, the file and the cause.
std::string ErrorRows() { return ScreenRowBytes(11) + "\n" + ScreenRowBytes(12) + "\n" + ScreenRowBytes(13); }

TEST_F(SettingsFiles, LoadChosenFileRemembersItsName) {
  LabelDefinitionRecord label = GoodLabel(42);
  ASSERT_EQ(mkdir("sub", 0755), 0);
  Write("sub/Ship.lbl", &label, sizeof label);
  // Right to "sub", into it, and the first file there.
  PlatformScriptKeys({Key::Right, Key::Enter, Key::Enter});
  EXPECT_TRUE(LoadSettingsFile("*.LBL", "", sizeof LabelDefinition, &LabelDefinition, LabelFileName));
  EXPECT_EQ(PlatformScriptRemaining(), 0u);
  EXPECT_EQ(Bytes(&LabelDefinition, sizeof label), Bytes(&label, sizeof label));
  ASSERT_GE(LabelFileName.size(), 13u);
  EXPECT_EQ(LabelFileName.substr(LabelFileName.size() - 13), "/sub/Ship.lbl") << LabelFileName;
  EXPECT_FALSE(RecordChanged(SettingsRecord::Label)) << "a loaded label is unchanged";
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
    const char* cause;
  } cases[] = {
      {"short", [](const LabelDefinitionRecord& g, const LabelDefinitionRecord&) { Write("A.LBL", &g, 1985); },
       "File is too short."},
      {"unusable", [](const LabelDefinitionRecord&, const LabelDefinitionRecord& u) { Write("A.LBL", &u, sizeof u); },
       "Values out of range."},
      {"a FIFO", [](const LabelDefinitionRecord&, const LabelDefinitionRecord&) { mkfifo("A.LBL", 0644); },
       "Not a regular file."},
      {"a device", [](const LabelDefinitionRecord&, const LabelDefinitionRecord&) { EXPECT_EQ(symlink("/dev/null", "A.LBL"), 0); },
       "Not a regular file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink("A.LBL");
    c.make(good, unusable);
    ResetSettings();
    LabelFileName = "KEEP";
    LabelDefinitionRecord before = LabelDefinition;
    ScreensAtWait.clear();
    SnapshotAtEachWait(ErrorRows);
    PlatformScriptKeys({Key::Enter, Key::Enter, Char('x'), Key::Esc});
    EXPECT_FALSE(LoadSettingsFile("*.LBL", "", sizeof LabelDefinition, &LabelDefinition, LabelFileName));
    EXPECT_EQ(PlatformScriptRemaining(), 0u);
    ASSERT_EQ(ScreensAtWait.size(), 4u);
    // The box keeps its own first line; the file and the cause go below it.
    const std::string& box = ScreensAtWait[3];
    EXPECT_NE(box.find(" Error loading  file.  Press ESC. "), std::string::npos) << box;
    EXPECT_NE(box.find(" File: "), std::string::npos) << box;
    EXPECT_NE(box.find("A.LBL "), std::string::npos) << box;
    EXPECT_NE(box.find(std::string(" ") + c.cause + " "), std::string::npos) << box;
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
    return ErrorRows();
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

TEST_F(SettingsFiles, FilesNamedOnTheCommandLine) {
  // Which record: the extension in any case, else the size.
  std::vector<uint8_t> bytes(2000, 0);
  Write("codes", bytes.data(), sizeof(PrinterCodesRecord));
  Write("long", bytes.data(), 1000);
  Write("label", bytes.data(), sizeof(LabelDefinitionRecord));
  Write("tiny", bytes.data(), 10);
  Write("codes.Lbl", bytes.data(), sizeof(PrinterCodesRecord));
  struct {
    const char* name;
    SettingsRecord which;
  } kinds[] = {
      {"x.lbl", SettingsRecord::Label}, {"X.LBL", SettingsRecord::Label},
      {"x.Prn", SettingsRecord::Printer}, {"codes.Lbl", SettingsRecord::Label},
      {"codes", SettingsRecord::Printer}, {"long", SettingsRecord::Printer},
      {"label", SettingsRecord::Label}, {"tiny", SettingsRecord::Label},
      {"missing", SettingsRecord::Label}, {"dir.prn/x", SettingsRecord::Label},
  };
  for (const auto& kind : kinds) EXPECT_EQ(SettingsRecordOfFile(kind.name), kind.which) << kind.name;

  // Loaded: the file in use, unchanged. Not there: a new record under that
  // name. Not loadable: record and name as they were, and why.
  ResetSettings();
  LabelDefinitionRecord good = GoodLabel(42);
  Write("good.lbl", &good, sizeof good);
  LoadReport report;
  ASSERT_TRUE(LoadNamedFile("good.lbl", SettingsRecord::Label, report));
  EXPECT_EQ(Bytes(&LabelDefinition, sizeof good), Bytes(&good, sizeof good));
  EXPECT_EQ(LabelFileName, "good.lbl");
  EXPECT_FALSE(RecordChanged(SettingsRecord::Label));

  std::memset(&PrinterCodes, 0x22, sizeof PrinterCodes);
  ASSERT_TRUE(LoadNamedFile("NEW.PRN", SettingsRecord::Printer, report));
  EXPECT_EQ(PrinterFileName, "NEW.PRN");
  EXPECT_EQ(PrinterCodes.entry[0].CodeLength, 0) << "a new printer definition starts empty";
  EXPECT_EQ(access("NEW.PRN", F_OK), -1) << "nothing is written before F3";

  Write("short.lbl", &good, 100);
  LabelDefinitionRecord before = LabelDefinition;
  EXPECT_FALSE(LoadNamedFile("short.lbl", SettingsRecord::Label, report));
  EXPECT_EQ(LoadReportText(report), "file is too short");
  EXPECT_EQ(Bytes(&LabelDefinition, sizeof before), Bytes(&before, sizeof before));
  EXPECT_EQ(LabelFileName, "good.lbl");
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
    SaveSettingsFile("LBL", sizeof label, &label, remembered);
    EXPECT_EQ(PlatformScriptRemaining(), 0u);
  }
  std::string Image() { return std::string(reinterpret_cast<char*>(&label), sizeof label); }
  LabelDefinitionRecord label;
};

TEST_F(SaveDialog, TheWindowOffersTheRememberedName) {
  ScreensAtWait.clear();
  SnapshotAtEachWait([] {
    return ScreenRowBytes(11).substr(19, 41) + "|" + ScreenRowBytes(12).substr(19, 41);
  });
  std::string remembered = "OLD.LBL";
  Save({Key::Enter}, remembered);
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  // Columns 20 to 60; the prompt from column 22, the 8-cell field from 46.
  EXPECT_EQ(ScreensAtWait[0], "\xD5" + std::string(9, '\xCD') + " Save Configuration " +
                                  std::string(10, '\xCD') + "\xB8|\xB3 Enter Filename to save: " +
                                  "OLD     " + std::string(6, ' ') + "\xB3");
  EXPECT_EQ(Contents("OLD.LBL"), Image());
  EXPECT_EQ(remembered, "OLD.LBL");
  EXPECT_TRUE(pauses.empty()) << "a successful save does not pause";
  EXPECT_FALSE(WindowShadows);
}

TEST_F(SaveDialog, ReplacesAFileThatDiffersOnlyInCase) {
  Write("ship.lbl", "old", 3);
  Write("Other.LBL", "other", 5);
  std::string remembered;
  Save({Char('S'), Char('H'), Char('I'), Char('P'), Key::Enter}, remembered);
  EXPECT_EQ(Contents("ship.lbl"), Image());
  EXPECT_EQ(remembered, "ship.lbl");
  Save({Key::Ctrl('Y'), Char('n'), Char('e'), Char('w'), Key::Enter}, remembered);
  EXPECT_EQ(Contents("new.lbl"), Image()) << "lower case name, lower case extension";
  EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"Other.LBL", "new.lbl", "ship.lbl"}));
  EXPECT_EQ(remembered, "new.lbl");
}

// Typed past the field's width, a name scrolls and is kept whole.
TEST_F(SaveDialog, ALongTypedNameScrollsAndIsNotCut) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  const std::string longest(251, 'n');  // with ".lbl", the longest name Linux takes
  for (const std::string& name : {std::string("abcdefghijkl"), std::string("sub/inner"), longest}) {
    ScreensAtWait.clear();
    SnapshotAtEachWait([] { return ScreenRowBytes(12).substr(45, 8); });
    std::string remembered;
    for (char ch : name) PlatformScriptKey(Char(ch));
    PlatformScriptKey(Key::Enter);
    label = GoodLabel(9);
    SaveSettingsFile("LBL", sizeof label, &label, remembered);
    EXPECT_EQ(PlatformScriptRemaining(), 0u);
    EXPECT_EQ(remembered, name + ".lbl");
    EXPECT_TRUE(Contents(name + ".lbl") == Image()) << name;
    // Before Enter the field shows the name's end and the place after it.
    ASSERT_FALSE(ScreensAtWait.empty());
    EXPECT_EQ(ScreensAtWait.back(), name.substr(name.size() - 7) + " ") << name;
  }
}

TEST_F(SaveDialog, EscapeOrBlankNameAborts) {
  std::string remembered = "KEEP";
  Save({Char('x'), Key::Esc}, remembered);
  Save({Key::Ctrl('Y'), Char(' '), Char(' '), Key::Enter}, remembered);
  Save({Key::Ctrl('Y'), Char('.'), Key::Enter}, remembered);
  std::string aborted = std::string(15, ' ') + "Aborted." + std::string(16, ' ');
  EXPECT_EQ(pauses, (std::vector<std::string>{"500:" + aborted, "500:" + aborted, "500:" + aborted}));
  EXPECT_EQ(remembered, "KEEP");
  EXPECT_TRUE(DirectoryListing().empty());
}

// The error box names the file and the cause under the save's own words.
TEST_F(SaveDialog, FailedSaveSaysSoAndKeepsTheName) {
  Write("RO.LBL", "old", 3);
  ASSERT_EQ(chmod("RO.LBL", 0444), 0);
  ASSERT_EQ(mkdir("DIR.LBL", 0755), 0);
  struct Case {
    const char* remembered;
    const char* cause;
  } cases[] = {{"RO.LBL", "Permission denied."}, {"DIR.LBL", "Is a directory."}};
  for (const Case& c : cases) {
    ScreensAtWait.clear();
    SnapshotAtEachWait([] {
      std::string rows;
      for (int row = 10; row <= 15; ++row) rows += ScreenRowBytes(row) + "\n";
      return rows;
    });
    std::string remembered = c.remembered;
    Save({Key::Enter, Key::Esc}, remembered);
    ASSERT_EQ(ScreensAtWait.size(), 2u) << c.remembered;
    const std::string& box = ScreensAtWait[1];
    for (std::string line : {std::string("Error saving file."), "File: " + std::string(c.remembered),
                             std::string(c.cause)})
      EXPECT_NE(box.find(line), std::string::npos) << line << " in\n" << box;
    EXPECT_LT(box.find("Error saving file."), box.find(c.cause)) << "the cause under the words";
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(remembered, c.remembered);
  }
  EXPECT_EQ(Contents("RO.LBL"), "old");
}

// A file named on the command line: F3 offers its path as given and Enter
// writes back to it, whatever its extension; a file F2 loads is offered by
// its name again.
TEST_F(SaveDialog, AFileNamedOnTheCommandLineIsOfferedAndSavedAsGiven) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  LabelDefinitionRecord good = GoodLabel(42);
  Write("sub/my.label.dat", &good, sizeof good);
  LoadReport report;
  ASSERT_TRUE(LoadNamedFile("sub/my.label.dat", SettingsRecord::Label, report));
  ScreensAtWait.clear();
  SnapshotAtEachWait([] { return ScreenRowBytes(12); });
  LabelDefinition.LabelCount = 43;
  PlatformScriptKeys({Key::Enter});
  SaveRecord(SettingsRecord::Label);
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  EXPECT_NE(ScreensAtWait[0].find("Enter Filename to save: sub/my.label.dat "), std::string::npos)
      << ScreensAtWait[0];
  EXPECT_EQ(LabelFileName, "sub/my.label.dat");
  EXPECT_EQ(DirectoryListing("sub"), std::vector<std::string>{"my.label.dat"});
  EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"sub"}) << "no new file here";
  EXPECT_FALSE(RecordChanged(SettingsRecord::Label));
  // A name that is not there yet is created exactly as typed.
  ASSERT_TRUE(LoadNamedFile("fresh", SettingsRecord::Label, report));
  PlatformScriptKeys({Key::Enter});
  SaveRecord(SettingsRecord::Label);
  EXPECT_EQ(Contents("fresh").size(), sizeof LabelDefinition);
  // Loaded by F2, a file is offered by its name alone.
  PlatformScriptKeys({Key::Enter});
  ASSERT_TRUE(LoadSettingsFile("sub/*.dat", "", sizeof LabelDefinition, &LabelDefinition, LabelFileName));
  ScreensAtWait.clear();
  PlatformScriptKeys({Key::Enter});
  SaveRecord(SettingsRecord::Label);
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  EXPECT_NE(ScreensAtWait[0].find("Enter Filename to save: my.label "), std::string::npos)
      << ScreensAtWait[0];
}

TEST_F(SaveDialog, ALongNameWidensTheWindowAndItsField) {
  ScreensAtWait.clear();
  SnapshotAtEachWait([] { return ScreenRowBytes(12); });
  std::string remembered = "shipping-labels-for-the-north-warehouse.LBL";
  Write(remembered, "old", 3);
  Save({Key::Enter}, remembered);
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  // 39 characters and 8 cells to add more, beside the prompt, the window centred.
  EXPECT_EQ(ScreensAtWait[0], "  \xB3 Enter Filename to save: shipping-labels-for-the-north-warehouse" +
                                  std::string(9, ' ') + "\xB3   ");
  EXPECT_EQ(Contents("shipping-labels-for-the-north-warehouse.LBL"), Image());
  EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"shipping-labels-for-the-north-warehouse.LBL"});
  // Too long to sit beside the prompt: the field has a row of its own.
  ScreensAtWait.clear();
  SnapshotAtEachWait([] { return ScreenRowBytes(13); });
  remembered = std::string(60, 'n') + ".lbl";
  Save({Key::Enter}, remembered);
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  EXPECT_EQ(ScreensAtWait[0], "    \xB3 " + std::string(60, 'n') + std::string(9, ' ') + "\xB3    ");
  EXPECT_EQ(Contents(std::string(60, 'n') + ".lbl"), Image());
}

}  // namespace
