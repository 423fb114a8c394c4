// The batch tool's runs: the sink the options choose (the printer channel,
// the text preview or the pages, printing/rowsink.h), the rows of a run
// filled from the label or from a list, and the page runs.
#pragma once

#include <cstdio>
#include <string>

#include "batch/options.h"
#include "pages/pages.h"
#include "printing/labelprint.h"
#include "printing/listmerge.h"
#include "printing/rowsink.h"

// The sink of a run, with the records of the preview's and the pages' sinks
// (only the chosen one's is used). It must stay in place for the run.
struct BatchSink {
  RowSink sink;
  PreviewSinkRec preview;
  PageSinkRec pages;
  bool pagesToStdout = false;  // a PDF written to standard output
};

// Points out.sink at the sink plan's options choose: the preview to standard
// output (styled where it shows colours and NO_COLOR is not set), the pages
// (to -o's file or files, standard output or the printer channel) or the
// printer channel.
void ChooseSink(const Plan& plan, BatchSink& out);
// Makes run in out's sink from the label, the printer codes and the copies.
bool BeginRun(BatchSink& out, PrintRun& run, const Options& options);
// The preview wanted no more rows: its rows are shown, which is no failure.
inline bool PreviewFull(const BatchSink& out) { return out.preview.full; }

// Prints (or previews) the run, with the records of list when it is set.
// Returns false when the output failed; report gets what reading the list
// found, checked against what the first reading (checked) found, and rows
// the merge rows' state (the values cut among them).
bool PrintRows(PrintRun& run, BatchSink& out, MergeRows& rows, FILE* list, bool header,
               const MergeListReport& checked, MergeListReport& report, FILE* ledger);

// A face drawn in a stand-in is said once, with the package that has it.
void TellPageFontNote();

// Prints the run as pages (see pages.h): to -o's file or files, standard
// output, or the printer destination as one PDF job. Returns the exit code.
int PrintPages(const Plan& plan, BatchSink& out, FILE* list, FILE* ledger,
               const MergeListReport& checked, MergeListReport& report);
