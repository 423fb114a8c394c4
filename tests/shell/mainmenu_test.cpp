// The main menu on the main screen, the product topics and the product
// information pages, on the headless backend.
#include "shell/mainmenu.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "platform/cp437.h"
#include "shell/shell.h"
#include "support/screen_text.h"

namespace {

using namespace Key;
constexpr KeyCode F1 = F(1);


// Every screen the program showed while it waited for a key.
std::vector<VideoState> screensAtKeys;
// Holds the backend's own waitKey, saved in SetUp; RecordingWaitKey copies the whole Video state
// into screensAtKeys before handing on, so entry i is what was on screen when the program read the
// i-th key.
bool (*realWaitKey)(int, KeyCode&) = nullptr;
bool RecordingWaitKey(int timeoutMs, KeyCode& key) {
  screensAtKeys.push_back(Video);
  return realWaitKey(timeoutMs, key);
}

// Reads a saved snapshot, not the live screen, at cell (row - 1) * ScreenCols + column - 1; row
// 23, column 15 is cell 22 * 80 + 14.
std::string RowOf(const VideoState& screen, int row) {
  std::string text;
  for (int column = 1; column <= ScreenCols; ++column)
    AppendCp437Glyph(text, screen.cells[(row - 1) * ScreenCols + column - 1].ch);
  return text;
}

class MainMenuModule : public HeadlessScreenTest {
 protected:
  // screensAtKeys is a file-level global, so it is emptied for every test; realWaitKey is taken
  // after both startups.
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    MenuStartup();
    MainMenuStartup();
    realWaitKey = Platform.waitKey;
    screensAtKeys.clear();
  }
  // waitKey goes back first, so a test that installed RecordingWaitKey leaves no wrapper for the
  // next one.
  void TearDown() override {
    Platform.waitKey = realWaitKey;
    MenuDispose(MainMenu);
    MenuDispose(ProductMenu);
    MenuStartup();
    HeadlessScreenTest::TearDown();
  }
  void Script(const std::vector<KeyCode>& keys) {
    for (KeyCode key : keys) PlatformScriptKey(key);
  }
};

TEST_F(MainMenuModule, MainMenuOnTheMainScreen) {
  DrawMainScreen();
  // Esc does not leave the menu; Enter then takes the entry the bar starts on, the first.
  Script({Esc, Enter});
  EXPECT_EQ(MainMenuChoice(), ChoiceDefineLabel);
  const char* names[] = {"Define Label", "Printer Setup", "Product Information", "Exit to Dos"};
  // Entries sit on rows 11, 13, 15 and 17 (11 + 2 * i): from column 30 a blank, the name padded to
  // 19 cells and a blank, with a blank row beneath.
  for (int i = 0; i < 4; ++i) {
    int row = 11 + 2 * i;
    std::string name = names[i];
    EXPECT_EQ(ScreenGlyphs(row, 30, 21), " " + name + std::string(19 - name.size(), ' ') + " ") << row;
    EXPECT_EQ(ScreenGlyphs(row + 1, 31, 19), std::string(19, ' ')) << row + 1;
  }
  // The bar covers only the 19 name cells, columns 31 to 49; columns 30 and 50 keep the
  // surrounding attribute.
  EXPECT_EQ(ScreenRowAttrs(11, 30, 33), "17 71 71 71");
  EXPECT_EQ(ScreenRowAttrs(11, 49, 50), "71 17");
  EXPECT_EQ(ScreenRowAttrs(13, 30, 32), "17 1E 1F");
  EXPECT_EQ(ScreenRowAttrs(15, 38, 40), "1F 1E 1F");  // the I of Information
  EXPECT_EQ(ScreenRowAttrs(16, 31, 49), ScreenRowAttrs(12, 31, 49));
  EXPECT_EQ(ScreenCell(31, 16).attr, 0x1F);
  EXPECT_EQ(ScreenRowAttrs(17, 31, 32), "1E 1F");
}

TEST_F(MainMenuModule, MainMenuChoices) {
  // Up on the first entry wraps to the last and Down on the last wraps to the first; a letter no
  // entry uses, such as x, is read and ignored, so the E after it still chooses Exit.
  struct Case {
    std::vector<KeyCode> keys;
    int32_t choice;
  } cases[] = {
      {{Up, Enter}, ChoiceExit},
      {{End, Down, Enter}, ChoiceDefineLabel},
      {{Char('p')}, ChoicePrinterSetup},
      {{Char('i')}, ChoiceProductInformation},
      {{Char('x'), Char('E')}, ChoiceExit},
      {{Down, Esc, Esc, Enter}, ChoicePrinterSetup},  // Esc keeps the menu and its bar
      {{F1, Char('d')}, ChoiceDefineLabel},           // no help yet: F1 does nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("keys" + KeysText(c.keys));
    Script(c.keys);
    EXPECT_EQ(MainMenuChoice(), c.choice);
    EXPECT_EQ(PlatformScriptRemaining(), 0u);
    MenuRemove(MainMenu, true);
  }
}

TEST_F(MainMenuModule, MainMenuKeepsTheEntryLastChosen) {
  DrawMainScreen();
  Script({Char('p')});
  EXPECT_EQ(MainMenuChoice(), ChoicePrinterSetup);
  // Removed with false this time; the second call opens with the bar on Printer Setup, the entry
  // chosen before, and Define Label's row back to its plain attributes.
  MenuRemove(MainMenu, false);
  DrawMainScreen();
  Script({Enter});
  EXPECT_EQ(MainMenuChoice(), ChoicePrinterSetup);
  EXPECT_EQ(ScreenCell(31, 13).attr, 0x71);
  EXPECT_EQ(ScreenCell(31, 11).attr, 0x1E);
}

TEST_F(MainMenuModule, ProductTopics) {
  // Three topics, returned as 40, 41 and 42 in row order, 0 for Esc: Left on the first wraps to
  // the last, three Rights come back round to the first, and Up, Down and an unmatched x leave the
  // bar where it was.
  struct Case {
    std::vector<KeyCode> keys;
    int32_t choice;
  } cases[] = {
      {{Esc}, 0},
      {{Enter}, 40},
      {{Left, Enter}, 42},
      {{Right, Right, Right, Enter}, 40},
      {{Char('p')}, 41},
      {{Char('F')}, 42},
      {{Up, Down, Char('x'), Enter}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("keys" + KeysText(c.keys));
    Script(c.keys);
    EXPECT_EQ(ProductMenuChoice(), c.choice);
    EXPECT_EQ(PlatformScriptRemaining(), 0u);
    MenuRemove(ProductMenu, true);
  }
}

TEST_F(MainMenuModule, ProductInformationPages) {
  // Each of the ten keys is read through RecordingWaitKey, giving ten snapshots, each taken just
  // before its key: screen 0 is the information page before Enter, screen 6 the page after the
  // first Esc, and the last Esc leaves without another snapshot.
  Platform.waitKey = RecordingWaitKey;
  Script({Enter, PgUp, PgDn, PgDn, PgUp, Esc, Char('p'), PgDn, Esc, Esc});
  ProductInformation();
  EXPECT_EQ(PlatformScriptRemaining(), 0u);
  ASSERT_EQ(screensAtKeys.size(), 10u);

  const VideoState& information = screensAtKeys[0];
  EXPECT_NE(RowOf(information, 3).find("Kestrova Product Information"), std::string::npos);
  // Row 23, column 15: the L of Labels, highlighted on arrival.
  EXPECT_EQ(information.cells[22 * 80 + 14].attr, 0x71);
  // PgUp on a topic's first page and PgDn on its last keep the page; the p typed back on the
  // information page opens Printing directly.
  struct Step {
    size_t screen;
    const char* title;
    const char* page;
  } steps[] = {
      {1, "Labels: the Define Label screen", "Page 1 of 2"},
      {2, "Labels: the Define Label screen", "Page 1 of 2"},  // PgUp on the first page
      {3, "Labels: keys in the label text", "Page 2 of 2"},
      {4, "Labels: keys in the label text", "Page 2 of 2"},  // PgDn on the last page
      {5, "Labels: the Define Label screen", "Page 1 of 2"},
      {7, "Printing: Printer Setup", "Page 1 of 2"},
      {8, "Printing: where the labels go", "Page 2 of 2"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE("screen " + std::to_string(step.screen));
    EXPECT_NE(RowOf(screensAtKeys[step.screen], 3).find(step.title), std::string::npos)
        << RowOf(screensAtKeys[step.screen], 3);
    EXPECT_NE(RowOf(screensAtKeys[step.screen], 24).find(step.page), std::string::npos);
  }
  // Back on the information page the topic last read is highlighted.
  const VideoState& back = screensAtKeys[9];
  EXPECT_NE(RowOf(back, 3).find("Kestrova Product Information"), std::string::npos);
  // Column 35 is the P of Printing; column 15, the L of Labels, is back in the menu's body
  // attribute.
  EXPECT_EQ(back.cells[22 * 80 + 34].attr, 0x71);
  EXPECT_EQ(back.cells[22 * 80 + 14].attr, 0x1E);
  EXPECT_FALSE(ProductMenu->active);
}

TEST_F(MainMenuModule, InformationPageWithTopicsOnRow23) {
  Platform.waitKey = RecordingWaitKey;
  // The one Right moves the bar, so snapshot 1 shows Printing highlighted; it is copied into Video
  // so the live-screen readers can check it.
  Script({Right, Esc});
  ProductInformation();
  ASSERT_EQ(screensAtKeys.size(), 2u);
  Video = screensAtKeys[1];
  // 46 cells from column 14: Labels starts at 15, Printing at 35 and Files at 54; the menu's
  // attributes run from 15 to 58, with 14 and 59 in the frame's.
  EXPECT_EQ(ScreenGlyphs(23, 14, 46), " Labels" + std::string(14, ' ') + "Printing" + std::string(11, ' ') +
                                    "Files ");
  EXPECT_EQ(ScreenRowAttrs(23, 14, 16), "17 1E 1E");
  EXPECT_EQ(ScreenRowAttrs(23, 21, 21), "1E");  // between entries: the menu's body colour
  EXPECT_EQ(ScreenRowAttrs(23, 35, 36), "71 71");
  EXPECT_EQ(ScreenRowAttrs(23, 58, 59), "1E 17");
  EXPECT_EQ(ScreenGlyphs(22, 1, 2), "╞═");
  EXPECT_EQ(ScreenGlyphs(22, 79, 2), "═╡");
  EXPECT_NE(ScreenRowText(24).find("Esc to leave"), std::string::npos);
  EXPECT_EQ(ScreenCell(2, 24).attr, 0x17);
}

// Every page's text stays inside the frame, one blank column from each side.
TEST_F(MainMenuModule, AllPagesFitInsideTheFrame) {
  Platform.waitKey = RecordingWaitKey;
  // Enter, PgDn and Esc read both pages of a topic, and Right moves on from the topic last read,
  // so the twelve snapshots cover both pages of all three topics with the information page between
  // them; snapshot 10 is Files' second page.
  Script({Enter, PgDn, Esc, Right, Enter, PgDn, Esc, Right, Enter, PgDn, Esc, Esc});
  ProductInformation();
  ASSERT_EQ(screensAtKeys.size(), 12u);
  for (size_t i = 0; i < screensAtKeys.size(); ++i) {
    Video = screensAtKeys[i];
    // Rows 1 and 25 are the frame's top and bottom; every other row except a separator starts with
    // the bar and a blank and ends with a blank and the bar.
    for (int row = 2; row <= 24; ++row) {
      SCOPED_TRACE("screen " + std::to_string(i) + " row " + std::to_string(row) + "\n" + ScreenDump());
      std::string edges = ScreenGlyphs(row, 1, 2) + ScreenGlyphs(row, 79, 2);
      bool separator = ScreenGlyphs(row, 1, 1) == "╞";
      if (!separator) {
        ASSERT_EQ(edges, "│  │");
      }
    }
  }
  EXPECT_NE(RowOf(screensAtKeys[10], 3).find("Files: loading and saving"), std::string::npos);
}

}  // namespace
