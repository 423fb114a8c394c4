// The preview document: paper lines built a row at a time, in any order,
// agree cell for cell with a walk over the whole run; the screen's styles.
#include "printing/preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "support/printer_codes.h"
#include "support/screen_text.h"
#include "toolkit/entry.h"
#include "toolkit/scoped.h"

namespace {


TEST(PreviewDocument, LinesInAnyOrderAreTheWalkOfTheWholeRun) {
  // A fixed seed keeps every round reproducible, so a failing round number can be run again.
  std::mt19937 random(11);
  PrinterCodesRecord codes = LetteredCodes();
  for (int round = 0; round < 150; ++round) {
    LabelDefinitionRecord label;
    // Zeroing the record clears every field not drawn below, including label lines past
    // LabelHeight and the chars past LabelWidth.
    std::memset(&label, 0, sizeof label);
    // Counts run from 0 to 39, so runs with no labels at all are covered.
    label.LabelCount = uint16_t(random() % 40);
    label.LabelHeight = uint8_t(1 + random() % 3);
    // This draws 0 to 3, zero included.
    label.LabelsPerLine = uint8_t(random() % 4);
    label.LabelWidth = uint8_t(1 + random() % 12);
    label.LabelSpacing = uint8_t(random() % 3);
    label.LeftMargin = uint8_t(random() % 3);
    // The draw is made signed before subtracting, giving -4 to 4: a draw of 0 gives -4 and a draw
    // of 8 gives 4.
    label.SequenceWidth = int8_t(int(random() % 9) - 4);
    label.SequenceStart = int32_t(random() % 1000);
    for (int n = 0; n < label.LabelHeight; ++n) {
      // A line's length may be anything from 0 to LabelWidth, while chars is filled to the full
      // width, so bytes past the length are present too.
      label.LabelLines[n].length = uint8_t(random() % (label.LabelWidth + 1));
      for (int k = 0; k < label.LabelWidth; ++k) {
        // About one char in six is SequenceMarker and the rest are capital letters.
        label.LabelLines[n].chars[k] = random() % 6 == 0 ? SequenceMarker : uint8_t('A' + random() % 26);
      }
    }
    // About a third of the cell attributes get a random byte and the rest stay 0.
    for (auto& attrs : label.CellAttrs) attrs = random() % 3 == 0 ? uint8_t(random()) : 0;

    // The whole run walked from start to end, as kestrova-print --preview does.
    std::vector<PreviewLine> whole(1);
    PrintRun run = StartPrintRun(label, codes);
    TracePrintRun(run);
    while (PrintRowDue(run)) {
      WalkPreviewRow(
          BuildLabelRow(run), run.marks.data(),
          [&](uint8_t byte, uint16_t mark) {
            // Only the mark bits in PrintMarkShown are kept, so the document's lines are compared
            // on those bits alone.
            whole.back().push_back({byte, uint16_t(mark & PrintMarkShown)});
          },
          [&] { whole.emplace_back(); });
    }
    // whole starts with one line and each break opens another, so the one opened last is dropped;
    // when no row was due this leaves whole empty.
    whole.pop_back();

    PreviewDocument document;
    StartPreview(document, label, codes);
    // The counts must agree before any line is read, since whole is indexed by the document's line
    // numbers.
    ASSERT_EQ(PreviewLineCount(document), whole.size()) << "round " << round;
    // From the end backwards, then at random: rows are built from what is known.
    std::vector<uint64_t> order;
    // Counting down with line-- > 0 on an unsigned value visits size-1 down to 0 without wrapping:
    // a size of 3 gives 2, 1, 0.
    for (uint64_t line = whole.size(); line-- > 0;) order.push_back(line);
    // The empty check keeps the modulo from dividing by zero when the run has no lines.
    for (int i = 0; i < 30 && !whole.empty(); ++i) order.push_back(random() % whole.size());
    for (uint64_t line : order) {
      ASSERT_EQ(PreviewLineAt(document, line), whole[line]) << "round " << round << " line " << line;
    }
  }
}

// A 9999-label job one label across must report its full line count without building rows, and
// reading its first 20 lines must leave document.starts with at most three entries.
TEST(PreviewDocument, ALongJobBuildsOnlyTheRowsAskedFor) {
  LabelDefinitionRecord label;
  std::memset(&label, 0, sizeof label);
  label.LabelCount = 9999;
  label.LabelHeight = 13;
  label.LabelWidth = 70;
  label.LabelsPerLine = 1;
  PrinterCodesRecord codes = LetteredCodes();
  PreviewDocument document;
  StartPreview(document, label, codes);
  // 9999 labels of 13 lines each give 129987 lines.
  EXPECT_EQ(PreviewLineCount(document), 9999u * 13u);
  for (uint64_t line = 0; line < 20; ++line) PreviewLineAt(document, line);
  EXPECT_LE(document.starts.size(), 3u) << "rows beyond the window were built";
}

// Each mark, alone or combined with others, maps to one attribute byte for colour screens and one
// for mono; the mark is printed on a failure.
TEST(PreviewDocument, ScreenStyles) {
  struct Case {
    uint16_t mark;
    uint8_t colour, mono;
  } cases[] = {
      {0, 0x07, 0x07},
      {PrintAttr::Emphasis, 0x0F, 0x0F},
      {PrintAttr::DoubleWide, 0x0F, 0x0F},
      {PrintAttr::Condense, 0x08, 0x07},
      {PrintAttr::Underline, 0x03, 0x01},
      {PrintAttr::Underline | PrintAttr::Emphasis, 0x0B, 0x09},
      {PrintAttr::Italics, 0x02, 0x01},
      {PrintAttr::UserA, 0x06, 0x70},
      {PrintAttr::UserB | PrintAttr::Underline, 0x05, 0x70},
      {PrintAttr::UserB | PrintAttr::DoubleWide, 0x0D, 0x78},
      {PrintAttr::Reset, 0x70, 0x70},
      {PrintAttr::Reset | PrintAttr::Italics, 0x72, 0x70},
      {PrintAttr::Reset | PrintAttr::Emphasis, 0x78, 0x78},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreviewCellAttr(c.mark, false), c.colour) << "mark " << c.mark;
    EXPECT_EQ(PreviewCellAttr(c.mark, true), c.mono) << "mark " << c.mark;
  }
}

// The window on the headless screen: a job wider and longer than it, moved
// over with the keys, F1 asking for its topic, and Esc putting every cell back.
class PreviewWindowTest : public HeadlessScreenTest {
 protected:
  // The label and printer code globals are saved before ResetSettings changes them, and TearDown
  // puts them back before the base fixture tears down, so one test's settings do not reach the
  // next.
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    savedLabel = LabelDefinition;
    savedCodes = PrinterCodes;
    ResetSettings();
  }
  void TearDown() override {
    LabelDefinition = savedLabel;
    PrinterCodes = savedCodes;
    HeadlessScreenTest::TearDown();
  }
  LabelDefinitionRecord savedLabel;
  PrinterCodesRecord savedCodes;
};

// The window is driven by six scripted keys, one per key wait, and each wait records rows 3 and
// 22.
TEST_F(PreviewWindowTest, MovesOverTheJobAndPutsTheScreenBack) {
  // 9999 labels, 8 across of width 12: "Label N" with the number zero-padded.
  LabelDefinition.LabelCount = 9999;
  LabelDefinition.LabelsPerLine = 8;
  LabelDefinition.LabelHeight = 1;
  LabelDefinition.LabelWidth = 12;
  LabelDefinition.LabelSpacing = 0;
  LabelDefinition.LeftMargin = 3;
  // With these settings the expected screens show each label's number as four zero-padded digits
  // starting from 0001.
  LabelDefinition.SequenceWidth = -4;
  LabelDefinition.SequenceStart = 1;
  const char text[] = "Label \x0E     ";
  // Copying exactly 12 bytes leaves out the string's terminating zero.
  LabelDefinition.LabelLines[0].length = 12;
  std::memcpy(LabelDefinition.LabelLines[0].chars, text, 12);
  LabelDefinition.CellAttrs[0] = PrintAttr::Emphasis;

  // RecordHelpCall is installed as EntryHelpHook so the F1 request lands in HelpCalls.
  Scoped<EntryHelpProc> help(EntryHelpHook, RecordHelpCall);
  // Joined with "|", row 3 takes bytes 0 to 79 of each snapshot and the status row starts at byte
  // 81.
  SnapshotAtEachWait([] { return ScreenRowBytes(3) + "|" + ScreenRowBytes(22); });
  // A patterned screen, copied into before, lets the final comparison show that Esc put back every
  // cell.
  FillScreenPattern();
  VideoState before = Video;
  PlatformScriptKeys({Key::PgDn, Key::Right, Key::End, Key::F(1), Key::Home, Key::Esc});
  PreviewLabels();
  ASSERT_EQ(ScreensAtWait.size(), 6u);
  // Both views skip the first two columns and keep 75.
  auto paper = [](const std::string& seen) { return seen.substr(2, 75); };
  auto status = [](const std::string& seen) { return seen.substr(81 + 2, 75); };
  // Three margin spaces plus six 12-column labels fill the 75 columns exactly.
  std::string first = "   Label 0001  Label 0002  Label 0003  Label 0004  Label 0005  Label 0006  ";
  EXPECT_EQ(paper(ScreensAtWait[0]), first);
  // 19 rows of 8 labels show labels 1 to 152.
  EXPECT_EQ(status(ScreensAtWait[0]).substr(0, 25), " Labels 1-152 of 9999    ");
  EXPECT_EQ(paper(ScreensAtWait[1]).substr(0, 14), "   Label 0153 ") << "PgDn: the next 19 rows";
  EXPECT_EQ(paper(ScreensAtWait[2]).substr(0, 14), " 0153  Label 0") << "Right: eight columns on";
  // 9999 labels at 8 a row make 1250 rows; the last 19 start at row 1231, whose first label is
  // 1231*8+1 = 9849.
  EXPECT_EQ(paper(ScreensAtWait[3]).substr(0, 14), " 9849  Label 9") << "End: the last 19 rows";
  EXPECT_EQ(status(ScreensAtWait[3]).substr(0, 25), " Labels 9849-9999 of 9999");
  // ScreensAtWait[4] is taken after F1 and [5] after Home.
  EXPECT_EQ(paper(ScreensAtWait[5]), first) << "Home: back to the start";
  ASSERT_EQ(HelpCalls.size(), 1u);
  EXPECT_EQ(HelpCalls[0].topic, PreviewHelpTopic);
  EXPECT_EQ(std::memcmp(before.cells, Video.cells, sizeof Video.cells), 0);
  EXPECT_FALSE(WindowShadows);
}

}  // namespace
