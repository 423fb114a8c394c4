// The file picker over a temporary directory tree: order and header, descent
// and return, the chosen path, the result codes, the entry cap, and names that
// are long, have blanks, UTF-8 or bytes that are not UTF-8.
#include "toolkit/filepick.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/scratch.h"
#include "support/screen_text.h"
#include "toolkit/commands.h"
#include "toolkit/scoped.h"

namespace {

constexpr PickColours Colours = {0x70, 0x71, 0x72, 0x0F, 0x74, 0x4F};

std::string Trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A column cell: the item text padded to width.
std::string Cell(std::string text, size_t width = 11) {
  text.resize(width, ' ');
  return text;
}

// The list window at a key wait: the header, the inner rows (trailing blanks
// cut) and the text under the bar.
std::string DescribePicker() {
  const WindowRec& window = *TopWindow;
  std::string top = ScreenRowBytes(window.outer.top);
  std::string header;
  for (int column = window.outer.left + 1; column < window.outer.right; ++column) {
    char ch = top[size_t(column - 1)];
    if (uint8_t(ch) != window.frameChars[BoxHorizontal]) header.push_back(ch);
  }
  std::string text = "[" + header + "]";
  std::string bar;
  for (int row = window.inner.top; row <= window.inner.bottom; ++row) {
    std::string line = ScreenRowBytes(row).substr(size_t(window.inner.left - 1),
                                                  size_t(window.inner.right - window.inner.left + 1));
    text += "\n" + Trim(line);
    for (int column = window.inner.left; column <= window.inner.right; ++column) {
      uint8_t attr = ScreenCell(column, row).attr;
      if (attr == Colours.bar || attr == Colours.altBar) bar.push_back(char(ScreenCell(column, row).ch));
    }
  }
  return text + "\nbar:" + Trim(bar);
}

class FilePicker : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    PickStartup();
    FilePickStartup();
    ASSERT_NE(getcwd(startDir, sizeof startDir), nullptr);
    ScreensAtWait.clear();
    SnapshotAtEachWait(DescribePicker);
  }
  void TearDown() override {
    char now[PATH_MAX];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_STREQ(now, startDir) << "the picker never changes the current directory";
    FilePickStartup();
    PickStartup();
    HeadlessScreenTest::TearDown();
  }
  void File(const std::string& name) { std::ofstream(dir + "/" + name) << "x"; }
  void Dir(const std::string& name) { ASSERT_EQ(mkdir((dir + "/" + name).c_str(), 0755), 0); }
  // The tree most tests list.
  void Labels() {
    for (const char* name : {"b.lbl", "A.LBL", "c.prn", ".hidden.lbl", "readonly.lbl"}) File(name);
    ASSERT_EQ(chmod((dir + "/readonly.lbl").c_str(), 0444), 0);
    Dir("sub");
    Dir("Zed");
    File("sub/inner.lbl");
  }
  // The loader's switches: no extensions, names in their own case.
  void AsTheLoader() {
    FilePickShowExtensions = false;
    FilePickKeepCase = true;
  }
  uint16_t Pick(const std::string& mask, std::string& name, uint8_t attributes = 0x3F,
                int left = 12, int top = 6, int bottom = 20) {
    return PickFile(mask, attributes, left, top, bottom, 5, Colours, name);
  }

  ScratchDirectory scratch{false};
  const std::string dir = scratch.path();
  char startDir[PATH_MAX];
};

TEST_F(FilePicker, DirectoriesFirstThenFilesInByteOrder) {
  Labels();
  AsTheLoader();
  PlatformScriptKeys({Key::Esc});
  std::string name = "stale";
  ASSERT_EQ(Pick(dir + "/*.lbl", name), 0);
  EXPECT_EQ(name, "") << "Esc chooses nothing";
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  // Seven entries in five columns of 11 cells: two rows; the highlight starts
  // on the first file.
  EXPECT_EQ(ScreensAtWait[0], "[ " + dir + "/*.LBL ]\n" +                                    //
                                  Cell(" ../") + Cell(" sub/") + Cell(" A") + " readonly\n" +  //
                                  Cell(" Zed/") + Cell(" .hidden") + " b\n" + "bar: .hidden");
}

TEST_F(FilePicker, DirectoriesInTheAlternateColour) {
  Labels();
  AsTheLoader();
  ScreensAtWait.clear();
  SnapshotAtEachWait([] { return ScreenRowAttrs(7, 13, 13) + " " + ScreenRowAttrs(7, 35, 35); });
  PlatformScriptKeys({Key::Home, Key::Esc});
  std::string name;
  ASSERT_EQ(Pick(dir + "/*.LBL", name), 0);
  ASSERT_EQ(ScreensAtWait.size(), 2u);
  EXPECT_EQ(ScreensAtWait[0], "74 70") << "\"..\" in the alternate colour, A in the item colour";
  EXPECT_EQ(ScreensAtWait[1], "4F 70") << "the bar on \"..\" in the alternate bar colour";
}

TEST_F(FilePicker, DescendsIntoADirectoryAndBack) {
  Labels();
  AsTheLoader();
  // From .hidden: Up to sub, into it, Home to "..", back, Esc.
  PlatformScriptKeys({Key::Up, Key::Enter, Key::Home, Key::Enter, Key::Esc});
  std::string name;
  ASSERT_EQ(Pick(dir + "/*.LBL", name), 0);
  EXPECT_EQ(name, "");
  ASSERT_EQ(ScreensAtWait.size(), 5u);
  EXPECT_EQ(ScreensAtWait[2], "[ " + dir + "/sub/*.LBL ]\n" + Cell(" ../") + " inner\nbar: inner");
  EXPECT_EQ(ScreensAtWait[3].substr(0, ScreensAtWait[3].find('\n')), "[ " + dir + "/sub/*.LBL ]");
  EXPECT_EQ(ScreensAtWait[4], ScreensAtWait[0]) << "\"..\" lists the parent again";
}

TEST_F(FilePicker, ReturnsTheChosenPathAsOnDisk) {
  Labels();
  // The start switches: extensions shown, file names in lower case on screen.
  PlatformScriptKeys({Key::Down, Key::Enter});
  std::string name;
  ASSERT_EQ(Pick(dir + "/*.LBL", name), 0);
  EXPECT_EQ(name, dir + "/A.LBL");
  ASSERT_EQ(ScreensAtWait.size(), 2u);
  EXPECT_EQ(ScreensAtWait[1], "[ " + dir + "/*.LBL ]\n" + Cell(" ../", 15) + Cell(" sub/", 15) +
                                  Cell(" a.lbl", 15) + " readonly.lbl\n" + Cell(" Zed/", 15) +
                                  Cell(" .hidden.lbl", 15) + " b.lbl\nbar: a.lbl");
}

TEST_F(FilePicker, ResultCodes) {
  Labels();
  struct Case {
    const char* what;
    std::string mask;
    uint8_t attributes;
    int left, top, bottom;
    uint16_t result;
  } cases[] = {
      {"no such directory", dir + "/nope/*.LBL", 0x3F, 12, 6, 20, FilePickNothingToList},
      {"no match and no directories asked for", dir + "/*.XYZ", 0x2F, 12, 6, 20,
       FilePickNothingToList},
      {"no room for the window", dir + "/*.LBL", 0x3F, 12, 24, 24, FilePickNoMemory},
      {"not one column on the screen", dir + "/*.LBL", 0x3F, 75, 6, 20, FilePickNoRoom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = "stale";
    EXPECT_EQ(Pick(c.mask, name, c.attributes, c.left, c.top, c.bottom), c.result);
    EXPECT_EQ(name, "");
    EXPECT_EQ(TopWindow, nullptr);
  }
  EXPECT_TRUE(ScreensAtWait.empty()) << "nothing was shown";
}

TEST_F(FilePicker, MatchesIgnoreCaseAndHiddenNeedsItsAttribute) {
  Labels();
  AsTheLoader();
  PlatformScriptKeys({Key::Esc});
  std::string name;
  // Files only, no hidden ones: A.LBL, b.lbl and readonly.lbl in one row.
  ASSERT_EQ(Pick(dir + "/*.Lbl", name, 0x01), 0);
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  EXPECT_EQ(ScreensAtWait[0],
            "[ " + dir + "/*.LBL ]\n" + Cell(" A") + Cell(" b") + " readonly\nbar: A");
}

TEST_F(FilePicker, AtMostFiveHundredEntriesFilesFirst) {
  Dir("many");
  for (int i = 0; i < 600; ++i) {
    char file[32];
    std::snprintf(file, sizeof file, "many/f%03d.lbl", i);
    File(file);
  }
  Dir("many/zz");
  AsTheLoader();
  ScreensAtWait.clear();
  SnapshotAtEachWait([] {
    std::string text = DescribePicker();
    return text.substr(text.find("bar:"));
  });
  PlatformScriptKeys({Key::Home, Key::End, Key::Esc});
  std::string name;
  ASSERT_EQ(Pick(dir + "/many/*.LBL", name), 0);
  ASSERT_EQ(ScreensAtWait.size(), 3u);
  EXPECT_EQ(ScreensAtWait[1], "bar: f000") << "no directory made the cut";
  EXPECT_EQ(ScreensAtWait[2], "bar: f499");
}

TEST_F(FilePicker, LongAndUnusualNamesShowWholeAndReturnAsTheyAre) {
  Dir("odd");
  for (const char* file : {"a-very-long-label-name.lbl", "with blank.lbl", "\xC3\xA9.lbl", "\xFF.lbl"})
    File(std::string("odd/") + file);
  AsTheLoader();
  // From the first file, Right reaches the last column.
  PlatformScriptKeys({Key::Right, Key::Enter});
  std::string name;
  ASSERT_EQ(Pick(dir + "/odd/*.LBL", name), 0);
  EXPECT_EQ(name, dir + "/odd/\xFF.lbl");
  ASSERT_EQ(ScreensAtWait.size(), 2u);
  // A 22-character name: columns of 25 cells, two of them fit.
  EXPECT_EQ(ScreensAtWait[0], "[ " + dir + "/odd/*.LBL ]\n" +                       //
                                  Cell(" ../", 25) + " \x82\n" +                      //
                                  Cell(" a-very-long-label-name", 25) + " ?\n" +      //
                                  " with blank\nbar: a-very-long-label-name");
}

// a.lbl and a.LBL both read "a" without extensions, and two long names cut
// at the same place would read alike: the extension comes back where names
// would look the same, and a cut name keeps its end after a mark.
TEST_F(FilePicker, EntriesThatLookAlikeAreToldApart) {
  Dir("alike");
  const std::string longer(70, 'n');
  for (const std::string& file :
       std::vector<std::string>{"a.lbl", "a.LBL", "b.lbl", longer + "-1.lbl", longer + "-2.lbl"})
    File("alike/" + file);
  AsTheLoader();
  PlatformScriptKeys({Key::Esc});
  std::string name;
  ASSERT_EQ(Pick(dir + "/alike/*.LBL", name), 0);
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  // One column of the widest name that fits: 80 - 12 - 1 - 3 = 64 cells.
  std::string cut1 = std::string(42, 'n') + "\xAF" + std::string(19, 'n') + "-1";
  std::string cut2 = std::string(42, 'n') + "\xAF" + std::string(19, 'n') + "-2";
  EXPECT_NE(ScreensAtWait[0].find("\n a.LBL\n a.lbl\n b\n " + cut1 + "\n " + cut2), std::string::npos)
      << ScreensAtWait[0];
  // Shown in lower case with extensions, x.lbl and X.LBL keep their own case.
  FilePickStartup();
  Dir("cased");
  File("cased/x.lbl");
  File("cased/X.LBL");
  File("cased/y.LBL");
  PlatformScriptKeys({Key::Esc});
  ASSERT_EQ(Pick(dir + "/cased/*.LBL", name), 0);
  ASSERT_EQ(ScreensAtWait.size(), 2u);
  EXPECT_NE(ScreensAtWait[1].find(" X.LBL          x.lbl          y.lbl"), std::string::npos)
      << ScreensAtWait[1];
}

TEST_F(FilePicker, UnreadableDirectoryListsOnlyItsParent) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  Labels();
  Dir("locked");
  ASSERT_EQ(chmod((dir + "/locked").c_str(), 0), 0);
  PlatformScriptKeys({Key::Esc});
  std::string name;
  ASSERT_EQ(Pick(dir + "/locked/*.LBL", name), 0);
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  EXPECT_EQ(ScreensAtWait[0], "[ " + dir + "/locked/*.LBL ]\n ../\nbar: ../");
}

TEST(FileMasks, StarAndQuestionMarkIgnoringCase) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.LBL", "ship.lbl", true},    {"*.LBL", "SHIP.LBL", true},   {"*.LBL", "ship.lbl.bak", false},
      {"*.LBL", ".lbl", true},        {"*.LBL", "shiplbl", false},   {"S?IP.*", "ship.prn", true},
      {"S?IP.*", "sip.prn", false},   {"*", "", true},               {"*a*b", "xaxxb", true},
      {"*a*b", "xaxxbc", false},      {"[ab].LBL", "[AB].lbl", true}, {"[ab].LBL", "a.lbl", false},
      {"*.CSV;*.TXT", "a.csv", true}, {"*.CSV;*.TXT", "a.TXT", true}, {"*.CSV;*.TXT", "a.csv.bak", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MaskMatches(c.mask, c.name), c.matches) << c.mask << " " << c.name;
}

}  // namespace
