// The sheet preview (see pages.h): Shift-F4 with pages chosen. A page is made
// by running the print run into a sink of its own that keeps the labels of
// that page where the page sink would place them, so numbers and merged
// values are the very ones F4 prints; it is then drawn as the stock's grid in
// character cells. Screen rows and columns are 1-based and absolute.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "pages/pages.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/keycodes.h"
#include "printing/listmerge.h"
#include "toolkit/entry.h"
#include "toolkit/errorbox.h"
#include "toolkit/scoped.h"
#include "toolkit/screen.h"

namespace {

bool BeginSheetRun(void* self, PrintRun& run, const LabelDefinitionRecord& label,
                   const PrinterCodesRecord& codes, uint32_t copies, bool sameNumber) {
  SheetSinkRec& sheet = *static_cast<SheetSinkRec*>(self);
  // The run the page sink makes (BeginPageRun).
  sheet.label = PageRunLabel(label, sheet.options.stock);
  run = StartPrintRun(sheet.label, codes, copies, sameNumber);
  TracePrintRun(run);
  sheet.run = &run;
  sheet.geometry = PageGeometryOf(sheet.options, sheet.label);
  const Stock& stock = sheet.options.stock;
  sheet.slot = stock.roll ? 0 : sheet.options.first - 1;
  sheet.page = 0;
  sheet.placed = 0;
  SheetPage& shown = sheet.shown;
  shown = SheetPage();
  shown.page = sheet.wanted;
  shown.columns = stock.roll ? 1 : std::max(stock.columns, 1);
  shown.rows = stock.roll ? 1 : std::max(stock.rows, 1);
  shown.places.resize(size_t(shown.columns) * size_t(shown.rows));
  if (sheet.wanted == 0) shown.skipped = sheet.slot;
  return true;
}

// Places the row as the page job does (PageRow): on a sheet the row is one
// label in the next place; on a roll the row of labels is the page, its one
// place. The spacing lines after the label's lines are left out.
// The terminal shows code page 437: a list's characters beyond it stay "?",
// as the text preview shows them, so the wide ones are not needed here.
bool TakeSheetRow(void* self, std::string_view bytes, const uint16_t* marks, std::span<const PrintWide>) {
  SheetSinkRec& sheet = *static_cast<SheetSinkRec*>(self);
  const Stock& stock = sheet.options.stock;
  uint64_t labels = sheet.run->copyBase - sheet.placed;
  if (sheet.page == sheet.wanted && sheet.slot < sheet.shown.places.size()) {
    std::vector<PreviewLine>& place = sheet.shown.places[sheet.slot];
    place.assign(1, {});
    WalkPreviewRow(
        bytes, marks, [&](uint8_t byte, uint16_t mark) { place.back().push_back({byte, PageMark(mark)}); },
        [&] { place.emplace_back(); });
    place.resize(size_t(sheet.geometry.height));
    SheetPage& shown = sheet.shown;
    if (shown.labels == 0) shown.firstLabel = sheet.placed + 1;
    shown.labels += uint32_t(labels);
  }
  sheet.placed += labels;
  if (stock.roll || ++sheet.slot == uint32_t(stock.columns * stock.rows)) {
    sheet.slot = 0;
    ++sheet.page;
  }
  return sheet.page <= sheet.wanted;
}

constexpr RowSinkOps SheetOps = {BeginSheetRun, TakeSheetRow, nullptr, nullptr};

bool Blank(const PreviewCell& cell) { return cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF; }

}  // namespace

RowSink SheetSink(SheetSinkRec& sheet) { return {&SheetOps, &sheet}; }

uint64_t SheetPageCount(const PageOptions& options, const LabelDefinitionRecord& label, uint64_t labels) {
  if (labels == 0) return 0;
  if (options.stock.roll) {
    uint64_t across = std::max<uint64_t>(label.LabelsPerLine, 1);
    return (labels + across - 1) / across;
  }
  uint64_t places = uint64_t(std::max(options.stock.columns, 1)) * uint64_t(std::max(options.stock.rows, 1));
  return (options.first - 1 + labels + places - 1) / places;
}

bool BuildSheetPage(SheetPage& out, const PageOptions& options, const LabelDefinitionRecord& label,
                    const PrinterCodesRecord& codes, uint32_t page, const SheetList* list,
                    std::string& error) {
  error.clear();
  SheetSinkRec sheet;
  sheet.options = options;
  sheet.wanted = page;
  RowSink sink = SheetSink(sheet);
  PrintRun run;
  SinkBegin(sink, run, label, codes);
  if (list) {
    if (std::fseek(list->file, 0, SEEK_SET) != 0) {
      error = std::strerror(errno);
      return false;
    }
    // The rows of a list as F4 fills them (FillRowsFromList).
    MergeRows rows;
    StartMergeRows(rows, run);
    auto take = [&sink](PrintRun& filled) { return SinkRow(sink, filled); };
    bool taken = true;
    MergeListReport report = ReadMergeList(list->file, list->header, [&](const MergeRecord& record, long line) {
      return taken = PutMergeRecord(rows, run, record, line, take);
    });
    if (report.line != 0) {
      error = "Line " + std::to_string(report.line) + ": " + report.reason;
      return false;
    }
    if (taken) TakeFilledRow(rows, run, take);
  } else {
    while (PrintRowDue(run) && SinkRow(sink, run)) {
    }
  }
  out = std::move(sheet.shown);
  return true;
}

std::vector<PreviewLine> FitSheetPlace(const std::vector<PreviewLine>& lines, int width, int height) {
  std::vector<PreviewLine> trimmed;
  for (const PreviewLine& line : lines) {
    PreviewLine text = line;
    while (!text.empty() && Blank(text.back())) text.pop_back();
    trimmed.push_back(std::move(text));
  }
  while (!trimmed.empty() && trimmed.back().empty()) trimmed.pop_back();
  std::vector<PreviewLine> out;
  if (int(trimmed.size()) <= height) {
    out = std::move(trimmed);
  } else {
    for (PreviewLine& text : trimmed) {
      auto first = std::find_if(text.begin(), text.end(), [](const PreviewCell& cell) { return !Blank(cell); });
      if (first == text.end()) continue;
      if (int(out.size()) < height) {
        out.emplace_back(first, text.end());
      } else if (!out.empty()) {
        out.back().push_back({' ', 0});
        out.back().insert(out.back().end(), first, text.end());
      }
    }
  }
  for (PreviewLine& line : out) {
    if (int(line.size()) > width) line.resize(size_t(std::max(width, 0)));
  }
  return out;
}

// ---- The window ----

namespace {

// The whole screen: the page line, the grid's rows, the legend line; the keys
// in the bottom frame.
constexpr int WindowLeft = 1, WindowTop = 1, WindowRight = 80, WindowBottom = 25;
constexpr int InfoRow = 2, GridTop = 3, GridRows = 21, LegendRow = 24;
constexpr int GridLeft = 2, GridCols = 78;
constexpr uint8_t PaperAttr = 0x07, FrameAttr = 0x17, HeaderAttr = 0x1F, InfoAttr = 0x1B;
constexpr uint8_t LineAttr = 0x07, SkippedAttr = 0x08;
constexpr uint8_t Skipped = 0xB0;  // light shade: a place used before the first label
// Single-line box characters: the grid's corners, tees, crossing and lines.
constexpr uint8_t GridTopChars[3] = {0xDA, 0xC2, 0xBF}, GridMiddleChars[3] = {0xC3, 0xC5, 0xB4},
                  GridBottomChars[3] = {0xC0, 0xC1, 0xD9};
constexpr uint8_t GridHorizontal = 0xC4, GridVertical = 0xB3;
// The narrowest place shown; a sheet of more columns is moved over sideways.
constexpr int PlaceWidthMin = 3;

struct SheetView {
  PageOptions options;
  const LabelList* list = nullptr;
  SheetList source;
  uint64_t labels = 0, pages = 0;
  SheetPage shown;
  int topRow = 0, leftColumn = 0;  // the first row and column of places in view
  PreviewLine legend;
  std::string error;  // a list that could not be read again
};

// The grid in view: rows and columns of places shown, and each place's size.
struct GridShape {
  int rows, columns, height, width, top, left;
};

GridShape ShapeOf(const SheetPage& page) {
  GridShape shape;
  shape.rows = std::min(page.rows, (GridRows - 1) / 2);
  shape.columns = std::min(page.columns, (GridCols - 1) / (PlaceWidthMin + 1));
  shape.height = (GridRows - 1) / shape.rows - 1;
  shape.width = (GridCols - 1) / shape.columns - 1;
  shape.top = GridTop + (GridRows - (shape.rows * (shape.height + 1) + 1)) / 2;
  shape.left = GridLeft + (GridCols - (shape.columns * (shape.width + 1) + 1)) / 2;
  return shape;
}

std::string Number(uint64_t value) { return std::to_string(value); }

void DrawSheet(const SheetView& view) {
  bool mono = VideoMode == 7;
  const SheetPage& page = view.shown;
  GridShape g = ShapeOf(page);
  for (int row = GridTop; row < GridTop + GridRows; ++row) PutCharRun(GridCols, ' ', row, GridLeft, PaperAttr);
  uint8_t lineAttr = MonoAdjust(LineAttr);
  for (int r = 0; r <= g.rows; ++r) {
    int y = g.top + r * (g.height + 1);
    const uint8_t* chars = r == 0 ? GridTopChars : r == g.rows ? GridBottomChars : GridMiddleChars;
    for (int c = 0; c <= g.columns; ++c) {
      int x = g.left + c * (g.width + 1);
      PutCharRun(1, chars[c == 0 ? 0 : c == g.columns ? 2 : 1], y, x, lineAttr);
      if (c < g.columns) PutCharRun(g.width, GridHorizontal, y, x + 1, lineAttr);
      if (r == g.rows) continue;
      for (int i = 1; i <= g.height; ++i) PutCharRun(1, GridVertical, y + i, x, lineAttr);
    }
  }
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.columns; ++c) {
      size_t at = size_t(view.topRow + r) * size_t(page.columns) + size_t(view.leftColumn + c);
      int y = g.top + r * (g.height + 1) + 1, x = g.left + c * (g.width + 1) + 1;
      if (at < page.skipped) {
        for (int i = 0; i < g.height; ++i) PutCharRun(g.width, Skipped, y + i, x, MonoAdjust(SkippedAttr));
        continue;
      }
      if (at >= page.places.size() || page.places[at].empty()) continue;
      std::vector<PreviewLine> text = FitSheetPlace(page.places[at], g.width, g.height);
      for (size_t i = 0; i < text.size(); ++i) {
        for (size_t k = 0; k < text[i].size(); ++k) {
          const PreviewCell& cell = text[i][k];
          PutCharRun(1, cell.ch, y + int(i), x + int(k), PreviewCellAttr(cell.mark, mono));
        }
      }
    }
  }

  // The page, its labels, and the part of a large sheet in view.
  std::string info = " Page " + Number(page.page + 1) + " of " + Number(view.pages);
  if (page.labels > 0) {
    info += "   Labels " + Number(page.firstLabel) + "-" + Number(page.firstLabel + page.labels - 1) + " of " +
            Number(view.labels);
  }
  if (page.skipped > 0) info += "   First label in place " + Number(page.skipped + 1);
  if (g.rows < page.rows) {
    info += "   Rows " + Number(view.topRow + 1) + "-" + Number(view.topRow + g.rows) + " of " + Number(page.rows);
  }
  if (g.columns < page.columns) {
    info += "   Columns " + Number(view.leftColumn + 1) + "-" + Number(view.leftColumn + g.columns) + " of " +
            Number(page.columns);
  }
  info.resize(GridCols, ' ');
  PutString(info, InfoRow, GridLeft, MonoAdjust(InfoAttr));
  for (int c = 0; c < GridCols; ++c) {
    PreviewCell cell = size_t(c) < view.legend.size() ? view.legend[size_t(c)] : PreviewCell{};
    PutCharRun(1, cell.ch, LegendRow, GridLeft + c, PreviewCellAttr(cell.mark, mono));
  }
  // The arrows where the sheet is larger than the window.
  std::string keys = " PgUp PgDn Home End ";
  if (g.rows < page.rows) keys += "\x18\x19";
  if (g.columns < page.columns) keys += "\x1B\x1A";
  if (keys.back() != ' ') keys += ' ';
  keys += " F1:Help  Esc:Close ";
  PutString(keys, WindowBottom, WindowRight - 1 - int(keys.size()), MonoAdjust(HeaderAttr));
}

bool ShowPage(SheetView& view, uint32_t page) {
  return BuildSheetPage(view.shown, view.options, LabelDefinition, PrinterCodes, page,
                        view.list ? &view.source : nullptr, view.error);
}

// Moves the view for a key; false when the key is not the window's, or the
// page could not be made (view.error says why).
bool MoveSheet(SheetView& view, KeyCode key, bool& moved) {
  moved = true;
  GridShape g = ShapeOf(view.shown);
  int lastRow = view.shown.rows - g.rows, lastColumn = view.shown.columns - g.columns;
  uint32_t page = view.shown.page, last = uint32_t(view.pages - 1);
  switch (key) {
    case Key::PgUp: page = page > 0 ? page - 1 : 0; break;
    case Key::PgDn: page = std::min(page + 1, last); break;
    case Key::Home:
    case Key::CtrlHome:
    case Key::CtrlPgUp: page = 0; break;
    case Key::End:
    case Key::CtrlEnd:
    case Key::CtrlPgDn: page = last; break;
    case Key::Up: view.topRow = std::max(view.topRow - 1, 0); break;
    case Key::Down: view.topRow = std::min(view.topRow + 1, lastRow); break;
    case Key::Left: view.leftColumn = std::max(view.leftColumn - 1, 0); break;
    case Key::Right: view.leftColumn = std::min(view.leftColumn + 1, lastColumn); break;
    default: moved = false; return true;
  }
  return page == view.shown.page || ShowPage(view, page);
}

// The list's name on a line of its own in a box, cut in the middle when long.
std::string ListLine(const std::string& path) {
  std::string name = Utf8ToCp437(path, '?');
  if (name.size() > 64) name = name.substr(0, 30) + "..." + name.substr(name.size() - 31);
  return "List: " + name;
}

// Opens the list and counts its records: a list that cannot be read, a bad
// record or no records is said in the error box, and false is returned.
bool OpenSheetList(const LabelList& list, SheetView& view) {
  view.source.header = list.header;
  int fd = -1;
  int error = OpenRegularFile(list.path, fd);
  TakePendingIoError();
  if (error != 0 || !(view.source.file = fdopen(fd, "rb"))) {
    if (error == 0) error = errno;
    if (fd >= 0 && !view.source.file) close(fd);
    ShowErrorBoxDetails("No labels to preview: the list cannot be read.",
                        {ListLine(list.path), std::strerror(error)});
    return false;
  }
  MergeListReport report = ReadMergeList(view.source.file, list.header, {});
  std::string fault;
  if (report.line != 0) {
    fault = "Line " + std::to_string(report.line) + ": " + Utf8ToCp437(report.reason, '?');
  } else if (report.records == 0) {
    fault = "The list has no records.";
  } else if (uint64_t past = LabelNumberedPastLargest(LabelDefinition, report.records)) {
    fault = "Label #" + std::to_string(past) + " would be numbered past 2147483647.";
  }
  if (!fault.empty()) {
    ShowErrorBoxDetails("No labels to preview.", {ListLine(list.path), fault});
    return false;
  }
  view.labels = report.records;
  return true;
}

}  // namespace

void PreviewSheets(const PageOptions& options, const LabelList* list, const PreviewLine& legend) {
  const char* shortOfMemory = "Not enough memory to preview.";
  std::unique_ptr<SheetView> view;
  try {
    view = std::make_unique<SheetView>();
  } catch (const std::bad_alloc&) {
    ShowErrorBox(shortOfMemory);
    return;
  }
  struct ListCloser {
    SheetView& view;
    ~ListCloser() {
      if (view.source.file) std::fclose(view.source.file);
    }
  } closer{*view};
  view->options = options;
  view->list = list;
  view->legend = legend;
  if (list) {
    if (!OpenSheetList(*list, *view)) return;
  } else {
    // What would not be printed is not shown either, numbered as the sheet numbers.
    if (RefuseNumbersPastLargest(PageRunLabel(LabelDefinition, options.stock))) return;
    view->labels = LabelDefinition.LabelCount;
  }
  view->pages = SheetPageCount(options, LabelDefinition, view->labels);
  if (view->pages == 0) {
    ShowErrorBoxDetails("No pages to preview.", {"The Number of labels is 0."});
    return;
  }
  bool failed = false;
  try {
    failed = !ShowPage(*view, 0);
  } catch (const std::bad_alloc&) {
    ShowErrorBox(shortOfMemory);
    return;
  }
  if (!failed) {
    std::string title = " Page Preview: " + Utf8ToCp437(options.stock.name, '?').substr(0, 40) + " ";
    // The window is the whole screen: no room for a shadow.
    Scoped shadows(WindowShadows, false);
    WindowRec* window = nullptr;
    if (!WindowOpen(window, WindowLeft, WindowTop, WindowRight, WindowBottom, true, true, false, PaperAttr,
                    FrameAttr, HeaderAttr, title)) {
      return;
    }
    bool noMemory = false;
    if (WindowShow(window)) {
      try {
        CursorOff();
        DrawSheet(*view);
        for (;;) {
          KeyCode key = KeyWait();
          if (key == Key::Esc) break;
          if (key == Key::F(1)) {
            if (EntryHelpHook) EntryHelpHook(EntryHelpModuleCode, nullptr, PreviewHelpTopic);
            continue;
          }
          bool moved;
          if (!MoveSheet(*view, key, moved)) {
            failed = true;
            break;
          }
          if (moved) DrawSheet(*view);
        }
      } catch (const std::bad_alloc&) {
        noMemory = true;
      }
      WindowHideTop();
    }
    WindowFree(window);
    if (noMemory) ShowErrorBox(shortOfMemory);
  }
  if (failed) {
    ShowErrorBoxDetails("The list changed while previewing.",
                        {ListLine(list ? list->path : ""), Utf8ToCp437(view->error, '?')});
  }
}
