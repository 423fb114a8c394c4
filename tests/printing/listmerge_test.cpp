// Printing from a list: reading CSV, filling merge fields, and the preview
// traced from the byte stream itself.
#include "printing/listmerge.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "printing/preview.h"
#include "support/printer_codes.h"

namespace {

struct Read {
  MergeListReport report;
  std::vector<std::vector<std::string>> records;  // their values
  std::vector<MergeWide> wides;                   // all the records'
};

Read ReadText(const std::string& text, bool header = false) {
  Read read;
  FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  read.report = ReadMergeList(file, header, [&](const MergeRecord& record, long) {
    read.records.push_back(record.values);
    read.wides.insert(read.wides.end(), record.wides.begin(), record.wides.end());
    return true;
  });
  std::fclose(file);
  return read;
}

TEST(MergeList, QuotedFieldsLineEndsAndHeader) {
  Read read = ReadText("name,street\r\n\"Ann \"\"A\"\"\",\"Main St, 5\nBack\"\r\n Bo ,\n\nCy", true);
  EXPECT_EQ(read.report.line, 0) << read.report.reason;
  ASSERT_EQ(read.records.size(), 3u);
  EXPECT_EQ(read.records[0], (std::vector<std::string>{"Ann \"A\"", "Main St, 5 Back"}));
  EXPECT_EQ(read.records[1], (std::vector<std::string>{" Bo ", ""}));
  EXPECT_EQ(read.records[2], (std::vector<std::string>{"Cy"}));
}

// Lines of the usual shape are split without the parser: each must come out
// as the parser reads it, and every other shape still goes to the parser.
TEST(MergeList, UsualLinesReadAsTheParserReadsThem) {
  struct Case {
    const char* text;
    std::vector<std::vector<std::string>> records;
  } cases[] = {
      {"a,b,\nc\n", {{"a", "b", ""}, {"c"}}},
      {"\"\",x\r\n\"a,b\",\"c\"\r\n", {{"", "x"}, {"a,b", "c"}}},
      {"\",\",\",\"\n", {{",", ","}}},
      {"Zo\xC3\xAB and a longer field,\"\xE2\x82\xAC 5\"\n", {{"Zo\x89 and a longer field", "? 5"}}},
      {"\"a\"\"b\",c\n\"two\nlines\",d\n", {{"a\"b", "c"}, {"two lines", "d"}}},
      {"x\ry,z\n", {{"x"}, {"y", "z"}}},
      {"1,2,3,4,5,6,7,8,9\n\n\r\n", {{"1", "2", "3", "4", "5", "6", "7", "8", "9"}}},
      // Longer fields, their commas and quotes at every place in a word.
      {"abcdefghijklm,nopqrstuvwxyz0,\"quoted, and longer than a word\",x\n",
       {{"abcdefghijklm", "nopqrstuvwxyz0", "quoted, and longer than a word", "x"}}},
      {"abcdefgh,\"ijklmnop\"\r\n", {{"abcdefgh", "ijklmnop"}}},
      {"abcdefghijk\rlmnop,q\n", {{"abcdefghijk"}, {"lmnop", "q"}}},
  };
  for (const Case& c : cases) {
    Read read = ReadText(c.text);
    EXPECT_EQ(read.report.line, 0) << c.text << ": " << read.report.reason;
    EXPECT_EQ(read.records, c.records) << c.text;
  }
  // A line split here counts its unmapped characters once and keeps them as
  // the parser does; a stray character after a closing quote is the
  // parser's to refuse.
  Read read = ReadText("Zo\xC3\xAB,\"\xE2\x82\xAC\"\n\"\xE2\x82\xAC\"\"x\",y\n\"a\"b,c\n");
  EXPECT_EQ(read.report.unmapped, 2u);
  EXPECT_EQ(read.wides, (std::vector<MergeWide>{{2, 0, U'\u20AC'}, {1, 0, U'\u20AC'}}));
  EXPECT_EQ(read.report.line, 3);
  EXPECT_NE(read.report.reason.find("wrong place"), std::string::npos) << read.report.reason;
}

TEST(MergeList, FaultsWithTheirLines) {
  struct Case {
    const char* text;
    long line;
    const char* reason;
  } cases[] = {
      {"a,\"b\nc\nd", 1, "never closed"},
      {"a\n\nb,\"c\nd\",\"e", 3, "never closed"},
      {"a\nb,c\"d\n", 2, "wrong place"},
      {"a\n\"b\"c\n", 2, "wrong place"},
      {"1,2,3,4,5,6,7,8,9\n1,2,3,4,5,6,7,8,9,10\n", 2, "more than 9"},
      {"ok\r\nok\r\nZo\xC3\n", 3, "not UTF-8"},
      {"ok\n\"x\ny\xC0\xAF\"", 3, "not UTF-8"},
      // An overlong form, a surrogate and a code past U+10FFFF.
      {"ok\nslash \xE0\x80\xAF\n", 2, "not UTF-8"},
      {"ok\nok,\xED\xA0\x80\n", 2, "not UTF-8"},
      {"ok\nok\nx\xF4\x90\x80\x80\n", 3, "not UTF-8"},
  };
  for (const Case& c : cases) {
    Read read = ReadText(c.text);
    EXPECT_EQ(read.report.line, c.line) << c.text;
    EXPECT_NE(read.report.reason.find(c.reason), std::string::npos) << c.text << ": " << read.report.reason;
  }
}

// A field is bounded wherever it ends, or if it never does: beyond the bound
// the list is refused at the line the reading had reached.
TEST(MergeList, FieldsBeyondTheBoundAreRefused) {
  const std::string full(MergeValueMax, 'x');
  struct Case {
    std::string text;
    long line;  // 0: read whole
  } cases[] = {
      {"a\n" + full + "\n", 0},
      {"a\n" + full + "x\n", 2},
      {"a\n" + full + "x", 2},
      {"a,\"" + full + "\"", 0},
      {"a,\"" + std::string(MergeValueMax + 1, '\n') + "\"", long(MergeValueMax) + 2},
  };
  for (const Case& c : cases) {
    Read read = ReadText(c.text);
    EXPECT_EQ(read.report.line, c.line) << c.text.size() << " bytes";
    if (c.line) {
      EXPECT_EQ(read.report.reason, "a field longer than 64 KB");
      EXPECT_TRUE(read.records.size() <= 1u);
    }
  }
}

// A second reading of a list checked by a first: any difference stops it,
// and a record beyond the first count never reaches the hook.
TEST(MergeList, SecondReadingMustFindTheSameList) {
  const std::string first = "a\nb\nc\n";
  MergeListReport checked = ReadText(first).report;
  ASSERT_EQ(checked.line, 0);
  struct Case {
    std::string now;
    long line;            // 0: the same list
    const char* reason;
    size_t handedOn;      // records that reached the hook
  } cases[] = {
      {"a\nb\nc\n", 0, "", 3},
      {"a\nb\n", 2, "the list changed while printing", 2},
      {"a\nb\nc", 3, "the list changed while printing", 3},
      {"a\nb\nd\n", 3, "the list changed while printing", 3},
      {"a\nb\nc\nd\n", 4, "the list changed while printing: more records than before", 3},
      {"a\n\xFF\nc\n", 2, "the list changed while printing: text that is not UTF-8", 1},
      {"a\n\"b\nc\n", 2, "the list changed while printing: a quote that is never closed", 1},
  };
  for (const Case& c : cases) {
    std::vector<MergeRecord> records;
    FILE* file = fmemopen(const_cast<char*>(c.now.data()), c.now.size(), "rb");
    MergeListReport report = ReadMergeList(file, false, [&](const MergeRecord& record, long) {
      records.push_back(record);
      return true;
    }, &checked);
    std::fclose(file);
    EXPECT_EQ(report.line, c.line) << c.now;
    EXPECT_EQ(report.reason, c.reason) << c.now;
    EXPECT_EQ(records.size(), c.handedOn) << c.now;
  }
}

// With a ledger the second reading stops at the first record that differs,
// whatever byte of a field changed (fields of every length around a word),
// also past the first batch of kept digests.
TEST(MergeList, LedgerFindsTheFirstChangedRecord) {
  std::string first;
  for (int i = 1; i <= 3000; ++i) {
    first += "r" + std::to_string(i) + ",abc,abcdefg,abcdefghijklmnopq,\"quoted, field\"\n";
  }
  auto changedAt = [&](size_t at, char byte) {
    std::string now = first;
    now[at] = byte;
    return now;
  };
  size_t line2500 = 0;
  for (int i = 1; i < 2500; ++i) line2500 = first.find('\n', line2500) + 1;
  size_t fields = first.find(',', line2500) + 1;  // "abc,abcdefg,abcdefghijklmnopq,..."
  struct Case {
    std::string now;
    long line;
  } cases[] = {
      {first, 0},
      {changedAt(fields + 1, 'x'), 2500},       // the middle of three bytes
      {changedAt(fields + 4 + 6, 'x'), 2500},   // the last of seven
      {changedAt(fields + 12 + 16, 'x'), 2500}, // the last of seventeen
      {changedAt(fields + 12 + 18 + 8, 'X'), 2500},
      {changedAt(1, '9'), 1},
  };
  for (const Case& c : cases) {
    FILE* ledger = std::tmpfile();
    ASSERT_NE(ledger, nullptr);
    FILE* file = fmemopen(const_cast<char*>(first.data()), first.size(), "rb");
    MergeListReport checked = ReadMergeList(file, false, {}, nullptr, nullptr, ledger);
    std::fclose(file);
    ASSERT_EQ(checked.line, 0) << checked.reason;
    ASSERT_EQ(checked.records, 3000u);
    std::rewind(ledger);
    long handedOn = 0;
    file = fmemopen(const_cast<char*>(c.now.data()), c.now.size(), "rb");
    MergeListReport report = ReadMergeList(file, false, [&](const MergeRecord&, long) {
      ++handedOn;
      return true;
    }, &checked, nullptr, ledger);
    std::fclose(file);
    std::fclose(ledger);
    EXPECT_EQ(report.line, c.line) << c.line;
    EXPECT_EQ(handedOn, c.line ? c.line - 1 : 3000) << c.line;
  }
}

// Fed in pieces as a pipe gives them: each record is handed on once its line
// is complete, before the next piece; bad records are refused with their
// lines and skipped, the reading going on at the next line.
TEST(MergeList, FollowedRecordsComeAsTheirLinesEnd) {
  std::vector<std::string> pieces = {"name\n", "Ann,Os", "lo\n", "1,2,3,4,5,6,7,8,9,10\n",
                                     "B\xff,x\nCy,", "\"Mol\"de\",z\nDo\n", "Ed,\"never"};
  size_t next = 0;
  std::vector<std::string> seen;  // "record@piece it came after" and refusals
  MergeListReport report = FollowMergeList(
      [&](char* buffer, size_t size) -> long {
        if (next == pieces.size()) return 0;
        std::string& piece = pieces[next++];
        EXPECT_LE(piece.size(), size);
        std::memcpy(buffer, piece.data(), piece.size());
        return long(piece.size());
      },
      true,
      [&](const MergeRecord& record, long) {
        seen.push_back(record.values[0] + "@" + std::to_string(next));
        return true;
      },
      [&](long line, const std::string& reason) {
        seen.push_back("line " + std::to_string(line) + ": " + reason);
      });
  EXPECT_EQ(report.line, 0) << report.reason;
  EXPECT_EQ(report.refused, 4u);
  EXPECT_EQ(report.records, 2u);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Ann@3", "line 3: more than 9 fields in a record",
                      "line 4: text that is not UTF-8", "line 5: a quote in the wrong place",
                      "Do@6", "line 7: a quote that is never closed"}));
}

TEST(MergeList, FollowStopsWhenAskedOrWhenReadingFails) {
  int calls = 0;
  MergeListReport stopped = FollowMergeList(
      [&](char* buffer, size_t) -> long {
        if (++calls > 1) return -2;
        std::memcpy(buffer, "a\nb", 3);
        return 3;
      },
      false, [](const MergeRecord&, long) { return true; }, [](long, const std::string&) {});
  // "b" has no line end yet: a stop does not print it.
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.records, 1u);
  MergeListReport failed = FollowMergeList(
      [](char*, size_t) -> long {
        errno = EIO;
        return -1;
      },
      false, [](const MergeRecord&, long) { return true; }, [](long, const std::string&) {});
  EXPECT_EQ(failed.line, 1);
  EXPECT_EQ(failed.reason, std::strerror(EIO));
}

// A byte-order mark at the start is no text, however the input comes in
// pieces; anywhere else it is a character code page 437 lacks, and a start
// that only looks like one is text (here not UTF-8).
TEST(MergeList, ByteOrderMarkAtTheStartIsDropped) {
  struct Case {
    std::vector<std::string> pieces;
    bool header;
    std::vector<std::string> seen;  // the records' first fields and the refusals
    uint64_t unmapped;
  } cases[] = {
      {{"\xEF\xBB\xBF" "Ann,Oslo\n"}, false, {"Ann"}, 0},
      {{"\xEF\xBB\xBFname\nAnn\n"}, true, {"Ann"}, 0},
      {{"\xEF", "\xBB", "\xBF", "Ann\n"}, false, {"Ann"}, 0},
      {{"\xEF\xBB", "\xBF\"Ann\"\n"}, false, {"Ann"}, 0},
      {{"\xEF\xBB\xBF"}, false, {}, 0},
      {{"Ann\n\xEF\xBB\xBF" "Bo\n"}, false, {"Ann", "?Bo"}, 1},
      {{"\xEF\xBB", "Ann\n"}, false, {"line 1: text that is not UTF-8"}, 0},
      {{"\xEF"}, false, {"line 1: text that is not UTF-8"}, 0},
  };
  for (const Case& c : cases) {
    std::string whole;
    for (const std::string& piece : c.pieces) whole += piece;
    SCOPED_TRACE(whole);
    // Read whole, and followed as the pieces come.
    Read read = ReadText(whole, c.header);
    std::vector<std::string> seen;
    for (const std::vector<std::string>& record : read.records) seen.push_back(record[0]);
    if (read.report.line) seen.push_back("line " + std::to_string(read.report.line) + ": " + read.report.reason);
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(read.report.unmapped, c.unmapped);
    size_t next = 0;
    seen.clear();
    MergeListReport report = FollowMergeList(
        [&](char* buffer, size_t) -> long {
          if (next == c.pieces.size()) return 0;
          const std::string& piece = c.pieces[next++];
          std::memcpy(buffer, piece.data(), piece.size());
          return long(piece.size());
        },
        c.header, [&](const MergeRecord& record, long) {
          seen.push_back(record.values[0]);
          return true;
        },
        [&](long line, const std::string& reason) { seen.push_back("line " + std::to_string(line) + ": " + reason); });
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(report.unmapped, c.unmapped);
  }
}

TEST(MergeList, ValuesInCodePage437) {
  uint64_t unmapped = 0;
  std::vector<MergeWide> wides;
  EXPECT_EQ(MergeValue("Zo\xC3\xAB \xE2\x82\xAC\x01\t\x7F!", unmapped, &wides, 3), "Zo\x89 ?   !");
  EXPECT_EQ(unmapped, 1u);
  // The "?" keeps the character it stands for; the code page's own (ë) need none.
  EXPECT_EQ(wides, (std::vector<MergeWide>{{3, 4, U'\u20AC'}}));
}

TEST(MergeList, FieldsTakeTheirRoomAndNoMore) {
  LabelLineRec line{};
  const char text[] = "\x01   \x02 x\x03  ";
  std::memcpy(line.chars, text, sizeof text - 1);
  line.length = sizeof text - 1;
  LabelLineRec out;
  FillMergeFields(line, line.length, MergeRecord{{"Longer", "ab"}, {}}, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.chars), line.length), "Longabx   ");
  // Only the printed length is room: a shorter length cuts the last field.
  FillMergeFields(line, 9, MergeRecord{{"A", "B", "Third"}, {}}, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.chars), 10), "A   B xTh ");
}

// What FillMergeFields reports cut: each field whose value lost more than
// blanks, once however many rooms it has.
TEST(MergeList, FieldsCutToFitAreReported) {
  LabelLineRec line{};
  const char text[] = "\x01  \x02 \x01 \x03";
  std::memcpy(line.chars, text, sizeof text - 1);
  line.length = sizeof text - 1;
  struct Case {
    std::vector<std::string> values;
    unsigned cut;
  } cases[] = {
      {{"ab", "de", "f"}, 0},
      {{"abc", "de", "f"}, 1u << 1},  // fits its first room, not its second
      {{"ab", "def", "fg"}, 1u << 2 | 1u << 3},
      {{"ab    ", "d  ", "f "}, 0},
      {{"ab x", "de", "f"}, 1u << 1},
      {{}, 0},
  };
  for (const Case& c : cases) {
    LabelLineRec out;
    EXPECT_EQ(FillMergeFields(line, line.length, MergeRecord{c.values, {}}, out), c.cut)
        << ::testing::PrintToString(c.values);
  }
}

// A list's records fill the rows of a run, copies side by side and on into
// the next row; the last row goes out as far as it is filled, and a taker that
// refuses a row stops the reading there.
TEST(MergeList, RecordsFillTheRunsRows) {
  LabelDefinitionRecord label;
  std::memset(&label, 0, sizeof label);
  label.LabelHeight = 1;
  label.LabelWidth = 4;
  label.LabelsPerLine = 2;
  std::memcpy(label.LabelLines[0].chars, "\x01   ", 4);
  label.LabelLines[0].length = 4;
  PrinterCodesRecord codes;
  std::memset(&codes, 0, sizeof codes);
  struct Case {
    const char* list;
    uint32_t copies;
    size_t refuseRow;  // the row the taker refuses (0: none)
    std::vector<std::string> rows;
    bool taken;
    uint64_t cut;
    long cutLine;
  } cases[] = {
      {"A\nB\n", 3, 0, {"A   |A   ", "A   |B   ", "B   |B   "}, true, 0, 0},
      {"A\nB\nC\n", 1, 0, {"A   |B   ", "C   "}, true, 0, 0},
      {"A\n\"B\nC\"\nlonger\n", 1, 0, {"A   |B C ", "long"}, true, 1, 4},
      {"A\nB\nC\nD\nE\n", 1, 2, {"A   |B   ", "C   |D   "}, false, 0, 0},
  };
  for (const Case& c : cases) {
    PrintRun run = StartPrintRun(label, codes);
    SetPrintCopies(run, c.copies, false);
    std::vector<std::string> rows;
    MergeRowTaker take = [&](PrintRun& filled) {
      std::string row;
      for (uint32_t copy = 0; copy < filled.mergeCopies; ++copy) {
        if (copy) row += '|';
        row.append(reinterpret_cast<const char*>(filled.mergeLines[copy].chars), 4);
      }
      rows.push_back(row);
      return rows.size() != c.refuseRow;
    };
    FILE* file = fmemopen(const_cast<char*>(c.list), std::strlen(c.list), "rb");
    MergeListReport first = ReadMergeList(file, false, {});
    std::rewind(file);
    MergeListReport report;
    MergeRows filled;
    EXPECT_EQ(FillRowsFromList(filled, run, file, false, first, report, nullptr, take), c.taken) << c.list;
    std::fclose(file);
    EXPECT_EQ(rows, c.rows) << c.list;
    EXPECT_EQ(report.line, 0) << c.list << ": " << report.reason;
    EXPECT_EQ(filled.cuts.count, c.cut) << c.list;
    EXPECT_EQ(filled.cuts.line, c.cutLine) << c.list;
  }
}


// The bytes of a row with the control codes taken out, by knowing the codes
// (no code byte here is a label character), code page 437 as UTF-8.
std::string WithoutCodes(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1B') {
      i += 2;
    } else if (bytes[i] == '\n' || (bytes[i] >= 0x20 && bytes[i] < 0x7F)) {
      text += bytes[i];
    } else if (bytes[i] != '\r') {
      AppendCp437Glyph(text, uint8_t(bytes[i]));
    }
  }
  return text;
}

// A traced run's rows say which of their "?" stand for which character of
// the list, for pages; the bytes stay the character printer's. A value cut
// to its room loses the characters cut, and a label filled again keeps none
// of the record before.
TEST(MergeList, TracedRowsKeepTheListsCharacters) {
  LabelDefinitionRecord label;
  std::memset(&label, 0, sizeof label);
  label.LabelHeight = 1;
  label.LabelWidth = 10;
  label.LabelsPerLine = 2;
  std::memcpy(label.LabelLines[0].chars, "\x01    \x02   |", 10);  // field 2's room ends at the bar
  label.LabelLines[0].length = 10;
  label.CellAttrs[2] = PrintAttr::Emphasis;  // codes between the cells
  PrinterCodesRecord codes = LetteredCodes('z');
  const std::string list = "\xC5\x81\xC3\xB3" "d\xC5\xBA,\xC3\x98" "deg\xC3\xA5rd\n"  // Łódź,Ødegård
                           "plain,abcd\xD0\x96\n"                                    // Ж cut off
                           "ok,fine\n";
  std::string printed[2];
  std::vector<std::vector<char32_t>> wides;
  for (int traced = 0; traced < 2; ++traced) {
    PrintRun run = StartPrintRun(label, codes);
    if (traced) TracePrintRun(run);
    MergeRowTaker take = [&](PrintRun& filled) {
      std::string_view row = BuildLabelRow(filled);
      printed[traced] += row;
      if (!traced) {
        EXPECT_TRUE(filled.wides.empty());
        return true;
      }
      wides.emplace_back();
      for (const PrintWide& wide : filled.wides) {
        EXPECT_EQ(row[wide.at], '?') << wide.at;
        wides.back().push_back(wide.code);
      }
      return true;
    };
    FILE* file = fmemopen(const_cast<char*>(list.data()), list.size(), "rb");
    MergeListReport first = ReadMergeList(file, false, {});
    std::rewind(file);
    MergeListReport report;
    MergeRows rows;
    EXPECT_TRUE(FillRowsFromList(rows, run, file, false, first, report, nullptr, take));
    std::fclose(file);
    EXPECT_EQ(report.unmapped, 4u);
  }
  EXPECT_EQ(printed[0], printed[1]);
  EXPECT_EQ(wides, (std::vector<std::vector<char32_t>>{{U'\u0141', U'\u017A', U'\u00D8'}, {}}));
}

TEST(MergeList, PlainPreviewIsThePrintedTextWithoutCodes) {
  std::mt19937 random(7);
  PrinterCodesRecord codes = LetteredCodes('z');
  for (int round = 0; round < 200; ++round) {
    LabelDefinitionRecord label;
    std::memset(&label, 0, sizeof label);
    label.LabelCount = uint16_t(random() % 6);
    label.LabelHeight = uint8_t(1 + random() % 3);
    label.LabelsPerLine = uint8_t(random() % 4);
    label.LabelWidth = uint8_t(1 + random() % 12);
    label.LabelSpacing = uint8_t(random() % 2);
    label.LeftMargin = uint8_t(random() % 3);
    label.SequenceWidth = int8_t(int(random() % 7) - 3);
    label.SequenceStart = int32_t(random() % 1000);
    for (int n = 0; n < label.LabelHeight; ++n) {
      label.LabelLines[n].length = uint8_t(random() % (label.LabelWidth + 1));
      for (int k = 0; k < label.LabelWidth; ++k) {
        label.LabelLines[n].chars[k] = random() % 5 == 0 ? SequenceMarker : uint8_t('A' + random() % 26);
      }
    }
    for (auto& attrs : label.CellAttrs) attrs = random() % 3 == 0 ? uint8_t(random()) : 0;
    PrintRun printed = StartPrintRun(label, codes);
    PrintRun traced = StartPrintRun(label, codes);
    TracePrintRun(traced);
    std::string stream, preview;
    while (PrintRowDue(printed)) stream += BuildLabelRow(printed);
    while (PrintRowDue(traced)) {
      std::string_view row = BuildLabelRow(traced);
      AppendPreview(preview, row, traced.marks.data(), false);
    }
    ASSERT_EQ(preview, WithoutCodes(stream)) << "round " << round;
  }
}

TEST(MergeList, StyledPreviewMarksAttributes) {
  LabelDefinitionRecord label;
  std::memset(&label, 0, sizeof label);
  label.LabelCount = 1;
  label.LabelHeight = 1;
  label.LabelsPerLine = 1;
  label.LabelWidth = 4;
  label.LabelLines[0].length = 4;
  std::memcpy(label.LabelLines[0].chars, "AB\x82" "D", 4);
  label.CellAttrs[1] = PrintAttr::Underline | PrintAttr::Emphasis;
  label.CellAttrs[3] = PrintAttr::Reset;
  PrinterCodesRecord codes = LetteredCodes('z');
  PrintRun run = StartPrintRun(label, codes);
  TracePrintRun(run);
  std::string preview;
  AppendPreview(preview, BuildLabelRow(run), run.marks.data(), true);
  // The window's colours: underline cyan, bright with emphasis; a reset black on grey.
  EXPECT_EQ(preview, "A\x1B[0;96mB\x1B[0m\xC3\xA9\x1B[0;30;47mD\x1B[0m\n");
}

}  // namespace
