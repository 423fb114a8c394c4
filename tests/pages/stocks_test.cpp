// Stocks: the built-in sheets lie on their pages, names and product numbers
// find them in any case, user stock files are read or refused with their line,
// page files are numbered only when there is more than one page, and a first
// place is refused only past the last label of a sheet.
#include <gtest/gtest.h>

#include "pages/pages.h"

namespace {

TEST(BuiltInStocks, EveryLabelLiesOnItsPageWithoutOverlap) {
  for (const Stock& s : BuiltInStocks()) {
    if (s.roll) continue;
    SCOPED_TRACE(s.name);
    EXPECT_GT(s.labelWidth, 0);
    EXPECT_GE(s.pitchX, s.labelWidth);
    EXPECT_GE(s.pitchY, s.labelHeight);
    EXPECT_LE(s.left + (s.columns - 1) * s.pitchX + s.labelWidth, s.pageWidth + 0.5);
    EXPECT_LE(s.top + (s.rows - 1) * s.pitchY + s.labelHeight, s.pageHeight + 0.5);
    // A sheet's name says how many labels it holds; a label printer's its size.
    if (s.columns * s.rows > 1) {
      EXPECT_EQ(s.name.substr(s.name.find('-') + 1), std::to_string(s.columns * s.rows));
    }
  }
}

TEST(FindStock, NamesAndProductNumbersInAnyCase) {
  struct Case { const char* name; const char* found; } cases[] = {
      {"letter-30", "letter-30"}, {"LETTER-30", "letter-30"}, {"5160", "letter-30"},
      {"l7160", "a4-21"},         {"roll", "roll"},           {"a4-65", "a4-65"},
      {"99010", "dymo-89x28"},    {"dk-22205", "ql-62"},      {"DK-11201", "ql-29x90"},
      {"thermal-4x6", "thermal-4x6"}};
  for (const Case& c : cases) {
    Stock stock;
    std::string error;
    EXPECT_EQ(FindStock(c.name, stock, error), StockFound::Found) << c.name;
    EXPECT_EQ(stock.name, c.found) << c.name;
  }
  Stock stock;
  std::string error;
  setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
  EXPECT_EQ(FindStock("letter-31", stock, error), StockFound::Unknown);
  EXPECT_NE(error.find("unknown stock \"letter-31\""), std::string::npos);
}

TEST(ParseStock, ReadsSizesInTheirUnits) {
  Stock s;
  std::string error;
  ASSERT_TRUE(ParseStock("# cards\nunits mm\npage 210 297\nlabel 85 54\ngrid 2 5\n"
                         "offset 15 13.5\npitch 95 54\n", "cards", s, error)) << error;
  EXPECT_EQ(s.name, "cards");
  EXPECT_NEAR(s.pageWidth, 595.276, 0.001);
  EXPECT_NEAR(s.pitchX, 95 * 72 / 25.4, 1e-9);
  EXPECT_EQ(s.columns, 2);
  EXPECT_EQ(s.rows, 5);
  // Inches; the pitch defaults to the label's size and a name line renames it.
  ASSERT_TRUE(ParseStock("name tags\nunits in\npage 4 6\nlabel 4 2\ngrid 1 3\n", "file", s, error));
  EXPECT_EQ(s.name, "tags");
  EXPECT_EQ(s.pitchY, 144);
}

// Label printers' stocks: the page as it is fed, the label turned on it, the
// edges the printer cannot print (in points, its driver's ImageableArea);
// a continuous roll has only a width.
TEST(BuiltInStocks, LabelPrintersFeedTheirLabelsAsThePrintersDo) {
  constexpr double Mm = 72 / 25.4;
  struct Case {
    const char* name;
    double width, height;
    int turn;
    double left, top, right, bottom;
    bool continuous;
  } cases[] = {
      {"99010", 28, 89, 90, 4.32, 16.56, 2.88, 4.32, false},
      {"99012", 36, 89, 90, 4.32, 16.08, 2.88, 4.32, false},
      {"11352", 25, 54, 90, 4.08, 6.48, 2.88, 4.32, false},
      {"11354", 57, 32, 0, 2.88, 4.32, 2.88, 4.32, false},
      {"99014", 54, 101, 90, 4.32, 15.36, 2.88, 4.32, false},
      {"DK-11201", 29, 90, 90, 4.32, 8.4, 4.32, 8.4, false},
      {"DK-11209", 62, 29, 0, 4.32, 8.4, 4.32, 8.4, false},
      {"DK-22205", 62, 0, 0, 4.32, 8.4, 4.32, 8.4, true},
      {"DK-22210", 29, 0, 0, 4.32, 8.4, 4.32, 8.4, true},
      {"thermal-4x6", 101.6, 152.4, 0, 0, 0, 0, 0, false},
      {"thermal-2.25x1.25", 57.15, 31.75, 0, 0, 0, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stock s;
    std::string error;
    ASSERT_EQ(FindStock(c.name, s, error), StockFound::Found);
    EXPECT_NEAR(s.pageWidth, c.width * Mm, 1e-9);
    EXPECT_NEAR(s.pageHeight, c.height * Mm, 1e-9);
    EXPECT_EQ(s.turn, c.turn);
    EXPECT_EQ(s.continuous, c.continuous);
    EXPECT_NEAR(s.marginLeft, c.left, 1e-9);
    EXPECT_NEAR(s.marginTop, c.top, 1e-9);
    EXPECT_NEAR(s.marginRight, c.right, 1e-9);
    EXPECT_NEAR(s.marginBottom, c.bottom, 1e-9);
    EXPECT_EQ(s.columns * s.rows, 1);
  }
}

TEST(ParseStock, ReadsContinuousRollsTurnsAndMargins) {
  Stock s;
  std::string error;
  ASSERT_TRUE(ParseStock("units mm\npage 62 0\nmargins 1.5 3 1.5 3\nrotate 270\n", "tape", s, error)) << error;
  EXPECT_TRUE(s.continuous);
  EXPECT_EQ(s.turn, 270);
  EXPECT_NEAR(s.labelWidth, 62 * 72 / 25.4, 1e-9);
  EXPECT_NEAR(s.marginLeft, 1.5 * 72 / 25.4, 1e-9);
  EXPECT_NEAR(s.marginBottom, 3 * 72 / 25.4, 1e-9);
  ASSERT_TRUE(ParseStock("units in\npage 1 3.5\nlabel 1 3.5\ngrid 1 1\nrotate 90\n", "x", s, error)) << error;
  EXPECT_FALSE(s.continuous);
  EXPECT_EQ(s.turn, 90);
}

TEST(ParseStock, RefusesWithTheLineOrTheFault) {
  struct Case { std::string text, error; } cases[] = {
      {"units cm\n", "line 1: units must be in or mm"},
      {"units in\n\npage 1\n", "line 3: page needs two numbers: width and height"},
      {"units in\npage 1 x\n", "line 2: page needs two numbers: width and height"},
      {"units in\ngrid 0 3\n", "line 2: grid needs two whole numbers from 1 to 1000: columns and rows"},
      {"units in\nunits in\n", "line 2: \"units\" given twice"},
      {"name two words\n", "line 1: the name must be one word"},
      {"units in\npage 8.5 11\nlabel 4 1\n", "line 3: no \"grid\" line"},
      // The geometry's faults name the line that makes them: the part's own,
      // or where the labels are placed the last line that places them.
      {"units in\npage 8.5 11\nlabel 4 1\ngrid 3 1\n",
       "line 4: labels lie off the page (they reach 12 x 1 in on a page of 8.5 x 11 in)"},
      {"units in\ngrid 1 1\noffset 0 10.5\nlabel 4 1\npage 8.5 11\n\n",
       "line 5: labels lie off the page (they reach 4 x 11.5 in on a page of 8.5 x 11 in)"},
      {"units in\npage 8.5 11\nlabel 4 1\ngrid 1 1\noffset -1 0\n", "line 5: the offset must not be negative"},
      {"units in\npage 0 11\nlabel 4 1\ngrid 1 1\n", "line 2: the page size must be above 0"},
      {"units in\npage 300 11\nlabel 4 1\ngrid 1 1\n", "line 2: the page is larger than 200 inches"},
      {"units mm\npage 210 297\n# cards\nlabel 0 20\ngrid 1 1\n", "line 4: the label size must be above 0"},
      {"units in\npage 8.5 11\nlabel 0.001 1\ngrid 1 1\n", "line 3: the label is smaller than 0.01 inch (0.254 mm)"},
      {"units in\npitch 1 1\npage 8.5 11\nlabel 2 1\ngrid 2 2\n",
       "line 2: the pitch is smaller than the label: labels would overlap"},
      // Numbers a length is never written in are refused on their line.
      {"units in\npage 1e308 11\n", "line 2: \"1e308\" is no plain number: write it in digits, such as 8.5"},
      {"units in\nlabel 1e-300 1\n", "line 2: \"1e-300\" is no plain number: write it in digits, such as 8.5"},
      {"units in\noffset 0x10 0\n", "line 2: \"0x10\" is no plain number: write it in digits, such as 8.5"},
      {"units in\npitch 1 inf\n", "line 2: \"inf\" is no plain number: write it in digits, such as 8.5"},
      {"units in\npage NaN 1\n", "line 2: \"NaN\" is no plain number: write it in digits, such as 8.5"},
      {"units in\ngrid 1e2 1\n", "line 2: \"1e2\" is no plain number: write it in digits, such as 8.5"},
      {"units in\npage 1.5.5 1\n", "line 2: page needs two numbers: width and height"},
      // Label printers: continuous rolls, turns and margins.
      {"units mm\npage 62 0\ngrid 2 1\n",
       "line 3: a continuous page (page W 0) takes no label, grid, offset or pitch line: its label is as wide as the page"},
      {"units mm\nrotate 180\n", "line 2: rotate takes 0, 90 or 270 (degrees clockwise)"},
      {"units mm\nmargins 1 2 3\n", "line 2: margins needs four numbers, 0 or more: left, top, right and bottom"},
      {"units mm\nmargins 1 -2 3 4\n", "line 2: margins needs four numbers, 0 or more: left, top, right and bottom"},
      {"units mm\npage 62 0\nmargins 31 0 31 0\n", "line 3: the margins leave no room for a label"},
      {"units mm\npage 28 89\nlabel 28 89\ngrid 1 1\nmargins 0 50 0 50\n",
       "line 5: the margins leave no room for a label"},
      {"units in\npage 1" + std::string(400, '0') + " 1\n",
       "line 2: \"1" + std::string(400, '0') + "\" is far too large a number"},
  };
  for (const Case& c : cases) {
    Stock s;
    std::string error;
    EXPECT_FALSE(ParseStock(c.text, "x", s, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(PageFileName, NumberedOnlyForMoreThanOnePage) {
  EXPECT_EQ(PageFileName("out.png", 1, 1), "out.png");
  EXPECT_EQ(PageFileName("out.png", 2, 3), "out-2.png");
  EXPECT_EQ(PageFileName("dir.v2/out", 1, 2), "dir.v2/out-1");
  EXPECT_EQ(PageFileName(".hidden", 3, 3), ".hidden-3");
}

TEST(PageFirstFault, OnlyPlacesOfTheSheetAreTaken) {
  PageOptions options;
  std::string error;
  ASSERT_EQ(FindStock("letter-30", options.stock, error), StockFound::Found);
  struct Case { uint32_t first; bool refused; } cases[] = {{1, false}, {30, false}, {0, true}, {31, true}};
  for (const Case& c : cases) {
    options.first = c.first;
    EXPECT_EQ(PageFirstFault(options).empty(), !c.refused) << c.first;
  }
  options.first = 31;
  EXPECT_EQ(PageFirstFault(options), "--first 31 is past the sheet: letter-30 has 30 labels");
  // A roll has no places: any first is the batch tool's own refusal to make.
  ASSERT_EQ(FindStock("roll", options.stock, error), StockFound::Found);
  EXPECT_EQ(PageFirstFault(options), "");
}

}  // namespace
