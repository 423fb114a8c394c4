// The sheet preview: a page of the run as the stock's grid, each place with
// the start of its label's text (numbers and merged values in), the places
// before the first label shaded, PgDn to the next sheet, a roll's row of
// labels as its page; Shift-F4 chooses it or the text preview as F4 chooses
// pages or the character printer, and names the symbologies of code blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pages/pages.h"
#include "platform/cp437.h"
#include "support/scratch.h"
#include "support/screen_text.h"
#include "toolkit/entry.h"
#include "toolkit/scoped.h"

namespace {

PreviewLine Cells(const std::string& text, uint16_t mark = 0) {
  PreviewLine line;
  for (char c : text) line.push_back({uint8_t(c), mark});
  return line;
}

std::string Text(const PreviewLine& line) {
  std::string text;
  for (const PreviewCell& cell : line) text += char(cell.ch);
  return text;
}

TEST(FitSheetPlace, AsPrintedWithRowsEnoughElseTheStartOfItsText) {
  struct Case {
    std::vector<std::string> lines;
    int width, height;
    std::vector<std::string> shown;
  } cases[] = {
      // Rows enough: as printed, trailing blanks and empty lines after the
      // text dropped, cut to the width.
      {{"  Tag   ", "", " No. 1 ", "    "}, 10, 3, {"  Tag", "", " No. 1"}},
      {{"  Tag   ", "", " No. 1 ", "    "}, 4, 3, {"  Ta", "", " No."}},
      // Too few rows: lines with text, from their first character, the rest
      // joined onto the last row.
      {{"  Tag   ", "", " No. 1 "}, 24, 1, {"Tag No. 1"}},
      {{"Ann Lee", "1 Main St", "Oslo", "Norway"}, 24, 2, {"Ann Lee", "1 Main St Oslo Norway"}},
      {{"Kestrova tag", "No. 12"}, 8, 2, {"Kestrova", "No. 12"}},
      {{"Kestrova tag", "No. 12"}, 14, 1, {"Kestrova tag N"}},
      {{"", "   "}, 5, 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<PreviewLine> lines;
    for (const std::string& line : c.lines) lines.push_back(Cells(line));
    std::vector<std::string> shown;
    for (const PreviewLine& line : FitSheetPlace(lines, c.width, c.height)) shown.push_back(Text(line));
    EXPECT_EQ(shown, c.shown) << c.lines[0] << " in " << c.width << " x " << c.height;
  }
  // Marks go with their characters; the blank put between lines has none.
  std::vector<PreviewLine> lines = {Cells("AB", PrintAttr::UserA), Cells("  CD", PrintAttr::UserB)};
  PreviewLine fitted = FitSheetPlace(lines, 10, 1)[0];
  ASSERT_EQ(Text(fitted), "AB CD");
  EXPECT_EQ(fitted[1].mark, PrintAttr::UserA);
  EXPECT_EQ(fitted[2].mark, 0);
  EXPECT_EQ(fitted[3].mark, PrintAttr::UserB);
}

TEST(SheetPageCount, SheetsFromTheFirstPlaceRollsByRow) {
  LabelDefinitionRecord label{};
  label.LabelsPerLine = 3;
  PageOptions options;
  std::string error;
  ASSERT_EQ(FindStock("letter-30", options.stock, error), StockFound::Found);
  EXPECT_EQ(SheetPageCount(options, label, 0), 0u);
  EXPECT_EQ(SheetPageCount(options, label, 30), 1u);
  options.first = 2;
  EXPECT_EQ(SheetPageCount(options, label, 30), 2u);
  options.first = 30;
  EXPECT_EQ(SheetPageCount(options, label, 1), 1u);
  ASSERT_EQ(FindStock("roll", options.stock, error), StockFound::Found);
  EXPECT_EQ(SheetPageCount(options, label, 7), 3u) << "rows of 3 across";
  ASSERT_EQ(FindStock("ql-62", options.stock, error), StockFound::Found);
  options.first = 1;
  EXPECT_EQ(SheetPageCount(options, label, 7), 7u) << "a page per label";
}

// The screen's glyphs, then the attributes of each row (lines 26-50).
std::string ScreenWithAttrs() {
  std::string text = ScreenDump();
  for (int row = 1; row <= ScreenRows; ++row) text += ScreenRowAttrs(row) + "\n";
  return text;
}
std::string Row(const std::string& screen, int row) {
  size_t start = 0;
  for (int i = 1; i < row; ++i) start = screen.find('\n', start) + 1;
  return screen.substr(start, screen.find('\n', start) - start);
}
// The attributes of count cells of a row from a column, as ScreenRowAttrs gives them.
std::string Attrs(const std::string& screen, int row, int column, int count) {
  return Row(screen, ScreenRows + row).substr(size_t(column - 1) * 3, size_t(count) * 3 - 1);
}

// The window on the headless screen.
class SheetPreviewTest : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    savedLabel = LabelDefinition;
    savedCodes = PrinterCodes;
    const char* stock = std::getenv("KESTROVA_STOCK");
    savedStock = stock ? std::optional<std::string>(stock) : std::nullopt;
    ResetSettings();
    // 40 labels of two lines, width 12, numbered 01, 02, ...
    LabelDefinition.LabelCount = 40;
    LabelDefinition.LabelHeight = 2;
    LabelDefinition.LabelWidth = 12;
    LabelDefinition.LabelsPerLine = 1;
    LabelDefinition.LabelSpacing = 0;
    LabelDefinition.LeftMargin = 0;
    LabelDefinition.SequenceStart = 1;
    LabelDefinition.SequenceWidth = -2;
    SetLine(1, "Kestrova tag");
    SetLine(2, "No. \x0E      ");
  }
  void TearDown() override {
    LabelDefinition = savedLabel;
    PrinterCodes = savedCodes;
    if (savedStock) {
      setenv("KESTROVA_STOCK", savedStock->c_str(), 1);
    } else {
      unsetenv("KESTROVA_STOCK");
    }
    HeadlessScreenTest::TearDown();
  }
  static void SetLine(int n, const std::string& text) {
    LabelDefinition.LabelLines[n - 1].length = uint8_t(text.size());
    std::memcpy(LabelDefinition.LabelLines[n - 1].chars, text.data(), text.size());
  }
  static PageOptions Options(const char* stock, uint32_t first = 1) {
    PageOptions options;
    std::string error;
    EXPECT_EQ(FindStock(stock, options.stock, error), StockFound::Found) << error;
    options.first = first;
    return options;
  }
  // Shows the preview with keys, keeping the whole screen at each wait.
  static void Preview(const PageOptions& options, std::initializer_list<KeyCode> keys, const LabelList* list = nullptr,
                      const PreviewLine& legend = {}) {
    SnapshotAtEachWait(ScreenWithAttrs);
    PlatformScriptKeys(keys);
    PreviewSheets(options, list, legend);
  }
  LabelDefinitionRecord savedLabel;
  PrinterCodesRecord savedCodes;
  std::optional<std::string> savedStock;
};

// A grid row of letter-30 as the screen shows it: three places of 24 cells
// between single lines, within the window's frame.
std::string Letter30Row(const std::string& a, const std::string& b, const std::string& c) {
  auto place = [](const std::string& text) {
    // A shade is three bytes in UTF-8: glyphs are counted.
    size_t glyphs = 0;
    for (unsigned char ch : text) glyphs += (ch & 0xC0) != 0x80;
    return text + std::string(24 - glyphs, ' ');
  };
  return "│ │" + place(a) + "│" + place(b) + "│" + place(c) + "│ │";
}
std::string Letter30Line(const char* left, const char* middle, const char* right) {
  std::string line = "│ " + std::string(left);
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 24; ++i) line += "─";
    line += c < 2 ? middle : right;
  }
  return line + " │";
}
const std::string Shaded = [] {
  std::string shade;
  for (int i = 0; i < 24; ++i) shade += "░";
  return shade;
}();
std::string Tag(int number) {
  char text[32];
  std::snprintf(text, sizeof text, "Kestrova tag No. %02d", number);
  return text;
}
std::string Info(const std::string& text) { return "│" + text + std::string(78 - text.size(), ' ') + "│"; }

TEST_F(SheetPreviewTest, Letter30FromPlace5NumberedAndPgDnToTheNextSheet) {
  Scoped<EntryHelpProc> help(EntryHelpHook, RecordHelpCall);
  FillScreenPattern();
  VideoState before = Video;
  Preview(Options("letter-30", 5), {Key::PgDn, Key::PgDn, Key::F(1), Key::PgUp, Key::Esc});
  ASSERT_EQ(ScreensAtWait.size(), 5u);
  const std::string& first = ScreensAtWait[0];
  EXPECT_NE(Row(first, 1).find(" Page Preview: letter-30 "), std::string::npos) << first;
  EXPECT_EQ(Row(first, 2), Info(" Page 1 of 2   Labels 1-26 of 40   First label in place 5"));
  EXPECT_EQ(Row(first, 3), Letter30Line("┌", "┬", "┐"));
  EXPECT_EQ(Row(first, 4), Letter30Row(Shaded, Shaded, Shaded)) << first;
  EXPECT_EQ(Row(first, 5), Letter30Line("├", "┼", "┤"));
  EXPECT_EQ(Row(first, 6), Letter30Row(Shaded, Tag(1), Tag(2))) << first;
  EXPECT_EQ(Row(first, 8), Letter30Row(Tag(3), Tag(4), Tag(5)));
  EXPECT_EQ(Row(first, 22), Letter30Row(Tag(24), Tag(25), Tag(26)));
  EXPECT_EQ(Row(first, 23), Letter30Line("└", "┴", "┘"));
  EXPECT_NE(Row(first, 25).find(" PgUp PgDn Home End  F1:Help  Esc:Close "), std::string::npos);
  // The shaded places are dark; the labels' text in the paper's colour.
  EXPECT_EQ(Attrs(first, 4, 4, 2), "08 08");
  EXPECT_EQ(Attrs(first, 6, 29, 2), "07 07");

  const std::string& second = ScreensAtWait[1];
  EXPECT_EQ(Row(second, 2), Info(" Page 2 of 2   Labels 27-40 of 40"));
  EXPECT_EQ(Row(second, 4), Letter30Row(Tag(27), Tag(28), Tag(29))) << second;
  EXPECT_EQ(Row(second, 12), Letter30Row(Tag(39), Tag(40), ""));
  EXPECT_EQ(Row(second, 14), Letter30Row("", "", ""));
  EXPECT_EQ(ScreensAtWait[2], second) << "PgDn on the last page stays there";
  ASSERT_EQ(HelpCalls.size(), 1u);
  EXPECT_EQ(HelpCalls[0].topic, PreviewHelpTopic);
  EXPECT_EQ(ScreensAtWait[4], first) << "PgUp: back to the first sheet";
  EXPECT_EQ(std::memcmp(before.cells, Video.cells, sizeof Video.cells), 0) << "Esc puts the screen back";
}

TEST_F(SheetPreviewTest, ListRecordsFillThePlacesWithTheirNumbers) {
  ScratchDirectory scratch(true);
  const char list[] = "Ann,Oslo\nBob Ray,Rome\n\"Cy, Jr.\",Pisa\n";
  WriteTestFile("list.csv", list, sizeof list - 1);
  SetLine(1, "\x01           ");
  SetLine(2, "\x02    No. \x0E  ");
  LabelList chosen{"list.csv", false};
  Preview(Options("letter-30"), {Key::End, Key::Esc}, &chosen);
  ASSERT_EQ(ScreensAtWait.size(), 2u);
  const std::string& screen = ScreensAtWait[0];
  EXPECT_EQ(Row(screen, 2), Info(" Page 1 of 1   Labels 1-3 of 3"));
  EXPECT_EQ(Row(screen, 4), Letter30Row("Ann Oslo No. 01", "Bob Ray Rome No. 02", "Cy, Jr. Pisa No. 03")) << screen;
  EXPECT_EQ(Row(screen, 6), Letter30Row("", "", ""));
  EXPECT_EQ(ScreensAtWait[1], screen) << "End: one page";

  // A bad record is said with its line, and nothing is shown.
  const char bad[] = "Ann,Oslo\n\"Bob,Rome\n";
  WriteTestFile("bad.csv", bad, sizeof bad - 1);
  LabelList broken{"bad.csv", false};
  ScreensAtWait.clear();
  Preview(Options("letter-30"), {Key::Esc}, &broken);
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  EXPECT_NE(ScreensAtWait[0].find("No labels to preview."), std::string::npos) << ScreensAtWait[0];
  EXPECT_NE(ScreensAtWait[0].find("Line 2: "), std::string::npos) << ScreensAtWait[0];
  EXPECT_EQ(ScreensAtWait[0].find("Page Preview"), std::string::npos);
}

TEST_F(SheetPreviewTest, ARollShowsItsRowOfLabelsAsPrintedPerPage) {
  LabelDefinition.LabelCount = 3;
  LabelDefinition.LabelsPerLine = 2;
  LabelDefinition.LeftMargin = 2;
  Preview(Options("roll"), {Key::PgDn, Key::Esc});
  ASSERT_EQ(ScreensAtWait.size(), 2u);
  // One place of 76 cells: the row with its margin, as printed.
  auto row = [](const std::string& text) { return "││" + text + std::string(76 - text.size(), ' ') + "││"; };
  const std::string& first = ScreensAtWait[0];
  EXPECT_EQ(Row(first, 2), Info(" Page 1 of 2   Labels 1-2 of 3"));
  EXPECT_EQ(Row(first, 4), row("  Kestrova tagKestrova tag")) << first;
  EXPECT_EQ(Row(first, 5).substr(0, 14), "││  No. 01") << first;
  EXPECT_NE(Row(first, 5).find("No. 02"), std::string::npos) << first;
  EXPECT_EQ(Row(first, 6), row(""));
  const std::string& second = ScreensAtWait[1];
  EXPECT_EQ(Row(second, 2), Info(" Page 2 of 2   Labels 3-3 of 3"));
  EXPECT_EQ(Row(second, 4), row("  Kestrova tag")) << second;
  EXPECT_EQ(Row(second, 5), row("  No. 03")) << second;
}

TEST_F(SheetPreviewTest, ATallSheetMovesUpAndDown) {
  LabelDefinition.LabelCount = 80;
  LabelDefinition.SequenceWidth = 0;
  Preview(Options("letter-80"), {Key::Down, Key::End, Key::Esc});
  ASSERT_EQ(ScreensAtWait.size(), 3u);
  EXPECT_EQ(Row(ScreensAtWait[0], 2), Info(" Page 1 of 1   Labels 1-80 of 80   Rows 1-10 of 20"));
  EXPECT_NE(Row(ScreensAtWait[0], 4).find("│Kestrova tag No. 1│"), std::string::npos) << ScreensAtWait[0];
  EXPECT_EQ(Row(ScreensAtWait[1], 2), Info(" Page 1 of 1   Labels 1-80 of 80   Rows 2-11 of 20"));
  EXPECT_NE(Row(ScreensAtWait[1], 4).find("│Kestrova tag No. 5│"), std::string::npos) << ScreensAtWait[1];
  EXPECT_NE(Row(ScreensAtWait[0], 25).find(" PgUp PgDn Home End \u2191\u2193  F1:Help"), std::string::npos);
}

TEST_F(SheetPreviewTest, ShiftF4ChoosesAsF4AndNamesTheCodes) {
  // User B on the first line, User A on the second with its number.
  for (int k = 1; k <= 12; ++k) {
    LabelDefinition.CellAttrs[CellIndex(1, k) - 1] = PrintAttr::UserB;
    LabelDefinition.CellAttrs[CellIndex(2, k) - 1] = PrintAttr::UserA;
  }
  const std::string legend = "User A blocks print as Code 128, User B blocks as QR Code (on pages).";
  SnapshotAtEachWait(ScreenWithAttrs);

  // No stock: the text preview, with the legend above its status line.
  unsetenv("KESTROVA_STOCK");
  PlatformScriptKeys({Key::Esc});
  PreviewLabelsOrPages();
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  EXPECT_NE(Row(ScreensAtWait[0], 2).find(" Print Preview "), std::string::npos) << ScreensAtWait[0];
  EXPECT_EQ(Row(ScreensAtWait[0], 21).substr(0, 4 + legend.size()), " │" + legend) << ScreensAtWait[0];
  EXPECT_NE(Row(ScreensAtWait[0], 22).find(" Labels 1-9 of 40 "), std::string::npos) << "18 lines of paper";

  // A stock: the sheet, the code blocks' data in their colours, the legend under the grid.
  setenv("KESTROVA_STOCK", "letter-30", 1);
  ScreensAtWait.clear();
  PlatformScriptKeys({Key::Esc});
  PreviewLabelsOrPages();
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  const std::string& sheet = ScreensAtWait[0];
  EXPECT_NE(Row(sheet, 1).find(" Page Preview: letter-30 "), std::string::npos) << sheet;
  EXPECT_EQ(Row(sheet, 4), Letter30Row(Tag(1), Tag(2), Tag(3)));
  EXPECT_EQ(Row(sheet, 24), "│" + legend + std::string(78 - legend.size(), ' ') + "│");
  EXPECT_EQ(Attrs(sheet, 24, 2, 2), "06 06") << "User A in its colour";
  EXPECT_EQ(Attrs(sheet, 4, 4, 2), "05 05") << "the User B block's data in its colour";
  EXPECT_EQ(Attrs(sheet, 4, 4 + 17, 2), "06 06") << "the User A block's number in its colour";

  // A stock that is not there: said, and nothing shown.
  setenv("KESTROVA_STOCK", "letter-31", 1);
  ScreensAtWait.clear();
  PlatformScriptKeys({Key::Esc});
  PreviewLabelsOrPages();
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  EXPECT_NE(ScreensAtWait[0].find("No pages to preview."), std::string::npos) << ScreensAtWait[0];
  EXPECT_NE(ScreensAtWait[0].find(" KESTROVA_STOCK=letter-31 "), std::string::npos) << ScreensAtWait[0];
}

TEST(F4PageOptions, KestrovaStockChoosesPages) {
  const char* saved = std::getenv("KESTROVA_STOCK");
  std::string before = saved ? saved : "";
  PageOptions options;
  std::string error;
  unsetenv("KESTROVA_STOCK");
  EXPECT_FALSE(F4PageOptions(options, error));
  EXPECT_EQ(error, "");
  setenv("KESTROVA_STOCK", "", 1);
  EXPECT_FALSE(F4PageOptions(options, error));
  EXPECT_EQ(error, "");
  setenv("KESTROVA_STOCK", "5160", 1);
  EXPECT_TRUE(F4PageOptions(options, error));
  EXPECT_EQ(options.stock.name, "letter-30");
  EXPECT_EQ(options.first, 1u);
  setenv("KESTROVA_STOCK", "letter-31", 1);
  F4Destination where;
  EXPECT_FALSE(F4PageOptions(options, error, &where));
  EXPECT_EQ(error.substr(0, 25), "unknown stock \"letter-31\"");
  EXPECT_EQ(where.stockFrom, "KESTROVA_STOCK=letter-31");
  if (saved) {
    setenv("KESTROVA_STOCK", before.c_str(), 1);
  } else {
    unsetenv("KESTROVA_STOCK");
  }
}

}  // namespace
