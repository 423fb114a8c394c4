// The Printer Setup screen on the headless backend: the grid, right-aligned
// byte editing, F1 help per row, F2 load, F3 save, F4 clear and the lengths
// recomputed on the way out, over a temporary directory.
#include "setup/printersetup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ioresult.h"
#include "settings/settings.h"
#include "support/scratch.h"
#include "support/screen_text.h"
#include "toolkit/filepick.h"
#include "toolkit/keys.h"
#include "toolkit/pick.h"
#include "toolkit/scoped.h"

namespace {

using namespace Key;

// Keys typed as characters.
std::vector<KeyCode> Typed(std::string_view text) {
  std::vector<KeyCode> keys;
  for (char ch : text) keys.push_back(Char(ch));
  return keys;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Rows 1-25 as text, then the attributes of rows 3 and 21, at one key wait.
std::string Snapshot() {
  std::string text = ScreenDump();
  text += ScreenRowAttrs(3) + "\n" + ScreenRowAttrs(21) + "\n";
  return text;
}

std::vector<std::string> Lines(const std::string& snapshot) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = snapshot.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(snapshot.substr(start, end - start));
  return lines;
}

// A row of ten bracketed bytes after its label, as the screen shows it.
std::string GridRow(std::string label, std::vector<int> bytes) {
  label.resize(17, ' ');
  std::string row = "│ " + label;
  for (int j = 0; j < 10; ++j) {
    char field[8];
    std::snprintf(field, sizeof field, "[%3d] ", j < int(bytes.size()) ? bytes[j] : 0);
    row += field;
  }
  return row + "│";
}

class PrinterSetupTest : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    EntryStartup();
    PickStartup();
    FilePickStartup();
    CombinedIoResult();  // nothing pending from earlier tests
    std::memset(&PrinterCodes, 0, sizeof PrinterCodes);
    PrinterFileName.clear();
    MarkRecordUnchanged(SettingsRecord::Printer);
    SnapshotAtEachWait(Snapshot);
  }
  // Runs the screen over the keys, which must all be read.
  void Run(const std::vector<KeyCode>& keys) {
    for (KeyCode key : keys) PlatformScriptKey(key);
    PrinterSetup();
    EXPECT_EQ(PlatformScriptRemaining(), 0u) << "the screen ended before its last key";
  }
  std::vector<std::string> ScreenAt(size_t wait) {
    EXPECT_LT(wait, ScreensAtWait.size());
    return wait < ScreensAtWait.size() ? Lines(ScreensAtWait[wait]) : std::vector<std::string>(27);
  }

  ScratchDirectory scratch{true};
  ScopedArray<uint8_t, EntryKeyTableSize> entryKeys{EntryKeyTable};
  Scoped<PrinterCodesRecord> codes{PrinterCodes};
  Scoped<std::string> name{PrinterFileName};
  Scoped<EntryHelpProc> help{EntryHelpHook};
};

TEST_F(PrinterSetupTest, GridBracketsColoursAndBackground) {
  PrinterCodes.entry[EmphasisOn].code[0] = 27;
  PrinterCodes.entry[EmphasisOn].code[1] = 69;
  PrinterCodes.entry[ResetPrinter].code[9] = 255;
  Run({Esc});
  std::vector<std::string> screen = ScreenAt(0);
  EXPECT_EQ(screen[0], "╒═══════════════════════════ Kestrova Printer Setup ═══════════════════════════╕");
  EXPECT_EQ(screen[1], "│" + std::string(78, ' ') + "│");
  for (int e = 0; e < PrinterCodeCount; ++e) {
    std::vector<int> bytes = e == 0 ? std::vector<int>{27, 69} : std::vector<int>{};
    if (e == ResetPrinter) bytes = {0, 0, 0, 0, 0, 0, 0, 0, 0, 255};
    EXPECT_EQ(screen[2 + e], GridRow(PrinterCodeLabels[e], bytes)) << "row " << e + 3;
  }
  EXPECT_EQ(screen[17], "│" + std::string(78, ' ') + "│");
  std::string separator = "╞";
  for (int i = 0; i < 78; ++i) separator += "═";
  EXPECT_EQ(screen[18], separator + "╡");
  EXPECT_EQ(screen[20], "│                         Hit [Esc] for the main menu.                         │");
  EXPECT_EQ(screen[21], "│                  Use the ↑↓→← keys to select a field to edit                 │");
  EXPECT_EQ(screen[22], "│       F1:Help   F2:Load Settings   F3:Save Settings   F4:Clear Settings      │");
  EXPECT_EQ(screen[24].substr(0, 3), "╘");

  // Row 3 with the cursor in its first field: the label in yellow, brackets in
  // bright white, the field being edited in light red, the others bright white.
  std::string label = "1E 1E 1E 1E 1E 1E 1E 1E 1E 1E 1E";
  std::string first = "1F 1C 1C 1C 1F", other = "1F 1F 1F 1F 1F";
  std::string expected = "17 17 " + label + " 17 17 17 17 17 17 " + first;
  for (int j = 2; j <= 10; ++j) expected += " 17 " + other;
  EXPECT_EQ(screen[25], expected + " 17 17");
  EXPECT_EQ(screen[26].substr(0, 6), "17 17 ");
  EXPECT_EQ(screen[26].substr(26 * 3, 2), "1B") << "the hint in light cyan";
}

// Digits enter from the right as on a calculator; a third digit fills the
// field and moves on to the next.
TEST_F(PrinterSetupTest, BytesAreTypedRightAlignedAndKeptOnLeaving) {
  struct Case {
    int before;
    std::vector<KeyCode> keys;
    const char* shown;
    int stored;
  } cases[] = {
      {0, Typed("7"), "[  7]", 7},          {0, Typed("27"), "[ 27]", 27},
      {0, Typed("255"), "[255]", 255},      {2, Typed("5"), "[ 25]", 25},
      {25, {Backspace}, "[  2]", 2},        {25, {Ctrl('Y')}, "[  0]", 0},
  };
  for (const Case& c : cases) {
    std::string name = KeysText(c.keys) + " over " + std::to_string(c.before);
    ScreensAtWait.clear();
    PrinterCodes.entry[CondenseOn].code[0] = uint8_t(c.before);
    std::vector<KeyCode> keys = {Down, Down};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    keys.push_back(Esc);
    Run(keys);
    std::string row = ScreenAt(ScreensAtWait.size() - 1)[4];
    EXPECT_EQ(row.substr(row.find('['), 5), c.shown) << name;
    EXPECT_EQ(PrinterCodes.entry[CondenseOn].code[0], c.stored) << name;
    EXPECT_EQ(PrinterCodes.entry[CondenseOn].CodeLength, c.stored ? 1 : 0) << name;
  }
}

// 256 fills the field and is refused on the way to the next: the beep, the
// old value back, the cursor still in the field.
TEST_F(PrinterSetupTest, ARefusedValueBeepsAndHoldsTheField) {
  unsigned bells = Headless.bells;
  std::vector<KeyCode> keys = Typed("2567");
  keys.push_back(Esc);
  Run(keys);
  EXPECT_EQ(Headless.bells, bells + 1);
  EXPECT_EQ(PrinterCodes.entry[EmphasisOn].code[0], 7);
  EXPECT_EQ(PrinterCodes.entry[EmphasisOn].code[1], 0);
}

TEST_F(PrinterSetupTest, F4ClearsEveryCodeAndEscRecomputesTheLengths) {
  PrinterCodes.entry[EmphasisOn] = {9, {27, 69}};
  PrinterCodes.entry[CondenseOn] = {0, {1, 0, 5}};
  PrinterCodes.entry[ResetPrinter] = {1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 64}};
  Run({Esc});
  EXPECT_EQ(PrinterCodes.entry[EmphasisOn].CodeLength, 2);
  EXPECT_EQ(PrinterCodes.entry[CondenseOn].CodeLength, 3) << "a 0 between bytes is kept";
  EXPECT_EQ(PrinterCodes.entry[ResetPrinter].CodeLength, 10);
  EXPECT_EQ(PrinterCodes.entry[EmphasisOff].CodeLength, 0);

  Run({F(4), Esc});
  std::vector<std::string> screen = ScreenAt(ScreensAtWait.size() - 1);
  for (int e = 0; e < PrinterCodeCount; ++e)
    EXPECT_EQ(screen[2 + e], GridRow(PrinterCodeLabels[e], {})) << "row " << e + 3;
  PrinterCodesRecord zero;
  std::memset(&zero, 0, sizeof zero);
  EXPECT_EQ(std::memcmp(&PrinterCodes, &zero, sizeof zero), 0) << "all 165 bytes";
}

// Up in the first field and Enter in the last stay where they are; F1 asks
// for the row's topic, entry number + 15.
TEST_F(PrinterSetupTest, F1AsksForTheRowsTopicAndTheGridDoesNotWrap) {
  EntryHelpHook = RecordHelpCall;
  std::vector<KeyCode> keys = {F(1), Up, F(1)};
  for (int i = 0; i < 6; ++i) keys.push_back(Down);
  keys.push_back(F(1));  // Italics On
  keys.insert(keys.end(), {Down, Down, F(1)});  // Underline On
  for (int i = 0; i < 6; ++i) keys.push_back(Down);
  for (int i = 0; i < 10; ++i) keys.push_back(Enter);  // to the last field and past it
  keys.insert(keys.end(), {F(1), Char('9'), Esc});
  Run(keys);
  std::vector<uint16_t> topics;
  for (const HelpCall& call : HelpCalls) {
    EXPECT_EQ(call.moduleCode, EntryHelpModuleCode);
    topics.push_back(call.topic);
  }
  EXPECT_EQ(topics, (std::vector<uint16_t>{15, 15, 21, 23, 29}));
  EXPECT_EQ(PrinterCodes.entry[ResetPrinter].code[9], 9) << "typed into the last field";
  EXPECT_EQ(PrinterCodes.entry[EmphasisOn].code[0], 0) << "nothing wrapped to the first";
}

TEST_F(PrinterSetupTest, F2LoadsTheChosenFileAndAFailedLoadKeepsTheCodes) {
  PrinterCodesRecord epson;
  std::memset(&epson, 0, sizeof epson);
  epson.entry[EmphasisOn] = {2, {27, 69}};
  WriteTestFile("EPSON.PRN", &epson, sizeof epson);
  WriteTestFile("SHORT.PRN", &epson, 100);

  Run({F(2), Enter, Esc});
  EXPECT_EQ(std::memcmp(&PrinterCodes, &epson, sizeof epson), 0);
  const std::string loaded = PrinterFileName;
  EXPECT_EQ(loaded.substr(loaded.rfind('/') + 1), "EPSON.PRN") << loaded;
  EXPECT_EQ(ScreenAt(ScreensAtWait.size() - 1)[2], GridRow("Emphasis On", {27, 69}))
      << "shown at once";

  // The user's unsaved codes survive a file that cannot be loaded (F2 asks
  // first, and L goes on to the picker).
  PrinterCodes.entry[CondenseOn] = {1, {15}};
  PrinterCodesRecord before = PrinterCodes;
  ScreensAtWait.clear();
  Run({F(2), Char('l'), Right, Enter, Esc, Esc});
  // The box is up at the wait before the Esc that closes it.
  // The box keeps its first line and names the file and the cause below it.
  const auto box = ScreenAt(ScreensAtWait.size() - 2);
  EXPECT_NE(box[10].find("Error loading printer definition file."), std::string::npos) << box[10];
  EXPECT_NE(box[11].find("File: "), std::string::npos) << box[11];
  EXPECT_NE(box[12].find("File is too short."), std::string::npos) << box[12];
  EXPECT_EQ(std::memcmp(&PrinterCodes, &before, sizeof before), 0);
  EXPECT_EQ(PrinterFileName, loaded);
}

TEST_F(PrinterSetupTest, F3SavesTrimmedCodesAndEscAbandonsTheName) {
  std::vector<KeyCode> keys = Typed("27");
  keys.push_back(Enter);
  for (KeyCode key : Typed("69")) keys.push_back(key);
  keys.push_back(F(3));
  for (KeyCode key : Typed("EPSON")) keys.push_back(key);
  keys.insert(keys.end(), {Enter, Esc});
  Run(keys);
  std::string file = Contents("EPSON.PRN");
  ASSERT_EQ(file.size(), sizeof PrinterCodes);
  EXPECT_EQ(file.substr(0, 4), std::string("\x02\x1B\x45\x00", 4)) << "length 2, then 27 69";
  EXPECT_EQ(PrinterFileName, "EPSON.PRN");
  EXPECT_EQ(PrinterCodes.entry[EmphasisOn].CodeLength, 2);

  // Esc in the name field ends the save, not the screen, and writes nothing.
  PrinterFileName = "KEEP.PRN";
  Run({F(3), Esc, Esc});
  EXPECT_EQ(Contents("KEEP.PRN"), "");
  EXPECT_EQ(PrinterFileName, "KEEP.PRN");

  // The save that F2's question offers reads the name with the same keys:
  // Esc there abandons the save and the load, and the codes stay unsaved.
  PrinterCodes.entry[CondenseOn] = {1, {15}};
  ASSERT_TRUE(NoteRecordChanges(SettingsRecord::Printer));
  ScreensAtWait.clear();
  Run({F(2), Char('s'), Esc, Esc});
  EXPECT_EQ(Contents("KEEP.PRN"), "");
  EXPECT_EQ(PrinterCodes.entry[CondenseOn].code[0], 15);
  EXPECT_EQ(PrinterFileName, "KEEP.PRN");

  // The keys are back to normal after the screen.
  PlatformScriptKeys({Esc, F(2)});
  KeyCode last;
  EXPECT_EQ(ReadCommand(EntryKeyTable, KeyWait, last), CommandByte(EntryCommand::QuitScreen));
  EXPECT_EQ(ReadCommand(EntryKeyTable, KeyWait, last), NoCommandByte);
}

}  // namespace
