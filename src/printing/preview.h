// The preview of a print run: what the printer puts on paper, drawn from the
// very bytes a print sends (a traced run, labelprint.h) with the control codes
// left out. One walk over a traced row serves both the batch tool's text
// preview and the preview window of Define Label, so the two cannot disagree.
//
// Lines and columns of the paper are 0-based here. A row of labels is its
// lines and its spacing lines; every row of a job has as many.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "printing/labelprint.h"

// Walks a traced row as the paper shows it: cell(byte, mark) for every printed
// character (or cell(byte, mark, i), i its place in bytes), lineEnd() at every
// line end. Control codes and carriage returns put nothing on paper and are
// left out.
template <class CellFn, class LineEndFn>
void WalkPreviewRow(std::string_view bytes, const uint16_t* marks, CellFn&& cell,
                    LineEndFn&& lineEnd) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (marks[i] == PrintMarkCode) continue;
    uint8_t byte = uint8_t(bytes[i]);
    if (byte == '\r') continue;
    if (byte == '\n') {
      lineEnd();
    } else if constexpr (std::is_invocable_v<CellFn, uint8_t, uint16_t, size_t>) {
      cell(byte, marks[i], i);
    } else {
      cell(byte, marks[i]);
    }
  }
}

// The preview of a traced row (bytes and their marks) as text: code page 437
// as UTF-8, one '\n' per line end. styled: the attributes drawn with terminal
// styles.
void AppendPreview(std::string& out, std::string_view bytes, const uint16_t* marks, bool styled);
// The lines that explain the styles of a styled preview.
std::string PreviewLegend();

// The screen attribute a mark shows with in the preview window: on a colour
// screen bright for emphasis and double wide, a colour for the other
// attributes, reversed for a reset; on a monochrome one (mono) bold, underline
// (underline, italics) and reverse (user attributes, reset).
uint8_t PreviewCellAttr(uint16_t mark, bool mono);

struct PreviewCell {
  uint8_t ch = ' ';
  uint16_t mark = 0;
  bool operator==(const PreviewCell&) const = default;
};
using PreviewLine = std::vector<PreviewCell>;

// Where the run stands before a row of labels: all that a row's bytes depend on.
struct PreviewRowStart {
  uint32_t LabelNumber = 1;
  int32_t NextSequence = 0;
  uint8_t SkipCount = 0;
  uint8_t AttrState = 0;
};

// A print run as a document of paper lines, built a row of labels at a time
// when a line of it is asked for, so a job of any length opens at once.
struct PreviewDocument {
  PrintRun run;
  uint32_t rows = 0;         // rows of labels in the job
  uint32_t linesPerRow = 0;  // the label's lines and the spacing lines
  std::vector<PreviewRowStart> starts;  // starts[r]: the run before row r, as far as known
  std::map<uint32_t, std::vector<PreviewLine>> built;  // rows built lately
};

// label and codes must stay unchanged and in place while the document is used.
void StartPreview(PreviewDocument& document, const LabelDefinitionRecord& label,
                  const PrinterCodesRecord& codes);
uint64_t PreviewLineCount(const PreviewDocument& document);
// Paper line `line` (below PreviewLineCount). Valid until the next call.
const PreviewLine& PreviewLineAt(PreviewDocument& document, uint64_t line);

// The help topic of the preview window.
constexpr uint16_t PreviewHelpTopic = 46;

// Shift-F4 of Define Label: shows what printing LabelDefinition with
// PrinterCodes would put on paper, in a window over the screen, until Esc.
// PgUp, PgDn and the arrows move over the paper, Home and End go to its start
// and end; F1 calls EntryHelpHook with PreviewHelpTopic. legend, when not
// empty, is shown on a line of its own above the status line.
void PreviewLabels(const PreviewLine& legend = {});
