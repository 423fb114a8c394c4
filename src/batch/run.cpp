// The batch tool's runs (see run.h).
#include "batch/run.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "batch/report.h"
#include "platform/files.h"
#include "platform/ioresult.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "printing/channel.h"
#include "printing/preview.h"

namespace {

// Standard output's first failed write, kept: the preview and a PDF there
// stop at it.
int StdoutError = 0;

int WriteStdout(std::string_view text) {
  if (StdoutError == 0 && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    StdoutError = errno ? errno : EIO;
  }
  return StdoutError;
}

int PdfToStdout(const unsigned char* data, size_t size) {
  return WriteStdout(std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace

void ChooseSink(const Plan& plan, BatchSink& out) {
  const Options& options = plan.options;
  if (options.preview) {
    const char* noColor = std::getenv("NO_COLOR");
    out.preview.styled = (!noColor || !*noColor) && TerminalShowsColours(STDOUT_FILENO);
    out.preview.rows = options.rows;
    out.preview.write = WriteStdout;
    out.sink = PreviewSink(out.preview);
  } else if (options.pages) {
    out.pages.options = plan.pageOptions;
    bool toFile = plan.haveOutput && plan.output != "-";
    out.pagesToStdout = plan.haveOutput && !toFile;
    out.pages.write = toFile ? nullptr : out.pagesToStdout ? PdfToStdout : PageWriteToPrinter;
    out.pages.path = toFile ? plan.output : out.pagesToStdout ? "standard output" : "";
    out.sink = PageSink(out.pages);
  } else {
    out.sink = PrinterSink();
  }
}

bool BeginRun(BatchSink& out, PrintRun& run, const Options& options) {
  return SinkBegin(out.sink, run, LabelDefinition, PrinterCodes, uint32_t(options.copies),
                   options.sameNumber);
}

bool PrintRows(PrintRun& run, BatchSink& out, MergeRows& rows, FILE* list, bool header,
               const MergeListReport& checked, MergeListReport& report, FILE* ledger) {
  if (!list) {
    while (PrintRowDue(run)) {
      if (!SinkRow(out.sink, run)) return PreviewFull(out);
    }
    return true;
  }
  return FillRowsFromList(rows, run, list, header, checked, report, ledger,
                          [&out](PrintRun& filled) { return SinkRow(out.sink, filled); }) ||
         PreviewFull(out);
}

void TellPageFontNote() {
  std::string note = PageFontNote();
  if (!note.empty()) Complain(note);
}

int PrintPages(const Plan& plan, BatchSink& out, FILE* list, FILE* ledger,
               const MergeListReport& checked, MergeListReport& report) {
  const Options& options = plan.options;
  bool toPrinter = !plan.haveOutput;
  bool toFile = !toPrinter && !out.pagesToStdout;
  // Files that are replaced whole once the run is (a PDF into a device or a
  // FIFO goes out as it is made).
  std::string resolved;
  bool special = true;
  bool wholeFiles = toFile && ResolveOutputPath(plan.output, resolved, special) == 0 && !special;
  // Ended by a signal: no job prints half the pages, no temporary file stays.
  OnTerminationSignal(PrinterKillJob);
  if (toPrinter) {
    PrinterJobKeepsOutput = true;
    PrinterWholeRuns(true);  // a file destination holds the PDF alone
    OpenPrinterChannel();
    ResetPrinterFailure();
  }
  MergeRows rows;
  // A code that cannot be drawn stops the run before anything is written.
  // Page files are put in place only once the run is whole, so there it is
  // found as the codes are drawn, each encoded once; a PDF that goes out as
  // it is made has its codes encoded and placed in a pass of their own first.
  if (wholeFiles && list) {
    out.pages.options.nameLabel = [&rows](uint64_t, int slot) { return PageRecordName(rows.slotLines, slot); };
  }
  if (!wholeFiles && PageLabelHasCodes(LabelDefinition)) {
    std::string refused = PageCodeFault(out.pages.options, LabelDefinition, PrinterCodes,
                                        uint32_t(options.copies), options.sameNumber, list,
                                        options.header, checked, ledger);
    if (!refused.empty()) {
      if (list) std::fclose(list);
      if (toPrinter) {
        PrinterKillJob();
        PrinterClose();
        RestoreCriticalErrorHandler();
      }
      Complain(Shown(refused));
      return 1;
    }
  }
  PrintRun run;
  bool printed = BeginRun(out, run, options) &&
                 PrintRows(run, out, rows, list, options.header, checked, report, ledger);
  // A list that changed under the run leaves nothing under the output's names.
  bool ended = SinkEnd(out.sink, printed && report.line == 0);
  printed = printed && ended;
  std::string error = out.pages.error;
  if (out.pages.codeRefused) {
    if (list) std::fclose(list);
    Complain(Shown(error));
    return 1;
  }
  TellPageFontNote();
  if (list) std::fclose(list);
  // Pages keep every character of the list: none became "?".
  ReportCutValues(rows.cuts);
  if (toPrinter) {
    if (!printed || report.line != 0) {
      PrinterChannel.gathered.clear();
      PrinterKillJob();
    }
    EndPrinterRun();
    std::string destination = Shown(PrinterDestinationName());
    bool channelFailed = PrinterChannel.PrinterFailed;
    PrinterClose();
    RestoreCriticalErrorHandler();
    if (channelFailed) {
      Complain(OutputFailureText(false, destination));
      return 1;
    }
  } else if (!toFile && printed && std::fflush(stdout) != 0) {
    printed = false;
    StdoutError = errno;
    error = std::string("cannot write standard output: ") + std::strerror(errno);
  }
  if (!printed && !error.empty()) {
    if (!toFile && StdoutError == EPIPE) return EndByBrokenPipe();
    Complain(Shown(error));
  }
  return printed && report.line == 0 ? 0 : 1;
}
