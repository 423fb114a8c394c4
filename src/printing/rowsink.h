// Row sinks: where the rows of a print run go.
//
// Every way of printing (F4, Shift-F4, the batch tool, its --follow) hands
// the rows of its run to a sink: a table of operations over the sink's own
// record, as the platform's backends are a table of operations. There are
// three: the printer channel (a row's bytes as they are), the text preview
// (what the paper shows, as text) and the page renderer (pages/pages.h).
//
// A sink makes the run itself, since what each needs of it differs: the
// preview and the pages trace every byte, and the pages print from their own
// form of the label (one label across on a sheet).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "printing/labelprint.h"

struct RowSinkOps {
  // Makes run from label and codes (both stay in place until the run ends),
  // each label printed `copies` times (see SetPrintCopies). False when the
  // sink cannot take the run; what went wrong is in its record.
  bool (*begin)(void* self, PrintRun& run, const LabelDefinitionRecord& label,
                const PrinterCodesRecord& codes, uint32_t copies, bool sameNumber);
  // Takes a row: its bytes and, for a traced run, their marks and the
  // characters of its stand-ins (PrintRun::wides). False once the output
  // failed or the sink wants no more rows.
  bool (*take)(void* self, std::string_view bytes, const uint16_t* marks, std::span<const PrintWide> wides);
  // Whether the rows taken so far end a page: a run is stopped only there.
  // Null for a sink without pages.
  bool (*pageEnded)(void* self);
  // Ends the run: with keep what the rows made is finished and put in place,
  // else it is dropped. False when that failed. Null when there is nothing
  // to end.
  bool (*end)(void* self, bool keep);
};

struct RowSink {
  const RowSinkOps* ops = nullptr;
  void* self = nullptr;
};

bool SinkBegin(const RowSink& sink, PrintRun& run, const LabelDefinitionRecord& label,
               const PrinterCodesRecord& codes, uint32_t copies = 1, bool sameNumber = false);
// Builds the run's next row and hands it to the sink; the result is take's.
bool SinkRow(const RowSink& sink, PrintRun& run);
bool SinkPageEnded(const RowSink& sink);
bool SinkEnd(const RowSink& sink, bool keep);

// The printer channel (channel.h): a row fails with the channel. The
// destination's job is the caller's to end (EndPrinterRun), after the sink.
RowSink PrinterSink();

// The text preview (preview.h): each row as AppendPreview makes it, handed
// to write (0 or the errno of the failed write). After `rows` rows (-1: no
// limit) the sink takes no more: full is set, and that is no failure.
struct PreviewSinkRec {
  bool styled = false;
  long long rows = -1;
  int (*write)(std::string_view text) = nullptr;
  long long shown = 0;
  bool full = false;
  int writeError = 0;
  std::string text;  // the row's text, kept for the next
};
RowSink PreviewSink(PreviewSinkRec& preview);
