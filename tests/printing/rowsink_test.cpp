// Row sinks: the text preview sink shows each row as the preview walk makes
// it, stops without failing at its row limit, and stops failing at a write
// that fails.
#include "printing/rowsink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "printing/preview.h"

namespace {

std::string Written;
int WriteFailsAt = -1;  // the write (0-based) that fails with EPIPE
int Writes = 0;

int Collect(std::string_view text) {
  if (Writes++ == WriteFailsAt) return EPIPE;
  Written += text;
  return 0;
}

LabelDefinitionRecord NumberedLabel(uint16_t count) {
  LabelDefinitionRecord label;
  std::memset(&label, 0, sizeof label);
  label.LabelCount = count;
  label.LabelHeight = 2;
  label.LabelWidth = 6;
  label.LabelsPerLine = 2;
  label.LabelSpacing = 1;
  label.SequenceWidth = 3;
  label.SequenceStart = 7;
  label.LabelLines[0].length = 4;
  std::memcpy(label.LabelLines[0].chars, "No.", 3);
  label.LabelLines[0].chars[3] = SequenceMarker;
  label.CellAttrs[0] = PrintAttr::Emphasis;
  return label;
}

TEST(PreviewSink, RowsAsThePreviewWalkMakesThem) {
  PrinterCodesRecord codes;
  std::memset(&codes, 0, sizeof codes);
  LabelDefinitionRecord label = NumberedLabel(5);

  // What the preview makes of every row of a traced run, by hand.
  std::string expected;
  PrintRun traced = StartPrintRun(label, codes);
  SetPrintCopies(traced, 2, true);
  TracePrintRun(traced);
  std::vector<std::string> rows;
  while (PrintRowDue(traced)) {
    std::string row;
    AppendPreview(row, BuildLabelRow(traced), traced.marks.data(), true);
    rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), 5u);

  struct Case {
    long long limit;
    int failAt;
    size_t rowsWritten;
    bool full, failed;
  } cases[] = {
      {-1, -1, 5, false, false},  // every row
      {2, -1, 2, true, false},    // the limit: full, no failure
      {0, -1, 0, true, false},
      {-1, 3, 3, false, true},    // the fourth write fails: the run stops there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit) + " fail at " + std::to_string(c.failAt));
    Written.clear();
    Writes = 0;
    WriteFailsAt = c.failAt;
    PreviewSinkRec preview;
    preview.styled = true;
    preview.rows = c.limit;
    preview.write = Collect;
    RowSink sink = PreviewSink(preview);
    PrintRun run;
    ASSERT_TRUE(SinkBegin(sink, run, label, codes, 2, true));
    while (PrintRowDue(run) && SinkRow(sink, run)) {
    }
    std::string want;
    for (size_t r = 0; r < c.rowsWritten; ++r) want += rows[r];
    EXPECT_EQ(Written, want);
    EXPECT_EQ(preview.full, c.full);
    EXPECT_EQ(preview.writeError, c.failed ? EPIPE : 0);
    EXPECT_TRUE(SinkPageEnded(sink));  // no pages: a stop is due after any row
    EXPECT_TRUE(SinkEnd(sink, true));
  }
}

}  // namespace
