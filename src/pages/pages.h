// Pages: labels drawn onto pages (PDF, PNG, SVG) for printers that take
// pages, on label sheets or label rolls ("stocks").
//
// The pages are drawn from the rows of a traced print run (labelprint.h)
// walked as the preview walks them (preview.h), so the pages show what a
// character printer would put on paper: a cell is 1/10 inch wide and 1/6 inch
// high; Condense prints about 17 characters per inch; Double Wide twice the
// width, moving what follows on; Emphasis bold, Italics oblique, Underline a
// line under the cell; UserA, UserB and Reset draw nothing. Box drawing and
// block characters are drawn as lines and areas that join from cell to cell.
//
// On a roll each row of labels is a page of exactly the row's size. On a sheet
// each label is one cell of the stock's grid: the run is made from a copy of
// the label with one label across, no margin and no spacing (see
// PageRunLabel), and each of its rows is one label, placed at printer size
// with a small inner margin and scaled down evenly when it does not fit (or
// to fill the cell with fit).
//
// Each row is first laid out (PageLayOutRow: boxes in points, no drawing
// library), then painted with cairo, loaded when pages are first asked for.
//
// Pages are written as they are made, so memory stays flat for any number of
// labels. A job's state is its own record (PageJobRec), which the page sink
// keeps; only the loaded libraries and fonts are the module's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "printing/listmerge.h"
#include "printing/preview.h"
#include "printing/rowsink.h"
#include "settings/settings.h"

// ---- Stocks ----
// Sizes in points (1/72 inch).
struct Stock {
  std::string name;
  std::string aliases;  // product numbers the layout is known by, blank-separated
  bool roll = false;
  bool metric = false;  // described in mm
  double pageWidth = 0, pageHeight = 0;
  double labelWidth = 0, labelHeight = 0;
  int columns = 1, rows = 1;
  double left = 0, top = 0;  // the first label's top-left corner on the page
  double pitchX = 0, pitchY = 0;
  // A label printer's roll: a page per label, pageWidth wide and as long as
  // the label drawn across it (the size of a run's pages: PageSize).
  bool continuous = false;
  int turn = 0;  // 0, 90 or 270: the label drawn turned clockwise, for labels fed narrow edge first
  // The page's edges the printer cannot print: a label is placed within them.
  double marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  std::string file;  // a user stock's file
  int nameLine = 0;   // the line of a user stock's name line; 0: named by its file
};

const std::vector<Stock>& BuiltInStocks();
// $XDG_CONFIG_HOME/kestrova/stocks (XDG_CONFIG_HOME: ~/.config when unset).
std::string UserStockDirectory();
// A user stock file's text: "KEY VALUES" lines (name, units in|mm, page W H,
// label W H, grid COLUMNS ROWS, offset X Y, pitch X Y, rotate 0|90|270,
// margins L T R B), "#" comments; "page W 0" is a continuous roll, which
// takes no label, grid, offset or pitch line. The name
// defaults to defaultName. False with "line N: reason" when it is not one.
bool ParseStock(std::string_view text, const std::string& defaultName, Stock& stock,
                std::string& error);
// A stock by name or alias (built-in, in any case), else a user stock file
// NAME.stock (or one whose name line names it). Unknown and Faulty (a user
// file that is no stock, one named as a built-in stock, or a stocks
// directory that cannot be read) come with a one-line reason.
enum class StockFound { Found, Unknown, Faulty };
StockFound FindStock(const std::string& name, Stock& stock, std::string& error);
// --stocks: a line per stock with its sizes; a user file that is no stock
// (or is named as a built-in one) and a stocks directory that cannot be
// read add their errors to errors.
std::string StockListText(std::vector<std::string>& errors);

// A box in points (device units where said).
struct PageRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PageRect&) const = default;
};

// ---- Codes ----
// Blocks of cells marked User A are drawn on pages as a linear barcode, blocks
// marked User B as a 2D code (codes.cpp), encoded by libzint, which is loaded
// only when a page has such a block.
enum class CodeType { Code128, Code39, Ean13, UpcA, Itf14, Gs1_128, DataMatrix, Qr, Pdf417, Aztec };
struct CodeTypeInfo {
  CodeType type;
  const char* name;    // as --user-a and --user-b take it
  const char* title;   // in messages and --barcodes
  bool twoD;           // square modules, centred (else bars filling the block)
  int quietX, quietY;  // the quiet zone, in modules: each side across, above and below
};
const std::vector<CodeTypeInfo>& CodeTypes();
// The type by its name; null for none.
const CodeTypeInfo* FindCodeType(std::string_view name);
// --barcodes: a line per type.
std::string CodeTypeListText();
// The narrowest module drawn, in millimetres, that a scanner reads from a
// 300 dpi printer: bars of linear codes, and the square modules of 2D codes.
constexpr double CodeMinModuleLinear = 0.25, CodeMinModule2D = 0.5;
// The range a user may set it in (--min-module).
constexpr double CodeMinModuleLow = 0.05, CodeMinModuleHigh = 10;

// An encoded symbol: its modules, a row at a time, each row with its height
// in modules (1 for a matrix code; a linear code's one row fills its block).
struct CodeSymbol {
  int width = 0;
  std::vector<std::vector<bool>> rows;
  std::vector<double> rowHeights;
  std::string text;  // a linear code's text for people, as libzint gives it (check digit in)
};
// Encodes data as type; false with the reason (the data the type cannot
// encode, or libzint missing).
bool EncodeCode(CodeType type, const std::string& data, CodeSymbol& symbol, std::string& error);

// Where a symbol's modules go in a block (x, y, width, height in device
// units): the module's width and height and the top-left corner of the first
// module. With pixel (PNG), modules are whole pixels. A linear code keeps
// textBand at the block's foot for its text under the bars (0: no text).
// False when a module would be narrower than minimum (device units), or no
// room is left for the bars.
struct CodePlace {
  double x = 0, y = 0, module = 0, barHeight = 0;  // barHeight: a linear code's bars
  double textTop = 0, textHeight = 0;               // its text's band; none when 0 high
};
bool PlaceCode(const CodeTypeInfo& info, const CodeSymbol& symbol, const PageRect& block, bool pixel,
               double minimum, CodePlace& place, double textBand = 0);
// The preview's legend line naming what User A and User B blocks are drawn
// as on pages.
std::string CodeLegend(CodeType userA, CodeType userB);
// Whether any cell of label is marked User A or User B.
bool PageLabelHasCodes(const LabelDefinitionRecord& label);

// ---- The page job ----
enum class PageFormat { Pdf, Png, Svg };
constexpr int PageDpiMin = 36, PageDpiMax = 2400;

struct PageOptions {
  Stock stock;
  PageFormat format = PageFormat::Pdf;
  bool fit = false;
  bool outlines = false;
  uint32_t first = 1;  // first label's place on the first sheet
  int dpi = 300;
  CodeType userA = CodeType::Code128, userB = CodeType::Qr;  // blocks marked User A, User B
  double minModuleLinear = CodeMinModuleLinear, minModule2D = CodeMinModule2D;  // in mm
  // A run that only encodes and places its codes, so that one that cannot be
  // drawn is refused before anything is written: nothing drawn, no file.
  // The first codes it encodes (up to 8 MB) are kept for the run that draws
  // the same labels next, which then does not encode them again.
  bool checkOnly = false;
  // How a refused code names its label (label: from 1 in the run; slot: its
  // place in its row, from 0); null: "label N"; empty: not named.
  std::function<std::string(uint64_t label, int slot)> nameLabel;
  // Why a file of the run may not be written under name (it is one of the
  // run's inputs), or empty: asked of every name before any is put in place.
  std::function<std::string(const std::string& name)> nameFault;
};

// Writes the bytes of the document (PDF only); returns 0 or the errno of the
// failed write.
using PageWriteFn = int (*)(const unsigned char* data, size_t size);

// The label a page run is made from: on a sheet one across, no margin, no spacing.
LabelDefinitionRecord PageRunLabel(const LabelDefinitionRecord& label, const Stock& stock);

// The size of the run's pages in points: the stock's page, or on a roll the
// row of labels (label is the record the run is made from, PageRunLabel's).
void PageSize(const Stock& stock, const LabelDefinitionRecord& label, double& width, double& height);
// A page's side of that many points in pixels at dpi: rounded, so a Letter
// page at 300 dpi is 3300 pixels high, not one more.
int PagePixels(double points, int dpi);
// The highest --dpi whose PNG picture of a page of that size can be made
// (at most 1 GB of image); 0 when not even the lowest fits.
int PagePngDpiMax(double width, double height);
// Why options.first names no place on a sheet of the stock ("--first 31 is
// past the sheet: ..."); empty when it does, and always for a roll.
std::string PageFirstFault(const PageOptions& options);
// For PNG pages: why the page is too large a picture at options.dpi, with
// the highest dpi that fits; empty when it fits (and for other formats).
std::string PagePictureFault(const PageOptions& options, const LabelDefinitionRecord& label);

// ---- Layout ----
// A row is laid out before it is drawn: its cells, frames, blocks and
// underlines as boxes in points from the row's top-left corner, and where
// that corner goes on the page at what scale. The layout is a function of the
// row, the stock and the label's place alone; the renderer only paints it.

// The character printer's cell: 10 characters per inch, 6 lines per inch;
// Condense about 17 per inch. The font is PageFontSize points high.
constexpr double PageCellWidth = 7.2, PageCellHeight = 12, PageCondenseWidth = 72.0 / 17;
constexpr double PageFontSize = 10;

// A printed character of a row. A glyph stands with its origin at (glyphX,
// baseline) in a font fontWidth points wide (condensed, double wide) and
// PageFontSize high.
struct PageCell {
  uint8_t ch = ' ';
  char32_t wide = 0;  // the list's character that ch ("?") stands in for; 0: ch is its own
  uint8_t attrs = 0;  // the PrintAttr bits of its mark
  int line = 0;       // the row's line, from 0
  double x = 0, y = 0, width = 0, height = 0;
  bool bold = false, oblique = false, condensed = false, doubleWide = false, underline = false;
  bool glyph = false;  // drawn from the font: not blank, not a shape of box or block areas
  bool code = false;   // in a block drawn as a code (User A, User B): drawn as none of these
  double glyphX = 0, baseline = 0, fontWidth = 0;
};

// Areas painted in one grey (0 black, 1 white) as one path, so no seam shows
// where the areas of neighbouring cells meet.
struct PageFill {
  double grey = 0;
  std::vector<PageRect> areas;
};

// What places the rows of a run: the options and the row of labels of the
// label the run is made from (PageRunLabel's), in cells.
struct PageGeometry {
  Stock stock;
  bool fit = false, outlines = false;
  int margin = 0, width = 0, height = 0, across = 1;
};
PageGeometry PageGeometryOf(const PageOptions& options, const LabelDefinitionRecord& label);

// A block of cells marked User A (linear) or User B (2D): a run of marked
// cells on a line joined with the runs directly below covering the same
// columns. data: its text as printed, trailing blanks cut; a 2D block's lines
// joined with line feeds (trailing empty lines dropped), a linear block's
// first line. A block with empty data is not listed.
struct PageCodeBlock {
  bool twoD = false;
  int line = 0, column = 0, lines = 0, columns = 0;  // in the row, from 0
  int label = 0;                                     // the label of the row it is in, from 0
  PageRect area;
  std::string data;
  bool operator==(const PageCodeBlock&) const = default;
};

struct PageRowLayout {
  std::vector<PageCell> cells;  // every printed character, blanks too
  std::vector<PageCodeBlock> codes;
  // Frames (box drawing as arms that reach the cell's edges, a double arm a
  // black band with a white gap), blocks and shades, painted in this order.
  std::vector<PageFill> blocks;
  std::vector<PageRect> underlines;  // black, after the blocks, joined from cell to cell
  std::vector<PageRect> outlines;    // a roll's labels, on the page, with outlines
  int lines = 0;                     // lines that hold characters
  double widest = 0;                 // the longest line's width
  // On a sheet where the row's top-left corner goes on the page, the row
  // turned clockwise by turn degrees about it, and its scale; on a roll the
  // row is the page (0, 0, 0, 1).
  double x = 0, y = 0, scale = 1;
  int turn = 0;
};

// Lays out a traced row (bytes, marks and wides of BuildLabelRow). place: the
// label's place on a sheet, from 0, across and then down (first - 1 for the
// run's first label); a roll has none.
PageRowLayout PageLayOutRow(std::string_view bytes, const uint16_t* marks, const PageGeometry& geometry,
                            uint32_t place, std::span<const PrintWide> wides = {});
// With outlines, every label of a sheet, drawn when a page begins; none on a roll.
std::vector<PageRect> PageSheetOutlines(const PageGeometry& geometry);

// Whether SOURCE_DATE_EPOCH, when set, is a date a PDF can carry (whole
// seconds since 1970, up to the end of the year 9999); false with the
// one-line error naming the value.
bool PageDateReady(std::string& error);

// Whether the fonts are there; false with the one-line error naming the package.
bool PageFontsReady(std::string& error);
// Once a page drew italics slanted from the upright face (the oblique face is
// missing), the one-line note naming the package that has it; empty before
// that and after it was taken once.
std::string PageFontNote();

// A job in progress: its surface, its files, its place on the sheet.
struct PageJobRec;
// Starts a job for label (the record the run is made from, PageRunLabel's),
// made anew in job. With write, the document is a PDF stream (path names it
// in messages); else the files of path: a PDF, or a PNG or SVG per page
// (NAME-1.png ... when there is more than one page), written beside and put
// in place, all of them, once the run is whole. False with a one-line error.
bool StartPages(std::shared_ptr<PageJobRec>& job, const PageOptions& options,
                const LabelDefinitionRecord& label, PageWriteFn write, const std::string& path,
                std::string& error);
// Draws a traced row (bytes, marks and wides of BuildLabelRow); false once
// the job failed. A code of the row that cannot be drawn fails it before
// anything of the row is drawn, with refused set.
bool PageRow(PageJobRec& job, std::string_view bytes, const uint16_t* marks,
             std::span<const PrintWide> wides = {}, bool* refused = nullptr);
// Ends the job: the last page, the document's end, the files in place. With
// keep false (a run given up) nothing is left under the output's names.
// False with a one-line error.
bool EndPages(PageJobRec& job, bool keep, std::string& error);

// Whether no page is begun: the rows so far filled their last page.
bool PageEnded(const PageJobRec& job);

// The file name of page `page` (1-based) of pages in all: path itself for one.
std::string PageFileName(const std::string& path, uint32_t page, uint32_t pages);

// ---- The page sink ----
// A run's rows as pages (printing/rowsink.h): begin makes the run from
// PageRunLabel's form of the label, traced; a row starts a job when none is
// open (StartPages with the record's options, write and path) and is drawn;
// end ends the job (EndPages), and the next row starts another. What failed
// is in error.
struct PageSinkRec {
  PageOptions options;
  PageWriteFn write = nullptr;
  std::string path;
  LabelDefinitionRecord label;      // the label the run is made from
  std::shared_ptr<PageJobRec> job;  // the job started, until it ends
  std::string error;
  bool codeRefused = false;  // error is a code that cannot be drawn (the row is refused)
};
RowSink PageSink(PageSinkRec& pages);
// A PageWriteFn into the printer channel: the document goes to the printer
// destination as it is made.
int PageWriteToPrinter(const unsigned char* data, size_t size);

// ---- F4 ----
// F4 of Define Label: when F4PageOptions chooses pages, the labels go as pages
// where it says (a note first when print.conf is faulty); else PrintLabels.
// Before anything is drawn, an unknown stock, a queue that cannot be printed
// to, a code that cannot be drawn and a page file that is one of the run's
// inputs are said in the error box. With list, one label per record of it
// (PrintLabels with a list).
void PrintLabelsOrPages(const LabelList* list = nullptr);

// ---- Print queues ----
// Pages sent to a CUPS print queue by running lp itself (no shell), with the
// stock's page size as the job's media and no scaling, so a page comes out
// at its true size whatever the queue's default paper: --queue, and F4.

// The media lp is given for a page of width x height points: the PWG name of
// a common sheet (A4, Letter, Legal), else Custom.WxHmm.
std::string QueueMedia(double width, double height);
// lp's words for a job of one PDF on its standard input to queue (NAME, or
// NAME@HOST: NAME on HOST's server) on media.
std::vector<std::string> QueueCommand(const std::string& queue, const std::string& media);
// Why queue cannot be printed to (lp or lpstat missing, no such queue, the
// print server not answering), in one line; empty when it can.
std::string QueueFault(const std::string& queue);
// The queues lpstat knows, each with its default media ("unknown" when
// lpoptions does not say); false with the one-line reason when they cannot
// be listed.
struct QueueInfo {
  std::string name, media;
};
bool ListQueueInfo(std::vector<QueueInfo>& queues, std::string& error);
// What a queue's PPD says of a page: the name of its size of that page (for
// lp's media; empty when it has none or one lp could not take as a word)
// and the edges its printer cannot print (ImageableArea), in points.
struct QueuePage {
  std::string media;
  double left = 0, top = 0, right = 0, bottom = 0;
};
// Reads a PPD's text (outside input: only its PaperDimension, ImageableArea
// and HWMargins lines, numbers in bounds) for a page of width x height
// points: the size within 2 points of it (the nearest, the first listed on a
// tie) and its printable area; else the HWMargins of its custom sizes.
// False when it says nothing of the page.
bool PpdPage(std::string_view ppd, double width, double height, QueuePage& page);
// The media of queue's job for a page run of stock with label (the run's
// label, PageRunLabel's), with the stock's margins widened to the edges the
// queue's PPD says its printer cannot print on that media, when CUPS has a
// PPD for the queue and it leaves room for a label.
std::string QueueJobMedia(const std::string& queue, Stock& stock, const LabelDefinitionRecord& label);

// ---- F4's print setup ----
// What F4 of Define Label prints to, chosen in the Print To window (Alt-P)
// and kept between runs in print.conf: "KEY VALUE" lines, "#" comments (at a
// line's start or after a blank):
//   output printer | queue NAME | command CMD | pdf FILE | png FILE | svg FILE
//   stock NAME, first N, outlines yes|no, fit yes|no, dpi N,
//   user-a TYPE, user-b TYPE (as --user-a and --user-b take them).
// A relative FILE is taken from the directory the program runs in. Names are
// UTF-8, as the file holds them.
enum class PrintOutput { Printer, Queue, Command, Pdf, Png, Svg };
struct PrintSetup {
  PrintOutput output = PrintOutput::Printer;
  std::string target;  // the queue, the command or the file; empty for the printer
  std::string stock = "roll";
  uint32_t first = 1;
  bool outlines = false, fit = false;
  int dpi = 300;
  CodeType userA = CodeType::Code128, userB = CodeType::Qr;
  bool operator==(const PrintSetup&) const = default;
};
// The output's word in print.conf ("pdf").
const char* PrintOutputName(PrintOutput output);
// The output's word read back; false for none.
bool FindPrintOutput(std::string_view name, PrintOutput& output);
// Reads print.conf's text over the defaults; false with "line N: reason"
// (setup then holds the defaults).
bool ParsePrintSetup(std::string_view text, PrintSetup& setup, std::string& error);
// print.conf's text for setup: a comment line, then every setting, one a line.
std::string PrintSetupText(const PrintSetup& setup);
// $XDG_CONFIG_HOME/kestrova/print.conf (XDG_CONFIG_HOME: ~/.config when
// unset or not absolute); empty when there is no home directory either.
std::string PrintSetupPath();

// The setup in use, read from print.conf when first asked for (a missing
// file: the defaults). A faulty or unreadable file leaves the defaults in
// use and a note for TakePrintSetupNote naming the file ("print.conf") and
// the line.
const PrintSetup& CurrentPrintSetup();
// The note of a faulty or unreadable print.conf, once: empty when there is
// none, or it was taken.
std::string TakePrintSetupNote();
// Writes setup to print.conf (its directory made when missing) through a
// file replacement, so the file is never left half-written, and puts it in
// use. 0 or the errno of the failed step.
int SavePrintSetup(const PrintSetup& setup);
// Puts setup in use for this run of the program without writing it.
void UsePrintSetup(const PrintSetup& setup);
// For tests: forget the setup in use, so the next ask reads print.conf again.
void ForgetPrintSetup();

// Where F4's pages go.
struct F4Destination {
  PrintOutput output = PrintOutput::Printer;  // Printer: the printer destination
  std::string target;
  // Which environment variable decided, when one did ("KESTROVA_PRINTER=...").
  std::string printerFrom, stockFrom;
};
// The one place that decides whether F4 prints pages, and with which
// options: KESTROVA_STOCK, when set, names the stock and F4 prints pages;
// KESTROVA_PRINTER, when set, is where F4 prints (characters, or pages of
// KESTROVA_STOCK) and the setup's output is not used; otherwise the setup's
// output and stock. The setup's first label, outlines, fit, dpi and code
// types go with any page output. True for pages (options set, and where);
// false for the character printer with error empty, or with the one-line
// reason the pages cannot be printed (an unknown stock, a first label past
// the sheet).
bool F4PageOptions(PageOptions& options, std::string& error, F4Destination* where = nullptr);

// How a refused code names a label of a run from a list: by its record's
// line (lines: the row's record lines, by slot).
std::string PageRecordName(const std::vector<long>& lines, int slot);

// Whether a code of the run cannot be drawn: the run made once with
// checkOnly (see PageOptions), the list (when set: file, its first reading
// in checked, ledger) read from where it stands and put back there, each
// label named by its record's line. What refused a code, or empty.
std::string PageCodeFault(const PageOptions& options, const LabelDefinitionRecord& label,
                          const PrinterCodesRecord& codes, uint32_t copies, bool sameNumber, FILE* list,
                          bool header, const MergeListReport& checked, FILE* ledger);

// ---- Shift-F4 ----
// Shift-F4 of Define Label: with pages chosen, the sheet preview of the run
// F4 would print (PreviewSheets); without, the text preview (PreviewLabels),
// as it is. Either names the symbologies of the label's User A and User B
// blocks on a legend line.
void PreviewLabelsOrPages(const LabelList* list = nullptr);

// ---- The sheet preview ----
// A page of a run as the stock's grid of places, each holding its label's
// lines as the page sink gets them (numbers and merged values in). The
// places are a sheet's grid; a roll's page is one place, its row of labels
// as printed; a label printer's page is one place, its one label.
struct SheetPage {
  uint32_t page = 0;           // from 0
  int columns = 1, rows = 1;   // the grid of places
  uint32_t skipped = 0;        // places left empty before the run's first label
  uint64_t firstLabel = 0;     // the page's first label in the run, from 1
  uint32_t labels = 0;         // labels on the page
  // Each place's label lines (cells with their marks), across and then
  // down; empty for a place with no label.
  std::vector<std::vector<PreviewLine>> places;
};

// The pages a run of `labels` labels of label fills.
uint64_t SheetPageCount(const PageOptions& options, const LabelDefinitionRecord& label, uint64_t labels);

// A row sink that keeps page `wanted` of a run as a page sink with options
// would place it: begin makes the run as the page sink does (PageRunLabel's
// label, traced); take places each row's labels, and refuses rows once the
// wanted page is whole, so a run stops there.
struct SheetSinkRec {
  PageOptions options;
  uint32_t wanted = 0;
  LabelDefinitionRecord label;  // the label the run is made from
  PageGeometry geometry;
  const PrintRun* run = nullptr;
  uint32_t slot = 0, page = 0;  // where the next label goes
  uint64_t placed = 0;          // labels placed so far (copies counted)
  SheetPage shown;
};
RowSink SheetSink(SheetSinkRec& sheet);

// A list read for the sheet preview (FILE open at any place, read from its start).
struct SheetList {
  FILE* file = nullptr;
  bool header = false;
};
// Page `page` of the run of label with codes (one label per record of list,
// when given) laid out for options. False with "Line N: reason" when the
// list cannot be read to there.
bool BuildSheetPage(SheetPage& out, const PageOptions& options, const LabelDefinitionRecord& label,
                    const PrinterCodesRecord& codes, uint32_t page, const SheetList* list,
                    std::string& error);

// A label's lines fitted into a place of width x height cells, each cut to
// the width: as printed when there are rows enough for them, else the lines
// that hold text, each from its first character, one a row and the rest
// after the last row's with a blank between. Marks go with their characters.
std::vector<PreviewLine> FitSheetPlace(const std::vector<PreviewLine>& lines, int width, int height);

// The sheet preview window of LabelDefinition with PrinterCodes printed as
// options' pages (one label per record of list, when given): the page's grid
// drawn in box characters, each place with the start of its label's text,
// places before the first label shaded, the page number and the labels on
// it. PgUp and PgDn go through the pages, Home and End to the first and the
// last, Up and Down through a sheet taller than the window; F1 calls
// EntryHelpHook with PreviewHelpTopic; Esc closes it. legend, when not
// empty, is shown on the line under the grid.
void PreviewSheets(const PageOptions& options, const LabelList* list, const PreviewLine& legend = {});

// The legend line naming what User A and User B blocks are drawn as on
// pages, each name of a block in its preview colour.
PreviewLine CodeLegendLine(CodeType userA, CodeType userB);
