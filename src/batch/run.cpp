// The batch tool's runs (see run.h).
#include "batch/run.h"

#include <cerrno>
#include <cstring>

#include "batch/report.h"
#include "platform/ioresult.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "printing/channel.h"
#include "printing/preview.h"

bool RowSink::Take(PrintRun& run) {
  if (options.preview && options.rows >= 0 && rowsShown >= options.rows) {
    run.mergeCopies = 0;
    return false;
  }
  std::string_view row = BuildLabelRow(run);
  if (options.pages) return PageRow(row, run.marks.data());
  if (!options.preview) {
    PrinterWrite(row);
    return !PrinterChannel.PrinterFailed;
  }
  ++rowsShown;
  text.clear();
  AppendPreview(text, row, run.marks.data(), styled);
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) return true;
  writeError = errno;
  return false;
}

bool PrintRows(PrintRun& run, RowSink& sink, MergeRows& rows, FILE* list, const MergeListReport& checked,
               MergeListReport& report, FILE* ledger) {
  if (!list) {
    while (PrintRowDue(run)) {
      if (!sink.Take(run)) return sink.Enough();
    }
    return true;
  }
  return FillRowsFromList(rows, run, list, sink.options.header, checked, report, ledger,
                          [&sink](PrintRun& filled) { return sink.Take(filled); }) ||
         sink.Enough();
}

const PageOptions* FollowPages = nullptr;

namespace {
// Where a PDF without a file of its own goes: standard output or the printer.
int StdoutError = 0;
int PdfToStdout(const unsigned char* data, size_t size) {
  if (std::fwrite(data, 1, size, stdout) != size && StdoutError == 0) StdoutError = errno ? errno : EIO;
  return StdoutError;
}
int PdfToPrinter(const unsigned char* data, size_t size) {
  PrinterWrite(std::string_view(reinterpret_cast<const char*>(data), size));
  return PrinterChannel.PrinterFailed ? EIO : 0;
}

}  // namespace

// The label the page run is made from: it must stay in place for the run.
LabelDefinitionRecord PageLabel;

bool StartFollowPages() {
  std::string error;
  if (StartPages(*FollowPages, PageLabel, PdfToPrinter, "", error)) return true;
  Complain(Shown(error));
  return false;
}

namespace {

// A face drawn in a stand-in is said once, with the package that has it.
void TellPageFontNote() {
  std::string note = PageFontNote();
  if (!note.empty()) Complain(note);
}

}  // namespace

void EndFollowPages(bool taken) {
  std::string error;
  bool whole = taken && !PrinterChannel.PrinterFailed;
  if (!EndPages(whole, error) && whole) {
    Complain(Shown(error));
  }
  TellPageFontNote();
  // A job that did not end whole is not printed.
  if (!whole || !error.empty()) PrinterKillJob();
}

int PrintPages(PageOptions& pageOptions, RowSink& sink, FILE* list, FILE* ledger,
               const MergeListReport& checked, MergeListReport& report, bool haveOutput,
               const std::string& output) {
  const Options& options = sink.options;
  std::string error;
  PageLabel = PageRunLabel(LabelDefinition, pageOptions.stock);
  bool toFile = haveOutput && output != "-";
  bool toPrinter = !haveOutput;
  // Ended by a signal: no job prints half the pages, no temporary file stays.
  OnTerminationSignal(PrinterKillJob);
  if (toPrinter) {
    PrinterJobKeepsOutput = true;
    PrinterWholeRuns(true);  // a file destination holds the PDF alone
    OpenPrinterChannel();
    ResetPrinterFailure();
  }
  bool printed = false;
  MergeRows rows;
  if (StartPages(pageOptions, PageLabel, toFile ? nullptr : toPrinter ? PdfToPrinter : PdfToStdout,
                 toFile ? output : toPrinter ? std::string() : "standard output", error)) {
    PrintRun run = StartPrintRun(PageLabel, PrinterCodes);
    SetPrintCopies(run, uint32_t(options.copies), options.sameNumber);
    TracePrintRun(run);
    printed = PrintRows(run, sink, rows, list, checked, report, ledger);
    // A list that changed under the run leaves nothing under the output's names.
    bool ended = EndPages(printed && report.line == 0, error);
    printed = printed && ended;
  }
  TellPageFontNote();
  if (list) std::fclose(list);
  TellUnmapped(report.unmapped);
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

