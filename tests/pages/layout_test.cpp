// The page layout in points: cells of the printer's size and their glyphs,
// frame arms that reach the cell's edges, blocks, shades and underlines, a
// roll's row as its page, and a sheet's label centred in its place of the
// stock's published grid, scaled down to fit (or up, with fit). No drawing
// library is loaded here.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <sstream>

#include "pages/pages.h"
#include "printing/labelprint.h"
#include "support/printer_codes.h"

std::ostream& operator<<(std::ostream& out, const PageRect& r) {
  return out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace {

constexpr double Tolerance = 1e-9;

bool Near(double a, double b) { return std::fabs(a - b) < Tolerance; }
bool Near(const PageRect& a, const PageRect& b) {
  return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.width, b.width) && Near(a.height, b.height);
}

std::string Text(const std::vector<PageRect>& rects) {
  std::ostringstream out;
  for (const PageRect& r : rects) out << r << " ";
  return out.str();
}

void ExpectRects(const std::vector<PageRect>& got, const std::vector<PageRect>& want) {
  bool same = got.size() == want.size();
  for (size_t i = 0; same && i < got.size(); ++i) same = Near(got[i], want[i]);
  EXPECT_TRUE(same) << "got " << Text(got) << "\nwant " << Text(want);
}

// A traced row made by hand, as BuildLabelRow traces one: a printer code's
// bytes marked PrintMarkCode, every other byte with the attributes it prints
// with, and "\r\n" at each line's end.
struct Traced {
  std::string bytes;
  std::vector<uint16_t> marks;
  Traced& Add(std::string_view text, uint16_t mark = 0) {
    bytes += text;
    marks.insert(marks.end(), text.size(), mark);
    return *this;
  }
  Traced& Code(std::string_view code) { return Add(code, PrintMarkCode); }
  Traced& End() { return Add("\r\n"); }
};

const Stock& BuiltIn(const std::string& name) {
  for (const Stock& stock : BuiltInStocks()) {
    if (stock.name == name) return stock;
  }
  ADD_FAILURE() << "no built-in stock " << name;
  return BuiltInStocks().front();
}

PageGeometry Geometry(const std::string& stock, int width, int height, bool fit = false) {
  PageGeometry geometry;
  geometry.stock = BuiltIn(stock);
  geometry.width = width;
  geometry.height = height;
  geometry.fit = fit;
  return geometry;
}

PageRowLayout LayOut(const Traced& row, const PageGeometry& geometry, uint32_t place = 0) {
  return PageLayOutRow(row.bytes, row.marks.data(), geometry, place);
}

PageRowLayout LayOutOnRoll(const Traced& row) { return LayOut(row, Geometry("roll", 10, 2)); }

TEST(PageLayOutRow, ARollRowIsItsPageAtPrinterSize) {
  Traced row;
  row.Code("\x1B" "E").Add("AB").End().Add("C").End();
  PageRowLayout layout = LayOutOnRoll(row);
  struct Case { uint8_t ch; double x, y, glyphX, baseline; } cases[] = {
      {'A', 0, 0, 0.58974609375, 9.2}, {'B', 7.2, 0, 7.78974609375, 9.2}, {'C', 0, 12, 0.58974609375, 21.2}};
  ASSERT_EQ(layout.cells.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const PageCell& cell = layout.cells[i];
    SCOPED_TRACE(c.ch);
    EXPECT_EQ(cell.ch, c.ch);
    PageRect box{cell.x, cell.y, cell.width, cell.height};
    EXPECT_TRUE(Near(box, {c.x, c.y, 7.2, 12})) << box;
    EXPECT_DOUBLE_EQ(cell.glyphX, c.glyphX);
    EXPECT_DOUBLE_EQ(cell.baseline, c.baseline);
    EXPECT_DOUBLE_EQ(cell.fontWidth, PageFontSize);
    EXPECT_TRUE(cell.glyph);
  }
  EXPECT_EQ(layout.lines, 2);
  EXPECT_DOUBLE_EQ(layout.widest, 14.4);
  EXPECT_EQ(layout.x, 0);
  EXPECT_EQ(layout.y, 0);
  EXPECT_EQ(layout.scale, 1);
  EXPECT_TRUE(layout.blocks.empty());
  EXPECT_TRUE(layout.underlines.empty());
  EXPECT_TRUE(layout.outlines.empty());
  // Laying out needs no drawing library.
  EXPECT_EQ(dlopen("libcairo.so.2", RTLD_LAZY | RTLD_NOLOAD), nullptr);
}

TEST(PageLayOutRow, RollOutlinesAreTheLabelsOfTheRowPastTheMargin) {
  PageGeometry geometry = Geometry("roll", 10, 2);
  geometry.outlines = true;
  geometry.across = 2;
  geometry.margin = 3;
  Traced row;
  row.Add("   A         B").End();
  ExpectRects(LayOut(row, geometry).outlines, {{21.6, 0, 72, 24}, {93.6, 0, 72, 24}});
}

TEST(PageLayOutRow, AttributesSetWidthFontAndFlags) {
  struct Case {
    uint16_t mark;
    double width, fontWidth, glyphX;
    bool bold, oblique, condensed, doubleWide, underline;
  } cases[] = {
      {0, 7.2, 10, 0.58974609375, false, false, false, false, false},
      {PrintAttr::Emphasis, 7.2, 10, 0.58974609375, true, false, false, false, false},
      {PrintAttr::Italics, 7.2, 10, 0.58974609375, false, true, false, false, false},
      {PrintAttr::Underline, 7.2, 10, 0.58974609375, false, false, false, false, true},
      {PrintAttr::Condense, 72.0 / 17, 100.0 / 17, 0.3469094669117645, false, false, true, false, false},
      {PrintAttr::DoubleWide, 14.4, 20, 1.1794921875, false, false, false, true, false},
      {PrintAttr::Condense | PrintAttr::DoubleWide, 144.0 / 17, 200.0 / 17, 2 * 0.3469094669117645, false,
       false, true, true, false},
      // User attributes and a reset only send codes: the cell prints plainly.
      {PrintAttr::UserA | PrintAttr::UserB | PrintAttr::Reset, 7.2, 10, 0.58974609375, false, false, false,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    Traced row;
    row.Add("A", c.mark).Add("B").End();
    PageRowLayout layout = LayOutOnRoll(row);
    ASSERT_EQ(layout.cells.size(), 2u);
    const PageCell& cell = layout.cells[0];
    EXPECT_EQ(cell.attrs, c.mark & 0x7F);
    EXPECT_DOUBLE_EQ(cell.width, c.width);
    EXPECT_DOUBLE_EQ(cell.fontWidth, c.fontWidth);
    EXPECT_DOUBLE_EQ(cell.glyphX, c.glyphX);
    EXPECT_EQ(cell.bold, c.bold);
    EXPECT_EQ(cell.oblique, c.oblique);
    EXPECT_EQ(cell.condensed, c.condensed);
    EXPECT_EQ(cell.doubleWide, c.doubleWide);
    EXPECT_EQ(cell.underline, c.underline);
    // What follows moves on by the cell's width.
    EXPECT_DOUBLE_EQ(layout.cells[1].x, c.width);
    EXPECT_DOUBLE_EQ(layout.widest, c.width + 7.2);
  }
}

TEST(PageLayOutRow, OnlyPrintingCharactersAreGlyphs) {
  struct Case { uint8_t ch; bool glyph; } cases[] = {
      {'A', true},  {0xAF, true},  {0xE0, true},  {0x01, true}, {' ', false},  {0x00, false},
      {0xFF, false}, {0xB0, false}, {0xB3, false}, {0xDA, false}, {0xDB, false}, {0xDF, false}};
  for (const Case& c : cases) {
    Traced row;
    row.Add(std::string(1, char(c.ch)), PrintAttr::Underline).End();
    PageRowLayout layout = LayOutOnRoll(row);
    ASSERT_EQ(layout.cells.size(), 1u);
    EXPECT_EQ(layout.cells[0].glyph, c.glyph) << int(c.ch);
    // A blank cell is underlined all the same.
    EXPECT_EQ(layout.underlines.size(), 1u) << int(c.ch);
  }
}

// The fills of a single character on the second line (y from 12 to 24) at x 7.2.
struct FillCase {
  uint8_t ch;
  uint16_t mark;
  std::vector<PageFill> fills;
};

void ExpectFills(const FillCase& c) {
  SCOPED_TRACE(int(c.ch));
  Traced row;
  row.End().Add(" ").Add(std::string(1, char(c.ch)), c.mark).End();
  PageRowLayout layout = LayOutOnRoll(row);
  ASSERT_EQ(layout.blocks.size(), c.fills.size());
  for (size_t i = 0; i < c.fills.size(); ++i) {
    EXPECT_EQ(layout.blocks[i].grey, c.fills[i].grey) << "fill " << i;
    ExpectRects(layout.blocks[i].areas, c.fills[i].areas);
  }
}

TEST(PageLayOutRow, BoxDrawingArmsReachTheCellEdgesAndJoin) {
  FillCase cases[] = {
      // ┼: four single arms from the edges, each past the centre by half a stroke.
      {0xC5, 0,
       {{0, {{7.2, 17.7, 3.9, 0.6}, {10.5, 17.7, 3.9, 0.6}, {10.5, 12, 0.6, 6.3}, {10.5, 17.7, 0.6, 6.3}}}}},
      // ═: a black band three strokes wide, a white gap a stroke wide down its middle.
      {0xCD, 0,
       {{0, {{7.2, 17.1, 3.6, 1.8}, {10.8, 17.1, 3.6, 1.8}}},
        {1, {{7.2, 17.7, 3.6, 0.6}, {10.8, 17.7, 3.6, 0.6}}}}},
      // ╔: the bands and gaps meet in a corner.
      {0xC9, 0,
       {{0, {{9.9, 17.1, 4.5, 1.8}, {9.9, 17.1, 1.8, 6.9}}},
        {1, {{10.5, 17.7, 3.9, 0.6}, {10.5, 17.7, 0.6, 6.3}}}}},
      // ╟: the single arm starts past the gap, at the double line's right stroke.
      {0xC7, 0,
       {{0, {{9.9, 12, 1.8, 6}, {9.9, 18, 1.8, 6}}},
        {1, {{10.5, 12, 0.6, 6}, {10.5, 18, 0.6, 6}}},
        {0, {{11.1, 17.7, 3.3, 0.6}}}}},
      // ─ double wide: the arms span the wide cell.
      {0xC4, PrintAttr::DoubleWide, {{0, {{7.2, 17.7, 7.5, 0.6}, {14.1, 17.7, 7.5, 0.6}}}}},
  };
  for (const FillCase& c : cases) ExpectFills(c);
}

TEST(PageLayOutRow, BlocksAndShadesFillTheirPartOfTheCell) {
  FillCase cases[] = {
      // Blocks without any frame in the row are drawn too.
      {0xDB, 0, {{0, {{7.2, 12, 7.2, 12}}}}},
      {0xDC, 0, {{0, {{7.2, 18, 7.2, 6}}}}},
      {0xDD, 0, {{0, {{7.2, 12, 3.6, 12}}}}},
      {0xDE, 0, {{0, {{10.8, 12, 3.6, 12}}}}},
      {0xDF, 0, {{0, {{7.2, 12, 7.2, 6}}}}},
      {0xDD, PrintAttr::Condense, {{0, {{7.2, 12, 36.0 / 17, 12}}}}},
      // Shades: a grey of their density over the whole cell.
      {0xB0, 0, {{0.75, {{7.2, 12, 7.2, 12}}}}},
      {0xB1, 0, {{0.5, {{7.2, 12, 7.2, 12}}}}},
      {0xB2, PrintAttr::DoubleWide, {{0.25, {{7.2, 12, 14.4, 12}}}}},
  };
  for (const FillCase& c : cases) ExpectFills(c);
}

TEST(PageLayOutRow, FillsComeInPaintingOrderOneFillPerGrey) {
  // Shade, single frame, block, double frame, shade: bands, gaps, single arms
  // with the block, then each shade's grey.
  Traced row;
  row.Add("\xB0\xB3\xDB\xBA\xB2").End();
  PageRowLayout layout = LayOutOnRoll(row);
  std::vector<double> greys;
  for (const PageFill& fill : layout.blocks) greys.push_back(fill.grey);
  EXPECT_EQ(greys, (std::vector<double>{0, 1, 0, 0.75, 0.25}));
  ASSERT_EQ(layout.blocks.size(), 5u);
  EXPECT_EQ(layout.blocks[2].areas.size(), 3u);  // │'s two arms and the block
}

TEST(PageLayOutRow, UnderlinesRunUnderEachCell) {
  Traced row;
  row.End().Add("ab", PrintAttr::Underline);
  row.Add("c", PrintAttr::Underline | PrintAttr::Condense).Add("d").End();
  ExpectRects(LayOutOnRoll(row).underlines,
              {{0, 22.9, 7.2, 0.6}, {7.2, 22.9, 7.2, 0.6}, {14.4, 22.9, 72.0 / 17, 0.6}});
}

TEST(PageLayOutRow, ASheetLabelSitsCentredInItsPlace) {
  struct Case {
    const char* stock;
    int width, lines;
    uint32_t place;
    bool fit;
    double x, y, scale;
  } cases[] = {
      // letter-30: 189 x 72 pt labels from (13.5, 36), 198 x 72 apart; the
      // label is 144 x 24 pt at printer size.
      {"letter-30", 20, 2, 0, false, 36, 60, 1},
      {"letter-30", 20, 2, 4, false, 234, 132, 1},  // --first 5: column 2, row 2
      // fit: as large as the label less a margin of 0.06 in all round.
      {"letter-30", 20, 2, 4, true, 215.82, 128.97, 1.2525},
      // Wider than the label: scaled down to fit with or without fit.
      {"letter-30", 35, 2, 29, false, 413.82, 711.4114285714286, 0.7157142857142857},
      {"letter-30", 35, 2, 29, true, 413.82, 711.4114285714286, 0.7157142857142857},
      {"letter-30", 10, 14, 0, false, 94.42285714285714, 40.32, 0.3771428571428571},
      // letter-80: 126 x 36 pt labels from (20.25, 36).
      {"letter-80", 20, 2, 0, false, 24.57, 44.22, 0.815},
      // a4-21: a metric grid, its last place.
      {"a4-21", 20, 2, 20, false, 412.7244094488189, 732.9448818897639, 1},
      {"a4-21", 20, 2, 20, true, 399.0444094488189, 730.6648818897639, 1.19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stock) + " " + std::to_string(c.width) + "x" + std::to_string(c.lines) +
                 " place " + std::to_string(c.place) + (c.fit ? " fit" : ""));
    Traced row;
    for (int line = 0; line < c.lines; ++line) row.Add(std::string(size_t(c.width), 'X')).End();
    PageRowLayout layout = LayOut(row, Geometry(c.stock, c.width, c.lines, c.fit), c.place);
    EXPECT_NEAR(layout.x, c.x, Tolerance);
    EXPECT_NEAR(layout.y, c.y, Tolerance);
    EXPECT_NEAR(layout.scale, c.scale, Tolerance);
    // The row itself stays at printer size from its own corner.
    EXPECT_EQ(layout.cells[0].x, 0);
    EXPECT_TRUE(layout.outlines.empty());
  }
}

TEST(PageLayOutRow, ASheetLabelIsAsWideAsItsWidestLine) {
  // Ten double wide cells on a label ten wide are 144 pt, as twenty plain ones.
  Traced wide, blank;
  wide.Add("XXXXXXXXXX", PrintAttr::DoubleWide).End().Add("X").End();
  PageRowLayout layout = LayOut(wide, Geometry("letter-30", 10, 2));
  EXPECT_DOUBLE_EQ(layout.widest, 144);
  EXPECT_DOUBLE_EQ(layout.x, 36);
  // A row with no line at all is centred as one line.
  layout = LayOut(blank, Geometry("letter-30", 20, 2));
  EXPECT_EQ(layout.lines, 0);
  EXPECT_DOUBLE_EQ(layout.y, 66);
}

// A sheet under a printer's margins (a queue's PPD gives them): a place
// inside them is laid out as without them, inner margin and all, so the
// sheet's labels stay where its die cuts are; a place the margins reach into
// is drawn within the printable part of it.
TEST(PageLayOutRow, ASheetUnderPrinterMarginsKeepsItsPlaces) {
  Traced row;
  for (int line = 0; line < 2; ++line) row.Add(std::string(20, 'X')).End();
  PageGeometry plain = Geometry("letter-30", 20, 2, true);
  PageGeometry margins = plain;
  margins.stock.marginLeft = margins.stock.marginRight = 18;
  margins.stock.marginTop = margins.stock.marginBottom = 18;
  // Place 5: column 2, row 2, well inside the margins.
  PageRowLayout inside = LayOut(row, margins, 4), before = LayOut(row, plain, 4);
  EXPECT_NEAR(inside.x, before.x, Tolerance);
  EXPECT_NEAR(inside.y, before.y, Tolerance);
  EXPECT_NEAR(inside.scale, before.scale, Tolerance);
  // Place 1 starts at 13.5 pt: its ink starts past the 18 pt margin.
  PageRowLayout edge = LayOut(row, margins, 0);
  EXPECT_GT(edge.x, 18);
  EXPECT_LT(edge.scale, before.scale);
}

// A label printer's page: a continuous roll's page is as wide as the roll and
// as long as the label; a turned label lies with its width along the page's
// length within the printer's margins, as large as an unturned one would be.
TEST(PageLayOutRow, LabelPrinterPagesTurnAndKeepWithinMargins) {
  constexpr double Mm = 72 / 25.4;
  LabelDefinitionRecord label;
  std::memset(&label, 0, sizeof label);
  label.LabelCount = 1;
  label.LabelWidth = 20;  // 144 x 24 pt at printer size
  label.LabelHeight = 2;
  label.LabelsPerLine = 1;
  PageOptions options;
  options.stock = BuiltIn("ql-62");
  double width, height;
  PageSize(options.stock, label, width, height);
  EXPECT_NEAR(width, 62 * Mm, Tolerance);
  EXPECT_NEAR(height, 24 + 2 * 8.4, Tolerance);  // the label and the printer's 8.4 pt at each end
  Traced row;
  row.Add(std::string(20, 'X')).End().Add(std::string(20, 'X')).End();
  PageRowLayout layout = PageLayOutRow(row.bytes, row.marks.data(), PageGeometryOf(options, label), 0);
  EXPECT_EQ(layout.scale, 1);
  EXPECT_NEAR(layout.x, (62 * Mm - 144) / 2, Tolerance);
  EXPECT_NEAR(layout.y, 8.4, Tolerance);

  // 35 x 6 (252 x 72 pt) on the turned 89 x 28 mm label: its 252 pt along the
  // page's 89 mm less what the printer cannot print at its ends (16.56 pt at
  // the top, where the label starts, 4.32 at the bottom), its 72 pt across
  // 28 mm less 4.32 pt at the left and 2.88 at the right.
  label.LabelWidth = 35;
  label.LabelHeight = 6;
  options.stock = BuiltIn("dymo-89x28");
  PageSize(options.stock, label, width, height);
  EXPECT_NEAR(width, 28 * Mm, Tolerance);
  EXPECT_NEAR(height, 89 * Mm, Tolerance);
  Traced full;
  for (int line = 0; line < 6; ++line) full.Add(std::string(35, 'X')).End();
  layout = PageLayOutRow(full.bytes, full.marks.data(), PageGeometryOf(options, label), 0);
  double scale = (89 * Mm - 16.56 - 4.32) / 252, across = 28 * Mm - 4.32 - 2.88;
  EXPECT_EQ(layout.turn, 90);
  EXPECT_NEAR(layout.scale, scale, Tolerance);
  EXPECT_GT(layout.scale, 0.9);
  // Turned clockwise about its top-left corner, at the drawn box's top right:
  // the box is centred across the printable width and runs from one margin
  // to the other.
  EXPECT_NEAR(layout.x, 4.32 + (across + 72 * scale) / 2, Tolerance);
  EXPECT_NEAR(layout.y, 16.56, Tolerance);
  // Unturned on a page of its own shape it would be drawn no larger.
  Stock flat = options.stock;
  std::swap(flat.pageWidth, flat.pageHeight);
  std::swap(flat.labelWidth, flat.labelHeight);
  std::swap(flat.pitchX, flat.pitchY);
  flat.marginLeft = 16.56;
  flat.marginRight = 4.32;
  flat.marginTop = 2.88;
  flat.marginBottom = 4.32;
  flat.turn = 0;
  options.stock = flat;
  EXPECT_NEAR(PageLayOutRow(full.bytes, full.marks.data(), PageGeometryOf(options, label), 0).scale, scale,
              Tolerance);
  // 270: the corner at the box's bottom left.
  options.stock = BuiltIn("dymo-89x28");
  options.stock.turn = 270;
  layout = PageLayOutRow(full.bytes, full.marks.data(), PageGeometryOf(options, label), 0);
  EXPECT_NEAR(layout.x, 4.32 + (across - 72 * scale) / 2, Tolerance);
  EXPECT_NEAR(layout.y, 89 * Mm - 4.32, Tolerance);
}

// A continuous roll's side margins: a label wider than the printable width
// is scaled down to it and placed within it, the page as long as the label
// drawn so and the ends; one that fits is centred between the margins.
TEST(PageLayOutRow, ContinuousRollsKeepWithinTheirSideMargins) {
  constexpr double Mm = 72 / 25.4;
  LabelDefinitionRecord label;
  std::memset(&label, 0, sizeof label);
  label.LabelCount = 1;
  label.LabelWidth = 35;  // 252 x 24 pt at printer size
  label.LabelHeight = 2;
  label.LabelsPerLine = 1;
  PageOptions options;
  std::string error;
  ASSERT_TRUE(ParseStock("units mm\npage 62 0\nmargins 10 3 5 3\n", "tape", options.stock, error)) << error;
  Traced row;
  row.Add(std::string(35, 'X')).End().Add(std::string(35, 'X')).End();
  double room = (62 - 15) * Mm, scale = room / 252;
  double width, height;
  PageSize(options.stock, label, width, height);
  EXPECT_NEAR(width, 62 * Mm, Tolerance);
  EXPECT_NEAR(height, 24 * scale + 6 * Mm, Tolerance);
  PageRowLayout layout = PageLayOutRow(row.bytes, row.marks.data(), PageGeometryOf(options, label), 0);
  EXPECT_NEAR(layout.scale, scale, Tolerance);
  EXPECT_NEAR(layout.x, 10 * Mm, Tolerance);
  EXPECT_NEAR(layout.y, 3 * Mm, Tolerance);
  EXPECT_NEAR(layout.x + 252 * layout.scale, (62 - 5) * Mm, Tolerance);
  // 10 columns (72 pt) fit: at printer size, centred between the margins.
  label.LabelWidth = 10;
  Traced narrow;
  narrow.Add(std::string(10, 'X')).End().Add(std::string(10, 'X')).End();
  layout = PageLayOutRow(narrow.bytes, narrow.marks.data(), PageGeometryOf(options, label), 0);
  EXPECT_NEAR(layout.scale, 1, Tolerance);
  EXPECT_NEAR(layout.x, 10 * Mm + (room - 72) / 2, Tolerance);
  // Turned, the label's height lies across the printable width.
  options.stock.turn = 90;
  PageSize(options.stock, label, width, height);
  EXPECT_NEAR(height, 72 + 6 * Mm, Tolerance);
  layout = PageLayOutRow(narrow.bytes, narrow.marks.data(), PageGeometryOf(options, label), 0);
  EXPECT_NEAR(layout.scale, 1, Tolerance);
  EXPECT_NEAR(layout.x, 10 * Mm + (room + 24) / 2, Tolerance);
}

TEST(PageSheetOutlines, EveryPlaceOfTheSheetWithOutlinesOnly) {
  PageGeometry geometry = Geometry("letter-30", 20, 2);
  EXPECT_TRUE(PageSheetOutlines(geometry).empty());
  geometry.outlines = true;
  std::vector<PageRect> outlines = PageSheetOutlines(geometry);
  ASSERT_EQ(outlines.size(), 30u);
  ExpectRects({outlines[0], outlines[4], outlines[29]},
              {{13.5, 36, 189, 72}, {211.5, 108, 189, 72}, {409.5, 684, 189, 72}});
  geometry = Geometry("roll", 20, 2);
  geometry.outlines = true;
  EXPECT_TRUE(PageSheetOutlines(geometry).empty());
}

// A row of a real print run: the sheet's run label is one across without a
// margin, and the printer's codes take no cells.
TEST(PageLayOutRow, ARowOfAPrintRunOnASheet) {
  LabelDefinitionRecord label;
  std::memset(&label, 0, sizeof label);
  label.LabelCount = 4;
  label.LabelHeight = 2;
  label.LabelWidth = 4;
  label.LabelsPerLine = 3;
  label.LeftMargin = 5;
  label.LabelSpacing = 2;
  label.LabelLines[0].length = 4;
  std::memcpy(label.LabelLines[0].chars, "ABCD", 4);
  label.CellAttrs[CellIndex(label, 1, 2) - 1] = PrintAttr::Emphasis | PrintAttr::DoubleWide;
  PrinterCodesRecord codes = LetteredCodes();
  PageOptions options;
  options.stock = BuiltIn("letter-30");
  options.fit = true;
  LabelDefinitionRecord runLabel = PageRunLabel(label, options.stock);
  PageGeometry geometry = PageGeometryOf(options, runLabel);
  EXPECT_EQ(geometry.margin, 0);
  EXPECT_EQ(geometry.across, 1);
  EXPECT_TRUE(geometry.fit);
  PrintRun run = StartPrintRun(runLabel, codes);
  TracePrintRun(run);
  std::string_view bytes = BuildLabelRow(run);
  PageRowLayout layout = PageLayOutRow(bytes, run.marks.data(), geometry, 0);
  ASSERT_GE(layout.cells.size(), 4u);
  std::string text;
  for (size_t i = 0; i < 4; ++i) text += char(layout.cells[i].ch);
  EXPECT_EQ(text, "ABCD");
  EXPECT_DOUBLE_EQ(layout.cells[1].x, 7.2);
  EXPECT_TRUE(layout.cells[1].bold && layout.cells[1].doubleWide);
  EXPECT_DOUBLE_EQ(layout.cells[2].x, 21.6);
  EXPECT_EQ(layout.lines, 2);
  // 36 x 24 pt at printer size (the wide cell makes the first line 36 pt),
  // grown to the label's height less its margins: 63.36 / 24.
  EXPECT_DOUBLE_EQ(layout.scale, 2.64);
}

TEST(PageSize, ARollPageIsItsRowASheetPageTheStocks) {
  LabelDefinitionRecord label;
  std::memset(&label, 0, sizeof label);
  label.LabelHeight = 6;
  label.LabelWidth = 35;
  label.LabelsPerLine = 2;
  label.LeftMargin = 2;
  label.LabelSpacing = 1;
  double width, height;
  PageSize(BuiltIn("roll"), label, width, height);
  EXPECT_DOUBLE_EQ(width, 518.4);
  EXPECT_DOUBLE_EQ(height, 84);
  PageSize(BuiltIn("letter-30"), label, width, height);
  EXPECT_EQ(width, 612);
  EXPECT_EQ(height, 792);
}

}  // namespace

// Code blocks: marked runs joined with the runs below that cover the same
// columns, their data the text as printed, their cells drawn as nothing.
TEST(PageLayOutRow, CodeBlocksAreMarkedRectanglesWithTheirText) {
  const uint16_t a = PrintAttr::UserA, b = PrintAttr::UserB;
  Traced row;
  // Line 0: "ID" then "A-17  " marked User A (columns 2-7), then User B at 8-9.
  row.Add("ID").Add("A-17  ", a).Add("Q1", b).End();
  // Line 1: the same User A columns (joined: height), User B columns again.
  row.Add("  ").Add("x     ", a).Add("  ", b).End();
  // Line 2: User A over other columns (a block of its own), User B ends.
  row.Add("   ").Add("77 ", a).Add("  ").Add("Q3", b).End();
  // Line 3: User B over its columns, blank: an empty last line is dropped.
  row.Add("        ").Add("  ", b).End();
  PageGeometry geometry = Geometry("roll", 10, 4);
  PageRowLayout laid = LayOut(row, geometry);
  ASSERT_EQ(laid.codes.size(), 3u);
  const double w = PageCellWidth, h = PageCellHeight;
  // User A: lines 0-1, columns 2-7; the first line is the data, blanks cut.
  EXPECT_FALSE(laid.codes[0].twoD);
  EXPECT_EQ(laid.codes[0].data, "A-17");
  EXPECT_EQ(laid.codes[0].line, 0);
  EXPECT_EQ(laid.codes[0].column, 2);
  EXPECT_EQ(laid.codes[0].lines, 2);
  EXPECT_EQ(laid.codes[0].columns, 6);
  ExpectRects({laid.codes[0].area}, {{2 * w, 0, 6 * w, 2 * h}});
  // User B: lines 0-3 at columns 8-9, lines joined, trailing empty ones dropped.
  EXPECT_TRUE(laid.codes[1].twoD);
  EXPECT_EQ(laid.codes[1].data, "Q1\n\nQ3");
  EXPECT_EQ(laid.codes[1].lines, 4);
  ExpectRects({laid.codes[1].area}, {{8 * w, 0, 2 * w, 4 * h}});
  // The User A run of line 2 covers other columns: a block of its own.
  EXPECT_EQ(laid.codes[2].data, "77");
  ExpectRects({laid.codes[2].area}, {{3 * w, 2 * h, 3 * w, h}});
  // The blocks' cells draw no characters; the others still do.
  for (const PageCell& cell : laid.cells) {
    bool inCode = (cell.attrs & (PrintAttr::UserA | PrintAttr::UserB)) != 0;
    EXPECT_EQ(cell.code, inCode) << "line " << cell.line << " x " << cell.x;
    if (inCode) {
      EXPECT_FALSE(cell.glyph);
    }
  }
  EXPECT_TRUE(laid.cells[0].glyph);  // the "I" of "ID"
}

TEST(PageLayOutRow, ABlankCodeBlockDrawsNothingAndBlocksStayWithinTheirLabel) {
  const uint16_t a = PrintAttr::UserA;
  Traced row;
  // Two labels 4 wide after a margin of 1: the marked run crosses the labels' edge.
  row.Add(" ").Add("  12", 0).Add("34", a).Add("  ", a).End();
  row.Add(" ").Add("    ", a).End();
  PageGeometry geometry = Geometry("roll", 4, 2);
  geometry.margin = 1;
  geometry.across = 2;
  PageRowLayout laid = LayOut(row, geometry);
  // Line 0's run 5-8 is the second label's; line 1's run 1-4 the first's, blank.
  ASSERT_EQ(laid.codes.size(), 1u);
  EXPECT_EQ(laid.codes[0].data, "34");
  EXPECT_EQ(laid.codes[0].label, 1);
  EXPECT_EQ(laid.codes[0].lines, 1);
  // A blank block is not drawn, and its cells draw no characters either.
  for (const PageCell& cell : laid.cells) {
    if (cell.line == 1 && cell.x > 0) {
      EXPECT_TRUE(cell.code);
    }
  }
}

// Modules: bars fill the block's height with the quiet zones inside its
// width; 2D modules are square and centred; PNG modules are whole pixels.
TEST(PlaceCode, ModulesFillTheBlockWithinTheMinimum) {
  const CodeTypeInfo& code128 = *FindCodeType("code128");
  const CodeTypeInfo& qr = *FindCodeType("qr");
  CodeSymbol bars;
  bars.width = 80;  // with 2 x 10 quiet modules: 100 modules
  bars.rows = {std::vector<bool>(80)};
  bars.rowHeights = {1};
  CodePlace place;
  ASSERT_TRUE(PlaceCode(code128, bars, {10, 20, 250, 30}, false, 2, place));
  EXPECT_DOUBLE_EQ(place.module, 2.5);
  EXPECT_DOUBLE_EQ(place.x, 10 + 25);
  EXPECT_DOUBLE_EQ(place.y, 20);
  EXPECT_DOUBLE_EQ(place.barHeight, 30);
  // In pixels: whole modules, the bars on whole pixels.
  ASSERT_TRUE(PlaceCode(code128, bars, {10.5, 20.25, 250, 30}, true, 2, place));
  EXPECT_DOUBLE_EQ(place.module, 2);
  EXPECT_DOUBLE_EQ(place.x, std::floor(10.5 + (250 - 160) / 2.0));
  EXPECT_DOUBLE_EQ(place.y, 21);
  EXPECT_DOUBLE_EQ(place.barHeight, 50 - 21);
  // Narrower than the minimum: refused.
  EXPECT_FALSE(PlaceCode(code128, bars, {0, 0, 250, 30}, false, 2.6, place));
  EXPECT_FALSE(PlaceCode(code128, bars, {0, 0, 199, 30}, true, 2, place));
  // With a band for the text the bars end above it; in pixels on a whole one.
  ASSERT_TRUE(PlaceCode(code128, bars, {10, 20, 250, 30}, false, 2, place, 12));
  EXPECT_DOUBLE_EQ(place.barHeight, 18);
  EXPECT_DOUBLE_EQ(place.textTop, 38);
  EXPECT_DOUBLE_EQ(place.textHeight, 12);
  ASSERT_TRUE(PlaceCode(code128, bars, {10.5, 20.25, 250, 30}, true, 2, place, 12.5));
  EXPECT_DOUBLE_EQ(place.barHeight, 37 - 21);
  EXPECT_DOUBLE_EQ(place.textTop, 37);
  EXPECT_DOUBLE_EQ(place.textHeight, 50 - 37);
  EXPECT_FALSE(PlaceCode(code128, bars, {0, 0, 250, 12}, false, 2, place, 12));  // no room for bars

  CodeSymbol square;
  square.width = 21;  // with 2 x 4 quiet modules: 29
  square.rows.assign(21, std::vector<bool>(21));
  square.rowHeights.assign(21, 1);
  ASSERT_TRUE(PlaceCode(qr, square, {0, 0, 290, 58}, false, 1, place));
  EXPECT_DOUBLE_EQ(place.module, 2);  // the height sets it
  EXPECT_DOUBLE_EQ(place.x, (290 - 42) / 2.0);
  EXPECT_DOUBLE_EQ(place.y, 8);
  EXPECT_FALSE(PlaceCode(qr, square, {0, 0, 290, 58}, false, 2.1, place));
}

// A merged value's characters beyond code page 437 come with the row as the
// "?" bytes they stand in for: the cells keep them, drawn and in codes.
TEST(PageLayOutRow, StandInsKeepTheListsCharacters) {
  const uint16_t b = PrintAttr::UserB;
  Traced row;
  // "?ukasiewicz" in text, and a User B block of "?degård" / "?" ("Ødegård", "Жук" cut to a cell).
  row.Add("?ukasiewicz").Add("?deg\x86rd", b).End();
  row.Add("           ").Add("?      ", b).End();
  std::vector<PrintWide> wides = {{0, U'\u0141'}, {11, U'\u00D8'}, {20 + 11, U'\u0416'}};
  PageRowLayout laid = PageLayOutRow(row.bytes, row.marks.data(), Geometry("roll", 18, 2), 0, wides);
  ASSERT_EQ(laid.cells.size(), 36u);
  EXPECT_EQ(laid.cells[0].wide, U'\u0141');
  EXPECT_EQ(laid.cells[0].ch, '?');  // the byte stays the printer's
  EXPECT_TRUE(laid.cells[0].glyph);
  EXPECT_EQ(laid.cells[1].wide, 0u);
  ASSERT_EQ(laid.codes.size(), 1u);
  EXPECT_EQ(laid.codes[0].data, "\xC3\x98" "deg\xC3\xA5rd\n\xD0\x96");
  // Without them the "?" are the text, as the character printer has it.
  laid = PageLayOutRow(row.bytes, row.marks.data(), Geometry("roll", 18, 2), 0);
  EXPECT_EQ(laid.cells[0].wide, 0u);
  ASSERT_EQ(laid.codes.size(), 1u);
  EXPECT_EQ(laid.codes[0].data, "?deg\xC3\xA5rd\n?");
}
