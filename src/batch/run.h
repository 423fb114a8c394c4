// The batch tool's runs: where a row of labels goes (the printer channel,
// the text preview or the pages), the rows of a run filled from the label or
// from a list, and the page runs.
#pragma once

#include <cstdio>
#include <string>

#include "batch/options.h"
#include "pages/pages.h"
#include "printing/labelprint.h"
#include "printing/listmerge.h"

// Sends a row to the printer, or adds it to the preview; false once the
// output failed or the preview has its rows.
struct RowSink {
  const Options& options;
  bool styled = false;
  long long rowsShown = 0;
  std::string text;
  int writeError = 0;  // errno of the preview's failed write
  bool Take(PrintRun& run);
  // The preview has shown the rows it was to show: no failure.
  bool Enough() const { return options.preview && rowsShown == options.rows; }
};

// Prints (or previews) the run, with the records of list when it is set.
// Returns false when the output failed; report gets what reading the list
// found, checked against what the first reading (checked) found, and rows
// the merge rows' state (the values cut among them).
bool PrintRows(PrintRun& run, RowSink& sink, MergeRows& rows, FILE* list, const MergeListReport& checked,
               MergeListReport& report, FILE* ledger);

// With --follow and pages, each job is a PDF job of its own (see PrintPages):
// the page options, the label the run is made from.
extern const PageOptions* FollowPages;
extern LabelDefinitionRecord PageLabel;
bool StartFollowPages();
void EndFollowPages(bool taken);

// Prints the run as pages (see pages.h): to -o's file or files, standard
// output, or the printer destination as one PDF job. Returns the exit code.
int PrintPages(PageOptions& pageOptions, RowSink& sink, FILE* list, FILE* ledger,
               const MergeListReport& checked, MergeListReport& report, bool haveOutput,
               const std::string& output);
