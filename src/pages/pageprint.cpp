// The page sink, and F4's page printing: with KESTROVA_STOCK set, the
// interactive print run (labelprint.h) sends its rows into the page sink as
// one PDF job.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "pages/pages.h"
#include "platform/cp437.h"
#include "platform/printer.h"
#include "printing/channel.h"
#include "printing/labelprint.h"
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

int PageWriteToPrinter(const unsigned char* data, size_t size) {
  PrinterWrite(std::string_view(reinterpret_cast<const char*>(data), size));
  return PrinterChannel.PrinterFailed ? EIO : 0;
}

bool F4PageOptions(PageOptions& options, std::string& error) {
  error.clear();
  const char* name = std::getenv("KESTROVA_STOCK");
  if (!name || !*name) return false;
  options = PageOptions();
  std::string why;
  if (FindStock(name, options.stock, why) != StockFound::Found) {
    error = "KESTROVA_STOCK=" + std::string(name) + "\n" + why;
    return false;
  }
  return true;
}

namespace {

// Why no pages came, in the error box: each line of the cause on its own,
// parted after a colon where it is long.
void ShowPagesFault(const char* message, const std::string& cause) {
  std::vector<std::string> details;
  size_t start = 0;
  for (;;) {
    size_t end = cause.find('\n', start);
    std::string rest = Utf8ToCp437(cause.substr(start, end - start), '?');
    size_t colon;
    while (rest.size() > 70 && (colon = rest.find(": ")) != std::string::npos) {
      details.push_back(rest.substr(0, colon + 1));
      rest.erase(0, colon + 2);
    }
    details.push_back(rest);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  ShowErrorBoxDetails(message, details);
}

enum class PagesChoice { Printer, Pages, Faulty };

// What F4 and Shift-F4 print to, asked in this one place; a choice that
// cannot be printed is said in the error box under message.
PagesChoice ChoosePages(PageOptions& options, const char* message) {
  std::string error;
  if (F4PageOptions(options, error)) {
    error = PageFirstFault(options);
    if (error.empty()) return PagesChoice::Pages;
  }
  if (error.empty()) return PagesChoice::Printer;
  ShowPagesFault(message, error);
  return PagesChoice::Faulty;
}

}  // namespace

void PrintLabelsOrPages(const LabelList* list) {
  F4Pages = PageSinkRec();
  switch (ChoosePages(F4Pages.options, "No pages printed.")) {
    case PagesChoice::Printer: PrintLabels(PrinterSink(), list); return;
    case PagesChoice::Faulty: return;
    case PagesChoice::Pages: break;
  }
  std::string error;
  F4Pages.write = PageWriteToPrinter;
  if (!PageFontsReady(error) || !PageDateReady(error)) {
    ShowPagesFault("No pages printed.", error);
    return;
  }
  // A run of no labels would still be one blank page.
  if (!list && LabelDefinition.LabelCount == 0) {
    ShowErrorBoxDetails("No pages printed.", {"The Number of labels is 0."});
    return;
  }
  // Refused here in the sheet's layout, which numbers the labels in its own order.
  if (!list && RefuseNumbersPastLargest(PageRunLabel(LabelDefinition, F4Pages.options.stock))) return;
  RowSink sink = PageSink(F4Pages);
  // A file destination holds one whole PDF: the job's, or the one before it.
  PrinterWholeRuns(true);
  PrintLabels(sink, list);
  PrinterWholeRuns(false);
  // A run that failed leaves its job unfinished: nothing of it is kept.
  SinkEnd(sink, false);
  std::string note = PageFontNote();
  if (!note.empty()) {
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
