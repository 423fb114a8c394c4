// The mouse on the program's own screens, headless: the main menu and the
// product information row menu and pages, a label-text cell and a form field
// on Define Label (through the same checks as keys), and a Printer Setup byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "label/label.h"
#include "setup/printersetup.h"
#include "settings/settings.h"
#include "shell/mainmenu.h"
#include "shell/shell.h"
#include "support/mouse_script.h"
#include "support/scratch.h"
#include "support/screen_text.h"
#include "toolkit/keys.h"
#include "toolkit/pick.h"
#include "toolkit/scoped.h"

namespace {

std::string Title() {
  std::string row = ScreenRowText(3);
  size_t start = row.find_first_not_of(" ║│");
  size_t end = row.find_last_not_of(" ║│");
  return start == std::string::npos ? "" : row.substr(start, end - start + 1);
}

class MouseScreens : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    MenuStartup();
    EntryStartup();
    PickStartup();
    ResetSettings();
    SelectedFrameSet = 1;
  }
  void TearDown() override {
    MenuDispose(MainMenu);
    MenuDispose(ProductMenu);
    MenuStartup();
    EntryStartup();
    HeadlessScreenTest::TearDown();
  }
  Scoped<LabelDefinitionRecord> labelGuard{LabelDefinition};
  Scoped<PrinterCodesRecord> codesGuard{PrinterCodes};
  Scoped<bool> insertGuard{InsertMode};
  ScopedArray<uint8_t, EntryKeyTableSize> entryGuard{EntryKeyTable};
};

TEST_F(MouseScreens, MainMenu) {
  MainMenuStartup();
  for (auto [name, choice] : {std::pair{"Printer Setup", ChoicePrinterSetup},
                              std::pair{"Exit to Dos", ChoiceExit},
                              std::pair{"Define Label", ChoiceDefineLabel}}) {
    DrawMainScreen();
    StartStepScript({ClickOn(name, 3)});
    EXPECT_EQ(MainMenuChoice(), choice) << name;
    MenuRemove(MainMenu, false);
  }
}

// A click on a topic opens it, the wheel turns its pages, a click goes back as
// Esc does; Esc then leaves the topics.
TEST_F(MouseScreens, ProductInformation) {
  MainMenuStartup();
  StartStepScript({ClickOn("Files"), Mouse(WheelTurn(true)), Mouse(LeftClick(40, 12)),
                   Press(Key::Esc)});
  SnapshotAtEachWait(Title);
  ProductInformation();
  EXPECT_EQ(StepsRemaining(), 0u);
  EXPECT_EQ(ScreensAtWait,
            (std::vector<std::string>{"Kestrova Product Information", "Files: label and printer definitions",
                                      "Files: label and printer definitions", "Files: loading and saving",
                                      "Kestrova Product Information"}));
}

// From the form a click on a label-text cell puts the cursor there; a form
// field holding a value out of range first beeps and keeps the cursor.
TEST_F(MouseScreens, DefineLabel) {
  ASSERT_EQ(LabelDefinition.LabelsPerLine, 1);
  StartStepScript({Mouse(LeftClick(69, 20)), Press(Char('9')), ClickOn(" 1 : ", 7),
                   Press(Key::Backspace), ClickOn(" 1 : ", 7), Press(Char('Q')),
                   ClickOn(" 2 : ", 5), Press(Char('R')), Press(Key::Esc)});
  DefineLabelScreen();
  EXPECT_EQ(StepsRemaining(), 0u);
  EXPECT_EQ(Headless.bells, 1u);
  EXPECT_EQ(LabelDefinition.LabelsPerLine, 1);
  auto line = [](int n) {
    const LabelLineRec& record = LabelDefinition.LabelLines[n - 1];
    return std::string(reinterpret_cast<const char*>(record.chars), record.length).substr(0, 3);
  };
  EXPECT_EQ(line(1), "  Q");
  EXPECT_EQ(line(2), "R  ");
  DisposeEntryScreen(LabelForm);
  DisposeEntryScreen(LabelTextScreen);
}

// A click on a byte edits that byte (on any of its three cells). A value out
// of range cannot wait there: its third digit already leaves the byte.
TEST_F(MouseScreens, PrinterSetup) {
  ScratchDirectory scratch(true);
  std::memset(&PrinterCodes, 0, sizeof PrinterCodes);
  int row = PrinterSetupFirstRow + 2, column = PrinterSetupFirstColumn + 2 * PrinterSetupColumnStep;
  StartStepScript({Mouse(LeftClick(column + 2, row)), Press(Char('6')), Press(Char('5')),
                   Mouse(LeftClick(PrinterSetupFirstColumn, PrinterSetupFirstRow)), Press(Char('7')),
                   Press(Key::Esc)});
  PrinterSetup();
  EXPECT_EQ(StepsRemaining(), 0u);
  EXPECT_EQ(Headless.bells, 0u);
  EXPECT_EQ(PrinterCodes.entry[0].code[0], 7);
  EXPECT_EQ(PrinterCodes.entry[2].code[2], 65);
}

}  // namespace
