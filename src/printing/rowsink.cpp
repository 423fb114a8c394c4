// Row sinks (see rowsink.h): the printer channel's and the text preview's.
#include "printing/rowsink.h"

#include "printing/channel.h"
#include "printing/preview.h"

// Only begin is called unchecked; pageEnded and end may be null, so every sink's ops table must
// supply begin.
bool SinkBegin(const RowSink& sink, PrintRun& run, const LabelDefinitionRecord& label,
               const PrinterCodesRecord& codes, uint32_t copies, bool sameNumber) {
  return sink.ops->begin(sink.self, run, label, codes, copies, sameNumber);
}

bool SinkRow(const RowSink& sink, PrintRun& run) {
  std::string_view row = BuildLabelRow(run);
  return sink.ops->take(sink.self, row, run.tracing ? run.marks.data() : nullptr, run.wides);
}

bool SinkPageEnded(const RowSink& sink) {
  // A sink without pageEnded counts every row as a page end, so its run may stop after any row.
  return !sink.ops->pageEnded || sink.ops->pageEnded(sink.self);
}

bool SinkEnd(const RowSink& sink, bool keep) {
  // A sink with nothing to end reports success.
  return !sink.ops->end || sink.ops->end(sink.self, keep);
}

namespace {

bool BeginPrinted(void*, PrintRun& run, const LabelDefinitionRecord& label,
                  const PrinterCodesRecord& codes, uint32_t copies, bool sameNumber) {
  // Overwrites whatever run held with a fresh untraced run; self is unused.
  run = StartPrintRun(label, codes, copies, sameNumber);
  return true;
}

bool TakePrinted(void*, std::string_view bytes, const uint16_t*, std::span<const PrintWide>) {
  PrinterWrite(bytes);
  // The row succeeds only while the channel's failure flag stays clear after the write.
  return !PrinterChannel.PrinterFailed;
}

constexpr RowSinkOps PrinterOps = {BeginPrinted, TakePrinted, nullptr, nullptr};

bool BeginPreview(void* self, PrintRun& run, const LabelDefinitionRecord& label,
                  const PrinterCodesRecord& codes, uint32_t copies, bool sameNumber) {
  BeginPrinted(self, run, label, codes, copies, sameNumber);
  // Tracing is what gives SinkRow the marks it passes to take.
  TracePrintRun(run);
  return true;
}

// The preview shows what the character printer prints: "?" for the characters
// code page 437 lacks, as on its paper.
bool TakePreview(void* self, std::string_view bytes, const uint16_t* marks, std::span<const PrintWide>) {
  PreviewSinkRec& preview = *static_cast<PreviewSinkRec*>(self);
  // A negative limit never fills. With rows 3, the fourth row sets full and returns false without
  // writing.
  if (preview.rows >= 0 && preview.shown >= preview.rows) {
    preview.full = true;
    return false;
  }
  ++preview.shown;
  // Cleared because AppendPreview appends to it.
  preview.text.clear();
  AppendPreview(preview.text, bytes, marks, preview.styled);
  preview.writeError = preview.write(preview.text);
  return preview.writeError == 0;
}

constexpr RowSinkOps PreviewOps = {BeginPreview, TakePreview, nullptr, nullptr};

}  // namespace

RowSink PrinterSink() { return {&PrinterOps, nullptr}; }

// The sink keeps the record's address, so the record must outlive every use of the sink.
RowSink PreviewSink(PreviewSinkRec& preview) { return {&PreviewOps, &preview}; }
