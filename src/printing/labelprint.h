// Label printing: the byte stream that prints a label definition, and the
// interactive run with its progress window.
//
// The stream is built a row of labels at a time by PrintLabelRow, which needs
// no screen, so the full-screen program and the batch tool share it. Every
// piece (a run of margin blanks, one code string, one sequence number, one
// label character, a line end with its trailing blanks) is one call of
// PrintWriteHook or PrintWriteLineHook, which are the channel's writes unless a
// test or a tool puts others in.
//
// Values a loaded record may hold outside the form's ranges never make printing
// read past the record: lines beyond 14, columns beyond 70 and line lengths
// beyond 70 are not read, and LabelsPerLine 0 prints one label across.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings.h"

using PrintWriteProc = void (*)(std::string_view text);
extern PrintWriteProc PrintWriteHook;      // default PrinterWrite
extern PrintWriteProc PrintWriteLineHook;  // default PrinterWriteLine

constexpr int SwitchableAttrCount = 7;

// The state of one print run.
struct PrintRun {
  // 32 bits rather than 16 so that a count near 65535 ends instead of wrapping.
  uint32_t LabelNumber = 1;  // first label of the row being printed
  int32_t NextSequence = 0;  // what the next SequenceMarker becomes
  uint8_t SkipCount = 0;     // label characters still left out for a number
  bool AttrState[SwitchableAttrCount] = {};  // in the cells' test order
  bool PrintAborted = false;
};

PrintRun StartPrintRun(const LabelDefinitionRecord& label);
// Whether another row of labels is to be printed.
bool PrintRowDue(const PrintRun& run, const LabelDefinitionRecord& label);
// Sends one row of labels (its lines and its spacing lines) and moves
// LabelNumber on to the next row.
void PrintLabelRow(PrintRun& run, const LabelDefinitionRecord& label,
                   const PrinterCodesRecord& codes);
// The sequence number text for a value and SequenceWidth, at most 10 characters.
std::string SequenceText(int32_t value, int8_t width);
// "Printing label #" + the number in 4 columns + ". Hit ESC to abort."
std::string ProgressText(uint32_t labelNumber);

// Prints every label of label and codes through the channel without a screen,
// as one run. Returns false when the output failed (the channel says why).
bool PrintAllLabels(const LabelDefinitionRecord& label, const PrinterCodesRecord& codes);

// F4 of Define Label: prints LabelDefinition with PrinterCodes, showing the
// progress window; Esc, looked for once per row, stops after that row. A run
// whose output failed stops and is reported in the error box.
void PrintLabels();
