// Label printing (see labelprint.h). Lines and columns are 1-based; the cell
// step follows the fixed order: sequence number, attribute changes in test
// order, reset code, character.
//
// After a cell's attribute changes the printer's state is exactly that cell's
// switchable bits, so the changes at column k of a copy depend only on column
// k - 1 of the same copy, except at column 1. That is what lets a line's
// columns 2 onward be built once per run.
#include "printing/labelprint.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <unistd.h>

#include "platform/files.h"
#include "platform/cp437.h"
#include "platform/keycodes.h"
#include "platform/printer.h"
#include "printing/channel.h"
#include "printing/listmerge.h"
#include "printing/rowsink.h"
#include "toolkit/errorbox.h"
#include "toolkit/scoped.h"
#include "toolkit/screen.h"

namespace {

struct SwitchableAttr {
  uint8_t bit;
  PrinterCodeEntry on;
  PrinterCodeEntry off;
};

// The order in which each cell tests the attributes.
constexpr SwitchableAttr SwitchOrder[SwitchableAttrCount] = {
    {PrintAttr::Condense, CondenseOn, CondenseOff},
    {PrintAttr::Emphasis, EmphasisOn, EmphasisOff},
    {PrintAttr::DoubleWide, DoubleWideOn, DoubleWideOff},
    {PrintAttr::Underline, UnderlineOn, UnderlineOff},
    {PrintAttr::Italics, ItalicsOn, ItalicsOff},
    {PrintAttr::UserA, UserAOn, UserAOff},
    {PrintAttr::UserB, UserBOn, UserBOff},
};
constexpr uint8_t SwitchableBits = 0x7F;
constexpr size_t SequenceMax = 10;

// The progress window: black on light grey.
constexpr uint8_t ProgressAttr = 0x70;
// How long the word on a finished run stays, in steps that look for a key.
constexpr int NoteMs = 1200, NoteStepMs = 40;

std::string_view CodeText(const PrinterCodesRecord& codes, PrinterCodeEntry entry) {
  const PrinterCodeRec& code = codes.entry[entry];
  return {reinterpret_cast<const char*>(code.code),
          std::min<size_t>(code.CodeLength, PrinterCodeMax)};
}

// Appends to a buffer sized beforehand for the largest row (see StartPrintRun).
// When tracing, each byte also gets its PrintMark in `mark`: the printer's
// attributes in force as it prints, or PrintMarkCode for a control code.
struct RowWriter {
  char* at;
  uint16_t* mark = nullptr;
  uint16_t state = 0;
  void Marked(size_t count, uint16_t kind) {
    if (mark == nullptr) return;
    std::fill(mark, mark + count, kind);
    mark += count;
  }
  void Put(std::string_view bytes) {
    std::memcpy(at, bytes.data(), bytes.size());
    at += bytes.size();
    Marked(bytes.size(), state);
  }
  void PutCode(std::string_view bytes) {
    std::memcpy(at, bytes.data(), bytes.size());
    at += bytes.size();
    Marked(bytes.size(), PrintMarkCode);
  }
  void Fill(size_t count, char byte) {
    std::memset(at, byte, count);
    at += count;
    Marked(count, state);
  }
  void LineEnd() {
    at[0] = '\r';
    at[1] = '\n';
    at += 2;
    Marked(2, state);
  }
};

// The codes that take the printer from the attributes `from` to `to`.
void PutChanges(RowWriter& out, const PrinterCodesRecord& codes, uint8_t from, uint8_t to) {
  uint8_t changed = (from ^ to) & SwitchableBits;
  out.state = to & SwitchableBits;
  if (changed == 0) return;
  for (const SwitchableAttr& attr : SwitchOrder) {
    if (changed & attr.bit) out.PutCode(CodeText(codes, (to & attr.bit) ? attr.on : attr.off));
  }
}

// The sequence number text into out (at least SequenceMax bytes); returns its length.
size_t FormatSequence(int32_t value, int8_t width, char* out) {
  char digits[16];
  size_t length = size_t(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  size_t wanted = size_t(std::abs(int(width)));
  size_t pad = wanted > length ? wanted - length : 0;
  size_t total = std::min(pad + length, SequenceMax);
  size_t padded = std::min(pad, total);
  std::memset(out, width < 0 ? '0' : ' ', padded);
  std::memcpy(out + padded, digits, total - padded);
  return total;
}

std::string_view ColumnCodes(const PrintLinePlan& plan, int k) {
  size_t start = k > 1 ? plan.codesEnd[k - 2] : 0;
  return std::string_view(plan.codes).substr(start, plan.codesEnd[k - 1] - start);
}

// The number for the next marker of the row's slot `copy`.
int32_t TakeSequence(PrintRun& run, uint32_t copy) {
  if (!run.sameNumber || run.copies < 2) {
    int32_t value = run.NextSequence;
    run.NextSequence = int32_t(uint32_t(run.NextSequence) + 1u);
    return value;
  }
  uint64_t copyIndex = run.copyBase + copy;
  std::vector<int32_t>& numbers = run.numbers[(copyIndex / run.copies) % run.numbers.size()];
  size_t& cursor = run.numberCursor[copy];
  // A repeat replays its first copy's numbers; it holds the same markers.
  if (copyIndex % run.copies != 0 && cursor < numbers.size()) return numbers[cursor++];
  int32_t value = run.NextSequence;
  run.NextSequence = int32_t(uint32_t(run.NextSequence) + 1u);
  numbers.push_back(value);
  ++cursor;
  return value;
}

// One copy of a line that holds a number or starts with characters to skip,
// cell by cell. own is the label's line: its markers are numbered, never a
// merged value's character that happens to be one.
// wides: the merged line's stand-ins' characters (see PrintRun), or null.
void PutCopyCellByCell(PrintRun& run, RowWriter& out, const LabelLineRec& line,
                       const LabelLineRec& own, const PrintLinePlan& plan, uint32_t copy,
                       const char32_t* wides) {
  int8_t sequenceWidth = run.label->SequenceWidth;
  for (int k = 1; k <= run.width; ++k) {
    // The marker test looks at the stored byte, also past the line's length.
    if (own.chars[k - 1] == SequenceMarker) {
      size_t digits = FormatSequence(TakeSequence(run, copy), sequenceWidth, out.at);
      out.at += digits;
      uint16_t cellCodes = plan.cellAttrs[k - 1] & (PrintAttr::UserA | PrintAttr::UserB);
      out.Marked(digits, uint16_t(out.state | PrintMarkNumber | cellCodes << PrintMarkCellShift));
      run.SkipCount = uint8_t(run.SkipCount + std::abs(int(sequenceWidth)));
    }
    if (k == 1) PutChanges(out, *run.codes, run.AttrState, plan.firstAttrs);
    out.PutCode(ColumnCodes(plan, k));
    out.state = plan.cellAttrs[k - 1] & SwitchableBits;
    if (run.SkipCount > 0) {
      --run.SkipCount;
    } else if (k <= plan.length) {
      if (wides && wides[k - 1] != 0) {
        run.wides.push_back({uint32_t(out.at - run.buffer.data()), wides[k - 1]});
      }
      *out.at++ = char(line.chars[k - 1]);
      out.Marked(1, plan.cellAttrs[k - 1]);
    }
  }
  run.AttrState = plan.lastAttrs;
  out.state = plan.lastAttrs;
}

PrintLinePlan PlanLine(const PrintRun& run, int n) {
  const LabelDefinitionRecord& label = *run.label;
  const LabelLineRec& line = label.LabelLines[n - 1];
  PrintLinePlan plan;
  plan.length = std::min<int>(line.length, LabelLineMax);
  plan.trailing = uint8_t(label.LabelWidth - plan.length);
  std::string_view reset = CodeText(*run.codes, ResetPrinter);
  uint8_t before = 0;
  for (int k = 1; k <= run.width; ++k) {
    // A width above 70 (only a hand-made file holds one) would stride past
    // the attribute array; such cells print without attributes.
    int index = CellIndex(label, n, k);
    uint8_t attrs = index <= CellAttrCount ? label.CellAttrs[index - 1] : 0;
    if (k == 1) plan.firstAttrs = attrs & SwitchableBits;
    plan.cellAttrs[k - 1] = attrs;
    if (k <= plan.length && line.chars[k - 1] >= 1 && line.chars[k - 1] <= MergeFieldMax) {
      plan.hasField = true;
    }
    if (k > 1) {
      char changes[SwitchableAttrCount * PrinterCodeMax];
      RowWriter out{changes};
      PutChanges(out, *run.codes, before, attrs);
      plan.codes.append(changes, size_t(out.at - changes));
    }
    if (attrs & PrintAttr::Reset) plan.codes.append(reset);
    plan.codesEnd[k - 1] = uint16_t(plan.codes.size());
    before = attrs & SwitchableBits;
    plan.hasMarker = plan.hasMarker || line.chars[k - 1] == SequenceMarker;
  }
  plan.lastAttrs = before;
  if (!plan.hasMarker) {
    // A field's room: its own cell and the blanks after it (see FillMergeFields).
    bool inRoom = false;
    for (int k = 1; k <= run.width; ++k) {
      plan.body.append(ColumnCodes(plan, k));
      if (k > plan.length) continue;
      uint8_t c = line.chars[k - 1];
      inRoom = (c >= 1 && c <= MergeFieldMax) || (inRoom && c == ' ');
      if (inRoom) {
        uint16_t at = uint16_t(plan.body.size());
        PrintLinePlan::FieldRun* last = plan.fieldRuns.empty() ? nullptr : &plan.fieldRuns.back();
        if (last && last->cell + last->count == k - 1 && last->at + last->count == at) {
          ++last->count;
        } else {
          plan.fieldRuns.push_back({uint8_t(k - 1), 1, at});
        }
      }
      plan.body.push_back(char(c));
    }
    std::vector<PrintLinePlan::FieldRun> longer;
    for (const PrintLinePlan::FieldRun& piece : plan.fieldRuns) {
      if (piece.count == 1) {
        plan.fieldCells.push_back({piece.at, piece.cell});
      } else {
        longer.push_back(piece);
      }
    }
    plan.fieldRuns = std::move(longer);
  }
  return plan;
}

}  // namespace

PrintRun StartPrintRun(const LabelDefinitionRecord& label, const PrinterCodesRecord& codes,
                       uint32_t copies, bool sameNumber) {
  PrintRun run;
  run.label = &label;
  run.codes = &codes;
  run.NextSequence = label.SequenceStart;
  // Guards against loaded values outside the form's ranges (see labelprint.h).
  run.height = std::min<int>(label.LabelHeight, LabelLineCount);
  run.width = std::min<int>(label.LabelWidth, LabelLineMax);
  run.perLine = std::max<uint32_t>(label.LabelsPerLine, 1);
  run.margin.assign(label.LeftMargin, ' ');

  bool anyMarker = false;
  for (int n = 1; n <= run.height; ++n) {
    run.lines.push_back(PlanLine(run, n));
    anyMarker = anyMarker || run.lines.back().hasMarker;
  }

  // The largest row: every cell sends a number, the longer code of every
  // attribute, the reset code and its character.
  size_t cellMost = (anyMarker ? SequenceMax : 0) + CodeText(codes, ResetPrinter).size() + 1;
  for (const SwitchableAttr& attr : SwitchOrder) {
    cellMost += std::max(CodeText(codes, attr.on).size(), CodeText(codes, attr.off).size());
  }
  size_t lineMost = run.margin.size() + size_t(run.perLine) * size_t(run.width) * cellMost + 255 + 2;
  run.buffer.resize(size_t(run.height) * lineMost + size_t(label.LabelSpacing) * 2);
  SetPrintCopies(run, copies, sameNumber);
  return run;
}

void TracePrintRun(PrintRun& run) {
  run.tracing = true;
  run.marks.resize(run.buffer.size());
}

void StartMergeRun(PrintRun& run) {
  run.merging = true;
  run.mergeLines.resize(size_t(run.perLine) * size_t(run.height));
  if (run.tracing) run.mergeWides.assign(run.mergeLines.size() * LabelLineMax, U'\0');
  for (uint32_t copy = 0; copy < run.perLine; ++copy) {
    for (int n = 1; n <= run.height; ++n) {
      run.mergeLines[size_t(copy) * size_t(run.height) + size_t(n - 1)] =
          run.label->LabelLines[n - 1];
    }
  }
}

void SetPrintCopies(PrintRun& run, uint32_t copies, bool sameNumber) {
  run.copies = std::max<uint32_t>(copies, 1);
  run.sameNumber = sameNumber;
  // Labels that can have copies in one row: up to perLine, and one more whose
  // first copy was in a row before.
  run.numbers.assign(run.perLine + 1, {});
  run.numberCursor.assign(run.perLine, 0);
}

bool PrintRowDue(const PrintRun& run) {
  if (run.merging) return run.mergeCopies > 0 && !run.PrintAborted;
  return run.LabelNumber <= uint64_t(run.label->LabelCount) * run.copies && !run.PrintAborted;
}

std::string SequenceText(int32_t value, int8_t width) {
  char text[SequenceMax];
  return std::string(text, FormatSequence(value, width, text));
}

uint64_t LabelNumberedPastLargest(const LabelDefinitionRecord& label, uint64_t labels,
                                  uint32_t copies, bool sameNumber) {
  // As StartPrintRun bounds them.
  const int height = std::min<int>(label.LabelHeight, LabelLineCount);
  const int width = std::min<int>(label.LabelWidth, LabelLineMax);
  const uint64_t perLine = std::max<uint64_t>(label.LabelsPerLine, 1);
  uint64_t markers[LabelLineCount] = {}, each = 0;
  for (int n = 1; n <= height; ++n) {
    // Markers past the line's length take numbers too (PutCopyCellByCell).
    for (int k = 1; k <= width; ++k) markers[n - 1] += label.LabelLines[n - 1].chars[k - 1] == SequenceMarker;
    each += markers[n - 1];
  }
  // The numbers that fit, from the start up to the largest (1 to 2^32).
  const uint64_t room = uint64_t(int64_t(INT32_MAX) - label.SequenceStart) + 1;
  // Only a label's first copy takes numbers when its copies share them.
  const uint64_t group = sameNumber && copies > 1 ? copies : 1;
  auto taking = [&](uint64_t ordinals) { return ordinals / group + (ordinals % group != 0); };
  // Whether the labels before `ordinals` take more numbers than fit.
  auto passes = [&](uint64_t ordinals) { return taking(ordinals) > room / each; };
  if (each == 0 || !passes(labels)) return 0;
  // The first row whose numbers pass, then the line and label within it: a
  // row numbers its lines in turn, each line across its labels.
  uint64_t low = 0, high = (labels - 1) / perLine;
  while (low < high) {
    uint64_t middle = low + (high - low) / 2;
    if (passes(std::min((middle + 1) * perLine, labels))) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  const uint64_t base = low * perLine, across = std::min(perLine, labels - base);
  uint64_t left = room - taking(base) * each;  // numbers that fit within the row
  for (int n = 1; n <= height; ++n) {
    for (uint64_t slot = 0; slot < across; ++slot) {
      if ((base + slot) % group != 0) continue;
      if (left < markers[n - 1]) return base + slot + 1;
      left -= markers[n - 1];
    }
  }
  return base + across;  // not reached: the row's numbers pass
}

std::string ProgressText(uint32_t labelNumber) {
  char number[16];
  std::snprintf(number, sizeof number, "%4u", unsigned(labelNumber));
  return std::string("Printing label #") + number + ". Hit ESC to abort.";
}

std::string SentText(uint32_t sent, uint32_t count, bool stopped, const std::string& destination) {
  std::string labels = std::to_string(sent);
  if (stopped) labels = "Stopped: " + labels + " of " + std::to_string(count);
  labels += (stopped ? count : sent) == 1 ? " label" : " labels";
  return labels + " sent to " + destination + ".";
}

std::string_view BuildLabelRow(PrintRun& run) {
  const LabelDefinitionRecord& label = *run.label;
  uint64_t count = uint64_t(label.LabelCount) * run.copies;
  uint32_t across = count - run.LabelNumber >= run.perLine ? run.perLine
                                                           : uint32_t(count - run.LabelNumber + 1);
  if (run.merging) across = std::min(run.mergeCopies, run.perLine);
  if (run.sameNumber && run.copies > 1) {
    for (uint32_t copy = 0; copy < across; ++copy) {
      run.numberCursor[copy] = 0;
      uint64_t copyIndex = run.copyBase + copy;
      if (copyIndex % run.copies == 0) {
        run.numbers[(copyIndex / run.copies) % run.numbers.size()].clear();
      }
    }
  }
  RowWriter out{run.buffer.data()};
  if (run.tracing) out.mark = run.marks.data();
  run.wides.clear();
  out.state = run.AttrState;

  for (int n = 1; n <= run.height; ++n) {
    const LabelLineRec& line = label.LabelLines[n - 1];
    const PrintLinePlan& plan = run.lines[size_t(n - 1)];
    out.Put(run.margin);
    for (uint32_t copy = 0; copy < across && run.width > 0; ++copy) {
      bool merged = run.merging && plan.hasField;
      if (!plan.hasMarker && run.SkipCount == 0 && !run.tracing) {
        PutChanges(out, *run.codes, run.AttrState, plan.firstAttrs);
        char* body = out.at;
        out.Put(plan.body);
        if (merged) {
          const LabelLineRec& text = run.mergeLines[size_t(copy) * size_t(run.height) + size_t(n - 1)];
          // Held in locals: the stores through body could alias the vectors.
          const PrintLinePlan::FieldCell* cell = plan.fieldCells.data();
          for (const auto* end = cell + plan.fieldCells.size(); cell != end; ++cell) {
            body[cell->at] = char(text.chars[cell->cell]);
          }
          const PrintLinePlan::FieldRun* runs = plan.fieldRuns.data();
          for (const auto* end = runs + plan.fieldRuns.size(); runs != end; ++runs) {
            std::memcpy(body + runs->at, text.chars + runs->cell, runs->count);
          }
        }
        run.AttrState = plan.lastAttrs;
      } else {
        size_t index = size_t(copy) * size_t(run.height) + size_t(n - 1);
        const LabelLineRec& text = merged ? run.mergeLines[index] : line;
        const char32_t* wides =
            merged && !run.mergeWides.empty() ? run.mergeWides.data() + index * LabelLineMax : nullptr;
        PutCopyCellByCell(run, out, text, line, plan, copy, wides);
      }
    }
    out.Fill(plan.trailing, ' ');
    out.LineEnd();
  }
  for (int i = 0; i < label.LabelSpacing; ++i) out.LineEnd();
  run.LabelNumber += run.perLine;
  run.copyBase += across;
  if (run.merging) run.mergeCopies -= across;
  run.rowSize = size_t(out.at - run.buffer.data());
  return {run.buffer.data(), run.rowSize};
}

namespace {

// A job command that has every byte may take a while to finish: the progress
// window says that the job is out of the user's hands, not that Esc stops it.
// Returns whether it did.
bool ShowFinishing() {
  if (PrinterChannel.PrinterFailed || PrinterDestinationKind() != PrinterKind::Command) return false;
  std::string text = FinishingText;
  text.resize(40, ' ');
  PutStringInWindow(text, 1, 1, ProgressAttr);
  ScreenUpdate();
  return true;
}

// A message that goes by itself: shown for about a second, or until a key is
// typed (which is left for the screen).
void ShowNote(const std::string& message) {
  std::string text = " " + message.substr(0, 72) + " ";
  int length = int(text.size());
  int left = (80 - length) / 2;
  Scoped shadows(WindowShadows, true);
  WindowRec* window = nullptr;
  if (!WindowOpen(window, left, 11, left + length + 1, 13, true, true, false, ProgressAttr,
                  ProgressAttr, ProgressAttr, "")) {
    return;
  }
  if (WindowShow(window)) {
    PutStringInWindow(text, 1, 1, ProgressAttr);
    for (int waited = 0; waited < NoteMs && !KeyReady(); waited += NoteStepMs) PauseMs(NoteStepMs);
    WindowHideTop();
  }
  WindowFree(window);
}

}  // namespace

bool PrintAllLabels(const LabelDefinitionRecord& label, const PrinterCodesRecord& codes,
                    uint32_t copies, bool sameNumber) {
  ResetPrinterFailure();
  try {
    RowSink sink = PrinterSink();
    PrintRun run;
    SinkBegin(sink, run, label, codes, copies, sameNumber);
    // The channel gathers small rows into large writes.
    while (PrintRowDue(run) && SinkRow(sink, run)) {
    }
  } catch (const std::bad_alloc&) {
    AbandonPrinterRun(ENOMEM);
  }
  EndPrinterRun();
  return !PrinterChannel.PrinterFailed;
}

namespace {
// Why a print must not start: its file destination is the label or printer
// file in use, which the print would be appended to. Null when it may.
const char* OwnFileRefusal() {
  FileIdentity target = FileIdentityOfPath(PrinterPath());
  if (SameFile(target, FileIdentityOfPath(LabelFileName))) {
    return "Printer output would go into the label file.";
  }
  if (SameFile(target, FileIdentityOfPath(PrinterFileName))) {
    return "Printer output would go into the printer file.";
  }
  return nullptr;
}

// A list opened and read once through before anything prints, kept open for
// the run's reading; ledger holds each record's digest, so the second reading
// stops at the first record that changed meanwhile.
struct CheckedList {
  FILE* file = nullptr;
  FILE* ledger = nullptr;
  bool header = false;
  MergeListReport checked;
};

void CloseCheckedList(CheckedList& list) {
  if (list.file) std::fclose(list.file);
  if (list.ledger) std::fclose(list.ledger);
  list.file = list.ledger = nullptr;
}

// The list's name on a line of its own in a box, cut in the middle when long.
std::string ListLine(const std::string& path) {
  std::string name = Utf8ToCp437(path, '?');
  if (name.size() > 64) name = name.substr(0, 30) + "..." + name.substr(name.size() - 31);
  return "List: " + name;
}

// Opens the list and reads it through: a bad record, an empty list or one
// whose labels would number past the largest is said in the error box, and
// false is returned with nothing printed.
bool OpenCheckedList(const LabelList& source, CheckedList& list) {
  list.header = source.header;
  MergeListReport& checked = list.checked;
  int error = 0;
  switch (OpenListChecked(source.path, list.header, list.file, list.ledger, checked, error)) {
    case ListOpenStep::Open:
      ShowErrorBoxDetails("No labels printed: the list cannot be read.",
                          {ListLine(source.path), error == EINVAL ? "It is not a file that can be read twice."
                                                                  : std::string(std::strerror(error))});
      return false;
    case ListOpenStep::Ledger:
      ShowErrorBoxDetails("No labels printed: the list's check cannot be kept.",
                          {Utf8ToCp437(SpoolDirectory(), '?'), std::strerror(error)});
      return false;
    case ListOpenStep::Read:
    case ListOpenStep::None:
      break;
  }
  std::string fault;
  if (checked.line != 0) {
    fault = "Line " + std::to_string(checked.line) + ": " + Utf8ToCp437(checked.reason, '?');
  } else if (checked.records == 0) {
    fault = "The list has no records.";
  }
  if (!fault.empty()) {
    CloseCheckedList(list);
    ShowErrorBoxDetails("No labels printed.", {ListLine(source.path), fault});
    return false;
  }
  // Numbers past the largest would wrap and be cut: such a run prints nothing.
  uint64_t past = LabelNumberedPastLargest(LabelDefinition, checked.records);
  if (past != 0) {
    CloseCheckedList(list);
    ShowErrorBoxDetails("Label #" + std::to_string(past) + " would be numbered past 2147483647.",
                        {"Nothing was printed: lower the Start # for Sequence or", "print a shorter list."});
    return false;
  }
  return true;
}

// What the end of a list's run says of the values cut to fit their fields.
std::string CutText(const MergeCuts& cuts) {
  std::string where = "line " + std::to_string(cuts.line) + " (field " + std::to_string(cuts.field) + ")";
  return cuts.count == 1 ? "1 value was cut to fit its field, on " + where
                         : std::to_string(cuts.count) + " values were cut to fit their fields, the first on " + where;
}

// The report of the sink of the run in progress, when it has one.
const PrintSinkReport* SinkReport = nullptr;

std::string SinkFailure() { return SinkReport && SinkReport->failure ? SinkReport->failure() : ""; }

// Whether the run stopped for a failure of the sink's own.
bool SinkGaveUp = false;

// A sink that fails on its own stops the run as a failure of the channel
// does: one that reports its own failures is said so (what failed may be
// known only once it has ended); another could only have run out of memory.
void GiveUp() {
  if (PrinterChannel.PrinterFailed) return;
  SinkGaveUp = SinkReport && SinkReport->failure;
  AbandonPrinterRun(SinkGaveUp ? EIO : ENOMEM);
}

bool StopKey(KeyCode key) { return key == Key::Esc || key == Key::CtrlBreak; }

// Where a run in the progress window stands.
struct RowProgress {
  uint32_t total = 0;  // labels the run prints
  uint32_t sent = 0;
  bool ended = false, stopping = false;
  bool endAtLast = true;  // the job ends with the last row (a list's ends after its reading)
};

// One row in the progress window: its number shown, the row handed to the
// sink, Esc looked for after it. False once the run is to go no further.
bool ProgressRow(const RowSink& sink, PrintRun& run, RowProgress& progress) {
  PutStringInWindow(ProgressText(run.LabelNumber), 1, 1, ProgressAttr);
  // The row may take long to go out: the user sees which it is meanwhile.
  ScreenUpdate();
  if (!PrinterChannel.PrinterFailed && !SinkRow(sink, run)) GiveUp();
  PrinterFlush();
  // A failure is found by the end of the row; nothing after it would
  // reach the printer, so the run stops there rather than count on.
  if (PrinterChannel.PrinterFailed) return false;
  progress.sent = std::min<uint32_t>(run.LabelNumber - 1, progress.total);
  // The last row's keys are looked for once the job has ended, so a key
  // that came while it ended is the run's too; none of them stops anything.
  if (progress.endAtLast && progress.sent >= progress.total) {
    if (!SinkEnd(sink, !PrinterChannel.PrinterFailed)) GiveUp();
    bool finishing = ShowFinishing();
    EndPrinterRun();
    progress.ended = true;
    // Keys typed while the job finished were typed into this window.
    if (finishing) {
      while (KeyReady()) KeyWait();
      return false;
    }
  }
  if (KeyReady() && StopKey(KeyWait()) && !progress.ended) progress.stopping = true;
  run.PrintAborted = progress.stopping && SinkPageEnded(sink);
  return !run.PrintAborted;
}

// The run's rows while the progress window is up; false when the run could
// not be made (no memory), and nothing was sent. With a list, one label per
// record (its first reading in list->checked), its report in listReport.
bool PrintRows(const RowSink& sink, std::optional<PrintRun>& run, RowProgress& progress,
               CheckedList* list, MergeListReport& listReport, MergeCuts& cuts) {
  try {
    run.emplace();
    if (!SinkBegin(sink, *run, LabelDefinition, PrinterCodes)) GiveUp();
  } catch (const std::bad_alloc&) {
    AbandonPrinterRun(ENOMEM);
    return false;
  }
  // A Ctrl-Break during the run stops it as Esc does and is used up here;
  // left for later, it would end the program at the next key read.
  Scoped noBreak(BreakCheck, false);
  try {
    if (list) {
      progress.endAtLast = false;
      MergeRows rows;
      FillRowsFromList(rows, *run, list->file, list->header, list->checked, listReport, list->ledger,
                       [&](PrintRun& filled) { return ProgressRow(sink, filled, progress); });
      cuts = rows.cuts;
    } else {
      while (PrintRowDue(*run) && ProgressRow(sink, *run, progress)) {
      }
    }
  } catch (const std::bad_alloc&) {
    AbandonPrinterRun(ENOMEM);
  }
  // A list that changed under the run: what is not yet out is dropped.
  if (listReport.line != 0) {
    PrinterChannel.gathered.clear();
    PrinterKillJob();
  }
  if (!progress.ended) {
    if (!SinkEnd(sink, !PrinterChannel.PrinterFailed && listReport.line == 0)) GiveUp();
    bool finishing = list && ShowFinishing();
    EndPrinterRun();
    if (finishing) {
      while (KeyReady()) KeyWait();
    }
  }
  return true;
}
}  // namespace

bool RefuseNumbersPastLargest(const LabelDefinitionRecord& label) {
  uint64_t past = LabelNumberedPastLargest(label, label.LabelCount);
  if (past == 0) return false;
  ShowErrorBoxDetails("Label #" + std::to_string(past) + " would be numbered past 2147483647.",
                      {"Nothing was printed: lower the Start # for Sequence or the",
                       "Number of labels."});
  return true;
}

void PrintLabels() { PrintLabels(PrinterSink()); }

void PrintLabels(const RowSink& sink) { PrintLabels(sink, nullptr); }

void PrintLabels(const RowSink& sink, const LabelList* source) { PrintLabels(sink, source, {}); }

void PrintLabels(const RowSink& sink, const LabelList* source, const PrintSinkReport& report) {
  Scoped<const PrintSinkReport*> reported(SinkReport, &report);
  SinkGaveUp = false;
  // Before the destination is opened for the run.
  if (const char* refusal = OwnFileRefusal()) {
    ShowErrorBox(refusal);
    return;
  }
  if (source && SameFile(FileIdentityOfPath(PrinterPath()), FileIdentityOfPath(source->path))) {
    ShowErrorBox("Printer output would go into the list.");
    return;
  }
  CheckedList list;
  if (source ? !OpenCheckedList(*source, list) : RefuseNumbersPastLargest(LabelDefinition)) return;
  ResetPrinterFailure();
  std::optional<PrintRun> run;
  bool printed = false;
  RowProgress progress;
  progress.total = source ? uint32_t(std::min<uint64_t>(list.checked.records, UINT32_MAX))
                          : LabelDefinition.LabelCount;
  MergeListReport listReport;
  MergeCuts cuts;
  {
    Scoped shadows(WindowShadows, true);
    WindowRec* window = nullptr;
    if (WindowOpen(window, 19, 11, 60, 13, true, true, false, ProgressAttr, ProgressAttr,
                   ProgressAttr, "")) {
      if (WindowShow(window)) {
        printed = PrintRows(sink, run, progress, source ? &list : nullptr, listReport, cuts);
        WindowHideTop();
      }
      WindowFree(window);
    }
  }
  CloseCheckedList(list);
  if (!printed) EndPrinterRun();
  bool stopped = run && run->PrintAborted;
  run.reset();
  // The printer's own failure comes first: the sink's may only follow from it.
  std::string sinkFailure = SinkGaveUp ? SinkFailure() : std::string();
  if (!sinkFailure.empty()) {
    ShowErrorBoxDetails(report.heading, {Utf8ToCp437(sinkFailure, '?')});
  } else if (PrinterChannel.PrinterFailed && (printed || PrinterChannel.failure == ENOMEM)) {
    ShowErrorBoxDetails(PrinterFailureText(), PrinterFailureDetails());
  } else if (printed && listReport.line != 0) {
    ShowErrorBoxDetails("The list changed while printing.",
                        {ListLine(source->path), "Line " + std::to_string(listReport.line) + ": " +
                                                     Utf8ToCp437(listReport.reason, '?')});
  } else if (printed) {
    std::string sent = SentText(progress.sent, progress.total, stopped,
                                Utf8ToCp437(report.name.empty() ? PrinterDestinationName() : report.name, '?'));
    // Cut values stay on the screen until seen: the labels may need a look.
    if (cuts.count != 0) {
      ShowNoticeBox(sent, CutText(cuts));
    } else {
      ShowNote(sent);
    }
  }
}
