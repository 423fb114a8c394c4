// The mouse in the help window on the headless screen: the wheel turns pages,
// a click on a cross-reference follows it (on any of its cells), and a click
// elsewhere changes nothing.
#include <gtest/gtest.h>

#include "help/help.h"
#include "help/pack/helppack.h"
#include "support/mouse_script.h"
#include "support/screen_text.h"
#include "toolkit/keys.h"
#include "toolkit/pick.h"
#include "toolkit/scoped.h"

namespace {

constexpr HelpColours Colours = {0x70, 0x70, 0x70, 0x07, 0x70, 0x00, 0x00, 0x00};

// The header and the first inner line (the window is at columns 21-60, rows 8-19).
std::string Describe() {
  std::string text = ScreenGlyphs(8, 22, 38) + "|" + ScreenGlyphs(9, 22, 38);
  std::string squeezed;
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, 3, "═") == 0) {
      at += 3;
    } else if (text[at] == ' ' && (squeezed.empty() || squeezed.back() == ' ' || squeezed.back() == '|')) {
      ++at;
    } else {
      squeezed += text[at++];
    }
  }
  return squeezed;
}

class HelpMouse : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    PickStartup();
    HelpStartup();
    std::vector<helppack::Topic> topics;
    for (const char* source :
         {"@topic 1 \"Start\"\nsee {the target|2} or\n{a second one that runs over|3}\n@page\npage two\n@page\npage three",
          "@topic 2 \"Target\"\nhere", "@topic 3 \"Other\"\nthere"}) {
      helppack::Topic topic;
      std::string error;
      ASSERT_TRUE(helppack::ParseTopic(source, "t.txt", topic, error)) << error;
      topics.push_back(topic);
    }
    block = helppack::BuildBlock(topics);
    ASSERT_EQ(HelpInit(block, 21, 8, 19, 2, Colours, help), HelpInitOk);
  }
  void TearDown() override {
    help.reset();
    PickStartup();
    HeadlessScreenTest::TearDown();
  }
  std::vector<std::string> Run(std::vector<ScriptStep> steps) {
    steps.push_back(Press(Key::Esc));
    StartStepScript(steps);
    SnapshotAtEachWait(Describe);
    EXPECT_TRUE(ShowHelpTopic(*help, 1));
    EXPECT_EQ(StepsRemaining(), 0u);
    return ScreensAtWait;
  }
  ScopedArray<uint8_t, PickKeyTableSize> pickKeys{PickKeyTable};
  std::vector<uint8_t> block;
  std::unique_ptr<HelpRec> help;
};

TEST_F(HelpMouse, TheWheelTurnsPages) {
  const char* first = "Start |see the target or ";
  EXPECT_EQ(Run({Mouse(WheelTurn(true)), Mouse(WheelTurn(true)), Mouse(WheelTurn(true)),
                 Mouse(WheelTurn(false))}),
            (std::vector<std::string>{first, "Start |page two ", "Start |page three ",
                                      "Start |page three ", "Start |page two "}));
}

TEST_F(HelpMouse, AClickOnACrossReferenceFollowsIt) {
  const char* first = "Start |see the target or ";
  // Its last cell; the second reference on its second line; Alt-F1 goes back.
  EXPECT_EQ(Run({ClickOn("target", 5), Press(Key::AltF(1)), ClickOn("over")}),
            (std::vector<std::string>{first, "Target |here ", "Target |here ", first, "Other |there ",
                                      "Other |there "}));
}

TEST_F(HelpMouse, OtherClicksChangeNothing) {
  const char* first = "Start |see the target or ";
  // Just before the reference, on plain text, on the frame, a right click, a release.
  EXPECT_EQ(Run({ClickOn("the target", -1), ClickOn("see"), Mouse(LeftClick(21, 9)),
                 Mouse(RightClick(28, 9)), Mouse(LeftRelease(28, 9))}),
            (std::vector<std::string>(8, first)));
}

}  // namespace
