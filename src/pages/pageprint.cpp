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

void PrintLabelsOrPages(const LabelList* list) {
  const char* name = std::getenv("KESTROVA_STOCK");
  if (!name || !*name) {
    PrintLabels(PrinterSink(), list);
    return;
  }
  std::string error;
  bool dated = true;
  F4Pages = PageSinkRec();
  F4Pages.write = PageWriteToPrinter;
  if (FindStock(name, F4Pages.options.stock, error) != StockFound::Found || !PageFontsReady(error) ||
      !(dated = PageDateReady(error))) {
    // The cause on lines of its own, parted after a colon where it is long.
    std::vector<std::string> details;
    if (dated) details.push_back(Utf8ToCp437("KESTROVA_STOCK=" + std::string(name), '?'));
    std::string rest = Utf8ToCp437(error, '?');
    size_t colon;
    while (rest.size() > 70 && (colon = rest.find(": ")) != std::string::npos) {
      details.push_back(rest.substr(0, colon + 1));
      rest.erase(0, colon + 2);
    }
    details.push_back(rest);
    ShowErrorBoxDetails("No pages printed.", details);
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
