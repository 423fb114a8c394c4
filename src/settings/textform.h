// The text form of label and printer files: a readable, diff-friendly
// description of a LabelDefinitionRecord or a PrinterCodesRecord, and the
// reader that builds the record back from it.
//
// A label's text names the form's values as the Define Label form does, gives
// each label line as a quoted string (code page 437 shown as UTF-8; \1-\9 the
// merge fields, \N the sequence marker, \xNN any other control byte, \\ and
// \"), and below each line its attribute runs by name and columns
// ("Underline 1-4"). A printer's text gives each code by its Printer Setup
// label as decimal bytes.
//
// The text carries every byte of the record, also those the screens never
// show: bytes stored past a line's length ("past"), lines past the label's
// height, attribute bytes past the label's cells ("cells", by element number
// 1-980) and code bytes past a code's length. So a record becomes text and
// back byte for byte, and the text of a record becomes the same text again.
// The reader applies the loader's limits (LabelImageUsable, PrinterImageUsable):
// whatever it builds, the program loads.
#pragma once

#include <string>
#include <string_view>

#include "settings/settings.h"

// The text of a record, lines ended by "\n".
std::string LabelText(const LabelDefinitionRecord& label);
std::string PrinterText(const PrinterCodesRecord& codes);

enum class TextFormKind { Label, Printer };

// What reading a text gave: the record of its kind, or the 1-based line of
// the first fault and why.
struct TextFormResult {
  bool ok = false;
  TextFormKind kind = TextFormKind::Label;
  LabelDefinitionRecord label{};
  PrinterCodesRecord codes{};
  int line = 0;
  std::string reason;
};

// Reads a text. Its first statement ("label definition" or "printer
// definition") says the kind. Blank lines and lines starting with "#" are
// skipped; a value left out keeps its default (ResetSettings' values, empty
// lines, no attributes, empty codes).
TextFormResult ReadTextForm(std::string_view text);
