// The label byte stream, compared byte for byte, and the interactive run on the
// headless screen.
#include "printing/labelprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/printer.h"
#include "printing/channel.h"
#include "printing/listmerge.h"
#include "support/printer_codes.h"
#include "support/screen_text.h"

namespace {

LabelDefinitionRecord Blank() {
  LabelDefinitionRecord label;
  std::memset(&label, 0, sizeof label);
  label.LabelCount = 1;
  label.LabelHeight = 1;
  label.LabelsPerLine = 1;
  return label;
}

void SetLine(LabelDefinitionRecord& label, int line, std::string_view text) {
  label.LabelLines[line - 1].length = uint8_t(text.size());
  std::memcpy(label.LabelLines[line - 1].chars, text.data(), text.size());
}

void SetAttr(LabelDefinitionRecord& label, int line, int column, uint8_t attrs) {
  label.CellAttrs[CellIndex(label, line, column) - 1] = attrs;
}

void SetCode(PrinterCodesRecord& codes, PrinterCodeEntry entry, std::string_view bytes) {
  codes.entry[entry].CodeLength = uint8_t(bytes.size());
  std::memcpy(codes.entry[entry].code, bytes.data(), bytes.size());
}

// Builds every row of a run into `stream`.
class LabelStream : public ::testing::Test {
 protected:
  // Prints every row; returns the first label number of each row.
  std::vector<uint32_t> PrintAll(const LabelDefinitionRecord& label,
                                 const PrinterCodesRecord& codes = NoCodes()) {
    std::vector<uint32_t> rows;
    PrintRun run = StartPrintRun(label, codes);
    while (PrintRowDue(run)) {
      rows.push_back(run.LabelNumber);
      stream.append(BuildLabelRow(run));
      if (rows.size() > 100000) break;  // a loop that never ends fails below
    }
    return rows;
  }
  std::string stream;
};

TEST_F(LabelStream, LayoutAndNumberingExample) {
  LabelDefinitionRecord label = Blank();
  label.LabelCount = 3;
  label.LabelHeight = 2;
  label.LabelsPerLine = 2;
  label.LabelWidth = 10;
  label.LabelSpacing = 1;
  label.LeftMargin = 2;
  label.SequenceStart = 7;
  label.SequenceWidth = -3;
  SetLine(label, 1, "Lot \x0E     ");
  std::vector<uint32_t> rows = PrintAll(label);
  EXPECT_EQ(stream,
            "  Lot 007   Lot 008   \r\n"
            "            \r\n"
            "\r\n"
            "  Lot 009   \r\n"
            "            \r\n"
            "\r\n");
  EXPECT_EQ(rows, (std::vector<uint32_t>{1, 3}));
}

TEST_F(LabelStream, AttributeCodesExample) {
  LabelDefinitionRecord label = Blank();
  label.LabelWidth = 5;
  SetLine(label, 1, "ABCDE");
  SetAttr(label, 1, 2, PrintAttr::Emphasis);
  SetAttr(label, 1, 3, PrintAttr::Emphasis);
  SetAttr(label, 1, 5, PrintAttr::Reset);
  PrinterCodesRecord codes = NoCodes();
  SetCode(codes, EmphasisOn, "\x1B\x45");
  SetCode(codes, EmphasisOff, "\x1B\x46");
  SetCode(codes, ResetPrinter, "\x1B\x40");
  PrintAll(label, codes);
  EXPECT_EQ(stream, "A\x1B\x45" "BC\x1B\x46" "D\x1B\x40" "E\r\n");
}

TEST_F(LabelStream, AttributesSwitchInTestOrder) {
  LabelDefinitionRecord label = Blank();
  label.LabelWidth = 2;
  SetLine(label, 1, "AB");
  SetAttr(label, 1, 2, 0x7F);
  PrinterCodesRecord codes = NoCodes();
  const char* on[] = {"<E>", "<C>", "<D>", "<I>", "<U>", "<A>", "<B>"};  // entry order 0,2,...,12
  for (int i = 0; i < 7; ++i) SetCode(codes, PrinterCodeEntry(2 * i), on[i]);
  PrintAll(label, codes);
  EXPECT_EQ(stream, "A<C><E><D><U><I><A><B>B\r\n");
}

TEST_F(LabelStream, CountZeroSendsNothing) {
  LabelDefinitionRecord label = Blank();
  label.LabelCount = 0;
  label.LeftMargin = 3;
  EXPECT_TRUE(PrintAll(label).empty());
  EXPECT_EQ(stream, "");
}

TEST_F(LabelStream, FiveLabelsTwoAcrossMakeRowsOfTwoTwoAndOne) {
  LabelDefinitionRecord label = Blank();
  label.LabelCount = 5;
  label.LabelsPerLine = 2;
  label.LabelWidth = 1;
  SetLine(label, 1, "x");
  EXPECT_EQ(PrintAll(label), (std::vector<uint32_t>{1, 3, 5}));
  EXPECT_EQ(stream, "xx\r\nxx\r\nx\r\n");
}

// Copies: each label N times, counting on, or with --same-number each copy
// showing its first copy's numbers in the order it took them, also across rows.
TEST_F(LabelStream, CopiesCountOnOrKeepTheirLabelsNumbers) {
  struct Case {
    int height, across, count, copies;
    bool same;
    const char* stream;
  } cases[] = {
      {1, 4, 2, 3, false, "1 2 3 4 \r\n5 6 \r\n"},
      {1, 4, 2, 3, true, "1 1 1 2 \r\n2 2 \r\n"},
      {1, 2, 1, 1, true, "1 \r\n"},
      {2, 2, 2, 2, false, "1 2 \r\n3 4 \r\n5 6 \r\n7 8 \r\n"},
      {2, 2, 2, 2, true, "1 1 \r\n2 2 \r\n3 3 \r\n4 4 \r\n"},
      {2, 3, 2, 2, true, "1 1 2 \r\n3 3 4 \r\n2 \r\n4 \r\n"},
  };
  for (const Case& c : cases) {
    LabelDefinitionRecord label = Blank();
    label.LabelCount = uint16_t(c.count);
    label.LabelHeight = uint8_t(c.height);
    label.LabelsPerLine = uint8_t(c.across);
    label.LabelWidth = 2;
    label.SequenceWidth = 1;  // the number stands in the marker's cell
    label.SequenceStart = 1;
    for (int n = 1; n <= c.height; ++n) SetLine(label, n, "\x0E ");
    PrintRun run = StartPrintRun(label, NoCodes());
    SetPrintCopies(run, uint32_t(c.copies), c.same);
    std::string got;
    while (PrintRowDue(run) && got.size() < 1000) got.append(BuildLabelRow(run));
    EXPECT_EQ(got, c.stream) << c.height << " high, " << c.across << " across, " << c.copies
                             << " copies" << (c.same ? ", same number" : "");
  }
}

TEST(SequenceText, PaddingAndCut) {
  struct Case {
    int32_t value;
    int8_t width;
    const char* expected;
  } cases[] = {
      {12, 0, "12"},       {12, 4, "  12"},           {12, -4, "0012"},
      {-5, -4, "00-5"},    {-5, 4, "  -5"},           {12345, 3, "12345"},
      {7, -10, "0000000007"}, {INT32_MIN, 0, "-214748364"}, {INT32_MIN, -10, "-214748364"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SequenceText(c.value, c.width), c.expected)
        << "value " << c.value << " width " << int(c.width);
  }
}

TEST_F(LabelStream, WidthZeroPrintsTheMarkerAfterTheNumber) {
  LabelDefinitionRecord label = Blank();
  label.LabelWidth = 3;
  label.SequenceStart = 12;
  SetLine(label, 1, "a\x0E" "b");
  PrintAll(label);
  EXPECT_EQ(stream, "a12\x0E" "b\r\n");
}

TEST_F(LabelStream, SequenceWrapsPastTheLargestNumber) {
  LabelDefinitionRecord label = Blank();
  label.LabelCount = 2;
  label.LabelsPerLine = 2;
  label.LabelWidth = 1;
  label.SequenceStart = 2147483647;
  SetLine(label, 1, "\x0E");
  PrintAll(label);
  EXPECT_EQ(stream, "2147483647\x0E-214748364\x0E\r\n");
}

// Which label would first be numbered past the largest, against what the
// stream prints: random layouts (markers on several lines of labels side by
// side, so a row's numbers go line by line across its labels), copies with
// and without their own numbers, starts just below the largest. Each label
// cell prints as itself after any number (width 0), so the stream shows which
// label a wrapped, negative, number went to.
TEST_F(LabelStream, LabelNumberedPastLargestIsTheFirstToWrap) {
  std::mt19937 random(20260507);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 600; ++round) {
    LabelDefinitionRecord label = Blank();
    label.LabelCount = uint16_t(pick(0, 6));
    label.LabelHeight = uint8_t(pick(1, 3));
    label.LabelsPerLine = uint8_t(pick(1, 4));
    label.LabelWidth = uint8_t(pick(1, 4));
    label.SequenceStart = INT32_MAX - pick(0, 14);
    for (int n = 1; n <= label.LabelHeight; ++n) {
      std::string text;
      for (int k = 1; k <= label.LabelWidth; ++k) text += pick(0, 2) == 0 ? '\x0E' : 'a';
      SetLine(label, n, text);
    }
    uint32_t copies = uint32_t(pick(1, 3));
    bool same = pick(0, 1) == 1;
    uint32_t wrapped = 0;  // the first label holding a negative number
    PrintRun run = StartPrintRun(label, NoCodes());
    SetPrintCopies(run, copies, same);
    while (PrintRowDue(run) && wrapped == 0) {
      uint32_t first = run.LabelNumber;
      std::string_view row = BuildLabelRow(run);
      for (size_t at = 0; at < row.size() && wrapped == 0;) {
        size_t end = row.find("\r\n", at);
        int cells = 0;
        for (size_t i = at; i < end; ++i) {
          if (row[i] == '-') wrapped = first + uint32_t(cells / label.LabelWidth);
          if (wrapped) break;
          cells += row[i] == 'a' || row[i] == '\x0E';
        }
        at = end + 2;
      }
    }
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(LabelNumberedPastLargest(label, uint64_t(label.LabelCount) * copies, copies, same), wrapped);
  }
  // The largest runs the form and the tool allow.
  LabelDefinitionRecord label = Blank();
  label.LabelHeight = 14;
  label.LabelWidth = 70;
  label.LabelsPerLine = 3;
  for (int n = 1; n <= 14; ++n) SetLine(label, n, std::string(70, '\x0E'));
  label.SequenceStart = INT32_MIN;
  EXPECT_EQ(LabelNumberedPastLargest(label, 65535ull * 9999, 9999, true), 0u);
  EXPECT_EQ(LabelNumberedPastLargest(label, 65535ull * 9999, 9999, false), 4382620u);
  label.SequenceStart = INT32_MAX;
  EXPECT_EQ(LabelNumberedPastLargest(label, 1, 1, false), 1u);
  // Markers past a line's length count too; none at all, none past.
  std::memset(label.LabelLines, 0, sizeof label.LabelLines);
  label.LabelLines[13].chars[69] = SequenceMarker;
  EXPECT_EQ(LabelNumberedPastLargest(label, 2, 1, false), 2u);
  SetLine(label, 14, "no marker");
  label.LabelLines[13].chars[69] = 'x';
  EXPECT_EQ(LabelNumberedPastLargest(label, 65535ull * 9999, 9999, false), 0u);
}

TEST_F(LabelStream, SkipCountRunsIntoTheNextCopyAndTheNextLine) {
  LabelDefinitionRecord label = Blank();
  label.LabelCount = 2;
  label.LabelsPerLine = 2;
  label.LabelHeight = 2;
  label.LabelWidth = 5;
  label.SequenceStart = 1;
  label.SequenceWidth = 3;
  SetLine(label, 1, "ABCD\x0E");
  SetLine(label, 2, "VWXYZ");
  PrintAll(label);
  EXPECT_EQ(stream,
            "ABCD  1CD  2\r\n"  // the number left two cells over: A and B of copy 2
            "XYZVWXYZ\r\n");    // and, after the last copy, V and W of the next line
}

TEST_F(LabelStream, SecondMarkerWithinTheSkippedCellsStillPrints) {
  LabelDefinitionRecord label = Blank();
  label.LabelWidth = 5;
  label.SequenceStart = 1;
  label.SequenceWidth = -3;
  SetLine(label, 1, "\x0E\x0Exyz");
  PrintAll(label);
  EXPECT_EQ(stream, "001002\r\n");
}

TEST_F(LabelStream, EmptyCodeStillFlipsTheState) {
  LabelDefinitionRecord label = Blank();
  label.LabelWidth = 3;
  SetLine(label, 1, "ABC");
  SetAttr(label, 1, 1, PrintAttr::Emphasis);
  SetAttr(label, 1, 2, PrintAttr::Emphasis);
  PrinterCodesRecord codes = NoCodes();
  SetCode(codes, EmphasisOff, "<e>");
  PrintAll(label, codes);
  EXPECT_EQ(stream, "AB<e>C\r\n");
}

TEST_F(LabelStream, ResetOnEveryCopyLeavesTheStateAlone) {
  LabelDefinitionRecord label = Blank();
  label.LabelCount = 2;
  label.LabelsPerLine = 2;
  label.LabelWidth = 2;
  SetLine(label, 1, "AB");
  SetAttr(label, 1, 1, PrintAttr::Emphasis | PrintAttr::Reset);
  SetAttr(label, 1, 2, PrintAttr::Emphasis);
  PrinterCodesRecord codes = NoCodes();
  SetCode(codes, EmphasisOn, "<E>");
  SetCode(codes, EmphasisOff, "<e>");
  SetCode(codes, ResetPrinter, "<R>");
  PrintAll(label, codes);
  EXPECT_EQ(stream, "<E><R>AB<R>AB\r\n");
}

TEST_F(LabelStream, AttributeStateCarriesAcrossLabelsAndRows) {
  LabelDefinitionRecord label = Blank();
  label.LabelCount = 3;
  label.LabelsPerLine = 2;
  label.LabelWidth = 2;
  label.LabelSpacing = 1;
  SetLine(label, 1, "AB");
  SetAttr(label, 1, 2, PrintAttr::Underline);
  PrinterCodesRecord codes = NoCodes();
  SetCode(codes, UnderlineOn, "<U>");
  SetCode(codes, UnderlineOff, "<u>");
  PrintAll(label, codes);
  // Nothing turns the attribute off at the end of a line, a row or the run.
  EXPECT_EQ(stream, "A<U>B<u>A<U>B\r\n\r\n<u>A<U>B\r\n\r\n");
}

TEST_F(LabelStream, ShortLineCopiesFollowEachOtherWithTrailingBlanksOnce) {
  LabelDefinitionRecord label = Blank();
  label.LabelCount = 2;
  label.LabelsPerLine = 2;
  label.LabelWidth = 4;
  label.LeftMargin = 1;
  SetLine(label, 1, "AB");
  PrintAll(label);
  EXPECT_EQ(stream, " ABAB  \r\n");
}

// Values only a hand-made file can hold: printing stays inside the record.
TEST_F(LabelStream, OutOfRangeValuesStayInsideTheRecord) {
  struct Case {
    const char* name;
    uint8_t height, width, perLine, length;
    uint16_t count;
    size_t lines;  // printed lines expected
    size_t bytes;  // printed bytes expected
  } cases[] = {
      {"height 255", 255, 2, 1, 2, 1, 14, 14 * 4},
      {"width 255", 1, 255, 1, 70, 1, 1, 70 + (255 - 70) % 256 + 2},
      {"height and width 255", 255, 255, 1, 70, 1, 14, 14 * (70 + (255 - 70) + 2)},
      {"width 0", 1, 0, 1, 0, 1, 1, 2},
      {"length 200", 1, 70, 1, 200, 1, 1, 70 + uint8_t(70 - 70) + 2},
      {"per line 0", 1, 1, 0, 1, 3, 3, 3 * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stream.clear();
    LabelDefinitionRecord label = Blank();
    label.LabelHeight = c.height;
    label.LabelWidth = c.width;
    label.LabelsPerLine = c.perLine;
    label.LabelCount = c.count;
    for (LabelLineRec& line : label.LabelLines) {
      std::memset(line.chars, 'x', sizeof line.chars);
      line.length = c.length;
    }
    PrintAll(label);
    size_t lineEnds = 0;
    for (size_t at = stream.find("\r\n"); at != std::string::npos; at = stream.find("\r\n", at + 1))
      ++lineEnds;
    EXPECT_EQ(lineEnds, c.lines);
    EXPECT_EQ(stream.size(), c.bytes);
  }
}

TEST_F(LabelStream, CountNear65535Ends) {
  LabelDefinitionRecord label = Blank();
  label.LabelCount = 65535;
  label.LabelsPerLine = 8;
  label.LabelWidth = 1;
  SetLine(label, 1, "x");
  std::vector<uint32_t> rows = PrintAll(label);
  ASSERT_EQ(rows.size(), 8192u);
  EXPECT_EQ(rows.back(), 65529u);
  EXPECT_EQ(stream.substr(stream.size() - 9), "xxxxxxx\r\n");  // 7 labels in the last row
}

TEST(SentText, CountDestinationAndStop) {
  EXPECT_EQ(SentText(12, 12, false, "|lp -d labels -o raw"), "12 labels sent to |lp -d labels -o raw.");
  EXPECT_EQ(SentText(1, 1, false, "/dev/lp0"), "1 label sent to /dev/lp0.");
  EXPECT_EQ(SentText(4, 12, true, "out.prn"), "Stopped: 4 of 12 labels sent to out.prn.");
  EXPECT_EQ(SentText(0, 0, false, "out.prn"), "0 labels sent to out.prn.");
}

TEST(ProgressText, NumberInFourColumns) {
  EXPECT_EQ(ProgressText(1), "Printing label #   1. Hit ESC to abort.");
  EXPECT_EQ(ProgressText(9999), "Printing label #9999. Hit ESC to abort.");
  EXPECT_EQ(ProgressText(65529), "Printing label #65529. Hit ESC to abort.");
}


// The stream as the cell step describes it, one cell at a time with nothing
// worked out beforehand: what the row builder's shortcuts must reproduce.
std::string ReferenceStream(const LabelDefinitionRecord& label, const PrinterCodesRecord& codes) {
  static const struct {
    uint8_t bit;
    PrinterCodeEntry on, off;
  } order[] = {{PrintAttr::Condense, CondenseOn, CondenseOff},
               {PrintAttr::Emphasis, EmphasisOn, EmphasisOff},
               {PrintAttr::DoubleWide, DoubleWideOn, DoubleWideOff},
               {PrintAttr::Underline, UnderlineOn, UnderlineOff},
               {PrintAttr::Italics, ItalicsOn, ItalicsOff},
               {PrintAttr::UserA, UserAOn, UserAOff},
               {PrintAttr::UserB, UserBOn, UserBOff}};
  auto code = [&](PrinterCodeEntry entry) {
    return std::string(reinterpret_cast<const char*>(codes.entry[entry].code), codes.entry[entry].CodeLength);
  };
  std::string out;
  bool state[7] = {};
  uint8_t skip = 0;
  int32_t next = label.SequenceStart;
  for (uint32_t number = 1; number <= label.LabelCount; number += label.LabelsPerLine) {
    for (int n = 1; n <= label.LabelHeight; ++n) {
      const LabelLineRec& line = label.LabelLines[n - 1];
      out.append(label.LeftMargin, ' ');
      uint32_t across = std::min<uint32_t>(label.LabelsPerLine, label.LabelCount - number + 1);
      for (uint32_t copy = 0; copy < across; ++copy) {
        for (int k = 1; k <= label.LabelWidth; ++k) {
          if (line.chars[k - 1] == SequenceMarker) {
            out += SequenceText(next, label.SequenceWidth);
            next = int32_t(uint32_t(next) + 1);
            skip = uint8_t(skip + std::abs(int(label.SequenceWidth)));
          }
          uint8_t a = label.CellAttrs[CellIndex(label, n, k) - 1];
          for (int i = 0; i < 7; ++i) {
            bool on = (a & order[i].bit) != 0;
            if (on != state[i]) out += code(on ? order[i].on : order[i].off);
            state[i] = on;
          }
          if (a & PrintAttr::Reset) out += code(ResetPrinter);
          if (skip > 0) {
            --skip;
          } else if (k <= line.length) {
            out += char(line.chars[k - 1]);
          }
        }
      }
      out.append(uint8_t(label.LabelWidth - line.length), ' ');
      out += "\r\n";
    }
    for (int i = 0; i < label.LabelSpacing; ++i) out += "\r\n";
  }
  return out;
}

// Random labels within the form's ranges, small enough to read when one fails:
// markers anywhere (also several in a line and past the length), any
// attributes, codes of every length including none.
TEST_F(LabelStream, MatchesTheCellStepOnRandomLabels) {
  std::mt19937 random(20240613);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 400; ++round) {
    LabelDefinitionRecord label = Blank();
    label.LabelCount = uint16_t(pick(0, 9));
    label.LabelHeight = uint8_t(pick(1, 4));
    label.LabelsPerLine = uint8_t(pick(1, 4));
    label.LabelWidth = uint8_t(pick(1, 12));
    label.LabelSpacing = uint8_t(pick(0, 2));
    label.LeftMargin = uint8_t(pick(0, 3));
    label.SequenceWidth = int8_t(pick(-6, 6));
    label.SequenceStart = pick(0, 3) == 0 ? INT32_MAX - 2 : pick(-20, 200);
    for (int n = 1; n <= label.LabelHeight; ++n) {
      LabelLineRec& line = label.LabelLines[n - 1];
      line.length = uint8_t(pick(0, label.LabelWidth));
      for (int k = 1; k <= label.LabelWidth; ++k) {
        line.chars[k - 1] = pick(0, 9) == 0 ? SequenceMarker : uint8_t('a' + pick(0, 25));
        int roll = pick(0, 9);
        label.CellAttrs[CellIndex(label, n, k) - 1] =
            roll < 4 ? 0 : roll < 8 ? uint8_t(1 << pick(0, 7)) : uint8_t(pick(0, 255));
      }
    }
    PrinterCodesRecord codes = NoCodes();
    for (int e = 0; e < PrinterCodeCount; ++e) {
      int length = pick(0, 3) == 0 ? 0 : pick(1, PrinterCodeMax);
      std::string bytes;
      for (int i = 0; i < length; ++i) bytes += char(i == 0 ? '<' : 'A' + e);
      SetCode(codes, PrinterCodeEntry(e), bytes);
    }
    stream.clear();
    PrintAll(label, codes);
    ASSERT_EQ(stream, ReferenceStream(label, codes)) << "round " << round;
  }
}

// Merged copies take the prepared line with the fields' cells put in; the
// traced run goes cell by cell: both must give the same bytes.
TEST_F(LabelStream, MergedCopiesMatchTheCellStep) {
  std::mt19937 random(20261213);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 300; ++round) {
    LabelDefinitionRecord label = Blank();
    label.LabelHeight = uint8_t(pick(1, 3));
    label.LabelsPerLine = uint8_t(pick(1, 3));
    label.LabelWidth = uint8_t(pick(1, 12));
    label.SequenceWidth = int8_t(pick(-3, 3));
    for (int n = 1; n <= label.LabelHeight; ++n) {
      LabelLineRec& line = label.LabelLines[n - 1];
      line.length = uint8_t(pick(0, label.LabelWidth));
      for (int k = 1; k <= label.LabelWidth; ++k) {
        int roll = pick(0, 9);
        line.chars[k - 1] = roll == 0 ? SequenceMarker : roll < 3 ? uint8_t(pick(1, 3))
                          : roll < 6 ? ' ' : uint8_t('a' + pick(0, 25));
        label.CellAttrs[CellIndex(label, n, k) - 1] = pick(0, 2) == 0 ? uint8_t(1 << pick(0, 7)) : 0;
      }
    }
    PrinterCodesRecord codes = NoCodes();
    for (int e = 0; e < PrinterCodeCount; ++e) SetCode(codes, PrinterCodeEntry(e), std::string(1, char('A' + e)));
    std::vector<MergeRecord> records;
    for (int r = 0; r < 3 * label.LabelsPerLine; ++r) {
      MergeRecord record;
      // A value may hold the marker's byte (U+266B): a character, never a number.
      for (int f = pick(0, 3); f > 0; --f) {
        record.values.push_back(std::string(size_t(pick(0, 6)), pick(0, 4) ? char('0' + r % 10) : char(SequenceMarker)));
      }
      records.push_back(record);
    }
    std::string streams[2];
    for (int traced = 0; traced < 2; ++traced) {
      PrintRun run = StartPrintRun(label, codes);
      if (traced) TracePrintRun(run);
      StartMergeRun(run);
      for (size_t first = 0; first < records.size(); first += run.perLine) {
        for (uint32_t copy = 0; copy < run.perLine; ++copy) {
          for (int n = 1; n <= run.height; ++n) {
            FillMergeFields(label.LabelLines[n - 1], run.lines[size_t(n - 1)].length,
                            records[first + copy], run.mergeLines[size_t(copy) * size_t(run.height) + size_t(n - 1)]);
          }
        }
        run.mergeCopies = run.perLine;
        streams[traced].append(BuildLabelRow(run));
      }
    }
    ASSERT_EQ(streams[0], streams[1]) << "round " << round;
  }
}

}  // namespace
