// Pick lists on the headless screen: movement over one, four, 28 and 23 items
// in one and five columns as a table, the window's shape and the more
// indicator, colours, the ending commands, nesting and the failure paths.
#include "toolkit/pick.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/screen_text.h"
#include "toolkit/commands.h"
#include "toolkit/keys.h"
#include "toolkit/scoped.h"

namespace {

// As the assertions below read these colours, 0x70 is an item's normal colour, 0x0F the bar, and
// 0x74 and 0x4F the alternate colour off and under the bar.
constexpr PickColours Colours = {0x70, 0x71, 0x72, 0x0F, 0x74, 0x4F};

// Each item's text is its own number, so the screen text tells which item sits in a cell.
std::string Numbered(uint16_t item) { return "#" + std::to_string(item); }

// Cuts at the first blank, dropping a cell's padding and any neighbouring column; the "#n" texts
// hold no blanks.
std::string Trimmed(std::string text) {
  size_t end = text.find(' ');
  return end == std::string::npos ? text : text.substr(0, end);
}

// The list as the user sees it at a key wait: the item under the bar, the bar's
// window row and the item on the first row of the first column.
std::string DescribeList() {
  // Scans the inner rows top-down for the first cell in the bar colour; the !barRow test stops the
  // outer loop once the inner loop has found it. Columns are 1-based and the row string is
  // 0-based, hence column - 1. For example, "S=#12 R=10 T=#3" means the bar is on item 12 in the
  // tenth window row, with item 3 on the first row.
  const TextRect inner = TopWindow->inner;
  std::string bar = "none";
  int barRow = 0;
  for (int row = inner.top; row <= inner.bottom && !barRow; ++row)
    for (int column = inner.left; column <= inner.right; ++column)
      if (ScreenCell(column, row).attr == Colours.bar) {
        barRow = row - inner.top + 1;
        bar = Trimmed(ScreenRowBytes(row).substr(size_t(column - 1)));
        break;
      }
  // The item on the first row of the first column, which shows how far the list has scrolled.
  std::string top = Trimmed(ScreenRowBytes(inner.top).substr(size_t(inner.left - 1)));
  return "S=" + bar + " R=" + std::to_string(barRow) + " T=" + top;
}

// The bottom frame line inside the frame, with the horizontal line as '=' and
// the arrows as '^' and 'v'.
std::string BottomLine() {
  // Reads the frame row just below the inner area, limited to the inner columns.
  const TextRect inner = TopWindow->inner;
  std::string line = ScreenRowBytes(inner.bottom + 1).substr(size_t(inner.left - 1),
                                                            size_t(inner.right - inner.left + 1));
  for (char& ch : line) {
    if (uint8_t(ch) == TopWindow->frameChars[BoxHorizontal]) ch = '=';
    if (ch == 0x18) ch = '^';
    if (ch == 0x19) ch = 'v';
  }
  return line;
}

// Compares only the cell arrays (characters and attributes), so a list has to leave every cell as
// it found it.
bool SameScreen(const VideoState& a, const VideoState& b) {
  return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0;
}

// PickStartup runs on both sides of each test, so each test starts and ends from the pick module's
// start-up state.
class PickLists : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    PickStartup();
  }
  void TearDown() override {
    PickStartup();
    HeadlessScreenTest::TearDown();
  }
};

// A box's corners, passed to PickList in this order.
struct Box {
  int left, top, right, bottom;
};
struct Shape {
  const char* name;
  uint16_t count;
  uint8_t columns;
  Box box;
};
// Rows 8-13 framed leave inner rows 9-12, so all four items fit; in this shape Up and Down wrap.
constexpr Shape SelectFrame = {"4 items, 4 rows", 4, 1, {30, 8, 50, 13}};
// Rows 5-16 framed leave 10 inner rows for 28 items. Showing the last item puts item 28-10+1 = 19
// on the top row.
constexpr Shape Long = {"28 items, 10 rows", 28, 1, {10, 5, 40, 16}};
// Three inner rows. 23 items in 5 columns fill five rows per column, going down each column first:
// column 1 holds items 1-5, column 2 holds 6-10, and column 5 holds only 21-23. Rows 4 and 5 of
// column 5 are therefore empty cells.
constexpr Shape FiveColumns = {"23 items, 5 columns, 3 rows", 23, 5, {10, 5, 66, 9}};

// One navigation case: the keys pressed from a starting choice, then the expected DescribeList
// text.
struct NavCase {
  const char* what;
  Shape shape;
  uint16_t start;
  std::vector<KeyCode> keys;
  const char* seen;  // DescribeList() before the ending Enter
};

TEST_F(PickLists, MovementAsTheUserSeesIt) {
  using namespace Key;
  const NavCase cases[] = {
      {"Up on the first wraps to the last, bar at the bottom", SelectFrame, 1, {Up}, "S=#4 R=4 T=#1"},
      {"Down on the last wraps to the first", SelectFrame, 4, {Down}, "S=#1 R=1 T=#1"},
      {"PgDn on the first goes to the last", SelectFrame, 1, {PgDn}, "S=#4 R=4 T=#1"},
      {"PgDn on the last goes to the first", SelectFrame, 4, {PgDn}, "S=#1 R=1 T=#1"},
      {"PgUp on the first goes to the last", SelectFrame, 1, {PgUp}, "S=#4 R=4 T=#1"},
      {"End and Home", SelectFrame, 2, {End}, "S=#4 R=4 T=#1"},
      {"Home", SelectFrame, 3, {Home}, "S=#1 R=1 T=#1"},
      {"one column: Left on the first wraps", SelectFrame, 1, {Left}, "S=#4 R=4 T=#1"},
      {"one column: Right on the last wraps", SelectFrame, 4, {Right}, "S=#1 R=1 T=#1"},
      {"one column: Left and Right step", SelectFrame, 2, {Right, Right, Left}, "S=#3 R=3 T=#1"},
      {"choice 0 starts on the first", SelectFrame, 0, {}, "S=#1 R=1 T=#1"},
      {"choice above N starts on the first", SelectFrame, 99, {}, "S=#1 R=1 T=#1"},
      {"no wrap: Up on the first stays", Long, 1, {Up}, "S=#1 R=1 T=#1"},
      {"no wrap: Down on the last stays", Long, 28, {Down}, "S=#28 R=10 T=#19"},
      {"End puts the last item on the bottom row", Long, 1, {End}, "S=#28 R=10 T=#19"},
      {"Down past the window scrolls", Long, 9, {Down, Down, Down}, "S=#12 R=10 T=#3"},
      {"PgDn moves a window's height", Long, 1, {PgDn}, "S=#11 R=10 T=#2"},
      {"PgDn near the end stops on the last", Long, 25, {PgDn}, "S=#28 R=10 T=#19"},
      {"PgUp moves a window's height", Long, 28, {PgUp}, "S=#18 R=1 T=#18"},
      {"Right on the last goes to the next row's first column", FiveColumns, 23, {Right},
       "S=#4 R=3 T=#2"},
      {"Left on 3 goes to the last column", FiveColumns, 3, {Left}, "S=#22 R=2 T=#1"},
      {"Left on 5 steps back over the empty cell", FiveColumns, 5, {Left}, "S=#19 R=2 T=#3"},
      {"Right moves a column", FiveColumns, 2, {Right, Right}, "S=#12 R=2 T=#1"},
      {"Down on the last scrolls one row", FiveColumns, 23, {Down}, "S=#23 R=2 T=#2"},
      {"Down on the last scrolls to the end", FiveColumns, 23, {Down, Down}, "S=#23 R=1 T=#3"},
      {"and no further", FiveColumns, 23, {Down, Down, Down}, "S=#23 R=1 T=#3"},
      {"Down at a column's foot, no wrap, stays", FiveColumns, 5, {Down}, "S=#5 R=3 T=#3"},
      {"F1 and typed characters do nothing", FiveColumns, 7, {F(1), Char('x')}, "S=#7 R=2 T=#1"},
  };
  // Every case appends Enter, so each list ends with PickSelect. The last snapshot is the view in
  // which that Enter was read.
  for (const NavCase& c : cases) {
    SCOPED_TRACE(std::string(c.shape.name) + ": " + c.what + " keys " + KeysText(c.keys));
    ScreensAtWait.clear();
    SnapshotAtEachWait(DescribeList);
    // Set before each call; the check at the end of the loop shows the list leaves it as it was.
    PickColumns = c.shape.columns;
    for (KeyCode key : c.keys) PlatformScriptKey(key);
    PlatformScriptKey(Enter);
    uint16_t choice = c.start;
    const Box& b = c.shape.box;
    ASSERT_TRUE(PickList(Numbered, c.shape.count, b.left, b.top, b.right, b.bottom, true, Colours,
                         " Pick ", choice));
    ASSERT_FALSE(ScreensAtWait.empty());
    EXPECT_EQ(ScreensAtWait.back(), c.seen);
    const std::string& seen = ScreensAtWait.back();
    // The returned choice must be the item the bar showed, not only what the expected text says.
    EXPECT_EQ("S=#" + std::to_string(choice), seen.substr(0, seen.find(' ')));
    EXPECT_EQ(LastPickCommand, CommandByte(PickCommand::PickSelect));
    EXPECT_EQ(PickColumns, c.shape.columns);
  }
}

TEST_F(PickLists, EndingCommands) {
  ScopedArray<uint8_t, PickKeyTableSize> table(PickKeyTable);
  // Binds Alt-F1 to PickUser17 so that a user command can also end the list.
  ASSERT_TRUE(BindPickKeys(CommandByte(PickCommand::PickUser17), 1, Key::AltF(1), 0));
  struct Case {
    KeyCode key;
    PickCommand command;
  } cases[] = {{Key::Esc, PickCommand::PickQuit},
               {Key::Enter, PickCommand::PickSelect},
               {Key::AltF(1), PickCommand::PickUser17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(KeysText({c.key}));
    // Down comes first in every case, so choice 2 shows that each ending keeps the item under the
    // bar.
    PlatformScriptKeys({Key::Down, c.key});
    uint16_t choice = 1;
    ASSERT_TRUE(PickList(Numbered, 4, 30, 8, 50, 13, true, Colours, "", choice));
    EXPECT_EQ(choice, 2) << "the item under the bar, whatever ended the list";
    EXPECT_EQ(LastPickCommand, CommandByte(c.command));
    EXPECT_EQ(PlatformScriptRemaining(), 0u);
  }
}

TEST_F(PickLists, WindowShrinksToTheRowsNeededAndRestoresTheScreen) {
  // A patterned screen makes any cell left unrestored show up in SameScreen.
  FillScreenPattern();
  VideoState before = Video;
  ScreensAtWait.clear();
  SnapshotAtEachWait([] {
    const WindowRec& w = *TopWindow;
    return std::to_string(w.outer.top) + "-" + std::to_string(w.outer.bottom) + " " +
           ScreenRowBytes(w.inner.top).substr(w.inner.left - 1, 6) + "|" +
           ScreenRowBytes(w.inner.top + 2).substr(w.inner.left - 1, 6);
  });
  PlatformScriptKeys({Key::Esc});
  uint16_t choice = 1;
  // Three items in a box of rows 4-11 need only three inner rows, so the frame shrinks to rows
  // 4-8.
  ASSERT_TRUE(PickList(Numbered, 3, 20, 4, 40, 11, true, Colours, "", choice));
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  EXPECT_EQ(ScreensAtWait[0], "4-8 #1    |#3    ");
  EXPECT_TRUE(SameScreen(Video, before));
  EXPECT_EQ(TopWindow, nullptr);
}

// Twelve keys give twelve waits. After nine Downs the bar sits on row 10 without scrolling, the
// tenth Down scrolls one row, and End brings item 28 into view.
TEST_F(PickLists, MoreIndicatorFollowsTheHiddenRows) {
  ScreensAtWait.clear();
  SnapshotAtEachWait(BottomLine);
  PlatformScriptKeys({Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down,
                      Key::Down, Key::Down, Key::Down, Key::End, Key::Esc});
  uint16_t choice = 1;
  ASSERT_TRUE(PickList(Numbered, 28, 10, 5, 40, 16, true, Colours, "", choice));
  ASSERT_EQ(ScreensAtWait.size(), 12u);
  // Inner width 29: the 14-cell place starts at window column 15.
  EXPECT_EQ(ScreensAtWait[0], "==============  v for more ==");
  EXPECT_EQ(ScreensAtWait[9], "==============  v for more ==") << "row 10 is the last visible";
  EXPECT_EQ(ScreensAtWait[10], "============== ^v for more ==") << "scrolled one row";
  EXPECT_EQ(ScreensAtWait[11], "============== ^  for more ==") << "row 28 visible";
}

// The box's right edge is left + width + 1, so the inner width equals innerWidth. As the cases
// show, width 5 leaves no indicator, 6 to 14 show only the arrows, and 15 adds the text.
TEST_F(PickLists, IndicatorWidthFollowsTheInnerWidth) {
  struct Case {
    int innerWidth;
    const char* line;
  } cases[] = {
      {5, "====="},
      {6, "  v =="},
      {14, "========  v =="},
      {15, "  v for more =="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.innerWidth);
    ScreensAtWait.clear();
    SnapshotAtEachWait(BottomLine);
    PlatformScriptKeys({Key::Esc});
    uint16_t choice = 1;
    ASSERT_TRUE(PickList(Numbered, 28, 10, 5, 10 + c.innerWidth + 1, 9, true, Colours, "", choice));
    ASSERT_EQ(ScreensAtWait.size(), 1u);
    EXPECT_EQ(ScreensAtWait[0], c.line);
  }
}

// The box spans columns 10-21, giving an inner width of 10. Four items in two columns of 5 put
// items 3-4 in the second column; item 1's text is cut to "#1-lo", and the bar's 0F covers only
// its own column.
TEST_F(PickLists, ItemsAreCutOrPaddedToTheColumnWidth) {
  ScreensAtWait.clear();
  SnapshotAtEachWait([] {
    const TextRect inner = TopWindow->inner;
    return ScreenRowBytes(inner.top).substr(inner.left - 1, 10) + "|" +
           ScreenRowAttrs(inner.top, inner.left, inner.right);
  });
  PlatformScriptKeys({Key::Esc});
  PickColumns = 2;
  uint16_t choice = 1;
  auto text = [](uint16_t item) { return item == 1 ? std::string("#1-long-text") : Numbered(item); };
  // Inner width 10, two columns of 5.
  ASSERT_TRUE(PickList(text, 4, 10, 5, 21, 8, true, Colours, "", choice));
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  EXPECT_EQ(ScreensAtWait[0], "#1-lo#3   |0F 0F 0F 0F 0F 70 70 70 70 70");
}

// One attribute per row, for the first cell of each of the three rows.
TEST_F(PickLists, AlternateColourIsOneShotPerItem) {
  ScreensAtWait.clear();
  SnapshotAtEachWait([] {
    const TextRect inner = TopWindow->inner;
    return ScreenRowAttrs(inner.top, inner.left, inner.left) +
           ScreenRowAttrs(inner.top + 1, inner.left, inner.left) +
           ScreenRowAttrs(inner.top + 2, inner.left, inner.left);
  });
  PlatformScriptKeys({Key::Down, Key::Esc});
  // PickAltColour set while item 2's text is fetched colours only that item: 74 off the bar, then
  // 4F once Down puts the bar on it. The PickColumns change is discarded when the list ends.
  auto text = [](uint16_t item) {
    if (item == 2) PickAltColour = true;
    PickColumns = 9;  // a change made during a list does not outlive it
    return Numbered(item);
  };
  uint16_t choice = 1;
  ASSERT_TRUE(PickList(text, 3, 10, 5, 30, 9, true, Colours, "", choice));
  ASSERT_EQ(ScreensAtWait.size(), 2u);
  EXPECT_EQ(ScreensAtWait[0], "0F7470");
  EXPECT_EQ(ScreensAtWait[1], "704F70");
  EXPECT_EQ(PickColumns, 1);
  EXPECT_FALSE(PickAltColour);
}

// Static so that the captureless lambda, which stands in for an item-text function, can reach
// them.
TEST_F(PickLists, ListsNest) {
  // The outer list's first drawing of item 1 runs a whole inner list.
  static uint16_t innerChoice;
  static uint8_t innerCommand;
  static int innerRuns;
  innerChoice = 0;
  innerCommand = 0;
  innerRuns = 0;
  auto outerText = [](uint16_t item) {
    // Runs the inner list only on the first drawing of item 1, so later redraws do not start it
    // again.
    if (item == 1 && innerRuns++ == 0) {
      PickColumns = 1;
      uint16_t choice = 1;
      PickList(Numbered, 5, 50, 3, 70, 12, true, Colours, " inner ", choice);
      innerChoice = choice;
      innerCommand = LastPickCommand;
    }
    return Numbered(item);
  };
  ScreensAtWait.clear();
  SnapshotAtEachWait(DescribeList);
  // The inner list reads Down and Enter and so chooses 2. The outer list then reads Right, which
  // moves from 1 to 4 (three rows per column), and Esc. Snapshots 0-1 come from the inner list and
  // 2-3 from the outer.
  PlatformScriptKeys({Key::Down, Key::Enter, Key::Right, Key::Esc});
  PickColumns = 2;
  uint16_t choice = 1;
  ASSERT_TRUE(PickList(outerText, 6, 10, 5, 40, 9, true, Colours, " outer ", choice));
  EXPECT_EQ(innerChoice, 2);
  EXPECT_EQ(innerCommand, CommandByte(PickCommand::PickSelect));
  EXPECT_EQ(choice, 4) << "the outer list kept its two columns";
  EXPECT_EQ(LastPickCommand, CommandByte(PickCommand::PickQuit));
  EXPECT_EQ(PickColumns, 2);
  ASSERT_EQ(ScreensAtWait.size(), 4u);
  EXPECT_EQ(ScreensAtWait[2], "S=#1 R=1 T=#1") << "outer list intact after the inner one";
}

TEST_F(PickLists, NothingToShowChangesNothing) {
  struct Case {
    const char* what;
    PickItemText text;
    uint16_t count;
    Box box;
  } cases[] = {
      {"no items", Numbered, 0, {10, 5, 40, 16}},
      {"no item-text function", nullptr, 4, {10, 5, 40, 16}},
      {"off the screen", Numbered, 4, {70, 5, 90, 16}},
      {"no room inside", Numbered, 4, {10, 5, 11, 16}},
  };
  // Each case must return false, draw nothing and leave both choice and LastPickCommand untouched.
  FillScreenPattern();
  VideoState before = Video;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint16_t choice = 3;
    // Preset to 77 so that any write by a failing call would be seen.
    LastPickCommand = 77;
    EXPECT_FALSE(PickList(c.text, c.count, c.box.left, c.box.top, c.box.right, c.box.bottom, true,
                          Colours, "", choice));
    EXPECT_EQ(choice, 3);
    EXPECT_EQ(LastPickCommand, 77);
    EXPECT_TRUE(SameScreen(Video, before));
  }
}

TEST_F(PickLists, InAWindowTheWindowStays) {
  WindowRec* window = nullptr;
  // The window's inner rows 6-8 give the list three rows.
  ASSERT_TRUE(WindowOpen(window, 10, 5, 40, 9, true, true, false, 0x70, 0x71, 0x72, " Topics "));
  // Set true for this test; the check after the list shows it is still true.
  Scoped<bool> breakCheck(BreakCheck, true);
  PlatformScriptKeys({Key::Down, Key::Down, Key::Esc});
  uint16_t choice = 1;
  uint8_t barRow = 1;
  // From choice 1 with the bar on row 1, two Downs reach item 3 on window row 3.
  ASSERT_TRUE(PickInWindow(window, Numbered, 12, Colours, choice, barRow));
  EXPECT_EQ(choice, 3);
  EXPECT_EQ(barRow, 3);
  EXPECT_EQ(LastPickCommand, CommandByte(PickCommand::PickQuit));
  EXPECT_TRUE(BreakCheck);
  ASSERT_EQ(TopWindow, window);
  EXPECT_EQ(BottomLine(), std::string(29, '=')) << "the indicator is cleared";
  // Screen row 8 is the window's third inner row; substr(10) starts at column 11.
  EXPECT_EQ(Trimmed(ScreenRowBytes(8).substr(10)), "#3") << "the bar stays drawn";
  EXPECT_EQ(ScreenCell(11, 8).attr, Colours.bar);

  // Again from where it was left: the bar row carries over.
  PlatformScriptKeys({Key::Down, Key::Enter});
  ASSERT_TRUE(PickInWindow(window, Numbered, 12, Colours, choice, barRow));
  EXPECT_EQ(choice, 4);
  EXPECT_EQ(barRow, 3);
  // The window opened here is hidden and freed by the test itself.
  WindowHideTop();
  WindowFree(window);
}

}  // namespace
