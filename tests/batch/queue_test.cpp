// The job a print queue is sent: lp's words, the queue passed as a word of
// its own (a queue on another server with that server apart), the page's size as the job's media, PWG
// names for the common sheets, and no scaling; what a queue's PPD says of the
// page's size and the edges its printer cannot print.
#include "batch/queue.h"

#include <gtest/gtest.h>

namespace {

TEST(QueueMedia, CommonSheetsByNameOthersByTheirSize) {
  struct Case { double width, height; const char* media; } cases[] = {
      {595.276, 841.89, "A4"},
      {612, 792, "Letter"},
      {612, 1008, "Legal"},
      {175.748, 41.0079, "Custom.62x14.47mm"},  // a 62 mm continuous roll's label
      {79.3701, 252.283, "Custom.28x89mm"},     // a Dymo 89 x 28 mm label as it is fed
      {288, 432, "Custom.101.6x152.4mm"},       // 4 x 6 in
      {792, 612, "Custom.279.4x215.9mm"},       // Letter on its side is no Letter
  };
  for (const auto& c : cases) EXPECT_EQ(QueueMedia(c.width, c.height), c.media) << c.media;
}

TEST(QueueCommand, LpWithTheMediaAndNoScaling) {
  std::vector<std::string> want = {"lp", "-d", "office", "-o", "media=A4",
                                   "-o", "fit-to-page=false", "-o", "print-scaling=none"};
  EXPECT_EQ(QueueCommand("office", "A4"), want);
  // A queue on another server: lp takes the server apart from the queue.
  want.insert(want.begin() + 1, {"-h", "print.example.org:631"});
  EXPECT_EQ(QueueCommand("office@print.example.org:631", "A4"), want);
  // A name a shell would split stays one word.
  EXPECT_EQ(QueueCommand("a b;c", "Letter")[2], "a b;c");
}

// A label printer's PPD, cut down to what is read of it, with lines a PPD
// may hold that must not be taken: another key that begins alike, a size
// listed twice, a name lp could not take, numbers out of bounds.
constexpr const char* LabelPpd = R"(*PPD-Adobe: "4.3"
*% A comment: *PaperDimension w79h252/Not this: "1 1"
*HWMargins: 1 2 3 4
*PageSize w79h252/30252 Address: "<</PageSize[79 252]>>setpagedevice"
*PaperDimension w79h252/30252 Address: "79 252"
*PaperDimension w79h252.2/99010 Standard Address: "79 252"
*PaperDimension 62x29mm/62 x 29 mm: "176 82"
*PaperDimension bad name/Spaced: "288 432"
*PaperDimension Huge/Huge: "1e9 1e9"
*PaperDimensionX Other: "100 100"
*ImageableArea w79h252/30252 Address: "4.32 4.32 76.08 235.44"
*ImageableArea w79h252.2/99010 Standard Address: "0 0 79 252"
*ImageableArea 62x29mm/62 x 29 mm: "4.32 8.40 171.68 73.6"
*ImageableArea bad name/Spaced: "10 20 278 422"
)";

TEST(PpdPage, TheSizeOfThePageAndItsPrintableArea) {
  struct Case {
    double width, height;
    bool found;
    const char* media;
    double left, top, right, bottom;
  } cases[] = {
      // The first of two equal sizes, its area from the page's bottom-left corner.
      {79.3701, 252.283, true, "w79h252", 4.32, 16.56, 2.92, 4.32},
      {175.748, 82.2, true, "62x29mm", 4.32, 8.4, 4.32, 8.4},
      // A name lp could not take as a word is left to lp's custom size.
      {288, 432, true, "", 10, 10, 10, 20},
      // No size within 2 points: the margins of custom sizes (left, bottom, right, top).
      {79.3701, 255, true, "", 1, 4, 3, 2},
      {612, 792, true, "", 1, 4, 3, 2},
  };
  for (const Case& c : cases) {
    QueuePage page;
    ASSERT_EQ(PpdPage(LabelPpd, c.width, c.height, page), c.found) << c.width << " x " << c.height;
    EXPECT_EQ(page.media, c.media) << c.width << " x " << c.height;
    EXPECT_NEAR(page.left, c.left, 1e-9) << c.media;
    EXPECT_NEAR(page.top, c.top, 1e-9) << c.media;
    EXPECT_NEAR(page.right, c.right, 1e-9) << c.media;
    EXPECT_NEAR(page.bottom, c.bottom, 1e-9) << c.media;
  }
}

TEST(PpdPage, SaysNothingWhereThePpdDoesNot) {
  QueuePage page;
  // No size and no HWMargins; a size without its area; an area upside down;
  // a PPD cut off in the middle of a value; not a PPD at all.
  for (const char* ppd : {"*PPD-Adobe: \"4.3\"\n",
                          "*PaperDimension A4/A4: \"595 842\"\n",
                          "*PaperDimension A4/A4: \"595 842\"\n*ImageableArea A4/A4: \"18 806 577 36\"\n",
                          "*PaperDimension A4/A4: \"595 842\"\n*ImageableArea A4/A4: \"18 36 5",
                          "\x89PNG\r\n\x1a\n*HWMargins: x"}) {
    EXPECT_FALSE(PpdPage(ppd, 595.276, 841.89, page)) << ppd;
  }
  // A line far longer than any PPD's is cut, never read past.
  std::string longLine = "*PaperDimension A4/A4: \"595 842\"\n*ImageableArea A4/A4: \"18 36 577 806" +
                         std::string(4000, ' ') + "\"\n";
  EXPECT_FALSE(PpdPage(longLine, 595.276, 841.89, page));
}

}  // namespace
