// The label byte stream, compared byte for byte, and the interactive run on the
// headless screen.
#include "printing/labelprint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/printer.h"
#include "printing/channel.h"
#include "support/screen_text.h"

namespace {

std::string stream;               // everything the hooks received
std::vector<std::string> pieces;  // one entry per hook call

void CaptureWrite(std::string_view text) {
  stream.append(text);
  pieces.emplace_back(text);
}
void CaptureWriteLine(std::string_view text) {
  stream.append(text).append("\r\n");
  pieces.push_back(std::string(text) + "\r\n");
}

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

PrinterCodesRecord NoCodes() {
  PrinterCodesRecord codes;
  std::memset(&codes, 0, sizeof codes);
  return codes;
}

void SetCode(PrinterCodesRecord& codes, PrinterCodeEntry entry, std::string_view bytes) {
  codes.entry[entry].CodeLength = uint8_t(bytes.size());
  std::memcpy(codes.entry[entry].code, bytes.data(), bytes.size());
}

// Captures the hooks for one test and puts the channel's writes back after it.
class LabelStream : public ::testing::Test {
 protected:
  void SetUp() override {
    stream.clear();
    pieces.clear();
    PrintWriteHook = CaptureWrite;
    PrintWriteLineHook = CaptureWriteLine;
  }
  void TearDown() override {
    PrintWriteHook = PrinterWrite;
    PrintWriteLineHook = PrinterWriteLine;
  }

  // Prints every row; returns the first label number of each row.
  std::vector<uint32_t> PrintAll(const LabelDefinitionRecord& label,
                                 const PrinterCodesRecord& codes = NoCodes()) {
    std::vector<uint32_t> rows;
    PrintRun run = StartPrintRun(label);
    while (PrintRowDue(run, label)) {
      rows.push_back(run.LabelNumber);
      PrintLabelRow(run, label, codes);
      if (rows.size() > 100000) break;  // a loop that never ends fails below
    }
    return rows;
  }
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
  // Each code string and each character is a piece of its own.
  EXPECT_EQ(pieces, (std::vector<std::string>{"A", "\x1B\x45", "B", "C", "\x1B\x46", "D",
                                              "\x1B\x40", "E", "\r\n"}));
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
  EXPECT_EQ(pieces.front(), " ");
  EXPECT_EQ(pieces.back(), "  \r\n");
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
    pieces.clear();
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

TEST(ProgressText, NumberInFourColumns) {
  EXPECT_EQ(ProgressText(1), "Printing label #   1. Hit ESC to abort.");
  EXPECT_EQ(ProgressText(9999), "Printing label #9999. Hit ESC to abort.");
  EXPECT_EQ(ProgressText(65529), "Printing label #65529. Hit ESC to abort.");
}

}  // namespace
