// Label printing: the byte stream that prints a label definition, and the
// interactive run with its progress window.
//
// The stream is built a row of labels at a time by BuildLabelRow into one
// buffer that the run keeps and reuses, so a row costs no allocation and goes
// to the printer in one write. It needs no screen, so the full-screen program
// and the batch tool share it. The pieces that do not change during a run (the
// margin, the code strings, each line's cells after the first with their
// attribute changes) are worked out once by StartPrintRun; a copy of a line
// that holds no sequence number and starts with nothing to skip is then its
// first cell's changes and one copy of those bytes.
//
// Values a loaded record may hold outside the form's ranges never make printing
// read past the record: lines beyond 14, columns beyond 70 and line lengths
// beyond 70 are not read, and LabelsPerLine 0 prints one label across.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

constexpr int SwitchableAttrCount = 7;
// Label characters 0x01 to 0x09 are merge fields 1 to 9 when printing from a list.
constexpr uint8_t MergeFieldMax = 9;
// A traced byte's mark: PrintMarkCode for a control code, else the PrintAttr
// bits in force as it prints (Reset for the character of a reset cell).
constexpr uint16_t PrintMarkCode = 0x100;
// A sequence number's characters print in the attributes the cell before its
// marker left (they come before the marker cell's changes), yet on pages they
// belong to the marker cell's code block, if any: their marks also carry
// PrintMarkNumber and that cell's User A and User B bits shifted up by
// PrintMarkCellShift. NumberCellCodeBits gives those bits back.
// PrintMarkShown keeps what a character printer's preview shows of a mark;
// PageMark gives the mark as pages take it.
constexpr uint16_t PrintMarkNumber = 0x800;
constexpr int PrintMarkCellShift = 8;
constexpr uint16_t PrintMarkShown = 0x1FF;
inline uint16_t PageMark(uint16_t mark) {
  constexpr uint16_t Codes = PrintAttr::UserA | PrintAttr::UserB;
  if (!(mark & PrintMarkNumber)) return mark & PrintMarkShown;
  return uint16_t((mark & PrintMarkShown & ~Codes) | ((mark >> PrintMarkCellShift) & Codes));
}

// One text line of the label as every copy of it prints. A column's codes
// are its attribute changes from the column before (none for column 1, whose
// changes depend on what the copy before left) and its reset code.
struct PrintLinePlan {
  int length = 0;             // stored length, at most 70
  uint8_t trailing = 0;       // blanks after the last copy: width - length, modulo 256
  bool hasMarker = false;     // a SequenceMarker within the printed columns
  bool hasField = false;      // a merge field within the line's length
  uint8_t cellAttrs[LabelLineMax] = {};
  uint8_t firstAttrs = 0;     // switchable attributes of column 1
  uint8_t lastAttrs = 0;      // and of the last column: the state a copy leaves
  std::string codes;          // every column's codes, one after the other
  uint16_t codesEnd[LabelLineMax] = {};  // where column k's codes end in `codes`
  std::string body;           // the copy's bytes after column 1's attribute changes,
                              // when nothing is skipped and no number is sent
  // Merging: the fields' rooms as runs of columns (0-based) whose characters
  // stand one after the other in body (no codes between), so a merged copy is
  // body with each run's bytes put in at once.
  struct FieldRun {
    uint8_t cell, count;
    uint16_t at;
  };
  std::vector<FieldRun> fieldRuns;
  // The runs of one column, kept apart: where codes stand between every two
  // columns a room is all of them, and a store each is the least work.
  struct FieldCell {
    uint16_t at;
    uint8_t cell;
  };
  std::vector<FieldCell> fieldCells;
};

// A traced row's byte that stands in for a character: where it is in the
// row, and the character.
struct PrintWide {
  uint32_t at;
  char32_t code;
  bool operator==(const PrintWide&) const = default;
};

// The state of one print run.
struct PrintRun {
  const LabelDefinitionRecord* label = nullptr;
  const PrinterCodesRecord* codes = nullptr;
  // 32 bits rather than 16 so that a count near 65535 ends instead of wrapping.
  uint32_t LabelNumber = 1;  // first label of the row being printed
  int32_t NextSequence = 0;  // what the next SequenceMarker becomes
  uint8_t SkipCount = 0;     // label characters still left out for a number
  uint8_t AttrState = 0;     // PrintAttr bits of the switchable attributes now on
  bool PrintAborted = false;

  // Worked out by StartPrintRun.
  int height = 0, width = 0;  // within the record's 14 lines of 70 columns
  uint32_t perLine = 1;
  std::string margin;
  std::vector<PrintLinePlan> lines;
  std::vector<char> buffer;   // the row being built; sized once for the largest row
  size_t rowSize = 0;

  // Tracing (a preview): marks[i] is the PrintMark of buffer[i], and wides
  // the row's bytes that stand in for a character of a merged value that
  // code page 437 lacks (pages draw the character), in the order of the row.
  bool tracing = false;
  std::vector<uint16_t> marks;
  std::vector<PrintWide> wides;
  // Merging: each row prints mergeCopies labels (at most perLine), copy c's
  // line n being mergeLines[c * height + n - 1] wherever the line holds a
  // merge field; LabelCount is not used. A traced run keeps each merged
  // line's stand-ins' characters in mergeWides, LabelLineMax a line (0: the
  // byte is its own character); an untraced one keeps none.
  bool merging = false;
  uint32_t mergeCopies = 0;
  std::vector<LabelLineRec> mergeLines;
  std::vector<char32_t> mergeWides;

  // Copies (SetPrintCopies): each label prints `copies` times in a row and
  // counts as that many labels. With sameNumber a repeat takes the numbers
  // its label's first copy took, in the order it took them; numbers[] holds
  // them per label (by label ordinal modulo its size).
  uint32_t copies = 1;
  bool sameNumber = false;
  uint64_t copyBase = 0;  // labels (copies) printed before the row being built
  std::vector<std::vector<int32_t>> numbers;
  std::vector<size_t> numberCursor;  // per slot of the row: numbers replayed
};

// label and codes must stay unchanged and in place until the run ends. Each
// label prints `copies` times (see SetPrintCopies).
PrintRun StartPrintRun(const LabelDefinitionRecord& label, const PrinterCodesRecord& codes,
                       uint32_t copies = 1, bool sameNumber = false);
// Makes every later row also fill run.marks.
void TracePrintRun(PrintRun& run);
// Switches the run to merging; mergeLines start as the label's own lines.
void StartMergeRun(PrintRun& run);
// Prints each label `copies` times (at least 1); the label count then counts
// copies. sameNumber: the copies of a label show the same sequence numbers.
void SetPrintCopies(PrintRun& run, uint32_t copies, bool sameNumber);
// Whether another row of labels is to be printed.
bool PrintRowDue(const PrintRun& run);
// Builds the next row of labels (its lines and its spacing lines) in the run's
// buffer, replacing the row before, and moves LabelNumber on to the next row.
// The bytes stay valid until the next call.
std::string_view BuildLabelRow(PrintRun& run);
// The sequence number text for a value and SequenceWidth, at most 10 characters.
std::string SequenceText(int32_t value, int8_t width);
// The label (1-based, copies counted) that would take the first sequence
// number past 2147483647 in a run of `labels` labels of label (each printed
// `copies` times, see SetPrintCopies), its rows full but the last; 0 when
// every number fits. A run never prints such a label: the number would wrap.
uint64_t LabelNumberedPastLargest(const LabelDefinitionRecord& label, uint64_t labels,
                                  uint32_t copies = 1, bool sameNumber = false);
// For the full-screen program: when a run of label's labels would number one
// past the largest, says so in the error box and returns true.
bool RefuseNumbersPastLargest(const LabelDefinitionRecord& label);
// "Printing label #" + the number in 4 columns + ". Hit ESC to abort."
std::string ProgressText(uint32_t labelNumber);
// The progress window while a job command that has every byte finishes.
constexpr const char* FinishingText = "Job handed over; it is finishing.";
// What a run that did not fail tells the user: "12 labels sent to DEST.", or
// for a run stopped with Esc "Stopped: 4 of 12 labels sent to DEST.".
std::string SentText(uint32_t sent, uint32_t count, bool stopped, const std::string& destination);

// Prints every label of label and codes through the channel without a screen,
// as one run, each label `copies` times (see SetPrintCopies). Returns false
// when the output failed (the channel says why).
bool PrintAllLabels(const LabelDefinitionRecord& label, const PrinterCodesRecord& codes,
                    uint32_t copies = 1, bool sameNumber = false);

// F4 of Define Label: prints LabelDefinition with PrinterCodes, showing the
// progress window on the screen while each row goes out; Esc, looked for once
// per row, stops after that row (with pages, once the page begun is full) and
// is used up. While a job command finishes
// the window says so, and keys typed until then are used up. A run whose
// output failed stops and is reported in the error box with its details;
// any other run says for about a second how many labels went where.
void PrintLabels();
// The same run into another sink (rowsink.h): a stop waits for the end of
// the page begun, and a failure of the sink's own stops the run as one of
// the channel's does (the sink's output still goes through the channel).
struct RowSink;
void PrintLabels(const RowSink& sink);
// A list chosen to print from (listmerge.h): one label per record, the first
// line naming the columns when header is set.
struct LabelList {
  std::string path;
  bool header = false;
};
// The run with list set: the list is read through first, and a bad record
// (with its line), an unreadable or empty list is said in the error box with
// nothing printed; the progress window counts the labels, Esc stops at the end
// of the row (or page), and the note at the end adds the values cut to fit
// (how many, the first one's line and field), then staying until Esc. A list
// that changed while printing is said in the error box, and a page job of it
// is dropped.
void PrintLabels(const RowSink& sink, const LabelList* list);
// A run whose sink can fail on its own (the pages) or writes elsewhere than
// the printer destination (page files): its failure stops the run and is
// said in the error box under heading; the note at the end names `name`
// (empty: the printer destination).
struct PrintSinkReport {
  std::string name;
  std::string heading;
  std::function<std::string()> failure;  // the sink's own failure, or empty
};
void PrintLabels(const RowSink& sink, const LabelList* list, const PrintSinkReport& report);
