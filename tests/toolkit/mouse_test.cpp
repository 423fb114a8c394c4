// The mouse in the toolkit on the headless screen: the key ring keeps each
// click's event, pick lists (bar, choice, wheel, a scrolled list), menus
// (choose, pull-down levels, unselectable entries), the file picker, entry
// screens (field and position, the checks on the way out), the error box,
// the NOTE box and the unsaved-changes question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/mouse_script.h"
#include "support/scratch.h"
#include "support/screen_text.h"
#include "toolkit/commands.h"
#include "toolkit/entry.h"
#include "toolkit/errorbox.h"
#include "toolkit/filepick.h"
#include "toolkit/keys.h"
#include "toolkit/menu.h"
#include "toolkit/pick.h"

namespace {

constexpr PickColours Colours = {0x70, 0x71, 0x72, 0x0F, 0x74, 0x4F};
constexpr MenuColours MenuColourSet = {0x07, 0x07, 0x07, 0x70, 0x0F, 0x07, 0x08, 0x07};

std::string Numbered(uint16_t item) { return "#" + std::to_string(item); }

class ToolkitMouse : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    PickStartup();
    MenuStartup();
    EntryStartup();
  }
  void TearDown() override {
    EntryStartup();
    MenuStartup();
    HeadlessScreenTest::TearDown();
  }
};

// Keys and clicks waiting in the ring together each keep their own event.
TEST_F(ToolkitMouse, TheKeyRingKeepsEachEvent) {
  PlatformScriptMouse(LeftClick(3, 4));
  PlatformScriptKey(Char('a'));
  PlatformScriptMouse(WheelTurn(true, 7, 8));
  ASSERT_TRUE(KeyReady());
  KeyPush(Char('b'));  // a second key behind the first fetched
  EXPECT_EQ(KeyWait(), Key::Mouse);
  EXPECT_EQ(MouseLast, LeftClick(3, 4));
  EXPECT_TRUE(MouseClicked(Key::Mouse));
  EXPECT_EQ(KeyWait(), Char('b'));
  EXPECT_EQ(KeyWait(), Char('a'));
  EXPECT_EQ(KeyWait(), Key::Mouse);
  EXPECT_EQ(MouseLast, WheelTurn(true, 7, 8));
  EXPECT_FALSE(MouseClicked(Key::Mouse));
  EXPECT_EQ(MouseWheel(Key::Mouse), 1);
}

// The second click of a double click, after the first one changed the view (a
// screen cleared, a box shown or hidden), is dropped; any other is kept.
TEST_F(ToolkitMouse, ADoubleClicksSecondClickAfterTheViewChangedIsDropped) {
  auto at = [](int column, int row, int64_t timeMs) {
    MouseEvent click = LeftClick(column, row);
    click.timeMs = timeMs;
    return click;
  };
  struct Case {
    const char* name;
    bool viewChanges;
    MouseEvent second;
    bool kept;
  } cases[] = {
      {"same cell, soon after, view changed", true, at(5, 5, 1300), false},
      {"same cell, soon after, same view", false, at(5, 5, 1300), true},
      {"same cell, a second later", true, at(5, 5, 2000), true},
      {"another cell", true, at(6, 5, 1300), true},
      {"time not known", true, at(5, 5, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenStartup();
    PlatformScriptMouse(at(5, 5, 1000));
    EXPECT_EQ(KeyWait(), Key::Mouse);
    if (c.viewChanges) ClearTextWindow();
    PlatformScriptMouse(c.second);
    PlatformScriptKey(Char('x'));
    EXPECT_EQ(KeyWait(), c.kept ? Key::Mouse : Char('x'));
    if (c.kept) {
      EXPECT_EQ(KeyWait(), Char('x'));
    }
  }
}

// 28 items in a framed box of 6 rows at columns 10-30, rows 5-12: the inside
// is columns 11-29, rows 6-11.
TEST_F(ToolkitMouse, PickList) {
  struct Case {
    const char* name;
    std::vector<ScriptStep> steps;
    uint16_t choice;
    PickCommand ending;
  } cases[] = {
      {"a click moves the bar, Esc keeps it there",
       {Mouse(LeftClick(15, 8)), Mouse(LeftRelease(15, 8)), Press(Key::Esc)}, 3, PickCommand::PickQuit},
      {"a second click on the same item chooses it",
       {Mouse(LeftClick(15, 8)), Mouse(LeftRelease(15, 8)), Mouse(LeftClick(28, 8))}, 3,
       PickCommand::PickSelect},
      {"a click on the item under the bar chooses it", {Mouse(LeftClick(11, 6))}, 1,
       PickCommand::PickSelect},
      {"other buttons, releases and clicks off the items do nothing",
       {Mouse(RightClick(15, 8)), Mouse(LeftRelease(15, 9)), Mouse(LeftClick(10, 8)),
        Mouse(LeftClick(30, 8)), Mouse(LeftClick(15, 5)), Mouse(LeftClick(15, 12)),
        Mouse(LeftClick(15, 20)), Press(Key::Esc)},
       1, PickCommand::PickQuit},
      {"the wheel moves the bar", {Mouse(WheelTurn(true)), Mouse(WheelTurn(true)),
        Mouse(WheelTurn(false)), Press(Key::Enter)}, 2, PickCommand::PickSelect},
      // Eight turns down scroll the list: item 4 is on the first row.
      {"a click in a scrolled list",
       {Mouse(WheelTurn(true)), Mouse(WheelTurn(true)), Mouse(WheelTurn(true)), Mouse(WheelTurn(true)),
        Mouse(WheelTurn(true)), Mouse(WheelTurn(true)), Mouse(WheelTurn(true)), Mouse(WheelTurn(true)),
        Mouse(LeftClick(12, 6)), Press(Key::Enter)},
       4, PickCommand::PickSelect},
  };
  for (const Case& c : cases) {
    PlatformUseHeadless();
    StartStepScript(c.steps);
    uint16_t choice = 1;
    ASSERT_TRUE(PickList(Numbered, 28, 10, 5, 30, 12, true, Colours, "List", choice)) << c.name;
    EXPECT_EQ(choice, c.choice) << c.name;
    EXPECT_EQ(LastPickCommand, CommandByte(c.ending)) << c.name;
    EXPECT_EQ(StepsRemaining(), 0u) << c.name;
  }
}

// Two columns: a click in the second column takes that column's item.
TEST_F(ToolkitMouse, PickListColumns) {
  PickColumns = 2;
  StartStepScript({Mouse(LeftClick(22, 7)), Mouse(LeftClick(22, 7))});
  uint16_t choice = 1;
  ASSERT_TRUE(PickList(Numbered, 8, 10, 5, 30, 12, true, Colours, "", choice));
  EXPECT_EQ(choice, 6);  // rows of 4: column 2 holds 5-8
}

TEST_F(ToolkitMouse, FilePicker) {
  ScratchDirectory scratch(true);
  ASSERT_FALSE(scratch.path().empty());
  for (const char* name : {"alpha.lbl", "beta.lbl", "gamma.lbl"}) WriteTestFile(name, "x", 1);
  StartStepScript({ClickOn("gamma"), ClickOn("beta"), ClickOn("beta", 2)});
  std::string chosen;
  EXPECT_EQ(PickFile("*.LBL", 0, 10, 5, 20, 3, Colours, chosen), 0);
  EXPECT_EQ(chosen.substr(chosen.rfind('/') + 1), "beta.lbl");
  EXPECT_EQ(StepsRemaining(), 1u);  // the release of the choosing click
}

class MouseMenu : public ToolkitMouse {
 protected:
  void TearDown() override {
    if (menu) {
      MenuRemove(menu, false);
      MenuDispose(menu);
    }
    ToolkitMouse::TearDown();
  }
  // A vertical level at column 30, rows 10-13 (the third entry unselectable).
  void BuildVertical() {
    menu = MenuCreate({}, nullptr);
    MenuAddLevel(30, 10, 0, MenuVertical, MenuNoFrame, MenuColourSet, "");
    MenuAddEntry("First", 1, 1, 1, "");
    MenuAddEntry("Second", 2, 1, 2, "");
    MenuAddEntry("Third", 3, 1, 3, "");
    menu->root->last->selectable = false;
    MenuAddEntry("Fourth", 4, 1, 4, "");
    MenuCloseLevel();
    MenuRewind(menu);
  }
  // A row on row 2 whose first entry pulls down a framed level.
  void BuildPullDown() {
    menu = MenuCreate({}, nullptr);
    MenuAddLevel(1, 2, 0, MenuHorizontal, MenuNoFrame, MenuColourSet, "");
    MenuAddEntry("File", 2, 1, 10, "");
    MenuAddLevel(2, 3, 0, MenuVertical, MenuFrameChars{0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3},
                 MenuColourSet, "");
    MenuAddEntry("Open", 1, 1, 11, "");
    MenuAddEntry("Save", 2, 1, 12, "");
    MenuCloseLevel();
    MenuAddEntry("Quit", 10, 1, 20, "");
    MenuCloseLevel();
    MenuRewind(menu);
  }
  // Runs the menu; a release left unread (the click chose) is dropped after.
  int32_t Run(std::vector<ScriptStep> steps, uint8_t& lastKey, size_t releaseLeft = 0) {
    PlatformUseHeadless();
    StartStepScript(std::move(steps));
    int32_t chosen = MenuRun(menu, lastKey);
    EXPECT_EQ(StepsRemaining(), releaseLeft);
    return chosen;
  }
  MenuRec* menu = nullptr;
};

TEST_F(MouseMenu, AClickChoosesAnEntry) {
  BuildVertical();
  uint8_t lastKey = 0;
  // Anywhere on the entry's row inside the level; not beside it.
  EXPECT_EQ(Run({Mouse(LeftClick(29, 12)), Mouse(LeftClick(33, 11))}, lastKey), 2);
  EXPECT_EQ(lastKey, Key::KeyChar(Key::Enter));
}

TEST_F(MouseMenu, UnselectableEntriesReleasesAndOtherButtonsDoNothing) {
  BuildVertical();
  uint8_t lastKey = 0;
  EXPECT_EQ(Run({Mouse(LeftClick(31, 12)), Mouse(RightClick(31, 13)), Mouse(LeftRelease(31, 13)),
                 Mouse(LeftClick(31, 14)), Press(Key::Esc)},
                lastKey),
            1);
  EXPECT_EQ(lastKey, Key::KeyChar(Key::Esc));
}

TEST_F(MouseMenu, TheWheelMovesAlongTheLevel) {
  BuildVertical();
  uint8_t lastKey = 0;
  // Down twice passes over the unselectable third entry.
  EXPECT_EQ(Run({Mouse(WheelTurn(true)), Mouse(WheelTurn(true)), Press(Key::Enter)}, lastKey), 4);
}

TEST_F(MouseMenu, PullDownLevels) {
  BuildPullDown();
  uint8_t lastKey = 0;
  // A click on File opens its level; a click on Save there chooses it.
  EXPECT_EQ(Run({ClickOn("File"), ClickOn("Save")}, lastKey, 1), 12);
  MenuRemove(menu, true);
  // With the level open, a click on the row's Quit closes it and chooses Quit.
  EXPECT_EQ(Run({Press(Key::Enter), ClickOn("Quit")}, lastKey, 1), 20);
  EXPECT_EQ(menu->openLevels.size(), 1u);
}

TEST_F(ToolkitMouse, ErrorBoxEndsOnAClickAnywhere) {
  StartStepScript({Press(Char('x')), Mouse(RightClick(40, 12)), Mouse(LeftRelease(40, 12)),
                   Mouse(WheelTurn(true)), Mouse(LeftClick(2, 2)), Press(Char('y'))});
  ShowErrorBox("Something failed.");
  EXPECT_EQ(StepsRemaining(), 1u);  // the key after the click is still unread
  EXPECT_EQ(TopWindow, nullptr);
}

TEST_F(ToolkitMouse, NoticeBoxEndsOnAClickAnywhere) {
  StartStepScript({Press(Char('x')), Mouse(WheelTurn(true)), Mouse(LeftClick(79, 24)),
                   Press(Char('y'))});
  ShowNoticeBox("Unsaved work was kept.");
  EXPECT_EQ(StepsRemaining(), 1u);
  EXPECT_EQ(TopWindow, nullptr);
}

// A click on an answer of the unsaved-changes question chooses it, on any of
// its letters; clicks elsewhere (the message, the gaps between the answers,
// outside the box) and other buttons are dropped.
TEST_F(ToolkitMouse, UnsavedQuestionTakesAClickOnAnAnswer) {
  const struct {
    const char* what;
    std::vector<ScriptStep> steps;
    UnsavedAnswer answer;
  } cases[] = {
      {"Save", {ClickOn("S Save")}, UnsavedAnswer::Save},
      {"Save's last letter", {ClickOn("S Save", 5)}, UnsavedAnswer::Save},
      {"Leave, on its last word", {ClickOn("saving")}, UnsavedAnswer::Leave},
      {"Go back", {ClickOn("Esc Go back", 4)}, UnsavedAnswer::Back},
      {"elsewhere first",
       {ClickOn("changes that"), ClickOn("S Save", 6), Mouse(LeftClick(1, 1)),
        Mouse(RightClick(40, 14)), ClickOn("L Leave")},
       UnsavedAnswer::Leave},
  };
  for (const auto& c : cases) {
    std::vector<ScriptStep> steps = c.steps;
    steps.push_back(Press(Char('x')));
    StartStepScript(steps);
    EXPECT_EQ(AskUnsavedChanges("The label has changes that are not saved."), c.answer) << c.what;
    // The press chooses: its release and the key after it are left unread.
    EXPECT_EQ(StepsRemaining(), 2u) << c.what;
    EXPECT_EQ(TopWindow, nullptr) << c.what;
  }
}

// The changed-on-disk question takes its letters in either case, Esc, or a
// click on an answer; other letters (L of the unsaved question) are dropped.
TEST_F(ToolkitMouse, FileChangedQuestionTakesItsLettersAndClicks) {
  const struct {
    const char* what;
    std::vector<ScriptStep> steps;
    FileChangedAnswer answer;
  } cases[] = {
      {"o", {Press(Char('o'))}, FileChangedAnswer::Overwrite},
      {"S", {Press(Char('S'))}, FileChangedAnswer::SaveAs},
      {"Esc", {Press(Key::Esc)}, FileChangedAnswer::Back},
      {"l, then a click on the name answer", {Press(Char('l')), ClickOn("another name")},
       FileChangedAnswer::SaveAs},
      {"a click on Overwrite", {ClickOn("O Overwrite", 3)}, FileChangedAnswer::Overwrite},
  };
  for (const auto& c : cases) {
    std::vector<ScriptStep> steps = c.steps;
    steps.push_back(Press(Char('x')));
    StartStepScript(steps);
    EXPECT_EQ(AskFileChanged("x.lbl has changed on disk since it was loaded or saved."), c.answer)
        << c.what;
    EXPECT_EQ(TopWindow, nullptr) << c.what;
  }
}

class MouseEntry : public ToolkitMouse {
 protected:
  void SetUp() override {
    ToolkitMouse::SetUp();
    InitEntryScreen(screen);
    SetTrimBlanks(false);
    AddStringField(screen, "Name :", 5, 2, "XXXXXXXXXX", 5, 10, 0, 0, nullptr, name);
    AddByteField(screen, "Size :", 6, 2, "999", 6, 10, 0, 1, 99, size);
    AddStringField(screen, "Note :", 7, 2, "XXXXXXXXXX", 7, 10, 0, 0, nullptr, note);
  }
  void TearDown() override {
    DisposeEntryScreen(screen);
    ToolkitMouse::TearDown();
  }
  uint8_t Run(std::vector<ScriptStep> steps) {
    StartStepScript(std::move(steps));
    uint8_t result = EditEntryScreen(screen, 0, false);
    EXPECT_EQ(StepsRemaining(), 0u);
    return result;
  }
  EntryScreen screen;
  std::string name = "abc", note = "";
  uint8_t size = 0;
};

TEST_F(MouseEntry, AClickPlacesTheCursorInAField) {
  // In another field, then in the current one; off every field nothing moves.
  EXPECT_EQ(Run({Mouse(LeftClick(14, 7)), Press(Char('z')), Mouse(LeftClick(11, 7)),
                 Press(Char('y')), Mouse(LeftClick(25, 7)), Mouse(LeftClick(3, 5)),
                 Press(Char('x')), Press(Key::CtrlEnter)}),
            CommandByte(EntryCommand::DoneScreen));
  EXPECT_EQ(note, " yx   z   ");
  EXPECT_EQ(name, "abc       ");
  // A click right of a field's text and before its end: the position clicked.
  EXPECT_EQ(Run({Mouse(LeftClick(17, 5)), Press(Char('!')), Press(Key::CtrlEnter)}),
            CommandByte(EntryCommand::DoneScreen));
  EXPECT_EQ(name, "abc    !  ");
  EXPECT_EQ(Headless.bells, 0u);
}

TEST_F(MouseEntry, AFieldOutOfRangeBeepsAndKeepsTheCursor) {
  // 1 and 5 typed before the 0 make 150, out of range: the click beeps and
  // the cursor stays; after Ctrl-Y and 7 the click is taken.
  EXPECT_EQ(Run({Mouse(LeftClick(10, 6)), Press(Char('1')), Press(Char('5')),
                 Mouse(LeftClick(12, 7)), Press(Key::Ctrl('Y')), Press(Char('7')),
                 Mouse(LeftClick(12, 7)), Press(Char('q')), Press(Key::CtrlEnter)}),
            CommandByte(EntryCommand::DoneScreen));
  EXPECT_EQ(Headless.bells, 1u);
  EXPECT_EQ(size, 7);
  EXPECT_EQ(note, "  q       ");
}

// Without endOnClickOutside a click off the fields is dropped; with it the
// screen ends after the field's checks, and the caller reads where.
TEST_F(MouseEntry, AClickOutsideEndsAScreenThatAsks) {
  screen.endOnClickOutside = true;
  EXPECT_EQ(Run({Press(Char('Q')), Mouse(LeftClick(60, 20))}), CommandByte(EntryCommand::ClickedOutside));
  EXPECT_EQ(name, "Qabc      ");
  EXPECT_EQ(MouseLast, LeftClick(60, 20));
  EXPECT_EQ(EntryFieldAt(screen, 60, 20), nullptr);
  EXPECT_EQ(EntryFieldAt(screen, 12, 6), screen.firstField->next);
}

}  // namespace
