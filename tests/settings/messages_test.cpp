// The error box on the headless screen.
#include "settings/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_text.h"

namespace {

// The screen's rows 11-13 as the program waited for each key.
std::vector<std::string> rowsAtWait;
// Holds the wait hook that was installed before SetUp. The snapshot hook still hands out scripted
// keys through it, and TearDown puts it back.
bool (*headlessWait)(int, KeyCode&) = nullptr;

// Snapshots row 12 before delegating, so each entry shows the screen while the box waits for that
// key.
bool SnapshotThenWait(int timeoutMs, KeyCode& key) {
  rowsAtWait.push_back(ScreenRowBytes(12));
  return headlessWait(timeoutMs, key);
}

class ErrorBox : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    rowsAtWait.clear();
    headlessWait = Platform.waitKey;
    // The headless hook is saved on the line before this one; replacing it first would make
    // SnapshotThenWait call itself.
    Platform.waitKey = SnapshotThenWait;
  }
  void TearDown() override {
    Platform.waitKey = headlessWait;
    HeadlessScreenTest::TearDown();
  }
};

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
    rowsAtWait.clear();
    std::string before = ScreenRowBytes(12);
    // Each key costs one wait, so Esc after three other keys yields four snapshots.
    PlatformScriptKeys({0x1E61, 0x1C0D, 0x3B00, 0x011B});  // a, Enter, F1 are dropped
    ShowErrorBox(c.message);
    EXPECT_EQ(PlatformScriptRemaining(), 0u);
    ASSERT_EQ(rowsAtWait.size(), 4u);
    std::string text = " " + std::string(c.message) + "  Press ESC. ";
    // The last snapshot is the screen as it stood just before Esc closed the box.
    EXPECT_EQ(rowsAtWait.back().substr(size_t(c.left), text.size()), text);
    EXPECT_EQ(rowsAtWait.back()[size_t(c.left - 2)], ' ') << "nothing left of the frame";
    EXPECT_NE(rowsAtWait.back()[size_t(c.left - 1)], ' ') << "frame at the left column";
    EXPECT_NE(rowsAtWait.back()[size_t(c.right - 1)], ' ') << "frame at the right column";
    // Row 12 is read after ShowErrorBox returns, so it must match the copy taken before the box
    // was drawn.
    EXPECT_EQ(ScreenRowBytes(12), before) << "the box restores what it covered";
    EXPECT_FALSE(WindowShadows);
  }
}

TEST_F(ErrorBox, Colours) {
  // The lambda captures nothing and reaches headlessWait as a global, so it converts to the plain
  // function pointer the platform hook takes.
  bool (*wait)(int, KeyCode&) = [](int timeoutMs, KeyCode& key) {
    rowsAtWait.push_back(ScreenRowAttrs(11, 24, 26) + "|" + ScreenRowAttrs(12, 24, 26) + "|" +
                         ScreenRowAttrs(11, 36, 37) + "|" + ScreenRowBytes(11).substr(36, 7));
    return headlessWait(timeoutMs, key);
  };
  Platform.waitKey = wait;
  PlatformScriptKeys({0x011B});
  ShowErrorBox("No matching files.");
  ASSERT_EQ(rowsAtWait.size(), 1u);
  // Frame 0x47, text 0x4F; the header " ERROR " is centred in 0x4F.
  EXPECT_EQ(rowsAtWait[0], "47 47 47|47 4F 4F|47 4F| ERROR ");
}

}  // namespace
