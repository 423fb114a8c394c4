// The Define Label screen on the headless screen: the text area's layout for
// several sizes, the re-layout rules after a change on the form or a load, the
// command loop's switches and commands, and the label text key routine: the
// attribute status line, the Alt keys, the attribute shifts, the frame
// characters, the sequence marker and Select Frame.
#include "label/label.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "label/labelkeys.h"
#include "settings/settings.h"
#include "support/screen_text.h"
#include "toolkit/keys.h"
#include "toolkit/pick.h"
#include "toolkit/scoped.h"

namespace {

using namespace Key;

// The cursor's absolute column and row as "column,row", the form that the snapshot lists compare
// against.
std::string CursorText() {
  return std::to_string(CursorColAbs()) + "," + std::to_string(CursorRowAbs());
}
// Row 17 is the frame rule under the text area. The attribute words and paste notes are written on
// it.
std::string StatusRowText() { return ScreenRowText(17); }

// Line numbers are 1-based. Bytes past the new length keep whatever was there, and Line reads only
// length bytes.
void SetLine(int line, const std::string& text) {
  LabelLineRec& record = LabelDefinition.LabelLines[line - 1];
  record.length = uint8_t(text.size());
  std::memcpy(record.chars, text.data(), text.size());
}
std::string Line(int line) {
  const LabelLineRec& record = LabelDefinition.LabelLines[line - 1];
  return std::string(reinterpret_cast<const char*>(record.chars), record.length);
}
// Attributes of label line 1, columns 1..count, as a vector.
std::vector<int> Attrs(int count, int line = 1) {
  // CellIndex gives 1-based element numbers, hence the - 1.
  std::vector<int> attrs;
  for (int column = 1; column <= count; ++column)
    attrs.push_back(LabelDefinition.CellAttrs[CellIndex(line, column) - 1]);
  return attrs;
}
bool AllAttrsClear() {
  for (uint8_t attr : LabelDefinition.CellAttrs)
    if (attr != 0) return false;
  return true;
}

// SetUp runs the headless screen first, then the entry and pick startups, and then resets the
// settings, so each test starts from the default label (10 labels, 35 wide, 6 high). TearDown
// disposes both entry screens and calls EntryStartup again, so the next test does not start with
// this test's screens.
class DefineLabel : public HeadlessScreenTest {
 protected:
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    EntryStartup();
    PickStartup();
    ResetSettings();
    SelectedFrameSet = 1;
  }
  void TearDown() override {
    DisposeEntryScreen(LabelForm);
    DisposeEntryScreen(LabelTextScreen);
    EntryStartup();
    HeadlessScreenTest::TearDown();
  }
  // Runs the screen on the keys, which must be used up exactly.
  void Run(std::vector<KeyCode> keys) {
    // All keys are queued before the screen runs. Any key left unread means the screen closed
    // earlier or later than the case expects.
    for (KeyCode key : keys) PlatformScriptKey(key);
    DefineLabelScreen();
    EXPECT_EQ(PlatformScriptRemaining(), 0u) << "keys left over: " << KeysText(keys);
  }

  // These members cover every global the tests change: the label, the frame set, insert mode and
  // the entry key table.
  Scoped<LabelDefinitionRecord> labelGuard{LabelDefinition};
  Scoped<uint16_t> frameGuard{SelectedFrameSet};
  Scoped<bool> insertGuard{InsertMode};
  ScopedArray<uint8_t, EntryKeyTableSize> entryGuard{EntryKeyTable};
};

// ---- Layout ----

struct LayoutCase {
  // Columns and rows are 1-based screen positions. promptColumn is where the five-character "nn :
  // " prompt starts, five columns before the text.
  int width, height;
  int promptColumn, firstColumn, lastColumn, firstRow, lastRow;
};

TEST_F(DefineLabel, TextAreaFollowsTheLabelSize) {
  // The prompt column is (75 - width) / 2 + 1, and the first text row is (14 - height) / 2 + 3.
  // For width 35 and height 6 that gives column 21, text columns 26 to 60, and rows 7 to 12. For
  // width 1 and height 1 it gives column 38, text column 43 and row 9.
  const LayoutCase cases[] = {
      {35, 6, 21, 26, 60, 7, 12}, {70, 6, 3, 8, 77, 7, 12},  {1, 6, 38, 43, 43, 7, 12},
      {35, 13, 21, 26, 60, 3, 15}, {35, 2, 21, 26, 60, 9, 10}, {35, 1, 21, 26, 60, 9, 9},
      {40, 6, 18, 23, 62, 7, 12},  {70, 14, 3, 8, 77, 3, 16},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE("W " + std::to_string(c.width) + " H " + std::to_string(c.height));
    // A fresh video state lets each case be checked against a clean screen with no cells left from
    // the previous size.
    Video = VideoState{};
    LabelDefinition.LabelWidth = uint8_t(c.width);
    LabelDefinition.LabelHeight = uint8_t(c.height);
    LayoutWidth = uint8_t(c.width);
    BuildLabelText(false);
    DrawEntryScreen(LabelTextScreen);
    // TextLeft and TextTop are 0-based, one less than the 1-based first text column and row.
    EXPECT_EQ(TextLeft, c.firstColumn - 1);
    EXPECT_EQ(TextTop, c.firstRow - 1);
    EXPECT_EQ(LabelTextScreen.fieldCount, c.height);
    // The row above and the row below the text area are checked too, so they must hold blanks with
    // attribute 0x07 and no 0x70 text cells.
    for (int row = c.firstRow - 1; row <= c.lastRow + 1; ++row) {
      int line = row - c.firstRow + 1;
      bool inside = row >= c.firstRow && row <= c.lastRow;
      char prompt[8];
      std::snprintf(prompt, sizeof prompt, "%2d : ", line % 100);
      EXPECT_EQ(ScreenGlyphs(row, c.promptColumn, 5), inside ? prompt : "     ") << "row " << row;
      EXPECT_EQ(ScreenCell(c.promptColumn, row).attr, inside ? 0x1F : 0x07) << "row " << row;
      // The text cells, and none beside them.
      EXPECT_EQ(ScreenCell(c.firstColumn - 1, row).attr == 0x70, false) << "row " << row;
      EXPECT_EQ(ScreenCell(c.firstColumn, row).attr == 0x70, inside) << "row " << row;
      EXPECT_EQ(ScreenCell(c.lastColumn, row).attr == 0x70, inside) << "row " << row;
      EXPECT_NE(ScreenCell(c.lastColumn + 1, row).attr, 0x70) << "row " << row;
    }
    DisposeEntryScreen(LabelTextScreen);
  }
}

TEST_F(DefineLabel, OpeningDrawsFrameFormAndLegendAndPutsTheKeysBack) {
  SnapshotAtEachWait(ScreenDump);
  Run({Esc});
  // Esc is the first key read, so there is exactly one snapshot, of the screen as first drawn.
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  std::vector<std::string> rows;
  // Splits the dump at each newline. rows[] is 0-based, while ScreenRowAttrs counts rows from 1,
  // so rows[17] is row 18.
  for (size_t start = 0, end; (end = ScreensAtWait[0].find('\n', start)) != std::string::npos;
       start = end + 1)
    rows.push_back(ScreensAtWait[0].substr(start, end - start));
  EXPECT_EQ(rows[0], "╒═══════════════════════════════ Define Labels ════════════════════════════════╕");
  EXPECT_EQ(rows[6], "│                    1 :                                                       │");
  EXPECT_EQ(rows[16], "╞══════════════════════════════════════════════════════════════════════════════╡");
  EXPECT_EQ(rows[17], "│       Number of labels     : 10            Height of labels     : 6          │");
  EXPECT_EQ(rows[18], "│       Width of labels      : 35            Space Between labels : 2          │");
  EXPECT_EQ(rows[19], "│       Left Margin          : 0             Labels per line      : 1          │");
  EXPECT_EQ(rows[20], "│       Start # for Sequence : 0             Width of Sequence    : 0          │");
  EXPECT_EQ(rows[21], "│                                                                              │");
  EXPECT_EQ(rows[22], "│   F1:Help  F2:Load  F3:Save  F4:Print  F5:╔  F6:╗  F7:╚  F8:╝  F9:═  F10:║   │");
  EXPECT_EQ(rows[23], "│  Esc:Main Menu  Shift-F1:Clear Label  Shift-F10:Change Frame  Alt-P:Print To │");
  // Form prompts are 0x1E, form values 0x1F, legend key names 0x1B, the frame 0x17 and the title
  // 0x1F.
  EXPECT_EQ(ScreenRowAttrs(18, 9, 10), "1E 1E");
  EXPECT_EQ(ScreenRowAttrs(18, 32, 33), "1F 1F");
  EXPECT_EQ(ScreenRowAttrs(23, 5, 5), "1B");
  EXPECT_EQ(ScreenRowAttrs(1, 1, 1) + " " + ScreenRowAttrs(1, 34, 34), "17 1F");
}

TEST_F(DefineLabel, ClosingPutsTheEntryKeysBackEveryTime) {
  Run({Esc});
  // Thirty more opens and closes must leave the entry key table at the length after the first
  // close.
  size_t used = KeyTableUsedLength(EntryKeyTable);
  for (int i = 0; i < 30; ++i) Run({Esc});
  EXPECT_EQ(KeyTableUsedLength(EntryKeyTable), used);
  struct Case {
    KeyCode key;
    EntryCommand command;
  } cases[] = {{Esc, EntryCommand::QuitScreen},  {Ctrl('Y'), EntryCommand::ClearField},
               {CtrlEnter, EntryCommand::DoneScreen}, {F(2), EntryCommand::NoCommand},
               {ShiftF(10), EntryCommand::NoCommand}};
  // Once the screen is closed, the table again maps Esc, Ctrl-Y and Ctrl-Enter to their entry
  // commands. F2 and Shift-F10, which the screen uses, map to no command.
  for (const Case& c : cases) {
    PlatformScriptKeys({c.key});
    KeyCode last;
    EXPECT_EQ(ReadCommand(EntryKeyTable, KeyWait, last), CommandByte(c.command)) << c.key;
  }
}

TEST_F(DefineLabel, FormFieldsAskForTheirHelpTopics) {
  EntryHelpHook = RecordHelpCall;
  std::vector<KeyCode> keys;
  // F1 then Enter on each of the eight form fields. Both sequence fields ask for topic 13.
  for (int field = 0; field < 8; ++field) keys.insert(keys.end(), {F(1), Enter});
  keys.push_back(Esc);
  Run(keys);
  std::vector<int> topics;
  for (const HelpCall& call : HelpCalls) topics.push_back(call.topic);
  EXPECT_EQ(topics, (std::vector<int>{7, 8, 9, 10, 11, 12, 13, 13}));
}

// ---- Re-layout ----

struct RelayoutCase {
  const char* name;
  // Enter moves one field, so two Enters reach "Width of labels" and one reaches "Height of
  // labels". The digits typed then replace the field's value.
  std::vector<KeyCode> keys;  // from "Number of labels"; Esc is added
  int width, height;
  bool textKept, hiddenLinesKept, attrsCleared;
  int blankRow;  // a row that showed label text before and must be blank after (0: none)
};

TEST_F(DefineLabel, ChangesOfSizeLayTheTextOutAgain) {
  const RelayoutCase cases[] = {
      {"wider keeps the text", {Enter, Enter, Char('4'), Char('0')}, 40, 6, true, true, true, 0},
      {"narrower clears the text", {Enter, Enter, Char('3'), Char('0')}, 30, 6, false, false, true,
       7},
      {"lower keeps the hidden lines", {Enter, Char('0'), Char('4')}, 35, 4, true, true, true, 12},
      {"the same value changes nothing", {Enter, Char('0'), Char('6')}, 35, 6, true, true, false, 0},
  };
  for (const RelayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    SetLine(1, "Hello");
    SetLine(6, "Six");
    std::memset(LabelDefinition.CellAttrs, PrintAttr::Underline, CellAttrCount);
    std::vector<KeyCode> keys = c.keys;
    keys.push_back(Esc);
    Run(keys);
    EXPECT_EQ(LabelDefinition.LabelWidth, c.width);
    EXPECT_EQ(LabelDefinition.LabelHeight, c.height);
    EXPECT_EQ(Line(1), c.textKept ? "Hello" : "");
    EXPECT_EQ(Line(6), c.hiddenLinesKept ? "Six" : "");
    EXPECT_EQ(AllAttrsClear(), c.attrsCleared);
    int left = (75 - c.width) / 2 + 1, top = (14 - c.height) / 2 + 2;
    EXPECT_EQ(ScreenGlyphs(top + 1, left, 10), c.textKept ? " 1 : Hello" : " 1 :      ");
    if (c.blankRow) {
      // Where line 1 or line 6 stood: nothing of the old layout is left.
      EXPECT_EQ(ScreenGlyphs(c.blankRow, 58, 3), "   ") << ScreenDump();
      EXPECT_EQ(ScreenRowAttrs(c.blankRow, 58, 60), "1F 1F 1F");
    }
  }
}

TEST_F(DefineLabel, ALoadedLabelIsLaidOutWithItsTextAndAttributes) {
  LayoutWidth = 35;
  LayoutHeight = 6;
  LabelDefinition.LabelWidth = 20;
  LabelDefinition.LabelHeight = 3;
  SetLine(1, "Loaded");
  LabelDefinition.CellAttrs[0] = PrintAttr::Emphasis;
  RelayoutLabelText(true);
  EXPECT_EQ(Line(1), "Loaded");
  EXPECT_EQ(LabelDefinition.CellAttrs[0], PrintAttr::Emphasis);
  EXPECT_EQ(ScreenGlyphs(8, 28, 11), " 1 : Loaded");
  EXPECT_EQ(LayoutWidth, 20);
  EXPECT_EQ(LayoutHeight, 3);
}

// ---- The command loop ----

TEST_F(DefineLabel, PageKeysAndTheEndsOfEachAreaSwitchAreas) {
  SnapshotAtEachWait(CursorText);
  Run({PgUp,                    // the text, line 1
       Up,                      // off the top of the text: nothing
       Down, PgDn,              // the form, "Number of labels" again
       Enter, PgUp,             // "Height of labels", then line 2 (the line last edited)
       Down, Down, Down, Down,  // to line 6
       Down,                    // past line 6: the form, at "Height of labels"
       Up,                      // off the top row of the form: the text, line 6
       PgDn, Enter, Enter, Enter, Enter, Enter, Enter,  // to "Width of Sequence"
       Enter,                   // the last field: stays
       Esc});
  // One snapshot is taken before each of the 21 keys, starting with the form at "Number of
  // labels". In the form, columns 32 and 69 are the left and right field values. In the text area,
  // column 26 is text column 1.
  EXPECT_EQ(ScreensAtWait,
            (std::vector<std::string>{"32,18", "26,7", "26,7", "26,8", "32,18", "69,18", "26,8",
                                      "26,9", "26,10", "26,11", "26,12", "69,18", "26,12",
                                      "69,18", "32,19", "69,19", "32,20", "69,20", "32,21",
                                      "69,21", "69,21"}));
}

TEST_F(DefineLabel, RefusedHeightKeepsTheScreenOpenUntilCorrected) {
  // The bell count is one for refusing 15 plus one for each of the four keys that follow.
  Run({Enter, Char('1'), Char('5'),  // refused on leaving: beep
       Esc, Esc, PgUp, F(2),         // each refused with a beep
       Char('3'),                    // 13: accepted, on to "Width of labels"
       Esc});
  EXPECT_EQ(Headless.bells, 5u);
  EXPECT_EQ(LabelDefinition.LabelHeight, 13);
}

TEST_F(DefineLabel, ShiftF1ClearsEveryLineAndAttribute) {
  // Every line and every attribute bit is filled so that Shift-F1 has to clear all of them.
  for (int line = 1; line <= LabelLineCount; ++line) SetLine(line, "x");
  std::memset(LabelDefinition.CellAttrs, 0xFF, CellAttrCount);
  Run({ShiftF(1), Esc});
  for (int line = 1; line <= LabelLineCount; ++line) EXPECT_EQ(Line(line), "") << line;
  EXPECT_TRUE(AllAttrsClear());
  EXPECT_EQ(ScreenGlyphs(7, 21, 6), " 1 :  ");
}

// ---- The label text editor ----

TEST_F(DefineLabel, AltUUnderlinesToTheEndAndAgainEndsTheStretch) {
  SnapshotAtEachWait(StatusRowText);
  Run({PgUp, Down, AltU, Right, Right, Right, Right, AltU, Left, Right, Esc});
  for (int k = 1; k <= CellAttrCount; ++k)
    EXPECT_EQ(LabelDefinition.CellAttrs[k - 1], k >= 36 && k <= 39 ? PrintAttr::Underline : 0)
        << "element " << k;
  auto rule = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "═";
    return text;
  };
  const std::string plain = "╞" + rule(78) + "╡";
  // 1 + 35 + 9 + 34 + 1 = 80 cells, which puts the word at column 37.
  const std::string underline = "╞" + rule(35) + "Underline" + rule(34) + "╡";
  // Form; line 1; line 2 column 1 before and after Alt-U; columns 2-5; Alt-U at
  // column 5; back to column 4; column 5.
  std::vector<std::string> expected = {plain,     plain,     plain,     underline,
                                       underline, underline, underline, underline,
                                       plain,     underline, plain};
  ASSERT_EQ(ScreensAtWait.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(ScreensAtWait[i], expected[i]) << "at wait " << i;
  // The last snapshot is taken at column 5, where no underline is left, so the rule is plain
  // again.
  EXPECT_EQ(ScreenGlyphs(17, 37, 9), "═════════");
}

TEST_F(DefineLabel, StatusLineShowsEveryWordAtItsColumn) {
  // 0xFF sets every attribute bit on element 1, so every word is shown. Element 2 has none, which
  // leaves the bare rule.
  LabelDefinition.CellAttrs[0] = 0xFF;
  ShowAttrStatus(1);
  EXPECT_EQ(ScreenGlyphs(17, 2, 78),
            "═══Emphasis══Condense══Doublewide══Underline══Italics══UserA══UserB══Reset════");
  // Column 4 is rule (0x17) and column 5 is the first letter of "Emphasis" (0x1F).
  EXPECT_EQ(ScreenRowAttrs(17, 4, 5), "17 1F");
  ShowAttrStatus(2);
  std::string bare;
  for (int i = 0; i < 78; ++i) bare += "═";
  EXPECT_EQ(ScreenGlyphs(17, 2, 78), bare);
}

TEST_F(DefineLabel, ToggleAttrStopsAtTheLastElement) {
  // With true only the one element is toggled, as Reset on element 5 shows. With false the toggle
  // runs from the element to the last one. Element 0 and the calls at 981 leave nothing changed
  // outside the expected pattern.
  ToggleAttr(PrintAttr::Reset, 5, true);
  ToggleAttr(PrintAttr::Emphasis, 979, false);
  ToggleAttr(PrintAttr::Emphasis, 981, false);
  ToggleAttr(PrintAttr::Emphasis, 981, true);
  ToggleAttr(PrintAttr::Emphasis, 0, false);
  for (int k = 1; k <= CellAttrCount; ++k) {
    uint8_t expected = k == 5 ? PrintAttr::Reset : k >= 979 ? PrintAttr::Emphasis : 0;
    EXPECT_EQ(LabelDefinition.CellAttrs[k - 1], expected) << "element " << k;
  }
}

struct EditCase {
  const char* name;
  bool insert;
  std::vector<KeyCode> keys;  // from line 1, column 1; Esc is added
  std::string text;           // line 1 afterwards, trailing blanks dropped
  std::vector<int> attrs;     // columns 1..6 afterwards
};

TEST_F(DefineLabel, AttributesMoveWithTheCharacters) {
  constexpr int E = PrintAttr::Emphasis, U = PrintAttr::Underline, R = PrintAttr::Reset;
  // Line 1 "abcdef", Emphasis on column 3, Underline on column 4, Reset on the last cell.
  const EditCase cases[] = {
      {"insert takes the pushed character's attribute", true, {Right, Right, Char('X')},
       "abXcdef", {0, 0, E, E, U, 0}},
      {"overwrite moves nothing", false, {Right, Right, Char('X')}, "abXdef", {0, 0, E, U, 0, 0}},
      {"Backspace at column 1 changes nothing", true, {Backspace}, "abcdef", {0, 0, E, U, 0, 0}},
      {"Backspace at column 4 removes column 3", true, {Right, Right, Right, Backspace}, "abdef",
       {0, 0, U, 0, 0, 0}},
      {"Del removes the attribute under the cursor", true, {Right, Right, Del}, "abdef",
       {0, 0, U, 0, 0, 0}},
      {"Del past the text still moves attributes", true, {End, Del}, "abcdef", {0, 0, E, U, 0, 0}},
      {"F7 types a frame character and moves nothing", true, {Right, Right, F(7)},
       "ab\xC8" "cdef", {0, 0, E, U, 0, 0}},
      {"Alt-N types the marker and moves nothing", true, {Right, Right, AltN},
       "ab\x0E" "cdef", {0, 0, E, U, 0, 0}},
      {"Alt-R marks one cell", true, {Right, AltR}, "abcdef", {0, R, E, U, 0, 0}},
      {"Alt-R twice leaves it clear", true, {Right, AltR, AltR}, "abcdef", {0, 0, E, U, 0, 0}},
      // Ctrl-K D completes a command: its D is no typed letter.
      {"Ctrl-K D moves nothing", true, {Right, Right, Ctrl('K'), Char('d')}, "abcdef",
       {0, 0, E, U, 0, 0}},
      // A key that completes a pair begins none: the key after it is a first key again.
      {"Ctrl-K Ctrl-K then a letter moves attributes", true,
       {Right, Right, Ctrl('K'), Ctrl('K'), Char('X')}, "abXcdef", {0, 0, E, E, U, 0}},
      {"Ctrl-Q Ctrl-Q then a letter moves attributes", true,
       {Right, Right, Ctrl('Q'), Ctrl('Q'), Char('X')}, "abXcdef", {0, 0, E, E, U, 0}},
      {"Ctrl-Q Ctrl-K then Backspace moves attributes", true,
       {Right, Right, Right, Ctrl('Q'), Ctrl('K'), Backspace}, "abdef", {0, 0, U, 0, 0, 0}},
      {"Ctrl-K Ctrl-K then Alt-R marks", true, {Right, Ctrl('K'), Ctrl('K'), AltR}, "abcdef",
       {0, R, E, U, 0, 0}},
      // The literal after Ctrl-P begins no pair either.
      {"Ctrl-P Ctrl-K then a letter moves attributes", true,
       {Right, Right, Ctrl('P'), Ctrl('K'), Char('X')}, "ab\x0B" "Xcdef", {0, 0, E, U, U, 0}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    LabelDefinition.LabelWidth = 10;
    SetLine(1, "abcdef");
    LabelDefinition.CellAttrs[2] = E;
    LabelDefinition.CellAttrs[3] = U;
    LabelDefinition.CellAttrs[9] = R;
    InsertMode = c.insert;
    std::vector<KeyCode> keys = {PgUp};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    // A case that ends with Ctrl-K D gets no Esc. The screen reads no key after that command, and
    // Run would report an unused Esc.
    if (keys.back() != Char('d')) keys.push_back(Esc);
    Run(keys);
    std::string text = Line(1);
    // find_last_not_of gives npos for an all-blank line, and npos + 1 wraps to 0, so the whole
    // line is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(Attrs(6), c.attrs);
    // Typing in insert mode shifts the row right, so element 10 takes element 9's clear attribute
    // and the Reset leaves the last cell. Only cases whose text grew past six characters with U
    // pushed to column 5 did that.
    bool lastMoved = c.insert && c.attrs[4] == U && c.text.size() > 6;
    EXPECT_EQ(LabelDefinition.CellAttrs[9], lastMoved ? 0 : R) << "the line's last cell";
  }
}

TEST_F(DefineLabel, APairBegunBeforeTheEditIsForgotten) {
  // This Ctrl-K is read by the key routine before the screen opens. The screen's first key must
  // not be taken as its second key.
  PlatformScriptKeys({Ctrl('K')});
  LabelKeyRoutine();
  LabelDefinition.LabelWidth = 10;
  SetLine(1, "abcdef");
  LabelDefinition.CellAttrs[0] = PrintAttr::Emphasis;
  InsertMode = true;
  // The first key of the edit types: it moves the attributes.
  Run({PgUp, Char('X'), Esc});
  EXPECT_EQ(Attrs(6), (std::vector<int>{PrintAttr::Emphasis, PrintAttr::Emphasis, 0, 0, 0, 0}));
}

TEST_F(DefineLabel, TheMarkerShowsAsABrightN) {
  // The marker byte shows as a bright 'N' (0x7F) among ordinary text cells (0x70).
  Run({PgUp, AltN, Esc});
  EXPECT_EQ(ScreenGlyphs(7, 26, 1), "N");
  EXPECT_EQ(ScreenRowAttrs(7, 26, 27), "7F 70");
}

TEST_F(DefineLabel, AltKeysInTheFormDoNothing) {
  // Each of these keys does something in the text area but nothing in the form. 10 is the default
  // label count, untouched.
  Run({AltE, AltU, F(7), Esc});
  EXPECT_TRUE(AllAttrsClear());
  EXPECT_EQ(LabelDefinition.LabelCount, 10);
}

TEST_F(DefineLabel, TheCursorNeverLeavesTheLabelLine) {
  // By the layout rule, 3 columns by 2 lines sit at columns 42 to 44 and rows 9 to 10. Every
  // snapshot must fall there or on the form rows 18 to 21.
  LabelDefinition.LabelWidth = 3;
  LabelDefinition.LabelHeight = 2;
  SnapshotAtEachWait(CursorText);
  // Typing past the end, Right, End and Ctrl-Right at the end of line 2 go to the form.
  Run({PgUp, Char('a'), Char('b'), Char('c'), Char('d'), Right, Right, Right, Right, CtrlRight,
       End, Esc});
  for (const std::string& at : ScreensAtWait) {
    // stoi stops at the comma, which gives the column. The text after the comma gives the row.
    int column = std::stoi(at), row = std::stoi(at.substr(at.find(',') + 1));
    bool inText = row >= 9 && row <= 10 && column >= 42 && column <= 44;
    bool inForm = row >= 18 && row <= 21;
    EXPECT_TRUE(inText || inForm) << at;
  }
}

// ---- Select Frame ----

TEST_F(DefineLabel, SelectFrameChoosesTheSetUnderTheBarWithEnterOrEsc) {
  for (KeyCode ending : {Esc, Enter}) {
    SCOPED_TRACE(ending == Esc ? "Esc" : "Enter");
    SelectedFrameSet = 1;
    ResetSettings();
    // From set 1, two Downs reach set 3, and both Enter and Esc choose it. F7 then types set 3's
    // character, and the legend is redrawn with set 3's characters.
    Run({ShiftF(10), Down, Down, ending, PgUp, F(7), Esc});
    EXPECT_EQ(SelectedFrameSet, 3);
    EXPECT_EQ(ScreenGlyphs(23, 5, 72),
              "F1:Help  F2:Load  F3:Save  F4:Print  F5:╓  F6:╖  F7:╙  F8:╜  F9:─  F10:║");
    EXPECT_EQ(Line(1).substr(0, 1), "\xD3");
  }
}

TEST_F(DefineLabel, SelectFrameListShowsEachSet) {
  // Each item is two blanks, then each of the six characters followed by two blanks: 2 + 6 * 3 =
  // 20 bytes.
  EXPECT_EQ(FrameItemText(1), "  \xC9  \xBB  \xC8  \xBC  \xCD  \xBA  ");
  EXPECT_EQ(FrameItemText(4).size(), 20u);
  SnapshotAtEachWait(ScreenDump);
  SelectedFrameSet = 2;
  PlatformScriptKeys({Esc});
  SelectFrame();
  ASSERT_EQ(ScreensAtWait.size(), 1u);
  const std::string& screen = ScreensAtWait[0];
  EXPECT_NE(screen.find("╒════Select Frame════╕"), std::string::npos) << screen;
  EXPECT_NE(screen.find("  ╔  ╗  ╚  ╝  ═  ║  "), std::string::npos) << screen;
  EXPECT_EQ(SelectedFrameSet, 2);
  // The Select Frame window is drawn without a shadow.
  EXPECT_FALSE(WindowShadows);
}

}  // namespace

// ---- Pasting ----

TEST_F(DefineLabel, APasteFillsTheLabelLinesFromTheCursorAndCountsWhatIsLeftOut) {
  constexpr int E = PrintAttr::Emphasis, U = PrintAttr::Underline;
  struct Case {
    const char* name;
    bool insert;
    int width;
    PastedText paste;   // pasted at line 1, column 3 of "abcdef", E on column 3, U on 4
    std::string line1, line2;  // afterwards, trailing blanks dropped
    std::vector<int> attrs;    // line 1, columns 1..6
    std::string note;          // row 17
  } cases[] = {
      {"insert: a line break goes to the next line, the third line is left out", true, 10,
       {"XY\nline two\n3", 0}, "abXYcdef", "line two", {0, 0, E, E, E, U},
       "1 pasted character was left out"},
      {"overwrite: characters are replaced, attributes stay", false, 10, {"XYZ", 0}, "abXYZf",
       "", {0, 0, E, U, 0, 0}, ""},
      {"insert into a full line: nothing is pushed out", true, 6, {"XY", 0}, "abcdef", "",
       {0, 0, E, U, 0, 0}, "2 pasted characters were left out"},
      {"past the width, and characters the paste could not hold", false, 6, {"WXYZ!", 3},
       "abWXYZ", "", {0, 0, E, U, 0, 0}, "4 pasted characters were left out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    LabelDefinition.LabelWidth = uint8_t(c.width);
    LabelDefinition.LabelHeight = 2;
    SetLine(1, "abcdef");
    LabelDefinition.CellAttrs[2] = E;
    LabelDefinition.CellAttrs[3] = U;
    InsertMode = c.insert;
    PlatformScriptKeys({PgUp, Right, Right});
    PlatformScriptPaste(c.paste);
    Run({Esc});
    auto trimmed = [](std::string text) { return text.erase(text.find_last_not_of(' ') + 1); };
    EXPECT_EQ(trimmed(Line(1)), c.line1);
    EXPECT_EQ(trimmed(Line(2)), c.line2);
    EXPECT_EQ(Attrs(6), c.attrs);
    // The paste goes into the text only: the form's label count stays at the default.
    EXPECT_EQ(LabelDefinition.LabelCount, 10);
    // With no note, row 17 must not mention left-out characters. With a note, the note must appear
    // with a blank on each side.
    if (c.note.empty())
      EXPECT_EQ(StatusRowText().find("left out"), std::string::npos) << StatusRowText();
    else
      EXPECT_NE(StatusRowText().find(" " + c.note + " "), std::string::npos) << StatusRowText();
  }
}

TEST_F(DefineLabel, TypingGoesOnAfterThePastedText) {
  LabelDefinition.LabelHeight = 3;
  PlatformScriptKeys({PgUp, Down});
  PlatformScriptPaste({"one\ntwo", 0});
  Run({Char('!'), Esc});
  EXPECT_EQ(Line(2).substr(0, 4), "one ");
  EXPECT_EQ(Line(3).substr(0, 5), "two! ");
  EXPECT_EQ(StatusRowText().find("left out"), std::string::npos);
}

TEST_F(DefineLabel, APasteInANumberFieldIsTypedAndStaysThere) {
  // The first whole number of the paste takes the field's place; the field
  // is not left, so Backspace after the paste takes its last digit.
  PlatformScriptPaste({"47x1\n1\n", 0});
  Run({Backspace, Esc});
  // Backspace takes the 7 of 47 and leaves 4. The height's default of 6 shows that the later
  // numbers of the paste reached no other field.
  EXPECT_EQ(LabelDefinition.LabelCount, 4);
  EXPECT_EQ(LabelDefinition.LabelHeight, 6);
}
