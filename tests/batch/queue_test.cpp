// The job a print queue is sent: lp's words, the queue passed as it is (a
// queue on another server too), the page's size as the job's media, PWG
// names for the common sheets, and no scaling.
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
  std::vector<std::string> want = {"lp", "-d", "office@print.example.org", "-o", "media=A4",
                                   "-o", "fit-to-page=false", "-o", "print-scaling=none"};
  EXPECT_EQ(QueueCommand("office@print.example.org", "A4"), want);
  // A name a shell would split stays one word.
  EXPECT_EQ(QueueCommand("a b;c", "Letter")[2], "a b;c");
}

}  // namespace
