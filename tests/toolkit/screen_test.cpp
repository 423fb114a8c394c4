// Screen layer on the headless backend: output operations, cursor, keyboard
// queue and the window stack.
#include <gtest/gtest.h>

#include <vector>

#include "support/screen_text.h"
#include "toolkit/scoped.h"

namespace {

using ScreenOps = HeadlessScreenTest;


TEST_F(ScreenOps, PutStringCentredOnTheWholeScreen) {
  // Each length is traced through 41 - length / 2 with integer division: 46 starts at column 18,
  // 59 at 12, 1 at 41 and 80 at 1.
  for (int length : {46, 59, 1, 80}) {
    SCOPED_TRACE(length);
    // Clearing the screen stops the scan below from finding an 'x' left by the previous length.
    Video = VideoState{};
    PutStringCentred(std::string(length, 'x'), 3, 0x1B);
    int first = 1;
    while (ScreenCell(first, 3).ch != 'x') ++first;
    EXPECT_EQ(first, 41 - length / 2);
    EXPECT_EQ(ScreenCell(first, 3).attr, 0x1B);
  }
}

TEST_F(ScreenOps, PutStringCentredInANarrowTextWindow) {
  // The window spans columns 11 to 30 and rows 5 to 10, so centring uses the window's edges, not
  // the screen's.
  SetTextWindow(11, 5, 30, 10);
  PutStringCentred("abcd", 2, 0x70);
  // (11 + 30 - 1) div 2 - 2 + 1 = 19, on row 5 + 2 - 1.
  EXPECT_EQ(ScreenRowBytes(6).substr(18, 4), "abcd");
}

TEST_F(ScreenOps, DrawBoxOnTheWholeScreen) {
  DrawBox(1, 1, 80, 25, 0x17, 0x17, "");
  // The top row is one corner, 78 horizontal bars and one corner, which fills all 80 columns.
  EXPECT_EQ(ScreenRowText(1), "╒" + [] { std::string s; for (int i = 0; i < 78; ++i) s += "═"; return s; }() + "╕");
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(ScreenCell(1, row).ch, 0xB3) << row;
    EXPECT_EQ(ScreenCell(80, row).ch, 0xB3) << row;
    // DrawBox draws only the border, so cells inside the box keep the blank screen.
    EXPECT_EQ(ScreenCell(40, row).ch, ' ') << "interior untouched, row " << row;
  }
  EXPECT_EQ(ScreenCell(1, 25).ch, 0xD4);
  EXPECT_EQ(ScreenCell(2, 25).ch, 0xCD);
  EXPECT_EQ(ScreenCell(80, 25).ch, 0xBE);
  // The attributes of bottom-row columns 1 and 2 are shown in hex; both carry the frame attribute
  // 0x17.
  EXPECT_EQ(ScreenRowAttrs(25, 1, 2), "17 17");
}

TEST_F(ScreenOps, DrawBoxCutsALongHeaderToTheInnerWidth) {
  // Columns 10 to 15 leave an inner width of 15 - 10 - 1 = 4, so only "ABCD" fits between the
  // corners, drawn in the header attribute 0x4F while the frame keeps 0x70.
  DrawBox(10, 5, 15, 8, 0x70, 0x4F, "ABCDEFGH");
  EXPECT_EQ(ScreenRowBytes(5).substr(9, 6), "\xD5" "ABCD\xB8");
  EXPECT_EQ(ScreenCell(11, 5).attr, 0x4F);
  EXPECT_EQ(ScreenCell(10, 5).attr, 0x70);
}

TEST_F(ScreenOps, SetTextWindowIgnoresImpossibleRectangles) {
  SetTextWindow(5, 5, 20, 10);
  // Each rectangle breaks one rule: left past right, top past bottom, right past column 80, or
  // bottom past row 25.
  for (auto r : {TextRect{6, 5, 5, 10}, TextRect{5, 11, 20, 10}, TextRect{5, 5, 81, 10},
                 TextRect{5, 5, 20, 26}}) {
    SetTextWindow(r.left, r.top, r.right, r.bottom);
    EXPECT_EQ(TextWindow, (TextRect{5, 5, 20, 10}));
  }
  // CursorPlaceAbs packs the row into the high byte and the column into the low byte, so 0x0505 is
  // row 5, column 5.
  EXPECT_EQ(CursorPlaceAbs(), 0x0505);
  CursorMove(17, 1);  // outside the 16-column window
  EXPECT_EQ(CursorPlaceAbs(), 0x0505);
  CursorMove(16, 6);
  // Relative (16, 6) becomes column 5 + 16 - 1 = 20 (0x14) and row 5 + 6 - 1 = 10 (0x0A).
  EXPECT_EQ(CursorPlaceAbs(), 0x0A14);
}

TEST_F(ScreenOps, ScrollRegions) {
  // Rows 1 to 5 start with "111" to "555", so each moved column shows where it came from.
  for (int row = 1; row <= 5; ++row) PutString(std::string(3, char('0' + row)), row, 1, 0x07);
  ScreenAttr = 0x1F;
  // Only columns 1 and 2 of rows 1 to 5 move up 2 lines, so row 1 becomes "33" plus its own "1",
  // and the freed rows fill with blanks in ScreenAttr 0x1F.
  ScrollRegionUp(1, 1, 2, 5, 2);
  EXPECT_EQ(ScreenRowBytes(1).substr(0, 3), "331");
  EXPECT_EQ(ScreenRowBytes(3).substr(0, 3), "553");
  EXPECT_EQ(ScreenRowBytes(4).substr(0, 3), "  4");
  EXPECT_EQ(ScreenCell(1, 5).attr, 0x1F);
  // Columns 1 to 3 move down one line, so row 1 is cleared and row 2 gets row 1's "331".
  ScrollRegionDown(1, 1, 3, 5, 1);
  EXPECT_EQ(ScreenRowBytes(1).substr(0, 3), "   ");
  EXPECT_EQ(ScreenRowBytes(2).substr(0, 3), "331");
  // A count of 0, or one at least as large as the 5-row region, blanks the whole region.
  for (int lines : {0, 5, 9}) {
    PutString("x", 2, 1, 0x07);
    ScrollRegionUp(1, 1, 3, 5, lines);
    EXPECT_EQ(ScreenRowBytes(2).substr(0, 3), "   ") << "lines " << lines << " clears";
  }
}

TEST_F(ScreenOps, MonoAdjust) {
  EXPECT_EQ(MonoAdjust(0x17), 0x17) << "colour modes leave attributes alone";
  VideoMode = 7;
  struct Case { uint8_t in, out; };
  for (Case c : {Case{0x17, 0x07}, Case{0x71, 0x70}, Case{0x1F, 0x0F}, Case{0x00, 0x00},
                 Case{0x4F, 0x70}, Case{0x70, 0x70}, Case{0x9E, 0xF0}, Case{0x04, 0x07}}) {
    EXPECT_EQ(MonoAdjust(c.in), c.out) << std::hex << int(c.in);
  }
  VideoMode = 3;
}

TEST_F(ScreenOps, CursorShapesFollowTheVideoMode) {
  CursorThick();
  EXPECT_EQ(CursorLines(), 0x0507);
  CursorOff();
  EXPECT_EQ(CursorTopLine(), 0x20);
  VideoMode = 7;
  CursorUnderline();
  EXPECT_EQ(CursorLines(), 0x0B0C);
  CursorFull();
  // These values were set in mode 7, and CursorRestore below brings back 0x000C even after the
  // mode returns to 3.
  EXPECT_EQ(CursorLines(), 0x000C);
  VideoMode = 3;
  uint16_t place, lines;
  CursorMoveAbs(12, 7);
  CursorSave(place, lines);
  CursorMoveAbs(1, 1);
  CursorUnderline();
  CursorRestore(place, lines);
  // 0x070C is row 7, column 12, the place saved before the cursor moved to (1, 1).
  EXPECT_EQ(CursorPlaceAbs(), 0x070C);
  EXPECT_EQ(CursorLines(), 0x000C);
}

TEST_F(ScreenOps, KeyPushKeepsAtMostFifteenKeys) {
  // Sixteen keys are pushed, but the queue holds only fifteen.
  for (int i = 1; i <= 16; ++i) KeyPush(KeyCode(0x1E00 + i));
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(KeyWait(), KeyCode(0x1E00 + i));
  // The scripted Esc must come straight after the fifteenth key, which proves key 0x1E10 never
  // entered the queue.
  PlatformScriptKeys({Key::Esc});
  EXPECT_EQ(KeyWait(), Key::Esc) << "the sixteenth key was dropped";
}

TEST_F(ScreenOps, KeyReadCharSplitsExtendedKeys) {
  PlatformScriptKeys({Key::F(1), 0x1E61, Key::CtrlBreak});
  // With BreakCheck off, the all-zero key is returned as a character instead of ending the
  // process, which is the exit case tested further down.
  Scoped breakCheck(BreakCheck, false);
  // F1 has character byte 0, so the first read gives 0 and leaves scan code 0x3B for the next
  // read.
  EXPECT_EQ(KeyReadChar(), 0);
  EXPECT_TRUE(KeyReady()) << "the scan code is pending";
  EXPECT_EQ(KeyReadChar(), 0x3B);
  EXPECT_EQ(KeyReadChar(), 'a');
  EXPECT_EQ(KeyReadChar(), 3) << "a key of all zeros reads as 3";
  EXPECT_FALSE(KeyReady());
}

TEST_F(ScreenOps, KeyWaitFlushesBeforeWaiting) {
  PlatformScriptKeys({Key::Esc});
  // Headless.flushes counts screen flushes, so it shows whether KeyWait had to wait for the
  // backend.
  unsigned before = Headless.flushes;
  KeyWait();
  EXPECT_EQ(Headless.flushes, before + 1);
  KeyPush(Key::Esc);
  KeyWait();
  EXPECT_EQ(Headless.flushes, before + 1) << "a queued key needs no wait";
}

// A backend holding a lone Esc that may still become Alt: the key appears
// only to a wait that lasts out the delay.
int undecidedMs = -1;
std::vector<int> waits;
// Esc appears only when the timeout is at least undecidedMs, and undecidedMs is then reset so the
// key appears once.
bool WaitOutTheDelay(int timeoutMs, KeyCode& key) {
  waits.push_back(timeoutMs);
  if (undecidedMs < 0 || timeoutMs < undecidedMs) return false;
  undecidedMs = -1;
  key = Key::Esc;
  return true;
}

TEST_F(ScreenOps, KeyReadyWaitsForAPartlySentKeyToBeDecided) {
  Scoped<PlatformOps> platform(Platform);
  Platform.waitKey = WaitOutTheDelay;
  Platform.keyUndecidedMs = [] { return undecidedMs; };
  waits.clear();
  undecidedMs = 30;
  EXPECT_TRUE(KeyReady());
  EXPECT_EQ(KeyWait(), Key::Esc);
  // The 0 ms poll fails because 0 < 30, and the 31 ms wait, one more than the undecided delay,
  // delivers Esc.
  EXPECT_EQ(waits, (std::vector<int>{0, 31}));
  waits.clear();
  EXPECT_FALSE(KeyReady());
  // Once undecidedMs is back at -1, a failed 0 ms poll ends KeyReady with no longer wait.
  EXPECT_EQ(waits, (std::vector<int>{0})) << "nothing pending: no wait";
}

TEST_F(ScreenOps, CtrlBreakEndsKeyReadCharWithExitCode255) {
  EXPECT_EXIT(
      {
        PlatformScriptKeys({0x0000});
        KeyReadChar();
      },
      ::testing::ExitedWithCode(255), "");
}

TEST_F(ScreenOps, ToneRingsAboveEighteenHertzOnly) {
  // 18 Hz rings nothing, and the 700 Hz tone counts as one bell.
  ToneOn(18);
  EXPECT_EQ(Headless.bells, 0u);
  ToneOn(700);
  ToneOff();
  EXPECT_EQ(Headless.bells, 1u);
}

// ---- Windows ----

using Windows = HeadlessScreenTest;

TEST_F(Windows, ShowDrawsFrameAndClearsAndHideRestoresEverything) {
  // A patterned screen makes any cell that the window fails to restore show up in the comparison
  // below.
  FillScreenPattern();
  SetTextWindow(3, 3, 60, 20);
  CursorMoveAbs(7, 9);
  CursorThick();
  ScreenAttr = 0x2E;
  VideoState before = Video;

  WindowRec* window = nullptr;
  {
    // WindowOpen reads WindowShadows when it opens the window, so the setting only needs to hold
    // around the open.
    Scoped shadows(WindowShadows, true);
    ASSERT_TRUE(WindowOpen(window, 19, 11, 60, 13, true, true, false, 0x70, 0x70, 0x70, ""));
  }
  ASSERT_TRUE(WindowShow(window));
  EXPECT_EQ(TopWindow, window);
  // The inner rectangle is the outer one shrunk by the one-cell frame: 19..60 becomes 20..59, and
  // 11..13 becomes 12..12.
  EXPECT_EQ(TextWindow, (TextRect{20, 12, 59, 12}));
  EXPECT_EQ(ScreenAttr, 0x70);
  EXPECT_EQ(CursorPlaceAbs(), 0x0C14) << "cursor at the inner top-left";
  EXPECT_EQ(ScreenCell(19, 11).ch, 0xD5);
  EXPECT_EQ(ScreenCell(20, 12), (Cell{' ', 0x70}));
  // Shadow: characters kept, attributes ShadowColour.
  EXPECT_EQ(ScreenCell(61, 12).ch, before.cells[11 * 80 + 60].ch);
  EXPECT_EQ(ScreenCell(61, 12).attr, 0x07);
  EXPECT_EQ(ScreenCell(62, 14).attr, 0x07);
  EXPECT_EQ(ScreenCell(21, 14).attr, 0x07);
  EXPECT_EQ(ScreenCell(20, 14).attr, before.cells[13 * 80 + 19].attr) << "shadow starts 2 right";
  EXPECT_EQ(ScreenCell(61, 11).attr, before.cells[10 * 80 + 60].attr) << "top row unshadowed";

  // This text lies inside the window, so hiding the window must erase it along with the frame and
  // shadow.
  PutStringInWindow("Printing", 1, 1, 0x70);
  EXPECT_EQ(WindowHideTop(), window);
  EXPECT_EQ(TopWindow, nullptr);
  for (int i = 0; i < ScreenRows * ScreenCols; ++i)
    ASSERT_EQ(Video.cells[i], before.cells[i]) << "cell " << i;
  EXPECT_EQ(TextWindow, (TextRect{3, 3, 60, 20}));
  EXPECT_EQ(CursorPlaceAbs(), 0x0907);
  EXPECT_EQ(CursorLines(), 0x0507);
  EXPECT_EQ(ScreenAttr, 0x2E);
  // An empty window stack makes WindowHideTop return nullptr.
  EXPECT_EQ(WindowHideTop(), nullptr);
  WindowFree(window);
  // WindowFree also sets the caller's pointer to nullptr.
  EXPECT_EQ(window, nullptr);
}

TEST_F(Windows, NestedWindowsRestoreExactly) {
  FillScreenPattern();
  VideoState before = Video;
  WindowRec *outer = nullptr, *inner = nullptr;
  {
    Scoped shadows(WindowShadows, true);
    ASSERT_TRUE(WindowOpen(outer, 5, 5, 40, 15, true, true, false, 0x1F, 0x1E, 0x1B, "Outer"));
    ASSERT_TRUE(WindowOpen(inner, 30, 10, 70, 20, true, true, false, 0x4F, 0x47, 0x4F, " ERROR "));
  }
  ASSERT_TRUE(WindowShow(outer));
  PutStringInWindow("under", 2, 2, 0x1F);
  VideoState withOuter = Video;
  ASSERT_TRUE(WindowShow(inner));
  // The second show of a window that is already on the stack fails.
  EXPECT_FALSE(WindowShow(inner)) << "an active window cannot be shown twice";
  // The header " ERROR " lands on the inner window's top frame row 10, in columns 47 to 53.
  EXPECT_EQ(ScreenRowBytes(10).substr(46, 7), " ERROR ");
  EXPECT_EQ(WindowHideTop(), inner);
  EXPECT_EQ(TopWindow, outer);
  // Hiding the inner window brings back the screen as it was with only the outer window shown,
  // including "under".
  for (int i = 0; i < ScreenRows * ScreenCols; ++i) ASSERT_EQ(Video.cells[i], withOuter.cells[i]);
  EXPECT_EQ(TextWindow, outer->inner);
  WindowHideTop();
  for (int i = 0; i < ScreenRows * ScreenCols; ++i) ASSERT_EQ(Video.cells[i], before.cells[i]);
  WindowFree(inner);
  WindowFree(outer);
}

TEST_F(Windows, ShadowOnlyWhereItFits) {
  struct Case { int right, bottom; bool shadowed; };
  WindowShadows = true;
  // A shadow needs two free columns to the right and one free row below, so it fits only while
  // right ≤ 78 and bottom ≤ 24.
  for (Case c : {Case{78, 24, true}, Case{79, 20, false}, Case{60, 25, false}, Case{80, 24, false}}) {
    WindowRec* window = nullptr;
    ASSERT_TRUE(WindowOpen(window, 10, 10, c.right, c.bottom, true, true, false, 7, 7, 7, ""));
    EXPECT_EQ(window->shadowed, c.shadowed) << c.right << "," << c.bottom;
    // For (10, 10, 78, 24) the count is (2 * 15 + 69) * 2 = 198: two columns over 15 rows, plus 69
    // bottom cells.
    EXPECT_EQ(window->shadow.size(), c.shadowed ? size_t((2 * (c.bottom - 9) + (c.right - 9)) * 2) : 0u);
    WindowFree(window);
  }
  WindowShadows = false;
  WindowRec* window = nullptr;
  ASSERT_TRUE(WindowOpen(window, 10, 10, 20, 20, true, true, false, 7, 7, 7, ""));
  EXPECT_FALSE(window->shadowed) << "shadows only while WindowShadows is on";
  WindowFree(window);
}

TEST_F(Windows, SmallWindowsGoUnframed) {
  WindowRec* window = nullptr;
  // Columns 10 to 11 leave no room inside a frame, so the window stays unframed and its frame
  // characters become blanks.
  ASSERT_TRUE(WindowOpen(window, 10, 10, 11, 15, true, true, false, 7, 7, 7, ""));
  EXPECT_FALSE(window->framed);
  EXPECT_EQ(window->inner, window->outer);
  EXPECT_EQ(std::string(window->frameChars, window->frameChars + 6), std::string(6, ' '));
  WindowFree(window);
  ASSERT_TRUE(WindowOpen(window, 10, 10, 30, 11, true, true, false, 7, 7, 7, ""));
  EXPECT_FALSE(window->framed) << "two rows high";
  WindowFree(window);
  // A right edge left of the left edge makes WindowOpen fail and leaves the pointer null.
  EXPECT_FALSE(WindowOpen(window, 10, 10, 9, 11, false, true, false, 7, 7, 7, ""));
  EXPECT_EQ(window, nullptr);
}

TEST_F(Windows, SavedContentsComeBackOnTheNextShow) {
  WindowRec* window = nullptr;
  ASSERT_TRUE(WindowOpen(window, 10, 5, 30, 9, true, true, true, 0x17, 0x17, 0x17, ""));
  ASSERT_TRUE(WindowShow(window));
  PutStringInWindow("kept", 1, 1, 0x17);
  CursorMove(3, 2);
  WindowHideTop();
  // Hiding the window puts back the blanks that were under it.
  EXPECT_EQ(ScreenRowBytes(6).substr(10, 4), "    ");
  ASSERT_TRUE(WindowShow(window));
  EXPECT_EQ(ScreenRowBytes(6).substr(10, 4), "kept");
  // 0x060B is row 6, column 11, the inner top-left, not the cursor's place (3, 2) from before the
  // hide.
  EXPECT_EQ(CursorPlaceAbs(), 0x060B) << "clear-on-show windows reopen at the inner top-left";
  WindowHideTop();
  WindowFree(window);
}

TEST_F(Windows, BoxCharsOfTheWindowAreUsedAndPutBack) {
  WindowRec* window = nullptr;
  ASSERT_TRUE(WindowOpen(window, 10, 5, 30, 9, true, false, false, 0x17, 0x17, 0x17, ""));
  // Writing into the window's own frameChars before the show makes it draw with these characters.
  const uint8_t doubled[6] = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
  std::copy(std::begin(doubled), std::end(doubled), window->frameChars);
  ASSERT_TRUE(WindowShow(window));
  EXPECT_EQ(ScreenCell(10, 5).ch, 0xC9);
  // Once the show is done the global BoxChars again starts with 0xD5, so the window's characters
  // apply only while its frame is drawn.
  EXPECT_EQ(BoxChars[0], 0xD5);
  WindowHideTop();
  WindowFree(window);
}

}  // namespace
