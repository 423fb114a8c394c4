// Label printing (see labelprint.h). Lines and columns are 1-based; the cell
// step follows the fixed order: sequence number, attribute changes in test
// order, reset code, character.
#include "printing/labelprint.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>

#include "printing/channel.h"
#include "toolkit/errorbox.h"
#include "toolkit/scoped.h"
#include "toolkit/screen.h"

PrintWriteProc PrintWriteHook = PrinterWrite;
PrintWriteProc PrintWriteLineHook = PrinterWriteLine;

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

// The progress window: black on light grey.
constexpr uint8_t ProgressAttr = 0x70;

std::string_view CodeText(const PrinterCodesRecord& codes, PrinterCodeEntry entry) {
  const PrinterCodeRec& code = codes.entry[entry];
  return {reinterpret_cast<const char*>(code.code),
          std::min<size_t>(code.CodeLength, PrinterCodeMax)};
}

void CellStep(PrintRun& run, const LabelDefinitionRecord& label, const PrinterCodesRecord& codes,
              const LabelLineRec& line, int length, int lineNumber, int column) {
  // The marker test looks at the stored byte, also past the line's length.
  if (line.chars[column - 1] == SequenceMarker) {
    PrintWriteHook(SequenceText(run.NextSequence, label.SequenceWidth));
    run.NextSequence = int32_t(uint32_t(run.NextSequence) + 1u);
    run.SkipCount = uint8_t(run.SkipCount + std::abs(int(label.SequenceWidth)));
  }
  // A width above 70 (only a hand-made file holds one) would stride past the
  // attribute array; such cells print without attributes.
  int index = CellIndex(label, lineNumber, column);
  uint8_t attrs = index <= CellAttrCount ? label.CellAttrs[index - 1] : 0;
  for (int i = 0; i < SwitchableAttrCount; ++i) {
    bool on = (attrs & SwitchOrder[i].bit) != 0;
    if (on != run.AttrState[i]) {
      run.AttrState[i] = on;
      PrintWriteHook(CodeText(codes, on ? SwitchOrder[i].on : SwitchOrder[i].off));
    }
  }
  if (attrs & PrintAttr::Reset) PrintWriteHook(CodeText(codes, ResetPrinter));
  if (run.SkipCount > 0) {
    --run.SkipCount;
  } else if (column <= length) {
    PrintWriteHook(std::string_view(reinterpret_cast<const char*>(&line.chars[column - 1]), 1));
  }
}

}  // namespace

PrintRun StartPrintRun(const LabelDefinitionRecord& label) {
  PrintRun run;
  run.NextSequence = label.SequenceStart;
  return run;
}

bool PrintRowDue(const PrintRun& run, const LabelDefinitionRecord& label) {
  return run.LabelNumber <= label.LabelCount && !run.PrintAborted;
}

std::string SequenceText(int32_t value, int8_t width) {
  std::string text = std::to_string(value);
  size_t wanted = size_t(std::abs(int(width)));
  if (text.size() < wanted) text.insert(0, wanted - text.size(), width < 0 ? '0' : ' ');
  if (text.size() > 10) text.resize(10);
  return text;
}

std::string ProgressText(uint32_t labelNumber) {
  char number[16];
  std::snprintf(number, sizeof number, "%4u", unsigned(labelNumber));
  return std::string("Printing label #") + number + ". Hit ESC to abort.";
}

void PrintLabelRow(PrintRun& run, const LabelDefinitionRecord& label,
                   const PrinterCodesRecord& codes) {
  // Guards against loaded values outside the form's ranges (see labelprint.h).
  int height = std::min<int>(label.LabelHeight, LabelLineCount);
  int width = std::min<int>(label.LabelWidth, LabelLineMax);
  uint32_t perLine = std::max<uint32_t>(label.LabelsPerLine, 1);
  uint32_t count = label.LabelCount;
  uint32_t across = count - run.LabelNumber >= perLine ? perLine : count - run.LabelNumber + 1;
  std::string margin(label.LeftMargin, ' ');

  for (int n = 1; n <= height; ++n) {
    const LabelLineRec& line = label.LabelLines[n - 1];
    int length = std::min<int>(line.length, LabelLineMax);
    uint8_t trailing = uint8_t(label.LabelWidth - length);
    if (!margin.empty()) PrintWriteHook(margin);
    for (uint32_t copy = 0; copy < across; ++copy) {
      for (int k = 1; k <= width; ++k) CellStep(run, label, codes, line, length, n, k);
    }
    PrintWriteLineHook(std::string(trailing, ' '));
  }
  for (int i = 0; i < label.LabelSpacing; ++i) PrintWriteLineHook({});
  run.LabelNumber += perLine;
}

bool PrintAllLabels(const LabelDefinitionRecord& label, const PrinterCodesRecord& codes) {
  ResetPrinterFailure();
  PrintRun run = StartPrintRun(label);
  while (PrintRowDue(run, label) && !PrinterChannel.PrinterFailed) {
    PrintLabelRow(run, label, codes);
    PrinterFlush();
  }
  EndPrinterRun();
  return !PrinterChannel.PrinterFailed;
}

void PrintLabels() {
  ResetPrinterFailure();
  PrintRun run = StartPrintRun(LabelDefinition);
  bool printed = false;
  {
    Scoped shadows(WindowShadows, true);
    WindowRec* window = nullptr;
    if (WindowOpen(window, 19, 11, 60, 13, true, true, false, ProgressAttr, ProgressAttr,
                   ProgressAttr, "")) {
      if (WindowShow(window)) {
        printed = true;
        while (PrintRowDue(run, LabelDefinition)) {
          PutStringInWindow(ProgressText(run.LabelNumber), 1, 1, ProgressAttr);
          PrintLabelRow(run, LabelDefinition, PrinterCodes);
          // A failure is found by the end of the row; nothing after it would
          // reach the printer, so the run stops there rather than count on.
          PrinterFlush();
          if (PrinterChannel.PrinterFailed) break;
          if (KeyReady()) run.PrintAborted = KeyWait() == Key::Esc;
        }
        EndPrinterRun();
        WindowHideTop();
      }
      WindowFree(window);
    }
  }
  if (printed && PrinterChannel.PrinterFailed) ShowErrorBox(PrinterFailureText());
}
