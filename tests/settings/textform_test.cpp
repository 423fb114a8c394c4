// The text form of label and printer records: the text a record gives, the
// record a text gives back, and the line a bad text is refused at.
#include "settings/textform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Returns a record filled by DefaultLabelDefinition, so any field a test leaves alone matches the
// defaults that DefaultValues lists.
LabelDefinitionRecord DefaultLabel() {
  LabelDefinitionRecord label;
  DefaultLabelDefinition(label);
  return label;
}

// Line numbers are 1-based as in the text form, hence n - 1. Only the length and the first
// text.size() bytes are written, so bytes past the new length keep whatever was there before. The
// length is cut to uint8_t.
void SetLine(LabelDefinitionRecord& label, int n, const std::string& text) {
  label.LabelLines[n - 1].length = uint8_t(text.size());
  std::memcpy(label.LabelLines[n - 1].chars, text.data(), text.size());
}

// The statements after the two comment lines of the header.
std::string Body(const std::string& text) {
  // Finds the first newline, then the next one after it, and returns what follows. If there is no
  // second newline, npos + 1 wraps to 0 and the whole text is returned.
  size_t at = text.find('\n', text.find('\n') + 1);
  return text.substr(at + 1);
}

// The statements LabelText writes for a default record, in its order; the RecordsRoundTrip test
// appends six empty line statements for the default height of 6.
const char* const DefaultValues =
    "label definition\n"
    "Number of labels: 10\n"
    "Height of labels: 6\n"
    "Width of labels: 35\n"
    "Space Between labels: 2\n"
    "Left Margin: 0\n"
    "Labels per line: 1\n"
    "Start # for Sequence: 0\n"
    "Width of Sequence: 0\n";

// The record is compared byte for byte, so bytes past each line's length and attribute elements
// outside the shown cells must survive the text too. Writing the read record again must give the
// same text. ASSERT ends the helper early so the comparisons never run on an unread record.
void ExpectRoundTrip(const LabelDefinitionRecord& label) {
  std::string text = LabelText(label);
  TextFormResult read = ReadTextForm(text);
  ASSERT_TRUE(read.ok) << "line " << read.line << ": " << read.reason << "\n" << text;
  EXPECT_EQ(read.kind, TextFormKind::Label);
  EXPECT_EQ(std::memcmp(&read.label, &label, sizeof label), 0) << text;
  EXPECT_EQ(LabelText(read.label), text);
}

TEST(TextForm, LabelFieldsLinesAndAttributes) {
  LabelDefinitionRecord label = DefaultLabel();
  label.LabelCount = 9999;
  label.LabelHeight = 3;
  label.LabelWidth = 5;
  label.LabelSpacing = 99;
  label.LeftMargin = 7;
  label.LabelsPerLine = 8;
  // Written as a subtraction because 2147483648 does not fit in int; the text gives the minimum as
  // -2147483648.
  label.SequenceStart = -2147483647 - 1;
  label.SequenceWidth = -10;
  // The expected text shows byte 0x82 as "é" and 0x0E as the escape \N.
  SetLine(label, 1, "Caf\x82 \x0E");
  // Built with an explicit length of 9 so the embedded 0x00 is kept. Backslash and quote are
  // escaped, 0x01 and 0x09 become \1 and \9, 0x00, 0x1B, 0x7F and 0xFF become \x escapes, and 0xC9
  // becomes "╔".
  SetLine(label, 2, std::string("\\\"\x01\x09\x00\x1B\x7F\xFF\xC9", 9));
  // Line 3 is empty but holds old bytes past its length; line 9 lies past the height.
  std::memcpy(label.LabelLines[2].chars, "old\0x", 5);
  SetLine(label, 9, "hidden");
  label.CellAttrs[0] = 0x09;   // line 1 column 1: Emphasis, Underline
  label.CellAttrs[1] = 0x08;   // line 1 column 2
  label.CellAttrs[3] = 0x88;   // line 1 column 4: Underline, Reset
  label.CellAttrs[5] = 0x70;   // line 2 column 1: Italics, UserA, UserB
  label.CellAttrs[14] = 0x06;  // line 3 column 5: Condense, Doublewide
  // Height 3 times width 5 gives 15 cells. Elements past them go out as "cells" statements with
  // 1-based numbers, so index 15 is 16 and index 979 is 980.
  label.CellAttrs[15] = 0x08;  // element 16, past the 15 cells
  label.CellAttrs[979] = 0x88;
  // Each attribute is one statement per line that lists its columns, joining neighbours into a
  // range such as 1-2.
  EXPECT_EQ(Body(LabelText(label)),
            "label definition\n"
            "Number of labels: 9999\n"
            "Height of labels: 3\n"
            "Width of labels: 5\n"
            "Space Between labels: 99\n"
            "Left Margin: 7\n"
            "Labels per line: 8\n"
            "Start # for Sequence: -2147483648\n"
            "Width of Sequence: -10\n"
            "line 1: \"Café \\N\"\n"
            "  Emphasis 1\n"
            "  Underline 1-2 4\n"
            "  Reset 4\n"
            "line 2: \"\\\\\\\"\\1\\9\\x00\\x1B\\x7F\\xFF╔\"\n"
            "  Italics 1\n"
            "  UserA 1\n"
            "  UserB 1\n"
            "line 3: \"\" past \"old\\x00x\"\n"
            "  Condense 5\n"
            "  Doublewide 5\n"
            "line 9: \"hidden\"\n"
            "cells Underline 16 980\n"
            "cells Reset 980\n");
  ExpectRoundTrip(label);
}

TEST(TextForm, RecordsRoundTrip) {
  LabelDefinitionRecord label = DefaultLabel();
  ExpectRoundTrip(label);
  EXPECT_EQ(Body(LabelText(label)), std::string(DefaultValues) +
                                        "line 1: \"\"\nline 2: \"\"\nline 3: \"\"\n"
                                        "line 4: \"\"\nline 5: \"\"\nline 6: \"\"\n");
  // Every byte in every line, every attribute bit of every element.
  label.LabelHeight = 14;
  label.LabelWidth = 70;
  for (int n = 0; n < LabelLineCount; ++n) {
    label.LabelLines[n].length = uint8_t(n * 5);
    for (int k = 0; k < LabelLineMax; ++k) label.LabelLines[n].chars[k] = uint8_t(n * 70 + k);
  }
  // 37 is odd, so any 256 elements in a row take all 256 byte values, which covers every bit
  // combination.
  for (int e = 0; e < CellAttrCount; ++e) label.CellAttrs[e] = uint8_t(e * 37);
  ExpectRoundTrip(label);
  // With one cell, every other element goes out as a "cells" statement, and every line after the
  // first lies past the height.
  label.LabelWidth = 1;
  label.LabelHeight = 1;
  ExpectRoundTrip(label);
}

TEST(TextForm, PrinterCodes) {
  PrinterCodesRecord codes{};
  codes.entry[EmphasisOn] = {2, {27, 69}};
  // The stored length is kept even though its last bytes are zero, so all three bytes are written.
  codes.entry[ItalicsOff] = {3, {27, 0, 0}};                // length past the trimmed one
  // Bytes past the length follow "past". Trailing zeros after the last nonzero byte are dropped,
  // giving "27 past 45 0 1".
  codes.entry[UnderlineOn] = {1, {27, 45, 0, 1}};           // bytes past the length
  codes.entry[ResetPrinter] = {10, {255, 0, 1, 2, 3, 4, 5, 6, 7, 8}};
  // With length 0, everything is past the length; the zeros before the 9 must be written to place
  // it.
  codes.entry[UserBOff] = {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 9}};
  std::string text = PrinterText(codes);
  EXPECT_EQ(Body(text),
            "printer definition\n"
            "Emphasis On: 27 69\nEmphasis Off:\nCondense On:\nCondense Off:\n"
            "Double Wide On:\nDouble Wide Off:\nItalics On:\nItalics Off: 27 0 0\n"
            "Underline On: 27 past 45 0 1\nUnderline Off:\nUser A On:\nUser A Off:\n"
            "User B On:\nUser B Off: past 0 0 0 0 0 0 0 0 0 9\n"
            "Reset Printer: 255 0 1 2 3 4 5 6 7 8\n");
  TextFormResult read = ReadTextForm(text);
  ASSERT_TRUE(read.ok) << read.line << ": " << read.reason;
  EXPECT_EQ(read.kind, TextFormKind::Printer);
  // The whole record matching shows that lengths and bytes past them were read back exactly.
  EXPECT_EQ(std::memcmp(&read.codes, &codes, sizeof codes), 0);
}

// A hand-written text: any case, any order, blanks, comments and CRLF; what
// is left out keeps its default.
TEST(TextForm, HandWrittenLabel) {
  // Leading blanks, tabs, CR before LF, trailing blanks and a space before the colon are all
  // accepted. A # inside quotes is text, not a comment.
  TextFormResult read = ReadTextForm(
      "# a label\r\n"
      "\n"
      "  LABEL DEFINITION\r\n"
      "line 2 :  \"Box \\1 of \\2\"   \r\n"
      "\tunderline 5 7-8\n"
      "width of labels:20\n"
      "line 1: \"#\\x41\\N\"\n"
      "  RESET 3 3\n"
      "cells userb 200-201\n");
  ASSERT_TRUE(read.ok) << read.line << ": " << read.reason;
  LabelDefinitionRecord expected = DefaultLabel();
  expected.LabelWidth = 20;
  // \x41 gives "A" and \N gives 0x0E.
  SetLine(expected, 1, "#A\x0E");
  SetLine(expected, 2, "Box \x01 of \x02");
  expected.CellAttrs[2] = 0x80;
  expected.CellAttrs[24] = expected.CellAttrs[26] = expected.CellAttrs[27] = 0x08;
  // "cells" numbers are 1-based, so 200-201 are indexes 199 and 200, given the UserB bit 0x40.
  expected.CellAttrs[199] = expected.CellAttrs[200] = 0x40;
  // Comparing the texts first gives a readable difference before the byte comparison.
  EXPECT_EQ(LabelText(read.label), LabelText(expected));
  EXPECT_EQ(std::memcmp(&read.label, &expected, sizeof expected), 0);
}

struct BadText {
  const char* text;
  int line;
  const char* reason;  // a part of the reason
};

TEST(TextForm, BadTextsNameTheirLine) {
  const BadText cases[] = {
      {"", 1, "begins with"},
      {"# only a comment\n", 2, "begins with"},
      {"label\n", 1, "begins with"},
      {"label definition\nHeight of labels: 15\n", 2, "from 1 to 14"},
      {"label definition\nHeight of labels: 0\n", 2, "from 1 to 14"},
      {"label definition\nWidth of labels: 71\n", 2, "from 1 to 70"},
      {"label definition\nNumber of labels: 10000\n", 2, "from 0 to 9999"},
      {"label definition\nLabels per line: 9\n", 2, "from 0 to 8"},
      {"label definition\nLeft Margin: 100\n", 2, "from 0 to 99"},
      {"label definition\nSpace Between labels: -1\n", 2, "from 0 to 99"},
      {"label definition\nWidth of Sequence: 11\n", 2, "from -10 to 10"},
      {"label definition\nStart # for Sequence: 2147483648\n", 2, "from -2147483648"},
      {"label definition\nLeft Margin: 1x\n", 2, "whole number"},
      {"label definition\nLeft Margin: 1\nLeft margin: 2\n", 3, "given twice"},
      {"label definition\nColour: 2\n", 2, "unknown statement \"Colour\""},
      {"label definition\nline 15: \"\"\n", 2, "numbered 1-14"},
      {"label definition\nline 1 \"x\"\n", 2, "line N: \"text\""},
      {"label definition\nline 1: x\n", 2, "quoted text"},
      {"label definition\nline 1: \"x\n", 2, "no closing quote"},
      {"label definition\nline 1: \"x\" y\n", 2, "after the closing quote"},
      {"label definition\nline 1: \"\\q\"\n", 2, "unknown escape"},
      {"label definition\nline 1: \"\\x4\"\n", 2, "unknown escape"},
      {"label definition\nline 1: \"a\tb\"\n", 2, "control character"},
      {"label definition\nline 1: \"€\"\n", 2, "code page 437 lacks"},
      {"label definition\nline 1: \"\xC3\"\n", 2, "not UTF-8"},
      {"label definition\nline 1: \"\xE0\x80\xAF\"\n", 2, "not UTF-8"},  // an overlong "/"
      {"label definition\nline 1: \"\xED\xA0\x80\"\n", 2, "not UTF-8"},  // a surrogate
      {"label definition\nline 1: \"\"\nline 1: \"\"\n", 3, "given twice"},
      {"label definition\nline 1: \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\" "
       "past \"b\"\n", 2, "at most 70 characters, not 71"},
      {"label definition\nUnderline 1\n", 2, "below a label line"},
      {"label definition\nline 1: \"\"\n Underline\n", 3, "no columns"},
      {"label definition\nline 1: \"\"\n Underline 0-2\n", 3, "from 1 to 70"},
      {"label definition\nline 1: \"\"\n Underline 3-2\n", 3, "not after the last"},
      {"label definition\nline 1: \"\"\n Underline a\n", 3, "no column"},
      {"label definition\nline 1: \"\"\n  Underline 36\nWidth of labels: 35\n", 3,
       "column 36 is past the label's width of 35"},
      {"label definition\nline 7: \"\"\n  Bold 1\n", 3, "unknown statement"},
      {"label definition\nline 7: \"\"\n  Reset 1\n", 3, "line 7, past the label's height of 6"},
      {"label definition\ncells Underline 981\n", 2, "from 1 to 980"},
      {"label definition\ncells Bold 1\n", 2, "is no attribute"},
      {"printer definition\nEmphasis: 27\n", 2, "unknown statement"},
      {"printer definition\nEmphasis On: 256\n", 2, "no byte"},
      {"printer definition\nEmphasis On: 1 2 3 4 5 6 past 7 8 9 10 11\n", 2, "at most 10 bytes"},
      {"printer definition\nReset Printer: 1\nreset printer: 1\n", 3, "given twice"},
      {"printer definition\nline 1: \"x\"\n", 2, "unknown statement"},
  };
  for (const BadText& bad : cases) {
    TextFormResult read = ReadTextForm(bad.text);
    EXPECT_FALSE(read.ok) << bad.text;
    EXPECT_EQ(read.line, bad.line) << bad.text << read.reason;
    // Only part of the reason must match, so wording around it may change.
    EXPECT_NE(read.reason.find(bad.reason), std::string::npos) << bad.text << "\ngave: " << read.reason;
  }
}

}  // namespace
