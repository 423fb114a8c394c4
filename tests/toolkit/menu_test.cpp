// Menus on the headless screen: layout and colours of vertical, horizontal and
// framed levels, the command loop, clipping at the screen edges, removal with
// and without rewinding, and the build-failure path.
#include "toolkit/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/cp437.h"
#include "support/screen_text.h"
#include "toolkit/keys.h"

namespace {

using namespace Key;
constexpr KeyCode F1 = F(1), F5 = F(5), CtrlQ = Ctrl('Q'), CtrlE = Ctrl('E'), CtrlX = Ctrl('X');
constexpr uint8_t EscLastKey = KeyChar(Esc), EnterLastKey = KeyChar(Enter);

bool SameCells(const VideoState& a, const VideoState& b) {
  for (int i = 0; i < ScreenRows * ScreenCols; ++i)
    if (!(a.cells[i] == b.cells[i])) return false;
  return true;
}

constexpr MenuColours Colours = {0x70, 0x74, 0x1F, 0x71, 0x1E, 0x30, 0x18, 0x00};
constexpr MenuFrameChars SingleFrame = {0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3};

class Menus : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    MenuStartup();
  }
  void TearDown() override {
    for (MenuRec*& menu : built) MenuDispose(menu);
    MenuStartup();
    HeadlessScreenTest::TearDown();
  }

  // Four entries like the program's main menu.
  MenuRec* BuildVertical(int left = 31, int top = 11) {
    MenuRec* menu = MenuCreate({}, nullptr);
    MenuAddLevel(left, top, 0, MenuVertical, MenuNoFrame, Colours, "");
    MenuAddEntry("Define Label", 1, 1, 1, "");
    MenuAddEntry("Printer Setup", 3, 1, 2, "");
    MenuAddEntry("Product Information", 5, 9, 3, "");
    MenuAddEntry("Exit to Dos", 7, 1, 0x10004, "");
    MenuCloseLevel();
    MenuRewind(menu);
    built.push_back(menu);
    return menu;
  }

  MenuRec* BuildHorizontal() {
    MenuRec* menu = MenuCreate({}, nullptr);
    MenuAddLevel(15, 23, 0, MenuHorizontal, MenuNoFrame, Colours, "");
    MenuAddEntry("Alpha", 1, 1, 40, "");
    MenuAddEntry("beta", 21, 1, 41, "");
    MenuAddEntry("Gamma", 40, 3, 42, "");
    MenuCloseLevel();
    MenuRewind(menu);
    built.push_back(menu);
    return menu;
  }

  int32_t Run(MenuRec* menu, std::vector<KeyCode> keys, uint8_t& lastKey) {
    for (KeyCode key : keys) PlatformScriptKey(key);
    int32_t result = MenuRun(menu, lastKey);
    EXPECT_EQ(PlatformScriptRemaining(), 0u) << "keys left unread";
    return result;
  }

  std::vector<MenuRec*> built;
};

TEST_F(Menus, VerticalLevelLayoutAndColours) {
  MenuRec* menu = BuildVertical();
  EXPECT_EQ(menu->root->left, 31);
  EXPECT_EQ(menu->root->right, 49);
  EXPECT_EQ(menu->root->top, 11);
  EXPECT_EQ(menu->root->bottom, 17);
  uint8_t lastKey;
  Run(menu, {Down, Enter}, lastKey);

  EXPECT_EQ(ScreenGlyphs(11, 31, 19), "Define Label       ");
  EXPECT_EQ(ScreenGlyphs(12, 31, 19), std::string(19, ' '));
  EXPECT_EQ(ScreenGlyphs(13, 31, 19), "Printer Setup      ");
  EXPECT_EQ(ScreenGlyphs(15, 31, 19), "Product Information");
  EXPECT_EQ(ScreenGlyphs(17, 31, 19), "Exit to Dos        ");
  EXPECT_EQ(ScreenCell(30, 11).ch, ' ');
  EXPECT_EQ(ScreenCell(50, 11).ch, ' ');
  // Not current: body colour with the hot letter picked out; current: the bar across the box.
  EXPECT_EQ(ScreenRowAttrs(11, 30, 33), "07 1E 1F 1F");
  EXPECT_EQ(ScreenRowAttrs(11, 49, 50), "1F 07");
  EXPECT_EQ(ScreenRowAttrs(12, 31, 31), "1F");
  EXPECT_EQ(ScreenRowAttrs(15, 38, 40), "1F 1E 1F");
  for (int column = 31; column <= 49; ++column) EXPECT_EQ(ScreenCell(column, 13).attr, 0x71) << column;
  EXPECT_EQ(ScreenCell(50, 13).attr, 0x07);
}

TEST_F(Menus, VerticalCommands) {
  struct Case {
    std::vector<KeyCode> keys;
    int32_t key;
    uint8_t lastKey;
  } cases[] = {
      {{Enter}, 1, EnterLastKey},
      {{Up, Enter}, 0x10004, EnterLastKey},  // wraps from the first to the last
      {{End, Down, Enter}, 1, EnterLastKey},  // and from the last to the first
      {{Down, Down, Up, Enter}, 2, EnterLastKey},
      {{CtrlX, CtrlX, CtrlE, Enter}, 2, EnterLastKey},
      {{End, Home, Enter}, 1, EnterLastKey},
      {{CtrlQ, Char('c'), Enter}, 0x10004, EnterLastKey},
      {{End, CtrlQ, Char('R'), Enter}, 1, EnterLastKey},
      {{Left, Right, Enter}, 1, EnterLastKey},  // no child, no parent: nothing
      {{Char('p')}, 2, EnterLastKey},
      {{Char('P')}, 2, EnterLastKey},
      {{Char('i')}, 3, EnterLastKey},  // hot letter in the middle of the name
      {{Char('x'), Char('1'), F5, Enter}, 1, EnterLastKey},
      {{Esc}, 1, EscLastKey},
      {{Down, Esc}, 2, EscLastKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("keys" + KeysText(c.keys));
    MenuRec* menu = BuildVertical();
    uint8_t lastKey = 0;
    EXPECT_EQ(Run(menu, c.keys, lastKey), c.key);
    EXPECT_EQ(lastKey, c.lastKey);
    MenuRemove(menu, true);
  }
}

TEST_F(Menus, LastKeyOfExitKeysAndExtendedKeys) {
  MenuKeySet exitKeys;
  exitKeys.set(0x3F + 0x80);  // F5
  exitKeys.set('q');
  MenuRec* menu = MenuCreate(exitKeys, nullptr);
  built.push_back(menu);
  MenuAddLevel(1, 1, 0, MenuVertical, MenuNoFrame, Colours, "");
  MenuAddEntry("One", 1, 1, 7, "");
  MenuAddEntry("Two", 2, 1, 8, "");
  MenuCloseLevel();
  MenuRewind(menu);
  uint8_t lastKey;
  EXPECT_EQ(Run(menu, {Down, F5}, lastKey), 8);
  EXPECT_EQ(lastKey, 0x3F + 0x80);
  EXPECT_EQ(Run(menu, {Char('q')}, lastKey), 8);
  EXPECT_EQ(lastKey, 'q');
}

TEST_F(Menus, HorizontalLevel) {
  MenuRec* menu = BuildHorizontal();
  EXPECT_EQ(menu->root->right, 15 - 2 + 40 + 5);
  EXPECT_EQ(menu->root->bottom, 23);
  uint8_t lastKey;
  EXPECT_EQ(Run(menu, {Up, Down, Enter}, lastKey), 40);  // Up and Down do nothing
  EXPECT_EQ(ScreenGlyphs(23, 15, 44),
            "Alpha" + std::string(15, ' ') + "beta" + std::string(15, ' ') + "Gamma");
  EXPECT_EQ(ScreenRowAttrs(23, 14, 16), "07 71 71");
  EXPECT_EQ(ScreenRowAttrs(23, 34, 36), "1F 1E 1F");  // 'b', lower-case hot letter
  EXPECT_EQ(ScreenRowAttrs(23, 54, 57), "1F 1F 1E 1F");
  EXPECT_EQ(ScreenRowAttrs(23, 39, 40), "1F 1F");  // body colour between entries
  EXPECT_EQ(Run(menu, {Left, Enter}, lastKey), 42);  // wraps to the last
  EXPECT_EQ(Run(menu, {Right, Right, Enter}, lastKey), 41);
  EXPECT_EQ(Run(menu, {Char('B')}, lastKey), 41);  // upper case finds 'b'
  EXPECT_EQ(Run(menu, {Char('m')}, lastKey), 42);
  EXPECT_EQ(lastKey, EnterLastKey);
}

TEST_F(Menus, F1CallsTheHelpHookAndTheMenuStays) {
  MenuRec* menu = BuildVertical();
  uint8_t lastKey;
  Run(menu, {F1, Enter}, lastKey);  // no hook: nothing happens
  MenuHelpHook = RecordHelpCall;
  EXPECT_EQ(Run(menu, {End, F1, Enter}, lastKey), 0x10004);
  ASSERT_EQ(HelpCalls.size(), 1u);
  EXPECT_EQ(HelpCalls[0].moduleCode, 3);
  EXPECT_EQ(HelpCalls[0].pointer, menu);
  EXPECT_EQ(HelpCalls[0].topic, 4);  // low 16 bits of the key
  EXPECT_EQ(ScreenCell(31, 17).attr, 0x71);
}

TEST_F(Menus, SecondRunRedrawsOnlyTheCurrentEntry) {
  MenuRec* menu = BuildVertical();
  uint8_t lastKey;
  EXPECT_EQ(Run(menu, {Down, Esc}, lastKey), 2);
  // Scribble inside the box; a second run must not repaint it.
  PutString("##", 11, 40, 0x4F);
  PutString("##", 13, 40, 0x4F);
  EXPECT_EQ(Run(menu, {Enter}, lastKey), 2);
  EXPECT_EQ(ScreenRowBytes(11).substr(39, 2), "##");
  EXPECT_EQ(ScreenGlyphs(13, 31, 19), "Printer Setup      ");
  EXPECT_EQ(ScreenCell(40, 13).attr, 0x71);
}

// The key reader sees the screen before each key: moving the bar must change
// nothing but the cells of the two entries.
std::vector<VideoState> screensAtKeys;
KeyCode RecordingKeyWait() {
  screensAtKeys.push_back(Video);
  return KeyWait();
}

TEST_F(Menus, MovingTheBarChangesOnlyTheTwoEntries) {
  MenuRec* menu = BuildVertical();
  MenuReadKeyHook = RecordingKeyWait;
  screensAtKeys.clear();
  uint8_t lastKey;
  Run(menu, {Down, Down, Enter}, lastKey);
  ASSERT_EQ(screensAtKeys.size(), 3u);
  for (size_t step = 1; step < screensAtKeys.size(); ++step) {
    std::vector<int> changedRows;
    for (int i = 0; i < ScreenRows * ScreenCols; ++i)
      if (!(screensAtKeys[step].cells[i] == screensAtKeys[step - 1].cells[i])) {
        int row = i / ScreenCols + 1, column = i % ScreenCols + 1;
        EXPECT_TRUE(column >= 31 && column <= 49) << "column " << column;
        if (changedRows.empty() || changedRows.back() != row) changedRows.push_back(row);
      }
    EXPECT_EQ(changedRows, (std::vector<int>{9 + 2 * int(step), 11 + 2 * int(step)}))
        << "step " << step;
  }
}

TEST_F(Menus, RemovePutsTheScreenBackAndRewindsOnRequest) {
  FillScreenPattern();
  const VideoState before = Video;
  MenuRec* menu = BuildVertical();
  uint8_t lastKey;
  EXPECT_EQ(Run(menu, {Down, Down, Enter}, lastKey), 3);
  MenuRemove(menu, false);
  EXPECT_TRUE(SameCells(Video, before)) << ScreenDump();
  EXPECT_FALSE(menu->active);
  EXPECT_EQ(Run(menu, {Enter}, lastKey), 3);  // the entry last chosen
  MenuRemove(menu, true);
  EXPECT_TRUE(SameCells(Video, before));
  EXPECT_EQ(Run(menu, {Enter}, lastKey), 1);
}

TEST_F(Menus, ClippedAtTheScreenEdgesAndPutBackExactly) {
  FillScreenPattern();
  const VideoState before = Video;
  MenuRec* menu = MenuCreate({}, nullptr);
  built.push_back(menu);
  MenuAddLevel(70, 20, 0, MenuVertical, MenuNoFrame, Colours, "");
  for (int position = 1; position <= 7; ++position)
    MenuAddEntry("Entry number " + std::to_string(position), position, 1, position, "");
  MenuCloseLevel();
  MenuRewind(menu);
  EXPECT_EQ(menu->root->right, 78);
  EXPECT_EQ(menu->root->bottom, 24);

  uint8_t lastKey;
  // Entries on rows 25 and beyond are not drawn but can still be chosen.
  EXPECT_EQ(Run(menu, {Up, Up, Enter}, lastKey), 6);
  EXPECT_EQ(ScreenRowBytes(20).substr(69, 9), "Entry num");
  EXPECT_EQ(ScreenCell(79, 20), before.cells[19 * 80 + 78]);
  EXPECT_EQ(ScreenRowBytes(24).substr(69, 9), "Entry num");
  EXPECT_EQ(ScreenCell(70, 25), before.cells[24 * 80 + 69]);
  MenuRemove(menu, false);
  EXPECT_TRUE(SameCells(Video, before)) << ScreenDump();

  // A horizontal entry running past the box is cut at its right edge.
  MenuRec* row = MenuCreate({}, nullptr);
  built.push_back(row);
  MenuAddLevel(60, 24, 0, MenuHorizontal, MenuNoFrame, Colours, "");
  MenuAddEntry("First", 1, 1, 1, "");
  MenuAddEntry("Second entry", 10, 1, 2, "");
  MenuCloseLevel();
  MenuRewind(row);
  EXPECT_EQ(row->root->right, 78);
  EXPECT_EQ(Run(row, {Right, Enter}, lastKey), 2);
  EXPECT_EQ(ScreenRowBytes(24).substr(68, 10), "Second ent");
  EXPECT_EQ(ScreenCell(79, 24), before.cells[23 * 80 + 78]);
  EXPECT_EQ(ScreenCell(80, 24), before.cells[23 * 80 + 79]);
  MenuRemove(row, false);
  EXPECT_TRUE(SameCells(Video, before)) << ScreenDump();
}

// A position of 0, or 256 which a byte wraps to 0, lies before the inside of
// the box: the entry is not drawn, like one past the far edge, and removing
// the menu leaves the screen as it was.
TEST_F(Menus, EntryAtPositionZeroStaysInsideTheBox) {
  struct Case {
    const char* what;
    MenuLayout layout;
    MenuFrameChars frame;
    int position;
  } cases[] = {
      {"vertical, 0", MenuVertical, MenuNoFrame, 0},
      {"vertical, 256", MenuVertical, MenuNoFrame, 256},
      {"vertical framed, 0", MenuVertical, SingleFrame, 0},
      {"horizontal, 0", MenuHorizontal, MenuNoFrame, 0},
      {"horizontal framed, 256", MenuHorizontal, SingleFrame, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillScreenPattern();
    const VideoState before = Video;
    MenuRec* menu = MenuCreate({}, nullptr);
    built.push_back(menu);
    MenuAddLevel(30, 10, 0, c.layout, c.frame, Colours, "");
    MenuAddEntry("First", 1, 1, 1, "");
    MenuAddEntry("Nowhere", c.position, 1, 2, "");
    MenuCloseLevel();
    MenuRewind(menu);
    uint8_t lastKey;
    EXPECT_EQ(Run(menu, {End, Enter}, lastKey), 2) << "still chosen";
    const MenuLevel& level = *menu->root;
    for (int row = 1; row <= ScreenRows; ++row)
      for (int column = 1; column <= ScreenCols; ++column) {
        bool inBox = row >= level.top && row <= level.bottom && column >= level.left &&
                     column <= level.right;
        if (inBox) continue;
        ASSERT_EQ(ScreenCell(column, row), before.cells[(row - 1) * 80 + column - 1])
            << "column " << column << " row " << row << "\n" << ScreenDump();
      }
    MenuRemove(menu, false);
    EXPECT_TRUE(SameCells(Video, before)) << ScreenDump();
  }
}

// Box edges are bytes: a long name or a far position must clip to the screen,
// not wrap round to a small column or row.
TEST_F(Menus, GrowthBeyondAByteStillClipsToTheScreen) {
  struct Case {
    const char* what;
    MenuLayout layout;
    int left, top, displayPos, nameLength;
    int right, bottom;
  } cases[] = {
      {"vertical, long name", MenuVertical, 60, 5, 1, 230, 78, 5},
      {"vertical, far row", MenuVertical, 10, 11, 250, 3, 12, 24},
      {"horizontal, long name", MenuHorizontal, 15, 23, 40, 220, 78, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuRec* menu = MenuCreate({}, nullptr);
    built.push_back(menu);
    MenuAddLevel(c.left, c.top, 0, c.layout, MenuNoFrame, Colours, "");
    MenuAddEntry(std::string(c.nameLength, 'n'), c.displayPos, 1, 1, "");
    MenuCloseLevel();
    EXPECT_EQ(int(menu->root->right), c.right);
    EXPECT_EQ(int(menu->root->bottom), c.bottom);
  }
}

// The help row follows the current entry even when the entry itself lies past
// the clipped box and is not drawn; it never keeps the previous entry's text.
TEST_F(Menus, HelpRowFollowsEntriesOutsideTheBox) {
  MenuRec* menu = MenuCreate({}, nullptr);
  built.push_back(menu);
  MenuAddLevel(70, 20, 1, MenuVertical, MenuNoFrame, Colours, "");
  for (int position = 1; position <= 7; ++position)
    MenuAddEntry("Entry " + std::to_string(position), position, 1, position,
                 "Help on entry " + std::to_string(position));
  MenuCloseLevel();
  MenuRewind(menu);
  uint8_t lastKey;
  EXPECT_EQ(Run(menu, {Up, Esc}, lastKey), 7);  // row 26: not drawn
  EXPECT_EQ(ScreenRowText(1), "Help on entry 7" + std::string(65, ' '));
  EXPECT_EQ(Run(menu, {Up, Esc}, lastKey), 6);  // row 25: not drawn either
  EXPECT_EQ(ScreenRowText(1), "Help on entry 6" + std::string(65, ' '));
  EXPECT_EQ(ScreenRowAttrs(1, 1, 2), "30 30");
}

TEST_F(Menus, EntryWithoutHotLetter) {
  MenuRec* menu = MenuCreate({}, nullptr);
  built.push_back(menu);
  MenuAddLevel(10, 5, 0, MenuVertical, MenuNoFrame, Colours, "");
  MenuAddEntry("Open", 1, 1, 1, "");
  MenuAddEntry("Close", 2, 0, 2, "");
  MenuCloseLevel();
  MenuRewind(menu);
  uint8_t lastKey;
  EXPECT_EQ(Run(menu, {Char('c'), Char('C'), Enter}, lastKey), 1);
  EXPECT_EQ(ScreenRowAttrs(6, 10, 14), "1F 1F 1F 1F 1F");
}

TEST_F(Menus, UnselectableEntriesAreSkippedAndDrawnAsGiven) {
  MenuRec* menu = BuildVertical();
  menu->root->first->next->selectable = false;  // Printer Setup
  uint8_t lastKey;
  EXPECT_EQ(Run(menu, {Down, Enter}, lastKey), 3);
  EXPECT_EQ(Run(menu, {Char('p'), Up, Enter}, lastKey), 1);
  EXPECT_EQ(ScreenRowAttrs(13, 31, 32), "18 18");
}

TEST_F(Menus, FramedLevelWithHeaderHelpRowAndMonochromeColours) {
  FillScreenPattern();
  const VideoState before = Video;
  const uint8_t savedBoxChars[6] = {BoxChars[0], BoxChars[1], BoxChars[2],
                                    BoxChars[3], BoxChars[4], BoxChars[5]};
  MenuRec* menu = MenuCreate({}, nullptr);
  built.push_back(menu);
  MenuAddLevel(5, 3, 25, MenuVertical, SingleFrame, Colours, "Go");
  MenuAddEntry("North", 1, 1, 1, "Walk north");
  MenuAddEntry("South", 2, 1, 2, "Walk south");
  MenuCloseLevel();
  MenuRewind(menu);
  EXPECT_EQ(menu->root->right, 5 - 1 + 4 + 5);
  EXPECT_EQ(menu->root->bottom, 3 - 1 + 2 + 2);

  uint8_t lastKey;
  EXPECT_EQ(Run(menu, {Down, Esc}, lastKey), 2);
  EXPECT_EQ(ScreenGlyphs(3, 5, 9), "┌──Go───┐");
  EXPECT_EQ(ScreenGlyphs(4, 5, 9), "│ North │");
  EXPECT_EQ(ScreenGlyphs(6, 5, 9), "└───────┘");
  EXPECT_EQ(ScreenRowAttrs(4, 5, 8), "70 1F 1E 1F");  // hot letter after the leading blank
  EXPECT_EQ(ScreenRowAttrs(3, 8, 9), "74 74");
  EXPECT_EQ(ScreenRowText(25), "Walk south" + std::string(70, ' '));
  EXPECT_EQ(ScreenCell(1, 25).attr, 0x30);
  EXPECT_TRUE(std::equal(BoxChars, BoxChars + 6, savedBoxChars));
  MenuRemove(menu, false);
  EXPECT_TRUE(SameCells(Video, before)) << ScreenDump();

  // On a monochrome display colours 0 to 5 pass through MonoAdjust, 6 does not.
  struct ModeGuard {
    uint8_t saved = VideoMode;
    ~ModeGuard() { VideoMode = saved; }
  } modeGuard;
  VideoMode = 7;
  menu->root->first->next->selectable = false;
  EXPECT_EQ(Run(menu, {Enter}, lastKey), 1);
  EXPECT_EQ(ScreenRowAttrs(4, 5, 6), "70 70");  // frame 0x70 stays, bar 0x71 becomes 0x70
  EXPECT_EQ(ScreenRowAttrs(5, 6, 8), "18 18 18");
  EXPECT_EQ(ScreenCell(1, 25).attr, 0x70);  // help row 0x30 becomes reverse video
}

TEST_F(Menus, PullDownChildLevels) {
  MenuRec* menu = MenuCreate({}, nullptr);
  built.push_back(menu);
  MenuAddLevel(1, 1, 0, MenuHorizontal, MenuNoFrame, Colours, "");
  MenuAddEntry("File", 1, 1, 1, "");
  MenuAddLevel(1, 2, 0, MenuVertical, SingleFrame, Colours, "");
  MenuAddEntry("Open", 1, 1, 11, "");
  MenuAddEntry("Quit", 2, 1, 12, "");
  MenuCloseLevel();
  MenuAddEntry("Edit", 8, 1, 2, "");
  MenuAddLevel(8, 2, 0, MenuVertical, SingleFrame, Colours, "");
  MenuAddEntry("Copy", 1, 1, 21, "");
  MenuCloseLevel();
  MenuCloseLevel();
  MenuRewind(menu);
  FillScreenPattern();
  const VideoState before = Video;

  uint8_t lastKey;
  EXPECT_EQ(Run(menu, {Enter, Down, Enter}, lastKey), 12);
  EXPECT_EQ(ScreenGlyphs(4, 1, 8), "│ Quit │");
  // Right in the child moves the bar along the parent and opens the next child.
  EXPECT_EQ(Run(menu, {Right, Enter}, lastKey), 21);
  EXPECT_EQ(ScreenGlyphs(3, 8, 8), "│ Copy │");
  for (int column = 1; column <= 7; ++column)  // the first child is gone
    EXPECT_EQ(ScreenCell(column, 3), before.cells[2 * 80 + column - 1]) << column;
  // Esc closes the child; Esc at the root ends the choice.
  EXPECT_EQ(Run(menu, {Esc, Esc}, lastKey), 2);
  EXPECT_EQ(lastKey, EscLastKey);
  EXPECT_EQ(ScreenCell(8, 1).attr, 0x71);
  MenuRemove(menu, false);
  EXPECT_TRUE(SameCells(Video, before));
}

TEST_F(Menus, BuildFailureMakesEveryCallDoNothing) {
  MenuBuildFailed = true;
  EXPECT_EQ(MenuCreate({}, nullptr), nullptr);
  MenuAddLevel(1, 1, 0, MenuVertical, MenuNoFrame, Colours, "");
  MenuAddEntry("One", 1, 1, 1, "");
  MenuCloseLevel();
  const VideoState before = Video;
  uint8_t lastKey = 99;
  EXPECT_EQ(MenuRun(nullptr, lastKey), 0);  // reads no key: the script is empty
  EXPECT_EQ(lastKey, 0);
  EXPECT_TRUE(SameCells(Video, before));

  // A failure after a menu was built stops it too.
  MenuBuildFailed = false;
  MenuRec* menu = BuildVertical();
  MenuBuildFailed = true;
  lastKey = 99;
  EXPECT_EQ(MenuRun(menu, lastKey), 0);
  EXPECT_EQ(lastKey, 0);
}

}  // namespace
