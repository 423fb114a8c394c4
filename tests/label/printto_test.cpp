// The Print To window (Alt-P on Define Label) on the headless screen: its
// form with the setup's values and the variable that wins over it, F1 on a
// field, a value typed and used without saving, a faulty value refused in
// the error box, and S writing print.conf only after the question.
#include "label/label.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "label/labelkeys.h"
#include "pages/pages.h"
#include "settings/settings.h"
#include "support/scratch.h"
#include "support/screen_text.h"
#include "toolkit/keys.h"
#include "toolkit/pick.h"
#include "toolkit/scoped.h"

namespace {

using namespace Key;

class PrintTo : public HeadlessScreenTest {
 protected:
  // Entry, pick and settings start up after the headless screen. XDG_CONFIG_HOME points at the
  // scratch directory, so print.conf is read and written only there. The two variables are unset
  // so that only a test's own setenv overrides the form, and ForgetPrintSetup drops any setup kept
  // from an earlier test.
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    EntryStartup();
    PickStartup();
    ResetSettings();
    SelectedFrameSet = 1;
    setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
    unsetenv("KESTROVA_PRINTER");
    unsetenv("KESTROVA_STOCK");
    ForgetPrintSetup();
  }
  // Define Label may have built both entry screens, so both are disposed before entry restarts.
  // The environment is then put back in the reverse order of SetUp.
  void TearDown() override {
    DisposeEntryScreen(LabelForm);
    DisposeEntryScreen(LabelTextScreen);
    EntryStartup();
    ForgetPrintSetup();
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("KESTROVA_STOCK");
    HeadlessScreenTest::TearDown();
  }
  // Define Label on the keys (Alt-P first, Esc last), which must be used up exactly.
  void Run(std::vector<KeyCode> keys) {
    // Alt-P opens Print To, and the appended Esc leaves Define Label. Leftover keys mean the
    // screens waited for fewer keys than were scripted.
    keys.insert(keys.begin(), AltP);
    keys.push_back(Esc);
    for (KeyCode key : keys) PlatformScriptKey(key);
    DefineLabelScreen();
    EXPECT_EQ(PlatformScriptRemaining(), 0u) << "keys left over: " << KeysText(keys);
  }
  std::vector<KeyCode> Typed(const std::string& text) {
    // Ctrl-Y first empties the field, so the text replaces what the form showed: Typed("pdf")
    // gives Ctrl-Y, p, d, f.
    std::vector<KeyCode> keys = {Ctrl('Y')};
    for (char c : text) keys.push_back(Char(c));
    return keys;
  }
  // This path lies under the XDG_CONFIG_HOME set in SetUp.
  std::string ConfPath() { return scratch.path() + "/kestrova/print.conf"; }

  ScratchDirectory scratch{false};
  Scoped<LabelDefinitionRecord> labelGuard{LabelDefinition};
  Scoped<uint16_t> frameGuard{SelectedFrameSet};
  Scoped<bool> insertGuard{InsertMode};
  ScopedArray<uint8_t, EntryKeyTableSize> entryGuard{EntryKeyTable};
};

// Only text that ends in '\n' becomes a row: "a\nb" yields just {"a"}.
std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  for (size_t start = 0, end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1)
    rows.push_back(screen.substr(start, end - start));
  return rows;
}

TEST_F(PrintTo, ShowsTheSetupAndTheVariableThatWins) {
  PrintSetup setup;
  setup.output = PrintOutput::Pdf;
  setup.target = "labels.pdf";
  setup.stock = "letter-30";
  UsePrintSetup(setup);
  setenv("KESTROVA_STOCK", "a4-21", 1);
  // Snapshot 0 is Define Label waiting for Alt-P, and snapshot 1 is the Print To form waiting for
  // the first Esc.
  SnapshotAtEachWait(ScreenDump);
  Run({Esc});
  ASSERT_GE(ScreensAtWait.size(), 2u);
  std::vector<std::string> rows = Rows(ScreensAtWait[1]);
  EXPECT_EQ(rows[3], "│ ╒════════════════════════════════ Print To ════════════════════════════════╕ │");
  EXPECT_EQ(rows[4], "│ │ F4 prints to  : pdf      (printer queue command pdf png svg)             │ │");
  EXPECT_EQ(rows[5], "│ │ Queue/command/file:                                                      │ │");
  EXPECT_EQ(rows[6], "│ │                 labels.pdf                                               │ │");
  EXPECT_EQ(rows[7], "│ │ Stock         : letter-30                                                │ │");
  EXPECT_EQ(rows[8], "│ │ First label   : 1                                                        │ │");
  EXPECT_EQ(rows[9], "│ │ Outlines      : N  Y or N: each place's edges drawn                      │ │");
  EXPECT_EQ(rows[11], "│ │ PNG dpi       : 300   pixels per inch of PNG pages                       │ │");
  EXPECT_EQ(rows[12], "│ │ User A code   : code128                                                  │ │");
  EXPECT_EQ(rows[13], "│ │ User B code   : qr                                                       │ │");
  // The stock row keeps the setup's letter-30, while this note says the variable's a4-21 is what
  // F4 prints.
  EXPECT_EQ(rows[15], "│ │ KESTROVA_STOCK=a4-21 is set: F4 prints pages of it.                      │ │");
  EXPECT_EQ(rows[19], "│ │ F1:Help  F2:Choose from a list  Esc:Done                                 │ │");
  // Unchanged: Esc closes it without a question, and nothing is written.
  EXPECT_EQ(CurrentPrintSetup(), setup);
  // A nonzero result from access means print.conf does not exist.
  EXPECT_NE(access(ConfPath().c_str(), F_OK), 0);
}

TEST_F(PrintTo, F1HelpsOnEachField) {
  EntryHelpHook = RecordHelpCall;
  // The Tabs move F1 to four different fields, and their help topics come in pairs: 51 for output
  // and stock, 52 for outlines and User A.
  Run({F(1), Tab, Tab, F(1), Tab, Tab, F(1), Tab, Tab, Tab, Tab, F(1), Esc});
  ASSERT_EQ(HelpCalls.size(), 4u);
  EXPECT_EQ(HelpCalls[0].topic, 51);  // output
  EXPECT_EQ(HelpCalls[1].topic, 51);  // stock
  EXPECT_EQ(HelpCalls[2].topic, 52);  // outlines
  EXPECT_EQ(HelpCalls[3].topic, 52);  // user A
}

TEST_F(PrintTo, TypedChoiceIsUsedWithoutSaving) {
  // The keys fill output, target, stock, first label 3 and outlines Y. Esc then closes the changed
  // form, and U at the question uses the choices without saving.
  std::vector<KeyCode> keys = Typed("pdf");
  keys.push_back(Tab);
  for (KeyCode key : Typed("out.pdf")) keys.push_back(key);
  keys.push_back(Tab);
  for (KeyCode key : Typed("a4-21")) keys.push_back(key);
  keys.insert(keys.end(), {Tab, Ctrl('Y'), Char('3'), Tab, Ctrl('Y'), Char('Y'), Esc, Char('u')});
  Run(keys);
  const PrintSetup& setup = CurrentPrintSetup();
  EXPECT_EQ(setup.output, PrintOutput::Pdf);
  EXPECT_EQ(setup.target, "out.pdf");
  EXPECT_EQ(setup.stock, "a4-21");
  EXPECT_EQ(setup.first, 3u);
  EXPECT_TRUE(setup.outlines);
  EXPECT_NE(access(ConfPath().c_str(), F_OK), 0) << "U writes nothing";
}

TEST_F(PrintTo, FaultyValueIsRefusedAndSaveAsksFirst) {
  // An unknown output, then a first label past the sheet: each refused in
  // the error box, the cursor back on its field.
  std::vector<KeyCode> keys = Typed("fax");
  // The Esc after "fax" brings up the refusal in the error box, and the next Esc dismisses it,
  // leaving the cursor on the output field.
  keys.insert(keys.end(), {Esc, Esc});
  for (KeyCode key : Typed("svg")) keys.push_back(key);
  keys.push_back(Tab);
  for (KeyCode key : Typed("page.svg")) keys.push_back(key);
  keys.push_back(Tab);
  for (KeyCode key : Typed("a4-21")) keys.push_back(key);
  // The digits typed without Ctrl-Y give a first label past a4-21's 21 labels, and the form
  // refuses it. Ctrl-Y then 2 puts in an accepted value, and Esc raises the save question.
  keys.insert(keys.end(), {Tab, Char('2'), Char('2'), Esc, Esc, Ctrl('Y'), Char('2'), Esc});
  // Esc at the question goes back to the form; then S saves.
  keys.insert(keys.end(), {Esc, Esc, Char('s')});
  SnapshotAtEachWait(ScreenDump);
  Run(keys);
  bool outputRefused = false, firstRefused = false, asked = false;
  // Each message is on screen at only some waits, so finding it in any snapshot counts.
  for (const std::string& screen : ScreensAtWait) {
    outputRefused |= screen.find("F4 prints to printer, queue, command, pdf, png or svg.") != std::string::npos;
    firstRefused |= screen.find("The first label is past the sheet: a4-21 has 21 labels.") != std::string::npos;
    asked |= screen.find("Save these choices in print.conf for later runs?") != std::string::npos;
  }
  EXPECT_TRUE(outputRefused);
  EXPECT_TRUE(firstRefused);
  EXPECT_TRUE(asked);
  std::ifstream file(ConfPath());
  std::stringstream text;
  text << file.rdbuf();
  // Matching one string checks that output with its target, stock and first were written as
  // consecutive lines.
  EXPECT_NE(text.str().find("\noutput svg page.svg\nstock a4-21\nfirst 2\n"), std::string::npos) << text.str();
}

}  // namespace
