// The page layout: where a run's pages are how large, and where each row's
// cells, frames, blocks and underlines go on them, in points (see pages.h).
// Nothing here draws: the renderer paints the boxes as they are laid out,
// so the numbers here are the numbers on the page.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pages/pages.h"
#include "platform/cp437.h"
#include "printing/preview.h"

namespace {

// DejaVu Sans Mono at 10 points fits the cell's height; its advance is
// 1233/2048 of the size, so each glyph is centred in its cell.
constexpr double GlyphAdvance = 1233.0 / 2048, Baseline = 9.2;
constexpr double UnderlineTop = 10.9, UnderlineThickness = 0.6;
constexpr double Stroke = 0.6;  // a frame line; a double line is two, a stroke apart
constexpr double InnerMargin = 0.06 * 72;
// A PNG page of more pixels than this (1 GB of image) is refused.
constexpr double PngPixelsMax = double(1 << 28);

// The four arms of a box drawing character 0xB3-0xDA: left, right, up, down,
// each 0 (none), 1 (single) or 2 (double).
constexpr const char* BoxArms[0xDA - 0xB3 + 1] = {
    "0011", "1011", "2011", "1022", "1002", "2001", "2022", "0022", "2002", "2020",
    "1020", "2010", "1001", "0110", "1110", "1101", "0111", "1100", "1111", "0211",
    "0122", "0220", "0202", "2220", "2202", "0222", "2200", "2222", "2210", "1120",
    "2201", "1102", "0120", "0210", "0201", "0102", "1122", "2211", "1010", "0101"};

bool IsBox(uint8_t ch) { return ch >= 0xB3 && ch <= 0xDA; }
bool IsBlock(uint8_t ch) { return ch >= 0xDB && ch <= 0xDF; }

// The box from (x0, y0) to (x1, y1).
PageRect Span(double x0, double y0, double x1, double y1) { return {x0, y0, x1 - x0, y1 - y0}; }

// Box drawing: every double arm as a band three strokes wide (pass 0) with a
// stroke-wide gap down its middle (pass 1), then the single arms (pass 2).
// Arms reach the cell's edges, so a frame's lines meet the next cell's.
void AddBoxArms(std::vector<PageRect>& areas, const PageCell& cell, int pass) {
  const char* arms = BoxArms[cell.ch - 0xB3];
  double x0 = cell.x, x1 = cell.x + cell.width;
  double y0 = cell.line * PageCellHeight, y1 = y0 + PageCellHeight;
  double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, t = Stroke;
  for (int arm = 0; arm < 4; ++arm) {
    int weight = arms[arm] - '0';
    if (weight == 0 || (weight == 1) != (pass == 2)) continue;
    bool horizontal = arm < 2;
    int across = horizontal ? std::max(arms[2], arms[3]) - '0' : std::max(arms[0], arms[1]) - '0';
    double half, reach;  // half the band's width; how far past the centre it goes
    if (pass == 2) {
      half = t / 2;
      reach = across == 2 ? -t / 2 : t / 2;
    } else {
      half = pass == 0 ? 1.5 * t : t / 2;
      reach = across == 2 ? half : 0;
    }
    switch (arm) {
      case 0: areas.push_back(Span(x0, cy - half, cx + reach, cy + half)); break;
      case 1: areas.push_back(Span(cx - reach, cy - half, x1, cy + half)); break;
      case 2: areas.push_back(Span(cx - half, y0, cx + half, cy + reach)); break;
      case 3: areas.push_back(Span(cx - half, cy - reach, cx + half, y1)); break;
    }
  }
}

// Blocks: full, lower, left, right and upper halves.
PageRect BlockArea(const PageCell& cell) {
  double x0 = cell.x, x1 = cell.x + cell.width, xm = (x0 + x1) / 2;
  double y0 = cell.line * PageCellHeight, y1 = y0 + PageCellHeight, ym = (y0 + y1) / 2;
  switch (cell.ch) {
    case 0xDB: return Span(x0, y0, x1, y1);
    case 0xDC: return Span(x0, ym, x1, y1);
    case 0xDD: return Span(x0, y0, xm, y1);
    case 0xDE: return Span(xm, y0, x1, y1);
    default: return Span(x0, y0, x1, ym);
  }
}

void AddFill(std::vector<PageFill>& fills, double grey, std::vector<PageRect>&& areas) {
  if (!areas.empty()) fills.push_back({grey, std::move(areas)});
}

// Whether a PNG page of width x height points at dpi stays within the
// picture cairo can make and the memory it may take.
bool PngFits(double width, double height, int dpi) {
  double w = PagePixels(width, dpi), h = PagePixels(height, dpi);
  return w <= 32767 && h <= 32767 && w * h <= PngPixelsMax;
}

// The row's sides in points at printer size, along and across the row.
void NaturalSize(const LabelDefinitionRecord& label, double& width, double& height) {
  width = std::min<int>(label.LabelWidth, LabelLineMax) * PageCellWidth;
  height = std::min<int>(label.LabelHeight, LabelLineCount) * PageCellHeight;
}

// The room a label is drawn in within its place: on a label printer's page
// inside its margins (then no inner margin is added: the printer's own keeps
// the ink off the edge), else with a small inner margin, since a sheet may be
// fed a little off whatever its printer's margins.
double InnerMarginOf(const Stock& s, double roomWidth, double roomHeight) {
  bool margins = s.marginLeft > 0 || s.marginTop > 0 || s.marginRight > 0 || s.marginBottom > 0;
  if (margins && s.columns * s.rows == 1) return 0;
  return std::min({InnerMargin, roomWidth / 4, roomHeight / 4});
}

// A continuous stock made a page for the label: as wide as the roll, as
// long as the label drawn across it at printer size (smaller when it is
// wider than the roll can print), with the printer's margins at its ends.
Stock ForLabel(const Stock& stock, const LabelDefinitionRecord& label) {
  if (!stock.continuous) return stock;
  Stock s = stock;
  double width, height;
  NaturalSize(label, width, height);
  bool turned = s.turn == 90 || s.turn == 270;
  double across = turned ? height : width, along = turned ? width : height;
  double room = s.pageWidth - s.marginLeft - s.marginRight;
  double margin = InnerMarginOf(s, room, room);
  double scale = std::min(1.0, (room - 2 * margin) / std::max(across, 1.0));
  s.pageHeight = along * scale + 2 * margin + s.marginTop + s.marginBottom;
  s.labelWidth = s.pitchX = s.pageWidth;
  s.labelHeight = s.pitchY = s.pageHeight;
  s.left = s.top = 0;
  s.columns = s.rows = 1;
  return s;
}

// A run of cells on one line marked for a code of one kind, within one label.
struct CodeRun {
  int line, first, end;  // the cells first..end-1 of the line
  bool twoD;
  int label;
  bool taken = false;
};

// The text of cells first..end-1 as printed, in UTF-8, trailing blanks cut.
std::string CodeLineText(const std::vector<PageCell>& cells, const std::vector<size_t>& line, int first,
                         int end) {
  std::string text;
  for (int column = first; column < end; ++column) {
    const PageCell& cell = cells[line[size_t(column)]];
    uint8_t ch = cell.ch;
    if (ch == 0 || ch == 0xFF) ch = ' ';
    if (cell.wide != 0) {
      AppendUtf8(text, cell.wide);
    } else if (ch < 0x80) {
      text += char(ch);
    } else {
      AppendCp437Glyph(text, ch);
    }
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Finds the row's code blocks (see PageCodeBlock); their cells draw nothing.
void FindCodeBlocks(PageRowLayout& row, const PageGeometry& geometry) {
  std::vector<std::vector<size_t>> lines(size_t(row.lines));
  for (size_t i = 0; i < row.cells.size(); ++i) lines[size_t(row.cells[i].line)].push_back(i);
  auto kindOf = [&](const PageCell& cell) {
    return cell.attrs & PrintAttr::UserB ? 2 : cell.attrs & PrintAttr::UserA ? 1 : 0;
  };
  auto labelOf = [&](int column) {
    if (column < geometry.margin || geometry.width <= 0) return -1;
    return (column - geometry.margin) / geometry.width;
  };
  std::vector<CodeRun> runs;
  for (int line = 0; line < row.lines; ++line) {
    const std::vector<size_t>& cells = lines[size_t(line)];
    for (int first = 0; first < int(cells.size());) {
      int kind = kindOf(row.cells[cells[size_t(first)]]);
      int end = first + 1;
      while (end < int(cells.size()) && kindOf(row.cells[cells[size_t(end)]]) == kind &&
             labelOf(end) == labelOf(first)) {
        ++end;
      }
      if (kind != 0) runs.push_back({line, first, end, kind == 2, labelOf(first)});
      first = end;
    }
  }
  for (CodeRun& top : runs) {
    if (top.taken) continue;
    top.taken = true;
    PageCodeBlock block;
    block.twoD = top.twoD;
    block.line = top.line;
    block.column = top.first;
    block.columns = top.end - top.first;
    block.label = std::max(top.label, 0);
    std::vector<std::string> texts{CodeLineText(row.cells, lines[size_t(top.line)], top.first, top.end)};
    for (int line = top.line + 1;; ++line) {
      auto below = std::find_if(runs.begin(), runs.end(), [&](const CodeRun& run) {
        return !run.taken && run.line == line && run.first == top.first && run.end == top.end &&
               run.twoD == top.twoD;
      });
      if (below == runs.end()) break;
      below->taken = true;
      texts.push_back(CodeLineText(row.cells, lines[size_t(line)], top.first, top.end));
    }
    block.lines = int(texts.size());
    for (int line = top.line; line < top.line + block.lines; ++line) {
      for (int column = top.first; column < top.end; ++column) {
        PageCell& cell = row.cells[lines[size_t(line)][size_t(column)]];
        cell.code = true;
        cell.glyph = false;
        cell.underline = false;
      }
    }
    const PageCell& left = row.cells[lines[size_t(top.line)][size_t(top.first)]];
    const PageCell& right = row.cells[lines[size_t(top.line)][size_t(top.end - 1)]];
    block.area = Span(left.x, top.line * PageCellHeight, right.x + right.width,
                      (top.line + block.lines) * PageCellHeight);
    if (block.twoD) {
      while (!texts.empty() && texts.back().empty()) texts.pop_back();
      for (size_t i = 0; i < texts.size(); ++i) block.data += (i ? "\n" : "") + texts[i];
    } else {
      block.data = texts[0];
    }
    if (!block.data.empty()) row.codes.push_back(std::move(block));
  }
}

}  // namespace

void PageSize(const Stock& stock, const LabelDefinitionRecord& label, double& width, double& height) {
  if (stock.roll) {
    int across = std::max<int>(label.LabelsPerLine, 1);
    width = (label.LeftMargin + across * std::min<int>(label.LabelWidth, LabelLineMax)) * PageCellWidth;
    height = (std::min<int>(label.LabelHeight, LabelLineCount) + label.LabelSpacing) * PageCellHeight;
  } else {
    Stock s = ForLabel(stock, label);
    width = s.pageWidth;
    height = s.pageHeight;
  }
}

int PagePixels(double points, int dpi) {
  // Multiplied before divided, so a whole number of pixels comes out whole.
  return std::max(1, int(std::lround(points * dpi / 72.0)));
}

int PagePngDpiMax(double width, double height) {
  for (int dpi = PageDpiMax; dpi >= PageDpiMin; --dpi) {
    if (PngFits(width, height, dpi)) return dpi;
  }
  return 0;
}

std::string PageFirstFault(const PageOptions& options) {
  const Stock& stock = options.stock;
  if (stock.roll) return {};
  uint32_t places = uint32_t(stock.columns) * uint32_t(stock.rows);
  if (options.first >= 1 && options.first <= places) return {};
  return "--first " + std::to_string(options.first) + " is past the sheet: " + stock.name + " has " +
         std::to_string(places) + " labels";
}

std::string PagePictureFault(const PageOptions& options, const LabelDefinitionRecord& label) {
  if (options.format != PageFormat::Png) return "";
  double width, height;
  PageSize(options.stock, label, width, height);
  if (PngFits(width, height, options.dpi)) return "";
  char size[64];
  std::snprintf(size, sizeof size, "%.4g x %.4g in", width / 72, height / 72);
  std::string page = "a page of " + options.stock.name + " (" + size + ")";
  int most = PagePngDpiMax(width, height);
  if (most == 0) return page + " is too large a picture at any --dpi: choose PDF or SVG pages";
  return "--dpi " + std::to_string(options.dpi) + " makes too large a picture of " + page +
         ": at most " + std::to_string(most) + " dpi";
}

PageGeometry PageGeometryOf(const PageOptions& options, const LabelDefinitionRecord& label) {
  PageGeometry geometry;
  geometry.stock = ForLabel(options.stock, label);
  geometry.fit = options.fit;
  geometry.outlines = options.outlines;
  geometry.margin = label.LeftMargin;
  geometry.width = std::min<int>(label.LabelWidth, LabelLineMax);
  geometry.height = std::min<int>(label.LabelHeight, LabelLineCount);
  geometry.across = std::max<int>(label.LabelsPerLine, 1);
  return geometry;
}

std::vector<PageRect> PageSheetOutlines(const PageGeometry& geometry) {
  std::vector<PageRect> outlines;
  const Stock& s = geometry.stock;
  if (!geometry.outlines || s.roll) return outlines;
  for (int row = 0; row < s.rows; ++row) {
    for (int column = 0; column < s.columns; ++column) {
      outlines.push_back({s.left + column * s.pitchX, s.top + row * s.pitchY, s.labelWidth, s.labelHeight});
    }
  }
  return outlines;
}

PageRowLayout PageLayOutRow(std::string_view bytes, const uint16_t* marks, const PageGeometry& geometry,
                            uint32_t place, std::span<const PrintWide> wides) {
  PageRowLayout row;
  double x = 0, widest = 0;
  int line = 0;
  auto wide = wides.begin();
  WalkPreviewRow(bytes, marks,
                 [&](uint8_t ch, uint16_t mark, size_t at) {
                   PageCell cell;
                   cell.ch = ch;
                   while (wide != wides.end() && wide->at < at) ++wide;
                   if (wide != wides.end() && wide->at == at) cell.wide = wide->code;
                   // A number is in the code block its marker's cell is in.
                   cell.attrs = uint8_t(PageMark(mark) & 0x7F);
                   cell.line = line;
                   cell.bold = cell.attrs & PrintAttr::Emphasis;
                   cell.oblique = cell.attrs & PrintAttr::Italics;
                   cell.condensed = cell.attrs & PrintAttr::Condense;
                   cell.doubleWide = cell.attrs & PrintAttr::DoubleWide;
                   cell.underline = cell.attrs & PrintAttr::Underline;
                   cell.width = cell.condensed ? PageCondenseWidth : PageCellWidth;
                   if (cell.doubleWide) cell.width *= 2;
                   cell.x = x;
                   cell.y = line * PageCellHeight;
                   cell.height = PageCellHeight;
                   // Box drawing, blocks and shades 0xB0-0xDF are drawn as areas.
                   cell.glyph = ch != ' ' && ch != 0 && ch != 0xFF && !(ch >= 0xB0 && ch <= 0xDF);
                   cell.fontWidth = PageFontSize * (cell.condensed ? PageCondenseWidth / PageCellWidth : 1) *
                                    (cell.doubleWide ? 2 : 1);
                   cell.glyphX = cell.x + (cell.width - cell.fontWidth * GlyphAdvance) / 2;
                   cell.baseline = cell.line * PageCellHeight + Baseline;
                   row.cells.push_back(cell);
                   x += cell.width;
                 },
                 [&] {
                   widest = std::max(widest, x);
                   x = 0;
                   ++line;
                 });
  row.lines = line + (x > 0 ? 1 : 0);
  row.widest = std::max(widest, x);
  FindCodeBlocks(row, geometry);

  // Frames: the double arms' bands in black, their gaps in white, then the
  // single arms and the blocks in black; shades as a grey of their density.
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<PageRect> areas;
    for (const PageCell& cell : row.cells) {
      if (cell.code) continue;
      if (IsBox(cell.ch)) AddBoxArms(areas, cell, pass);
      if (pass == 2 && IsBlock(cell.ch)) areas.push_back(BlockArea(cell));
    }
    AddFill(row.blocks, pass == 1 ? 1 : 0, std::move(areas));
  }
  for (uint8_t shade = 0xB0; shade <= 0xB2; ++shade) {
    std::vector<PageRect> areas;
    for (const PageCell& cell : row.cells) {
      if (cell.ch == shade && !cell.code) {
        areas.push_back(Span(cell.x, cell.line * PageCellHeight, cell.x + cell.width,
                             (cell.line + 1) * PageCellHeight));
      }
    }
    AddFill(row.blocks, 1 - 0.25 * (shade - 0xAF), std::move(areas));
  }
  for (const PageCell& cell : row.cells) {
    if (!cell.underline) continue;
    double top = cell.line * PageCellHeight + UnderlineTop;
    row.underlines.push_back(Span(cell.x, top, cell.x + cell.width, top + UnderlineThickness));
  }

  const Stock& s = geometry.stock;
  if (s.roll) {
    for (int copy = 0; copy < geometry.across && geometry.outlines; ++copy) {
      row.outlines.push_back({(geometry.margin + copy * geometry.width) * PageCellWidth, 0,
                              geometry.width * PageCellWidth, geometry.height * PageCellHeight});
    }
    return row;
  }
  // On a sheet the row is one label, centred in its place within the
  // printer's margins with a small inner margin, scaled down evenly when it
  // does not fit (with fit: to fill it); on a turning stock it is drawn
  // turned, its width along the place's height.
  int column = int(place % uint32_t(s.columns));
  int sheetRow = int(place / uint32_t(s.columns));
  double naturalWidth = std::max(geometry.width * PageCellWidth, row.widest);
  double naturalHeight = std::max(row.lines, 1) * PageCellHeight;
  double x0 = std::max(s.left + column * s.pitchX, s.marginLeft);
  double y0 = std::max(s.top + sheetRow * s.pitchY, s.marginTop);
  double boxWidth = std::min(s.left + column * s.pitchX + s.labelWidth, s.pageWidth - s.marginRight) - x0;
  double boxHeight = std::min(s.top + sheetRow * s.pitchY + s.labelHeight, s.pageHeight - s.marginBottom) - y0;
  bool turned = s.turn == 90 || s.turn == 270;
  double roomWidth = turned ? boxHeight : boxWidth, roomHeight = turned ? boxWidth : boxHeight;
  double margin = InnerMarginOf(s, roomWidth, roomHeight);
  row.scale = std::min((roomWidth - 2 * margin) / naturalWidth, (roomHeight - 2 * margin) / naturalHeight);
  if (!geometry.fit) row.scale = std::min(row.scale, 1.0);
  double drawnWidth = naturalWidth * row.scale, drawnHeight = naturalHeight * row.scale;
  double left = x0 + (boxWidth - (turned ? drawnHeight : drawnWidth)) / 2;
  double top = y0 + (boxHeight - (turned ? drawnWidth : drawnHeight)) / 2;
  row.turn = s.turn;
  // Turned clockwise, the row's top-left corner is at the drawn box's
  // top-right (90) or bottom-left (270).
  row.x = s.turn == 90 ? left + drawnHeight : left;
  row.y = s.turn == 270 ? top + drawnWidth : top;
  return row;
}
