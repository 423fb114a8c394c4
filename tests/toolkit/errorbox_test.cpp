// The error box on the headless screen.
#include "toolkit/errorbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_text.h"

namespace {

using ErrorBox = HeadlessScreenTest;

// Each case fixes where the box's text starts (left) and where its right frame lands; right - 1
// equals left plus the padded text length, e.g. 24 + 32 = 56 for "No matching files.".
TEST_F(ErrorBox, CentredOnTheMessageUntilEsc) {
  struct Case {
    const char* message;
    int left, right;
  } cases[] = {
      {"No matching files.", 24, 57},
      {"Error loading printer definition file.", 14, 67},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Snapshots from the previous case would otherwise be counted in the size check below.
    ScreensAtWait.clear();
    SnapshotAtEachWait([] { return ScreenRowBytes(12); });
    std::string before = ScreenRowBytes(12);
    // The box must consume every scripted key, one wait per key, and close only on Esc.
    PlatformScriptKeys({Char('a'), Key::Enter, Key::F(1), Key::Esc});  // all but Esc dropped
    ShowErrorBox(c.message);
    EXPECT_EQ(PlatformScriptRemaining(), 0u);
    ASSERT_EQ(ScreensAtWait.size(), 4u);
    // One leading space, the message, then "  Press ESC. ", so 1 + 18 + 13 = 32 characters for the
    // first case.
    std::string text = " " + std::string(c.message) + "  Press ESC. ";
    EXPECT_EQ(ScreensAtWait.back().substr(size_t(c.left), text.size()), text);
    EXPECT_EQ(ScreensAtWait.back()[size_t(c.left - 2)], ' ') << "nothing left of the frame";
    EXPECT_NE(ScreensAtWait.back()[size_t(c.left - 1)], ' ') << "frame at the left column";
    EXPECT_NE(ScreensAtWait.back()[size_t(c.right - 1)], ' ') << "frame at the right column";
    // Row 12 is read again after the box closed.
    EXPECT_EQ(ScreenRowBytes(12), before) << "the box restores what it covered";
    EXPECT_FALSE(WindowShadows);
  }
}

TEST_F(ErrorBox, APasteDoesNotCloseIt) {
  // A paste whose bytes hold an Esc must not close the box; the later 'q' is ignored, and the real
  // Esc key closes it.
  PlatformScriptPaste({"\x1b", 0});
  PlatformScriptKey(Char('q'));
  PlatformScriptKey(Key::Esc);
  ShowErrorBox("Something failed.");
  EXPECT_EQ(PlatformScriptRemaining(), 0u);
  EXPECT_EQ(TopWindow, nullptr);
}

TEST_F(ErrorBox, Colours) {
  // Row 11 holds the top frame and header, row 12 the text; bytes 36 to 42 of row 11 catch the
  // header.
  SnapshotAtEachWait([] {
    return ScreenRowAttrs(11, 24, 26) + "|" + ScreenRowAttrs(12, 24, 26) + "|" +
           ScreenRowAttrs(11, 36, 37) + "|" + ScreenRowBytes(11).substr(36, 7);
  });
  PlatformScriptKeys({Key::Esc});
  ShowErrorBox("No matching files.");
  // Only the Esc key is scripted, so exactly one wait occurs.
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  // Frame 0x47, text 0x4F; the header " ERROR " is centred in 0x4F.
  EXPECT_EQ(ScreensAtWait[0], "47 47 47|47 4F 4F|47 4F| ERROR ");
}

}  // namespace
