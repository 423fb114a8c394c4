// kestrova-print: prints a label file with a printer definition, for scripts.
//
//   kestrova-print [OPTIONS] LABEL.LBL [PRINTER.PRN]
//
// A list (--merge) is read twice: once to refuse a bad file before anything
// is printed, then again to print as it is read, so memory stays flat for any
// length of list. A list on standard input is kept in a nameless temporary
// file while it is checked. With --follow the list is read once, as it comes,
// and each record printed as soon as its line is complete.
//
// Files are loaded by the program's own loader (whole record or nothing,
// unsafe records refused) and printed by the program's own byte-stream
// generation, so the output is the same bytes F4 would send. Exit codes: 0
// printed, 1 a file could not be loaded or the output failed (one line on
// standard error), 2 usage error.
//
// The tool's parts: options (the command line and its plan), inputs (the
// files and the list), run (where rows go, page runs), follow (--follow),
// convert (the text form) and report (its messages). Here: the -o file and
// the run from plan to exit status.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/convert.h"
#include "batch/follow.h"
#include "batch/inputs.h"
#include "batch/options.h"
#include "batch/queue.h"
#include "batch/report.h"
#include "batch/run.h"
#include "platform/files.h"
#include "platform/ioresult.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "printing/channel.h"
#include "printing/labelprint.h"
#include "printing/preview.h"
#include "settings/settings.h"

namespace {

// -o FILE: a whole run goes to a replacement of FILE (see files.h), put in
// its place only when the run is whole, so a run that stops leaves the old
// file whole. What is no regular file (a device, a FIFO) is written as it is,
// and so is FILE with --follow, whose records go out one at a time. Returns
// 0 or the errno of a file that may not be replaced (a read-only file).
FileReplacement OutputReplacement;

int UseOutputFile(const std::string& output, bool follow) {
  int error = follow ? EINVAL : ReplacementOpen(output, OutputReplacement);
  if (error == EINVAL) {
    PrinterUsePath(output, PrinterPathMode::Replace);
    return 0;
  }
  if (error == 0) PrinterUseDescriptor(OutputReplacement.fd, output);
  return error;
}

// The end of the run: the temporary file renamed into place when whole, else
// removed. Returns 0 or the errno of the failed step.
int FinishOutputFile(bool whole) {
  if (OutputReplacement.fd < 0) return 0;
  int error = 0;
  if (whole) {
    error = ReplacementCommit(OutputReplacement);
    TakePendingIoError();
  } else {
    ReplacementAbandon(OutputReplacement);
  }
  return error;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output must not turn into the list's temporary file.
  StandardInputClosed = (HoldClosedStandardDescriptors() & 1) != 0;
  Plan plan;
  if (int code = MakePlan(argc, argv, plan); code != GoOn) return code;
  if (!plan.textInput.empty()) {
    return ConvertTextForm(plan.toText, plan.textInput, plan.haveOutput, plan.output);
  }
  const Options& options = plan.options;
  const bool haveOutput = plan.haveOutput;
  const std::string& output = plan.output;
  PageOptions& pageOptions = plan.pageOptions;

  IgnoreFileSizeSignal();
  InstallCriticalErrorHandler();
  ResetSettings();
  std::vector<Input> inputs;
  ListSource source;
  if (int code = LoadInputs(plan, inputs); code != GoOn) return code;
  if (int code = OpenList(plan, inputs, source); code != GoOn) return code;
  if (int code = RefuseEmptyRun(plan, source); code != GoOn) return code;
  if (int code = RefuseOutputOntoInput(plan, inputs, source); code != GoOn) return code;
  if (!options.queue.empty()) {
    // The queue's own PPD may keep the printer further from the page's edges.
    std::string media =
        QueueJobMedia(options.queue, pageOptions.stock, PageRunLabel(LabelDefinition, pageOptions.stock));
    PrinterUseProgram(QueueCommand(options.queue, media));
  }
  FILE* list = source.list;
  MergeListReport report;
  MergeRows rows;

  if (options.pages) {
    // A page file per page: each name is held against the inputs as -o is.
    pageOptions.nameFault = [&inputs](const std::string& name) {
      const Input* input = InputWrittenOver(inputs, name, -1);
      return input ? "cannot write " + name + ": it is also the " + input->role + " " + input->name
                   : std::string();
    };
  }
  BatchSink out;
  ChooseSink(plan, out);
  if (options.preview) {
    PrintRun run;
    BeginRun(out, run, options);
    if (options.follow) return FollowList(source.followFd, source.name, out, run, options, false);
    bool shown = PrintRows(run, out, rows, list, options.header, source.checked, report, source.ledger);
    if (shown && report.line == 0 && out.preview.styled) {
      std::fputs(PreviewLegend().c_str(), stdout);
      // What the marked blocks become on pages, so codes are seen before labels are spent.
      if (PageLabelHasCodes(LabelDefinition)) {
        std::fputs(CodeLegend(options.userA, options.userB).c_str(), stdout);
      }
    }
    if (std::fflush(stdout) != 0 && shown) {
      shown = false;
      out.preview.writeError = errno;
    }
    if (list) std::fclose(list);
    TellUnmapped(report.unmapped);
    ReportCutValues(rows.cuts);
    // A reader that has seen enough (less, head) is no failure of a preview.
    if (!shown && out.preview.writeError == EPIPE) return 0;
    if (!shown) {
      Complain(std::string("cannot write standard output: ") + std::strerror(out.preview.writeError));
      return 1;
    }
    if (report.line != 0) {
      ReportListFault(source.name, report);
      return 1;
    }
    return 0;
  }

  if (options.pages && options.follow) {
    PrinterJobKeepsOutput = true;
    PrinterWholeRuns(true);  // each record's PDF in turn, never one after another
    OpenPrinterChannel();
    PrintRun run;
    BeginRun(out, run, options);
    return FollowList(source.followFd, source.name, out, run, options, false);
  }
  if (options.pages) {
    int code = PrintPages(plan, out, list, source.ledger, source.checked, report);
    if (report.line != 0) ReportListFault(source.name, report);
    return code;
  }
  if (!haveOutput) {
    PrinterJobKeepsOutput = true;
  } else if (output == "-") {
    std::fflush(stdout);
    PrinterUseDescriptor(STDOUT_FILENO, "standard output");
  } else if (int refused = UseOutputFile(output, options.follow)) {
    Complain("cannot write " + Shown(output) + ": " + FileFailureText(refused));
    return 1;
  }
  // Interrupted mid-run: the job command goes too, rather than print half a job.
  OpenPrinterChannel();
  if (options.follow) {
    PrintRun run;
    BeginRun(out, run, options);
    return FollowList(source.followFd, source.name, out, run, options, haveOutput);
  }
  OnTerminationSignal(PrinterKillJob);
  bool printed;
  if (list) {
    ResetPrinterFailure();
    PrintRun run;
    BeginRun(out, run, options);
    printed = PrintRows(run, out, rows, list, options.header, source.checked, report, source.ledger);
    if (report.line != 0) {
      // The list changed under the run: nothing more goes out, and a job
      // command is killed rather than print a run cut short.
      PrinterChannel.gathered.clear();
      PrinterKillJob();
    }
    EndPrinterRun();
    printed = printed && !PrinterChannel.PrinterFailed;
    std::fclose(list);
    TellUnmapped(report.unmapped);
    ReportCutValues(rows.cuts);
  } else {
    printed = PrintAllLabels(LabelDefinition, PrinterCodes, uint32_t(options.copies),
                             options.sameNumber);
  }
  std::string destination = Shown(PrinterDestinationName());
  PrinterClose();
  int kept = FinishOutputFile(printed && report.line == 0);
  RestoreCriticalErrorHandler();
  if (report.line != 0) {
    ReportListFault(source.name, report);
    return 1;
  }
  if (kept != 0) {
    Complain("cannot write " + destination + ": " + FileFailureText(kept));
    return 1;
  }
  if (!printed && haveOutput && PrinterChannel.failure == EPIPE) return EndByBrokenPipe();
  if (!printed) {
    Complain(OutputFailureText(haveOutput, destination));
    return 1;
  }
  return 0;
}
