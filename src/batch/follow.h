// The batch tool's --follow: a list read once, as it comes, each record
// printed (or previewed) as soon as its line is complete, until the end of
// input or a signal that ends the run after the label being printed.
#pragma once

#include <string>

#include "batch/run.h"

// The follow run of the list on descriptor fd (named name in messages) into
// out's sink, with run begun in it (BeginRun). Records that have arrived together fill the
// rows of labels side by side; a job ends with each full row, and before the
// tool waits for more input the row being filled goes out as far as it is
// filled. Returns the exit code; a run ended by a signal ends the tool by it.
int FollowList(int fd, const std::string& name, BatchSink& out, PrintRun& run,
               const Options& options, bool haveOutput);
