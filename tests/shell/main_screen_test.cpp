// The main screen, cell by cell on the headless backend.
#include <gtest/gtest.h>

#include "shell/shell.h"
#include "support/screen_text.h"

namespace {

using MainScreen = HeadlessScreenTest;

// Box-drawing glyphs are several UTF-8 bytes each, so a run of them is built by appending the
// whole glyph string count times, not with std::string(count, char).
std::string Repeat(const std::string& glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

TEST_F(MainScreen, RowsAsANewcomerSeesThem) {
  DrawMainScreen();
  // A plain row is a bar, 78 blanks and a bar: 80 cells in all.
  const std::string blank = "│" + std::string(78, ' ') + "│";
  const std::string separator = "╞" + Repeat("═", 78) + "╡";
  std::vector<std::string> expected(25, blank);
  expected[0] = "╒" + Repeat("═", 78) + "╕";
  expected[2] = "│          Kestrova - Label Design and Printing System.  Version 5.01.         │";
  expected[4] = separator;
  expected[22] = separator;
  expected[23] = "│                Use ↑↓ keys to select item. Press F1 for help.                │";
  expected[24] = "╘" + Repeat("═", 78) + "╛";
  // expected is 0-based while screen rows run from 1, so row 1 is checked against expected[0].
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(ScreenRowText(row), expected[row - 1]) << "row " << row;
}

TEST_F(MainScreen, Attributes) {
  DrawMainScreen();
  // Each listed row, frame and blank rows alike, has in every column the same attribute as row 2.
  for (int row : {1, 2, 5, 12, 23, 25}) EXPECT_EQ(ScreenRowAttrs(row), ScreenRowAttrs(2)) << row;
  EXPECT_EQ(ScreenCell(1, 1).attr, 0x17);
  // Title from column 12 and prompt from column 18 in light cyan; blue around them.
  EXPECT_EQ(ScreenRowAttrs(3, 11, 13), "17 1B 1B");
  EXPECT_EQ(ScreenRowAttrs(3, 70, 71), "1B 17");
  EXPECT_EQ(ScreenRowAttrs(24, 17, 18), "17 1B");
  EXPECT_EQ(ScreenRowAttrs(24, 63, 64), "1B 17");
  // ScreenCell takes column then row: the ↑ and ↓ of row 24's prompt are single bytes at columns
  // 22 and 23.
  EXPECT_EQ(ScreenCell(22, 24).ch, 0x18);
  EXPECT_EQ(ScreenCell(23, 24).ch, 0x19);
  EXPECT_EQ(ScreenAttr, 0x17);
  EXPECT_EQ(TextWindow, TextRect{});
}

}  // namespace
