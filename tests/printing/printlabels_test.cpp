// The interactive print run on the headless screen, printing to a scratch file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/printer.h"
#include "printing/channel.h"
#include "printing/labelprint.h"
#include "support/scratch.h"
#include "support/screen_text.h"
#include "toolkit/scoped.h"

namespace {

// Each test prints to out.prn inside a fresh temporary directory, with a one-line label "abc"
// three columns wide and no spacing between rows.
class PrintLabelsTest : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    // Screen row 12 whenever keys were looked for.
    SnapshotAtEachWait([] { return ScreenRowBytes(12); });
    savedLabel = LabelDefinition;
    savedCodes = PrinterCodes;
    // mkdtemp rewrites the X's in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/kestrova-print-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    InstallCriticalErrorHandler();
    // The path is set before the channel is opened, and Append mode lets the file collect every
    // row written.
    PrinterUsePath(dir + "/out.prn", PrinterPathMode::Append);
    OpenPrinterChannel();

    // ResetSettings runs after the globals are saved, so TearDown restores the values from before
    // the test.
    ResetSettings();
    LabelDefinition.LabelHeight = 1;
    LabelDefinition.LabelWidth = 3;
    LabelDefinition.LabelSpacing = 0;
    LabelDefinition.LabelLines[0].length = 3;
    std::memcpy(LabelDefinition.LabelLines[0].chars, "abc", 3);
  }
  // The printer is pointed at /dev/null and the channel record is reset before the directory is
  // removed; the globals are restored after that.
  void TearDown() override {
    PrinterUsePath("/dev/null", PrinterPathMode::Device);
    RestoreCriticalErrorHandler();
    PrinterChannel = PrinterChannelRec{};
    LabelDefinition = savedLabel;
    PrinterCodes = savedCodes;
    // The quotes keep the path one shell word.
    std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    HeadlessScreenTest::TearDown();
  }
  std::string Output() {
    // Binary mode keeps each \r\n exactly as written.
    std::ifstream in(dir + "/out.prn", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // What the progress window showed inside its frame (columns 20-58).
  static std::string Progress(const std::string& row) { return row.substr(19, 39); }

  LabelDefinitionRecord savedLabel;
  PrinterCodesRecord savedCodes;
  std::string dir;
};

// Five labels two to a row make three rows of 2, 2 and 1, so the window shows labels 1, 3 and 5,
// with one wait per row.
TEST_F(PrintLabelsTest, ProgressShowsTheFirstLabelOfEachRow) {
  LabelDefinition.LabelCount = 5;
  LabelDefinition.LabelsPerLine = 2;
  std::string before = ScreenRowBytes(12);
  PrintLabels();
  ASSERT_EQ(ScreensAtWait.size(), 3u) << "keys looked for once per row";
  EXPECT_EQ(Progress(ScreensAtWait[0]), "Printing label #   1. Hit ESC to abort.");
  EXPECT_EQ(Progress(ScreensAtWait[1]), "Printing label #   3. Hit ESC to abort.");
  EXPECT_EQ(Progress(ScreensAtWait[2]), "Printing label #   5. Hit ESC to abort.");
  EXPECT_EQ(Output(), "abcabc\r\nabcabc\r\nabc\r\n");
  // Row 12 must read as it did before once the window closes.
  EXPECT_EQ(ScreenRowBytes(12), before);
  EXPECT_FALSE(WindowShadows);
}

// Esc is read at the wait after the first row, yet that row's blank spacing line is still written.
TEST_F(PrintLabelsTest, EscStopsAfterTheRowAndItsSpacing) {
  LabelDefinition.LabelCount = 5;
  LabelDefinition.LabelSpacing = 1;
  PlatformScriptKeys({Key::Esc});
  PrintLabels();
  EXPECT_EQ(Output(), "abc\r\n\r\n");
}

TEST_F(PrintLabelsTest, OtherKeysAreReadAndDropped) {
  LabelDefinition.LabelCount = 3;
  // Both keys are consumed by the between-row waits and neither stops the run.
  PlatformScriptKeys({0x2D78, Key::Enter});
  PrintLabels();
  EXPECT_EQ(PlatformScriptRemaining(), 0u);
  EXPECT_EQ(Output(), "abc\r\nabc\r\nabc\r\n");
}

// With no labels, no row is printed and no key wait happens.
TEST_F(PrintLabelsTest, CountZeroOpensAndClosesTheWindowOnly) {
  LabelDefinition.LabelCount = 0;
  PrintLabels();
  EXPECT_EQ(Output(), "");
  EXPECT_TRUE(ScreensAtWait.empty());
}

TEST_F(PrintLabelsTest, FailedOutputStopsTheRunAndSaysWhy) {
  LabelDefinition.LabelCount = 50;
  // Writes to /dev/full fail, so the first row's output fails.
  PrinterUsePath("/dev/full", PrinterPathMode::Device);
  OpenPrinterChannel();
  PlatformScriptKeys({0x1E61, Key::Esc});  // the error box waits for Esc
  PrintLabels();
  EXPECT_EQ(PlatformScriptRemaining(), 0u);
  // No key was looked for between rows: the run stopped at the failed row.
  ASSERT_EQ(ScreensAtWait.size(), 2u);
  std::string text = " Printer out of paper.  Press ESC. ";
  // The message is centred on 80 columns: its 35 characters start at column (80-35)/2 = 22.
  EXPECT_EQ(ScreensAtWait[0].substr((80 - text.size()) / 2, text.size()), text);
  EXPECT_TRUE(PrinterChannel.PrinterFailed);
}

// A file destination that is the label or printer file in use (by any name)
// is refused with an error box before it is opened: nothing is written.
TEST_F(PrintLabelsTest, OwnLabelOrPrinterFileIsNoDestination) {
  LabelDefinition.LabelCount = 2;
  // link.lbl is a relative symlink to own.lbl in the same directory, so cases can name the same
  // file two ways.
  const std::string file = dir + "/own.lbl";
  ASSERT_EQ(symlink("own.lbl", (dir + "/link.lbl").c_str()), 0);
  Scoped<std::string> labelPath(LabelFilePath), printerPath(PrinterFilePath);
  struct Case {
    std::string labelPath, printerPath, destination;
    const char* message;  // null: printed
  } cases[] = {
      {file, "", file, "Printer output would go into the label file."},
      {dir + "/link.lbl", "", file, "Printer output would go into the label file."},
      {"", file, dir + "/link.lbl", "Printer output would go into the printer file."},
      {dir + "/other.lbl", "", file, nullptr},
  };
  for (const Case& c : cases) {
    // Each case restarts from the same three bytes, and in the printed case Append mode adds the
    // rows after them.
    WriteTestFile(file, "LBL", 3);
    LabelFilePath = c.labelPath;
    PrinterFilePath = c.printerPath;
    PrinterUsePath(c.destination, PrinterPathMode::Append);
    OpenPrinterChannel();
    // Clearing makes the wait count belong to this case alone.
    ScreensAtWait.clear();
    // Esc is scripted only where an error box should wait for it.
    if (c.message) PlatformScriptKeys({Key::Esc});
    PrintLabels();
    EXPECT_EQ(PlatformScriptRemaining(), 0u) << c.destination;
    std::ifstream in(file, std::ios::binary);
    std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (c.message) {
      ASSERT_EQ(ScreensAtWait.size(), 1u) << c.message;
      std::string text = std::string(" ") + c.message + "  Press ESC. ";
      EXPECT_EQ(ScreensAtWait[0].substr((80 - text.size()) / 2, text.size()), text);
      // A refused destination leaves the file's three bytes untouched.
      EXPECT_EQ(written, "LBL");
    } else {
      EXPECT_EQ(written, "LBLabc\r\nabc\r\n");
    }
  }
}

}  // namespace
