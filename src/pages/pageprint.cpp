// The page sink, and F4's page printing: when F4PageOptions chooses pages
// (the print setup, or KESTROVA_STOCK), the interactive print run
// (labelprint.h) sends its rows into the page sink: as one PDF job through
// the printer channel (the printer destination, a queue's lp, a command), or
// into page files.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "pages/pages.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "printing/channel.h"
#include "printing/labelprint.h"
#include "printing/listmerge.h"
#include "toolkit/errorbox.h"

namespace {

bool BeginPageRun(void* self, PrintRun& run, const LabelDefinitionRecord& label,
                  const PrinterCodesRecord& codes, uint32_t copies, bool sameNumber) {
  PageSinkRec& pages = *static_cast<PageSinkRec*>(self);
  pages.label = PageRunLabel(label, pages.options.stock);
  run = StartPrintRun(pages.label, codes, copies, sameNumber);
  TracePrintRun(run);
  pages.error.clear();
  pages.codeRefused = false;
  pages.job.reset();
  return true;
}

// A job is started by its first row, so that a run can make several jobs
// one after the other (--follow), its numbers going on from job to job.
bool TakePageRow(void* self, std::string_view bytes, const uint16_t* marks,
                 std::span<const PrintWide> wides) {
  PageSinkRec& pages = *static_cast<PageSinkRec*>(self);
  if (!pages.job &&
      !StartPages(pages.job, pages.options, pages.label, pages.write, pages.path, pages.error)) {
    return false;
  }
  if (PageRow(*pages.job, bytes, marks, wides, &pages.codeRefused)) return true;
  // A code refused is said with its label; other failures when the job ends.
  if (pages.codeRefused) {
    std::string ended;
    EndPages(*pages.job, false, ended);
    pages.job.reset();
    pages.error = ended;
  }
  return false;
}

bool PageRunEnded(void* self) {
  const PageSinkRec& pages = *static_cast<PageSinkRec*>(self);
  return !pages.job || PageEnded(*pages.job);
}

bool EndPageRun(void* self, bool keep) {
  PageSinkRec& pages = *static_cast<PageSinkRec*>(self);
  if (!pages.job) return pages.error.empty();
  std::string error;
  EndPages(*pages.job, keep, error);
  pages.job.reset();
  if (pages.error.empty()) pages.error = error;
  return pages.error.empty();
}

constexpr RowSinkOps PageOps = {BeginPageRun, TakePageRow, PageRunEnded, EndPageRun};

// F4's pages: the label the run is made from stays in place for the run.
PageSinkRec F4Pages;

}  // namespace

RowSink PageSink(PageSinkRec& pages) { return {&PageOps, &pages}; }

std::string PageRecordName(const std::vector<long>& lines, int slot) {
  return "the record on line " + std::to_string(size_t(slot) < lines.size() ? lines[size_t(slot)] : 0);
}

std::string PageCodeFault(const PageOptions& options, const LabelDefinitionRecord& label,
                          const PrinterCodesRecord& codes, uint32_t copies, bool sameNumber, FILE* list,
                          bool header, const MergeListReport& checked, FILE* ledger) {
  PageSinkRec check;
  check.options = options;
  check.options.checkOnly = true;
  RowSink sink = PageSink(check);
  long listAt = list ? std::ftell(list) : 0, ledgerAt = ledger ? std::ftell(ledger) : 0;
  MergeRows rows;
  PrintRun run;
  MergeListReport report;
  // With a list, a label is named by its record's line.
  std::vector<long> lines;
  if (list) {
    check.options.nameLabel = [&lines](uint64_t, int slot) { return PageRecordName(lines, slot); };
  }
  bool sound = SinkBegin(sink, run, label, codes, copies, sameNumber);
  if (sound && list) {
    sound = FillRowsFromList(rows, run, list, header, checked, report, ledger, [&](PrintRun& filled) {
      lines = rows.slotLines;
      return SinkRow(sink, filled);
    });
  } else {
    while (sound && PrintRowDue(run)) sound = SinkRow(sink, run);
  }
  SinkEnd(sink, false);
  // A list that cannot be read again is left to the run, which says so.
  if (list) std::fseek(list, listAt, SEEK_SET);
  if (ledger) std::fseek(ledger, ledgerAt, SEEK_SET);
  return sound ? std::string() : check.error;
}

int PageWriteToPrinter(const unsigned char* data, size_t size) {
  PrinterWrite(std::string_view(reinterpret_cast<const char*>(data), size));
  return PrinterChannel.PrinterFailed ? EIO : 0;
}

namespace {

// A cause on lines of its own, parted after a colon where it is long.
std::vector<std::string> CauseLines(const std::string& cause) {
  std::vector<std::string> lines;
  std::string rest = Utf8ToCp437(cause, '?');
  size_t colon;
  while (rest.size() > 70 && (colon = rest.find(": ")) != std::string::npos) {
    lines.push_back(rest.substr(0, colon + 1));
    rest.erase(0, colon + 2);
  }
  lines.push_back(rest);
  return lines;
}

void RefusePages(std::vector<std::string> details, const std::string& cause,
                 const char* message = "No pages printed.") {
  for (std::string& line : CauseLines(cause)) details.push_back(line);
  ShowErrorBoxDetails(message, details);
}

enum class PagesChoice { Printer, Pages, Faulty };

// What Shift-F4 previews, asked as F4 asks it; a choice that cannot be
// printed is said in the error box under message.
PagesChoice ChoosePages(PageOptions& options, const char* message) {
  std::string note = TakePrintSetupNote();
  if (!note.empty()) ShowNoticeBox("The print setup is faulty: the defaults are used.", Utf8ToCp437(note, '?'));
  std::string error;
  F4Destination where;
  if (F4PageOptions(options, error, &where)) return PagesChoice::Pages;
  if (error.empty()) return PagesChoice::Printer;
  std::vector<std::string> from;
  if (!where.stockFrom.empty()) from.push_back(Utf8ToCp437(where.stockFrom, '?'));
  RefusePages(from, error, message);
  return PagesChoice::Faulty;
}

// Before anything is drawn: a code that cannot be drawn, with the label (or
// the list's record) it is in; the list is read through for it.
std::string CodeFaultOfRun(const PageOptions& options, const LabelList* list) {
  if (!PageLabelHasCodes(LabelDefinition)) return "";
  if (!list) {
    return PageCodeFault(options, LabelDefinition, PrinterCodes, 1, false, nullptr, false, {}, nullptr);
  }
  FILE* file = nullptr;
  FILE* ledger = nullptr;
  MergeListReport checked;
  int error = 0;
  // A list that cannot be read is said by the run itself.
  if (OpenListChecked(list->path, list->header, file, ledger, checked, error) != ListOpenStep::None) return "";
  std::string fault =
      PageCodeFault(options, LabelDefinition, PrinterCodes, 1, false, file, list->header, checked, ledger);
  std::fclose(file);
  std::fclose(ledger);
  return fault;
}

}  // namespace

void PrintLabelsOrPages(const LabelList* list) {
  std::string note = TakePrintSetupNote();
  if (!note.empty()) ShowNoticeBox("The print setup is faulty: the defaults are used.", Utf8ToCp437(note, '?'));
  std::string error;
  F4Destination where;
  F4Pages = PageSinkRec();
  PageOptions& options = F4Pages.options;
  if (!F4PageOptions(options, error, &where) && error.empty()) {
    PrintLabels(PrinterSink(), list);
    return;
  }
  // A stock named by KESTROVA_STOCK is named with its fault.
  std::vector<std::string> from;
  if (!where.stockFrom.empty()) from.push_back(Utf8ToCp437(where.stockFrom, '?'));
  bool dated = true;
  if (!error.empty() || !PageFontsReady(error) || !(dated = PageDateReady(error))) {
    RefusePages(dated ? from : std::vector<std::string>(), error);
    return;
  }
  // A run of no labels would still be one blank page.
  if (!list && LabelDefinition.LabelCount == 0) {
    ShowErrorBoxDetails("No pages printed.", {"The Number of labels is 0."});
    return;
  }
  // Refused here in the sheet's layout, which numbers the labels in its own order.
  if (!list && RefuseNumbersPastLargest(PageRunLabel(LabelDefinition, options.stock))) return;
  std::string fault = PagePictureFault(options, PageRunLabel(LabelDefinition, options.stock));
  if (fault.empty() && where.output == PrintOutput::Queue) fault = QueueFault(where.target);
  if (!fault.empty()) {
    RefusePages({}, fault);
    return;
  }
  fault = CodeFaultOfRun(options, list);
  if (!fault.empty()) {
    RefusePages({"A code cannot be drawn:"}, fault);
    return;
  }
  PrintSinkReport report;
  report.heading = "No pages printed.";
  report.failure = [] { return F4Pages.error; };
  bool files = where.output == PrintOutput::Pdf || where.output == PrintOutput::Png ||
               where.output == PrintOutput::Svg;
  if (files) {
    // Written beside and put in place once the run is whole, as kestrova-print -o does.
    F4Pages.path = where.target;
    report.name = where.target;
    // Never over a file the run reads.
    std::string listPath = list ? list->path : std::string();
    options.nameFault = [listPath](const std::string& name) {
      FileIdentity written = FileIdentityOfPath(name);
      const std::pair<const char*, std::string> inputs[] = {
          {"list", listPath}, {"label file", LabelFileName}, {"printer definition", PrinterFileName}};
      for (const auto& [role, path] : inputs) {
        if (!path.empty() && SameFile(written, FileIdentityOfPath(path))) {
          return "cannot write " + name + ": it is also the " + role + " " + path;
        }
      }
      return std::string();
    };
  } else {
    F4Pages.write = PageWriteToPrinter;
    if (where.output == PrintOutput::Queue) {
      report.name = "print queue " + where.target;
      // The queue's PPD may keep the label further from the page's edges.
      PrinterUseProgram(QueueCommand(where.target, QueueJobMedia(where.target, options.stock,
                                                                 PageRunLabel(LabelDefinition, options.stock))));
    } else if (where.output == PrintOutput::Command) {
      PrinterUseCommand(where.target);
    }
  }
  RowSink sink = PageSink(F4Pages);
  // A file destination holds one whole PDF: the job's, or the one before it.
  PrinterWholeRuns(true);
  PrintLabels(sink, list, report);
  PrinterWholeRuns(false);
  // A run that failed leaves its job unfinished: nothing of it is kept.
  SinkEnd(sink, false);
  // The queue or command was this run's: the destination goes back to the printer.
  if (where.output == PrintOutput::Queue || where.output == PrintOutput::Command) PrinterChooseDestination();
  if (!PageFontNote().empty()) {
    ShowNoticeBox("Italics were drawn slanted: the oblique font is missing.",
                  "Install the Debian package fonts-dejavu-extra for it.");
  }
}

void PreviewLabelsOrPages(const LabelList* list) {
  PageOptions options;
  PagesChoice choice = ChoosePages(options, "No pages to preview.");
  if (choice == PagesChoice::Faulty) return;
  // Codes are seen before labels are spent: what their blocks become on pages.
  PreviewLine legend;
  if (PageLabelHasCodes(LabelDefinition)) legend = CodeLegendLine(options.userA, options.userB);
  if (choice == PagesChoice::Printer) {
    PreviewLabels(legend);
  } else {
    PreviewSheets(options, list, legend);
  }
}
