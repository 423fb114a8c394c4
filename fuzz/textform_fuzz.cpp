// The text form of the settings records on arbitrary input, two ways:
// - the input as a record image, its values put within the loader's limits:
//   the record's text reads back to the same bytes, and that record's text is
//   the same text again;
// - the input as text: a text that reads is a record the loader accepts, and
//   that record round trips as above.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "settings/textform.h"
#include "settings/settings.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "text form invariant broken: %s\n", what);
    std::abort();
  }
}

void CheckLabel(const LabelDefinitionRecord& label) {
  Check(LabelImageUsable(label), "an accepted label");
  std::string text = LabelText(label);
  TextFormResult read = ReadTextForm(text);
  if (!read.ok) fprintf(stderr, "line %d: %s\n%s", read.line, read.reason.c_str(), text.c_str());
  Check(read.ok && read.kind == TextFormKind::Label, "a label's text reads");
  Check(std::memcmp(&read.label, &label, sizeof label) == 0, "label to text to label is exact");
  Check(LabelText(read.label) == text, "text to label to text is exact");
}

void CheckPrinter(const PrinterCodesRecord& codes) {
  Check(PrinterImageUsable(codes), "an accepted printer definition");
  std::string text = PrinterText(codes);
  TextFormResult read = ReadTextForm(text);
  Check(read.ok && read.kind == TextFormKind::Printer, "a printer definition's text reads");
  Check(std::memcmp(&read.codes, &codes, sizeof codes) == 0, "codes to text to codes is exact");
  Check(PrinterText(read.codes) == text, "text to codes to text is exact");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LabelDefinitionRecord label{};
  std::memcpy(&label, data, std::min(size, sizeof label));
  label.LabelCount = uint16_t(label.LabelCount % (LabelCountMax + 1));
  label.LabelHeight = uint8_t(1 + label.LabelHeight % LabelLineCount);
  label.LabelWidth = uint8_t(1 + label.LabelWidth % LabelLineMax);
  label.LabelsPerLine = uint8_t(label.LabelsPerLine % (LabelsPerLineMax + 1));
  label.LabelSpacing = uint8_t(label.LabelSpacing % (LabelSpacingMax + 1));
  label.LeftMargin = uint8_t(label.LeftMargin % (LeftMarginMax + 1));
  label.SequenceWidth = int8_t(uint8_t(label.SequenceWidth) % (2 * SequenceWidthMax + 1) - SequenceWidthMax);
  for (LabelLineRec& line : label.LabelLines) line.length = uint8_t(line.length % (LabelLineMax + 1));
  CheckLabel(label);

  PrinterCodesRecord codes{};
  std::memcpy(&codes, data, std::min(size, sizeof codes));
  for (PrinterCodeRec& entry : codes.entry) entry.CodeLength = uint8_t(entry.CodeLength % (PrinterCodeMax + 1));
  CheckPrinter(codes);

  TextFormResult read = ReadTextForm(std::string_view(reinterpret_cast<const char*>(data), size));
  if (read.ok && read.kind == TextFormKind::Label) CheckLabel(read.label);
  if (read.ok && read.kind == TextFormKind::Printer) CheckPrinter(read.codes);
  if (!read.ok) Check(read.line >= 1 && !read.reason.empty(), "a refused text names a line and why");
  return 0;
}
