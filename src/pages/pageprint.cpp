// F4's page printing: with KESTROVA_STOCK set, the interactive print run
// (labelprint.h) sends its rows through the page renderer as one PDF job.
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

PageOptions F4Options;
LabelDefinitionRecord F4Label;  // the label the run is made from; stays in place

int ToPrinter(const unsigned char* data, size_t size) {
  PrinterWrite(std::string_view(reinterpret_cast<const char*>(data), size));
  return PrinterChannel.PrinterFailed ? EIO : 0;
}

// A failure of the renderer that is not the channel's: the run cannot go on.
void GiveUp() {
  if (!PrinterChannel.PrinterFailed) AbandonPrinterRun(ENOMEM);
}

void BeginPages(PrintRun& run) {
  F4Label = PageRunLabel(LabelDefinition, F4Options.stock);
  run = StartPrintRun(F4Label, PrinterCodes);
  TracePrintRun(run);
  std::string error;
  if (!StartPages(F4Options, F4Label, ToPrinter, "", error)) GiveUp();
}

void PageRowOut(PrintRun& run) {
  std::string_view row = BuildLabelRow(run);
  if (!PageRow(row, run.marks.data())) GiveUp();
}

void EndPagesOut(PrintRun&) {
  std::string error;
  if (!EndPages(!PrinterChannel.PrinterFailed, error)) GiveUp();
}

}  // namespace

void PrintLabelsOrPages() {
  const char* name = std::getenv("KESTROVA_STOCK");
  if (!name || !*name) {
    PrintLabels();
    return;
  }
  std::string error;
  bool dated = true;
  if (FindStock(name, F4Options.stock, error) != StockFound::Found || !PageFontsReady(error) ||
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
  if (LabelDefinition.LabelCount == 0) {
    ShowErrorBoxDetails("No pages printed.", {"The Number of labels is 0."});
    return;
  }
  // Refused here in the sheet's layout, which numbers the labels in its own order.
  if (RefuseNumbersPastLargest(PageRunLabel(LabelDefinition, F4Options.stock))) return;
  PrintRowHooksRec saved = PrintRowHooks;
  PrintRowHooks = {BeginPages, PageRowOut, EndPagesOut, PageEnded};
  // A file destination holds one whole PDF: the job's, or the one before it.
  PrinterWholeRuns(true);
  PrintLabels();
  PrinterWholeRuns(false);
  PrintRowHooks = saved;
  // A run that failed leaves its job unfinished: nothing of it is kept.
  EndPages(false, error);
  std::string note = PageFontNote();
  if (!note.empty()) {
    ShowNoticeBox("Italics were drawn slanted: the oblique font is missing.",
                  "Install the Debian package fonts-dejavu-extra for it.");
  }
}
