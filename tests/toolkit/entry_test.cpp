// Entry screens on the headless screen: the picture editor's commands, the
// right-aligned number editor, number texts and layout, moves between fields by
// list order, rows and columns, the wrap modes, the one-field screen and
// ReadFieldString, hooks, drawing, and the errors that end the program.
#include "toolkit/entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_text.h"
#include "toolkit/keys.h"
#include "toolkit/scoped.h"

namespace {

using Cmd = EntryCommand;
// Command bytes as EditEntryScreen returns them, for comparing results.
constexpr uint8_t C(Cmd command) { return CommandByte(command); }

KeyCode Ctrl(char letter) { return Key::Ctrl(letter); }

// Field number the post-edit hook sees each time it runs; a file-level global, so SetUp empties
// it.
std::vector<uint16_t> postEditFields;
void RecordPostEdit(EntryScreen& screen) { postEditFields.push_back(screen.currentFieldNumber); }

class Entry : public HeadlessScreenTest {
 protected:
  // EntryStartup runs before the screen is initialised and again after it is disposed, so the
  // module's settings start from EntryStartup's state in every test.
  void SetUp() override {
    HeadlessScreenTest::SetUp();
    EntryStartup();
    InitEntryScreen(screen);
    postEditFields.clear();
  }
  void TearDown() override {
    DisposeEntryScreen(screen);
    EntryStartup();
    HeadlessScreenTest::TearDown();
  }

  // Runs the edit loop on a key script, which must be used up exactly.
  uint8_t Run(std::vector<KeyCode> keys, uint16_t start = 0) {
    for (KeyCode key : keys) PlatformScriptKey(key);
    // Every key must be read: one left over means the screen ended before the script did.
    uint8_t result = EditEntryScreen(screen, start, false);
    EXPECT_EQ(PlatformScriptRemaining(), 0u) << "keys left over: " << KeysText(keys);
    return result;
  }
  // Cursor column within field 0 (1-based) when the screen returned.
  int CursorInField(int fieldColumn = 10) { return CursorColAbs() - fieldColumn + 1; }

  EntryScreen screen;
};

// ---- The picture editor ----

struct PictureCase {
  const char* name;
  const char* picture;
  const char* initial;
  uint16_t options;  // EntryOptions while field 0 is added
  std::vector<KeyCode> keys;  // a final Ctrl-J (DoneScreen) is added
  const char* text;           // field 0's variable afterwards
  int cursor;                 // cursor position in field 0 when it was left
  uint16_t endField = 0;      // field the screen ended in
};

std::ostream& operator<<(std::ostream& out, const PictureCase& c) { return out << c.name; }

// Options for most cases and always for field B: advance past the end, leave on Left from the
// first position, and let an insert push the last character out.
constexpr uint16_t Plain = EntryAutoAdvance | EntryExitLeft | EntryPushOverflow;

class PictureEditing : public Entry, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureEditing, KeysGiveTextAndCursor) {
  const PictureCase& c = GetParam();
  std::string text = c.initial, other = "other";
  EntryOptions = c.options;
  // Field 0 gets the case's options and help topic 1; field B follows with Plain, so running off
  // field 0's end lands in field 1, and wrap mode 2 turns a move past either end into a page
  // command.
  AddStringField(screen, "A", 5, 1, c.picture, 5, 10, 0, 1, nullptr, text);
  EntryOptions = Plain;
  AddStringField(screen, "B", 7, 1, "XXXXX", 7, 10, 0, 2, nullptr, other);
  SetWrapMode(screen, 2);
  std::vector<KeyCode> keys = c.keys;
  keys.push_back(Key::CtrlEnter);
  EXPECT_EQ(Run(keys), C(Cmd::DoneScreen));
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(screen.currentFieldNumber, c.endField);
  // CursorInField maps the absolute cursor column to a 1-based position in field 0 (column 12 with
  // the field at 10 is position 3); it is checked only when the screen ended in field 0.
  if (c.endField == 0) {
    EXPECT_EQ(CursorInField(), c.cursor);
  }
}

// Short names for the case table below. In its word cases ab cd ef sits at positions 1-2, 4-5 and
// 7-8: Ctrl-Right stops at 4, then 7, then 9 just after the text, and a fourth press leaves for
// field B; Ctrl-Left from the end comes back through 7 to 4.
const KeyCode R = Key::Right, L = Key::Left, Ins = Key::Ins;

// Traces: InsertPushesLastOut moves to position 3 and inserts, so 12345 becomes 12934 with the 5
// pushed out and the cursor on 4; without EntryPushOverflow the same insert into a full text is
// refused, but one into a trailing blank is taken. End goes just after the last non-blank (ab
// gives 3) and no further than the last position; typing there replaces and, with
// EntryAutoAdvance, moves to field B. In LiteralsAreSkipped the second Right jumps the dash from 2
// to 4.
INSTANTIATE_TEST_SUITE_P(
    Commands, PictureEditing,
    ::testing::Values(
        PictureCase{"InsertPushesLastOut", "XXXXX", "12345", Plain, {R, R, '9'}, "12934", 4},
        PictureCase{"OverwriteReplaces", "XXXXX", "12345", Plain, {Ins, R, R, '9', Ins}, "12945", 4},
        PictureCase{"InsertRefusedWhenFullWithoutPush", "XXXXX", "12345",
                    EntryAutoAdvance | EntryExitLeft, {R, R, '9'}, "12345", 3},
        PictureCase{"InsertWithoutPushIntoBlankEnd", "XXXXX", "1234 ",
                    EntryAutoAdvance | EntryExitLeft, {R, R, '9'}, "12934", 4},
        PictureCase{"TypingOnLastPositionReplacesAndAdvances", "XXXXX", "12345", Plain,
                    {Key::End, '9'}, "12349", 0, 1},
        PictureCase{"NoAdvanceStaysOnLast", "XXXXX", "12345", EntryPushOverflow,
                    {Key::End, '9', '8'}, "12348", 5},
        PictureCase{"RightOnLastAdvances", "XXX", "abc", Plain, {R, R, R}, "abc", 0, 1},
        PictureCase{"PictureRefusesLetter", "99999", "12   ", Plain, {Key::End, 'a', '7'},
                    "127  ", 4},
        PictureCase{"HashTakesMinusAndPoint", "####", "    ", Plain, {'-', '.', 'x', '1'},
                    "-.1 ", 4},
        PictureCase{"FieldEndAfterLastNonBlank", "XXXXX", "ab   ", Plain, {Key::End}, "ab   ", 3},
        PictureCase{"HomeToStart", "XXXXX", "ab   ", Plain, {Key::End, Key::Home}, "ab   ", 1},
        PictureCase{"DeleteLeftAtStartDoesNothing", "XXXXX", "12345", Plain, {Key::Backspace},
                    "12345", 1},
        PictureCase{"DeleteLeftPullsRestLeft", "XXXXX", "12345", Plain, {R, R, Key::Backspace},
                    "1345 ", 2},
        PictureCase{"DeleteLeftPastText", "XXXXX", "ab   ", Plain, {Key::End, Key::Backspace},
                    "a    ", 2},
        PictureCase{"DeleteCharAfterTextDoesNothing", "XXXXX", "ab   ", Plain,
                    {Key::End, Key::Del}, "ab   ", 3},
        PictureCase{"DeleteChar", "XXXXX", "12345", Plain, {Key::Del}, "2345 ", 1},
        PictureCase{"DeleteCharOnLast", "XXXXX", "12345", Plain, {Key::End, Key::Del}, "1234 ", 5},
        PictureCase{"ClearField", "XXXXX", "12345", Plain, {R, R, Ctrl('Y')}, "     ", 1},
        PictureCase{"DeleteToEndKeepsLastOnLast", "XXXXX", "12345", Plain,
                    {Key::End, Key::CtrlEnd}, "12345", 5},
        PictureCase{"DeleteToEnd", "XXXXX", "12345", Plain, {R, Key::CtrlEnd}, "1    ", 2},
        PictureCase{"DeleteToStart", "XXXXX", "12345", Plain, {R, R, Key::CtrlHome}, "345  ", 1},
        PictureCase{"DeleteWordPullsNextWord", "XXXXX", "ab cd", Plain, {Ctrl('T')}, "cd   ", 1},
        PictureCase{"DeleteLastWordKeepsNothing", "XXXXX", "ab   ", Plain, {Ctrl('T')}, "     ",
                    1},
        PictureCase{"DeleteWordAtEndLeavesBlanks", "XXXXXX", "ab cd ", Plain, {R, R, R, Ctrl('T')},
                    "ab    ", 4},
        PictureCase{"WordRightStopsOnWords", "XXXXXXXXXX", "ab cd ef  ", Plain,
                    {Key::CtrlRight, Key::CtrlRight}, "ab cd ef  ", 7},
        PictureCase{"WordRightStopsAfterText", "XXXXXXXXXX", "ab cd ef  ", Plain,
                    {Key::CtrlRight, Key::CtrlRight, Key::CtrlRight}, "ab cd ef  ", 9},
        PictureCase{"WordRightPastTextAdvances", "XXXXXXXXXX", "ab cd ef  ", Plain,
                    {Key::CtrlRight, Key::CtrlRight, Key::CtrlRight, Key::CtrlRight}, "ab cd ef  ",
                    0, 1},
        PictureCase{"WordRightOnLastCharacterAdvances", "XXXXXXXXXX", "ab cd ef  ", Plain,
                    {Key::End, L, Key::CtrlRight}, "ab cd ef  ", 0, 1},
        PictureCase{"WordLeftFromEnd", "XXXXXXXXXX", "ab cd ef  ", Plain,
                    {Key::End, Key::CtrlLeft, Key::CtrlLeft}, "ab cd ef  ", 4},
        PictureCase{"RestoreBringsBackEntryText", "XXXXX", "12345", Plain,
                    {'a', 'b', Ctrl('R')}, "12345", 1},
        PictureCase{"SinglePositionReplaces", "X", "a", EntryPushOverflow, {'b', 'c'}, "c", 1},
        PictureCase{"SinglePositionDeletesNothing", "X", "a", EntryPushOverflow,
                    {Key::Backspace, Key::Del, Ctrl('Y'), Key::CtrlEnd}, "a", 1},
        PictureCase{"LiteralsAreSkipped", "99-99", "12-34", Plain, {R, R, '7'}, "12-73", 5},
        PictureCase{"PlusMinusSpaceAreTyped", "XXX", "   ", Plain, {'+', '-', ' '}, "+- ", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl-P makes the next key a character: Ctrl-N stores byte 0x0E and an extended key such as F1
// stores 0, and the two blanks after them are trimmed. Snapshot 2, taken before the second Ctrl-P,
// shows the 0x0E as N in colour 7F. In field 1 that colour equals the selected colour, and there
// Ctrl-P has no effect.
TEST_F(Entry, LiteralTypesAnyKeyAsACharacterShownAsAHighlightedLetter) {
  std::string text = "   ", other;
  SetSelectedColour(0x70);
  SetCtrlCharColour(0x7F);
  AddStringField(screen, "", 1, 1, "XXXX", 5, 10, 0, 0, nullptr, text);
  SetCtrlCharColour(0x70);
  AddStringField(screen, "", 1, 1, "XXX", 6, 10, 0, 0, nullptr, other);
  SnapshotAtEachWait([] { return ScreenGlyphs(5, 10, 2) + " " + ScreenRowAttrs(5, 10, 11); });
  Run({Ctrl('P'), Ctrl('N'), Ctrl('P'), Key::F(1), Key::Enter, Ctrl('P'), Ctrl('N'), 'a',
       Key::CtrlEnter});
  EXPECT_EQ(text, std::string("\x0E\0", 2)) << "an extended key gives the character 0";
  EXPECT_EQ(ScreensAtWait[2], "N  7F 70") << ScreensAtWait[2];
  EXPECT_EQ(other, "a") << "Ctrl-P does nothing where the attributes are equal";
}

// Both fields share one variable; Esc returns QuitScreen, does not store the typed xy, and redraws
// field 0 with the text it started with.
TEST_F(Entry, EscPutsBackTheTextAndLeavesVariableAsItWas) {
  std::string text = "ab";
  AddStringField(screen, "", 1, 1, "XXXXX", 5, 10, 0, 0, nullptr, text);
  AddStringField(screen, "", 1, 1, "XXXXX", 6, 10, 0, 0, nullptr, text);
  EXPECT_EQ(Run({'x', 'y', Key::Esc}), C(Cmd::QuitScreen));
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(ScreenGlyphs(5, 10, 5), "ab   ");
}

// A field left after a key changed its text counts as an edit, even when the
// text was typed back; Esc, moving through, and a dialog's one-field read do not.
TEST_F(Entry, EditsAreCountedWhenAFieldIsLeftChanged) {
  std::string text = "ab", other = "cd";
  AddStringField(screen, "", 1, 1, "XXXXX", 5, 10, 0, 0, nullptr, text);
  AddStringField(screen, "", 1, 1, "XXXXX", 6, 10, 0, 0, nullptr, other);
  // EntryEdits is a running global count, so each step is checked against the value before. In the
  // third run Del and a make ab again, yet leaving by Enter still counts because keys changed the
  // text.
  unsigned long before = EntryEdits;
  Run({Key::Enter, Key::Esc});
  EXPECT_EQ(EntryEdits, before) << "moving through";
  Run({'x', Key::Backspace, Key::Esc});
  EXPECT_EQ(EntryEdits, before) << "Esc keeps the text";
  Run({Key::Del, 'a', Key::Enter, Key::Esc});
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(EntryEdits, before + 1) << "typed back";
  bool escaped = false;
  std::string name = "OLD";
  PlatformScriptKeys({'x', Key::Enter});
  ReadFieldString("File: ", 10, 20, 8, "", 0, escaped, name);
  EXPECT_EQ(EntryEdits, before + 1) << "a dialog's name is no edit";
}

// Starting in field 1, Left at its first position moves to field 0's last position, the c, so
// Backspace removes the b before it.
TEST_F(Entry, LeftOnFirstPositionGoesToPreviousFieldsLastPosition) {
  std::string first = "abc", second = "xyz";
  AddStringField(screen, "", 1, 1, "XXX", 5, 10, 0, 0, nullptr, first);
  AddStringField(screen, "", 1, 1, "XXX", 6, 10, 0, 0, nullptr, second);
  SetWrapMode(screen, 2);
  EXPECT_EQ(Run({Key::Left, Key::Backspace, Key::CtrlEnter}, 1), C(Cmd::DoneScreen));
  EXPECT_EQ(screen.currentFieldNumber, 0);
  EXPECT_EQ(first, "ac");
}

// A control-character colour different from the selected one makes Ctrl-P active. The snapshots
// give the cursor lines at each wait: one pair at the start, another after Ins, a third while
// Ctrl-P waits for its character, then back; the first and last pairs match because Ins is pressed
// twice, and the shape CursorOff set returns when the screen ends.
TEST_F(Entry, CursorShapeShowsInsertAndOverwriteAndIsPutBack) {
  std::string text;
  SetCtrlCharColour(0x0F);
  AddStringField(screen, "", 1, 1, "XXX", 5, 10, 0, 0, nullptr, text);
  AddStringField(screen, "", 1, 1, "XXX", 6, 10, 0, 0, nullptr, text);
  CursorOff();
  SnapshotAtEachWait([] {
    return std::to_string(CursorTopLine()) + "," + std::to_string(CursorBottomLine());
  });
  Run({Ins, Ctrl('P'), 'a', Ins, Key::CtrlEnter});
  std::vector<std::string> thick = {"5,7", "6,7", "0,7", "6,7", "5,7"};
  EXPECT_EQ(ScreensAtWait, thick);
  EXPECT_EQ(CursorTopLine(), 0x20) << "the shape found on entry comes back";
  EXPECT_TRUE(InsertMode);
}

// ---- Number fields in the picture editor ----

TEST_F(Entry, RefusedNumberKeepsTheTypedTextAndBeeps) {
  // The field takes 2 to 13; the letter a between the digits is refused by the 9 picture without a
  // beep, so the single bell is the range refusal, and the last snapshot shows 15 still in the
  // field with the cursor at column 11.
  uint8_t height = 2, other = 0;
  AddByteField(screen, "", 1, 1, "99", 5, 10, 0, 2, 13, height);
  AddByteField(screen, "", 1, 1, "99", 6, 10, 0, 0, 0, other);
  SnapshotAtEachWait([] { return ScreenGlyphs(5, 10, 2) + std::to_string(CursorColAbs()); });
  // 1 then 5 runs past the end: refused (15 > 13), the cursor goes back to position 2.
  Run({Ctrl('Y'), '1', 'a', '5', Key::Esc});
  EXPECT_EQ(Headless.bells, 1u);
  EXPECT_EQ(ScreensAtWait.back(), "1511");
  EXPECT_EQ(height, 2) << "a refused value never reaches the variable";
}

// Each Enter on the cleared field is refused with a beep, so two Enters give two bells, and Esc
// leaves height untouched.
TEST_F(Entry, EmptyNumberTextIsRefused) {
  uint8_t height = 4, other = 0;
  AddByteField(screen, "", 1, 1, "99", 5, 10, 0, 2, 13, height);
  AddByteField(screen, "", 1, 1, "99", 6, 10, 0, 0, 0, other);
  Run({Ctrl('Y'), Key::Enter, Key::Enter, Key::Esc});
  EXPECT_EQ(Headless.bells, 2u);
  EXPECT_EQ(height, 4);
}

// ---- The right-aligned number editor ----

struct NumberCase {
  const char* name;
  const char* picture;
  int8_t initial;
  std::vector<KeyCode> keys;  // a final Ctrl-J is added while in field 0
  int8_t value;
  const char* shown;
  uint16_t endField = 0;
  unsigned bells = 0;
};
std::ostream& operator<<(std::ostream& out, const NumberCase& c) { return out << c.name; }

class NumberEditing : public Entry, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberEditing, KeysGiveValue) {
  const NumberCase& c = GetParam();
  int8_t value = c.initial, other = 0;
  // SetNumericEntry(true) gives both fields the right-aligned editor; field 0 takes -100 to 100.
  SetNumericEntry(true);
  AddShortIntField(screen, "", 1, 1, c.picture, 5, 10, 0, -100, 100, value);
  AddShortIntField(screen, "", 1, 1, "999", 6, 10, 0, 0, 0, other);
  SetWrapMode(screen, 2);
  std::vector<KeyCode> keys = c.keys;
  keys.push_back(Key::CtrlEnter);
  SnapshotAtEachWait([] { return ScreenGlyphs(5, 10, 4); });
  Run(keys);
  // What was shown while editing is checked against the last snapshot only when the screen ended
  // in field 0; the value and the text left on screen are checked in every case.
  if (c.endField == 0) {
    EXPECT_EQ(ScreensAtWait.back().substr(0, std::string(c.shown).size()), c.shown)
        << "shown while editing";
  }
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(ScreenGlyphs(5, 10, int(std::string(c.picture).size())), c.shown);
  EXPECT_EQ(screen.currentFieldNumber, c.endField);
  EXPECT_EQ(Headless.bells, c.bells);
}

// Traces: digits enter from the right, so 2 then 7 show 27 right-aligned; in
// OutOfRangeGoesBackToPreviousValue, Ctrl-Y then 3, 0, 0 fill the field with 300, over 100, so it
// beeps and the value returns to 5. A 0 into an empty field is dropped; in overwrite mode each
// digit replaces the rightmost, and the 0 is refused, leaving 8. With the # picture a minus
// toggles the sign, and 1, 2, minus fill all three positions as -12 and move on to field 1.
INSTANTIATE_TEST_SUITE_P(
    Commands, NumberEditing,
    ::testing::Values(
        NumberCase{"DigitsEnterFromTheRight", "999", 0, {'2', '7'}, 27, " 27"},
        NumberCase{"FullFieldAdvances", "999", 0, {'1', '0', '0'}, 100, "100", 1},
        NumberCase{"OutOfRangeGoesBackToPreviousValue", "999", 5, {Ctrl('Y'), '3', '0', '0'}, 5,
                   "  5", 0, 1},
        NumberCase{"BackspaceDropsRightmostDigit", "999", 27, {Key::Backspace}, 2, "  2"},
        NumberCase{"DeleteToEmpty", "999", 0, {'1', '0', Key::Backspace, Key::Del}, 0,
                   "  0"},
        NumberCase{"ZeroIntoEmptyFieldIgnored", "999", 0, {'0', '5'}, 5, "  5"},
        NumberCase{"OverwriteReplacesRightmostAndRefusesZero", "999", 0,
                   {Key::Ins, '7', '8', '0', Key::Ins}, 8, "  8"},
        NumberCase{"InsertIntoFullFieldIgnored", "99", 99, {'1'}, 99, "99", 1},
        NumberCase{"OneDigitFieldReplacesWhenFull", "9", 3, {'5'}, 5, "5", 1},
        NumberCase{"SignAndDigits", "###", 0, {'-', '5'}, -5, " -5"},
        NumberCase{"SignToggles", "###", 0, {'-', '-', '4'}, 4, "  4"},
        NumberCase{"SignFillsTheLastFreePosition", "###", 0, {'1', '2', '-'}, -12, "-12", 1},
        NumberCase{"DeleteWithoutDigitsClearsSign", "###", -7, {Key::Del, Key::Del}, 0, "  0"},
        NumberCase{"ClearField", "999", 42, {Ctrl('Y')}, 0, "  0"},
        NumberCase{"LettersBlankAndLiteralIgnored", "999", 0, {'a', ' ', Ctrl('P'), '4'}, 4, "  4"},
        NumberCase{"RestoreReloads", "9999", 12, {'3', Ctrl('R')}, 12, "  12"},
        NumberCase{"RightLeaves", "999", 1, {'2', Key::Right}, 12, " 12", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A paste into a number field, in either editor, puts the first whole number
// in it in place of the value; with none, or one too long for the field, it
// is refused with the beep and the value stays.
TEST_F(Entry, APasteIntoANumberFieldTakesItsFirstWholeNumber) {
  // Range -999 to 9999 throughout. A 9 picture takes no sign, so -5 apples gives 5 where ####
  // gives -5; 12345 needs five positions and 1000 four, more than the pictures hold, so both are
  // refused like a paste with no number.
  struct Case {
    const char* paste;
    bool numericEntry;
    const char* picture;
    int32_t value;
    unsigned bells;
  } cases[] = {
      {"12 1", false, "9999", 12, 0},
      {"Flat 12, Mill Road 1", false, "9999", 12, 0},
      {"47x1\n1\n", false, "9999", 47, 0},
      {"007", false, "9999", 7, 0},
      {"no number", false, "9999", 10, 1},
      {"12345", false, "9999", 10, 1},
      {"-5 apples", false, "####", -5, 0},
      {"-5 apples", false, "9999", 5, 0},
      {"code 27 then 64", true, "999", 27, 0},
      {"1000", true, "999", 10, 1},
      {"", true, "999", 10, 1},
      {"x-3", true, "###", -3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paste);
    // The same screen is emptied and rebuilt for each case, and the bell count reset.
    DisposeEntryScreen(screen);
    Headless.bells = 0;
    int32_t value = 10;
    SetNumericEntry(c.numericEntry);
    AddLongIntField(screen, "", 1, 1, c.picture, 5, 10, 0, -999, 9999, value);
    // The numeric-entry setting is read when a field is added, so switching it back here affects
    // only later fields.
    SetNumericEntry(false);
    PlatformScriptPaste({c.paste, 0});
    Run({Key::CtrlEnter});
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(Headless.bells, c.bells);
  }
}

// The right-aligned editor starts from 9 and typing 1 shifts it left to 91. Esc discards that,
// while PgDn, which ends the screen with PageDown, stores it.
TEST_F(Entry, NumberEditorEscKeepsValueAndUserExitStoresIt) {
  uint8_t value = 9, other = 0;
  SetNumericEntry(true);
  AddByteField(screen, "", 1, 1, "999", 5, 10, 0, 0, 0, value);
  AddByteField(screen, "", 1, 1, "999", 6, 10, 0, 0, 0, other);
  EXPECT_EQ(Run({'1', Key::Esc}), C(Cmd::QuitScreen));
  EXPECT_EQ(value, 9);
  EXPECT_EQ(Run({'1', Key::PgDn}), C(Cmd::PageDown));
  EXPECT_EQ(value, 91);
}

// ---- Number texts ----

struct CheckCase {
  const char* picture;
  int32_t low, high;
  const char* text;
  bool accepted;
  uint8_t code;
};

TEST(EntryNumbers, CheckNumberCodes) {
  // Code 4 is a format error and 5 out of range, each with its message. 2147483648, one past the
  // int32 maximum, counts as a format error, not a range one. Blanks may pad either side of a
  // number but not split it, a sign must come first, and on an X picture a $ marks hex digits: $1F
  // is 31, and -$1F reads as -31 below.
  const CheckCase cases[] = {
      {"9999999999", 0, 2147483647, "2147483647", true, 0},
      {"9999999999", 0, 2147483647, "2147483648", false, 4},
      {"9999999999", 0, 2147483647, "9999999999", false, 4},
      {"###", -10, 10, "-10", true, 0},
      {"###", -10, 10, "10 ", true, 0},
      {"###", -10, 10, "-11", false, 5},
      {"###", -10, 10, "1- ", false, 4},
      {"###", -10, 10, "-  ", false, 4},
      {"###", -10, 10, " -5", true, 0},
      {"###", -10, 10, "1.5", false, 4},
      {"###", -10, 10, "1 2", false, 4},
      {"###", -10, 10, "   ", false, 4},
      {"99", 2, 13, "15", false, 5},
      {"99", 2, 13, "", false, 4},
      {"XXXX", -100, 100, "$1F ", true, 0},
      {"XXXX", -100, 100, "-$a", true, 0},
      {"XXXX", -100, 100, "$", false, 4},
      {"XXXX", -100, 100, "+7", true, 0},
      {"XX", -100, 100, "++", false, 4},
  };
  for (const CheckCase& c : cases) {
    EntryField field;
    field.picture = c.picture;
    field.rangeLow = c.low;
    field.rangeHigh = c.high;
    field.editText = c.text;
    uint8_t code = 0;
    std::string message;
    EXPECT_EQ(CheckNumber(field, code, message), c.accepted) << c.picture << " '" << c.text << "'";
    if (!c.accepted) {
      EXPECT_EQ(code, c.code) << c.text;
      EXPECT_EQ(message, c.code == 4 ? "Invalid number format." : "Number is out of range.");
    }
  }
  EntryField hex;
  hex.picture = "XXXX";
  int32_t value = 0;
  ASSERT_TRUE(ReadNumberText(hex, "-$1F", value));
  EXPECT_EQ(value, -31);
}

TEST(EntryNumbers, LayoutLeftAndRight) {
  // Without numeric entry the text is left-aligned and a value too long keeps its first digits
  // (12345 in 99 shows 12); with EntryNumericEntry it is right-aligned and keeps the last (45). A
  // literal such as the dash keeps its own position.
  struct {
    const char* picture;
    uint16_t options;
    int32_t value;
    const char* text;
  } const cases[] = {
      {"9999", 0, 10, "10  "},
      {"###", 0, -5, "-5 "},
      {"999", EntryNumericEntry, 27, " 27"},
      {"999", EntryNumericEntry, 0, "  0"},
      {"99", 0, 12345, "12"},
      {"99", EntryNumericEntry, 12345, "45"},
      {"99-99", 0, 7, "7 -  "},
  };
  for (const auto& c : cases) {
    EntryField field;
    field.picture = c.picture;
    field.options = c.options;
    EXPECT_EQ(NumberEditText(field, c.value), c.text) << c.picture << " " << c.value;
  }
}

TEST_F(Entry, ConversionsKeepToTheVariablesType) {
  // Each variable holds its type's extreme. Enter passes the three number fields without edits and
  // they keep their values; the string variable, capped at 3 characters by the last argument,
  // shows four of its eight characters and takes only wxy of the four typed.
  int32_t longValue = -2000000000;
  uint16_t word = 65535;
  int8_t shortValue = -128;
  std::string shortText = "abcdefgh";
  AddLongIntField(screen, "", 1, 1, "###########", 5, 10, 0, 0, 0, longValue);
  AddWordField(screen, "", 1, 1, "99999", 6, 10, 0, 0, 0, word);
  AddShortIntField(screen, "", 1, 1, "####", 7, 10, 0, 0, 0, shortValue);
  // A variable that holds fewer characters than the picture, and a picture
  // shorter than the value it is given: neither writes past its end.
  AddStringField(screen, "", 1, 1, "XXXX", 8, 10, 0, 0, nullptr, shortText, 3);
  DrawEntryScreen(screen);
  EXPECT_EQ(ScreenGlyphs(5, 10, 11), "-2000000000");
  EXPECT_EQ(ScreenGlyphs(6, 10, 5), "65535");
  EXPECT_EQ(ScreenGlyphs(7, 10, 4), "-128");
  EXPECT_EQ(ScreenGlyphs(8, 10, 5), "abcd ");
  Run({Key::Enter, Key::Enter, Key::Enter, 'w', 'x', 'y', 'z', Key::CtrlEnter});
  EXPECT_EQ(longValue, -2000000000);
  EXPECT_EQ(word, 65535);
  EXPECT_EQ(shortValue, -128);
  EXPECT_EQ(shortText, "wxy");
}

// ---- Moving between fields ----

class TwoColumns : public Entry {
 protected:
  // Four rows of two fields, added left then right per row, so field 2k is on row 18 + k at column
  // 32 and field 2k + 1 on the same row at column 69; texts[n] belongs to field n.
  void SetUp() override {
    Entry::SetUp();
    SetWrapMode(screen, 2);
    for (int row = 18; row <= 21; ++row) {
      AddStringField(screen, "", row, 20, "XXXXX", row, 32, 0, 0, nullptr, texts[2 * (row - 18)]);
      AddStringField(screen, "", row, 60, "XXXX", row, 69, 0, 0, nullptr,
                     texts[2 * (row - 18) + 1]);
    }
  }
  std::string texts[8];
};

TEST_F(TwoColumns, UpAndDownKeepTheCursorColumn) {
  // Up and Down go to the field above or below in the same column: from 0, Down twice reaches 4,
  // and Ctrl-X acts as Down. On the top and bottom rows they return PageUp and PageDown; Tab and
  // Shift-Tab follow list order, Ctrl-PgUp and Ctrl-PgDn go to the first and last field, and a
  // start number past the last field begins at 0.
  struct {
    uint16_t start;
    std::vector<KeyCode> keys;
    uint8_t result;
    uint16_t endField;
  } const cases[] = {
      {3, {Key::Right, Key::Up, Key::CtrlEnter}, C(Cmd::DoneScreen), 1},
      {2, {Key::Right, Key::Right, Key::Up, Key::CtrlEnter}, C(Cmd::DoneScreen), 0},
      {0, {Key::Down, Key::Down, Key::CtrlEnter}, C(Cmd::DoneScreen), 4},
      {0, {Key::Down, Ctrl('X'), Key::CtrlEnter}, C(Cmd::DoneScreen), 4},
      {5, {Key::Down, Key::Down}, C(Cmd::PageDown), 7},
      {1, {Key::Up}, C(Cmd::PageUp), 1},
      {7, {Key::Enter}, C(Cmd::PageDown), 7},
      {4, {Key::PgUp}, C(Cmd::PageUp), 4},
      {4, {Key::PgDn}, C(Cmd::PageDown), 4},
      {4, {Key::CtrlPgUp, Key::CtrlEnter}, C(Cmd::DoneScreen), 0},
      {4, {Key::CtrlPgDn, Key::CtrlEnter}, C(Cmd::DoneScreen), 7},
      {4, {Key::ShiftTab, Key::CtrlEnter}, C(Cmd::DoneScreen), 3},
      {4, {Key::Tab, Key::CtrlEnter}, C(Cmd::DoneScreen), 5},
      {9, {Key::CtrlEnter}, C(Cmd::DoneScreen), 0},
  };
  for (const auto& c : cases) {
    PlatformUseHeadless();
    EXPECT_EQ(Run(c.keys, c.start), c.result) << "from " << c.start << ": " << KeysText(c.keys);
    EXPECT_EQ(screen.currentFieldNumber, c.endField) << "from " << c.start << ": " << KeysText(c.keys);
  }
}

TEST_F(TwoColumns, ShiftTabStartsAtTheLastRunAndCursorLeftAtTheEnd) {
  // Shift-Tab from field 2 enters field 1 at its first position, where x goes; Enter returns to
  // field 2, and Left there re-enters field 1 at its last position, where y replaces the blank and
  // the screen moves on to field 2 again.
  EXPECT_EQ(Run({Key::ShiftTab, 'x', Key::Enter, Key::Left, 'y', Key::CtrlEnter}, 2),
            C(Cmd::DoneScreen));
  EXPECT_EQ(texts[1], "x  y") << "Shift-Tab came in at the start, Left at the end";
  EXPECT_EQ(screen.currentFieldNumber, 2);
}

struct WrapCase {
  uint8_t mode;
  uint16_t start;
  std::vector<KeyCode> keys;
  uint8_t result;
  uint16_t endField;
};

TEST_F(Entry, WrapModes) {
  std::string a, b, c;
  AddStringField(screen, "", 1, 1, "XX", 5, 10, 0, 0, nullptr, a);
  AddStringField(screen, "", 1, 1, "XX", 6, 10, 0, 0, nullptr, b);
  AddStringField(screen, "", 1, 1, "XX", 7, 10, 0, 0, nullptr, c);
  // Mode 1 wraps: Enter on the last field goes to the first, and Up or Shift-Tab on the first goes
  // to the last. Mode 2 returns PageUp or PageDown at the ends and stays in the field. Mode 0 does
  // neither: the moves stay where they are, and on the last field y and then z both type over its
  // last position, leaving xz.
  const WrapCase cases[] = {
      {1, 2, {Key::Enter, Key::CtrlEnter}, C(Cmd::DoneScreen), 0},
      {1, 0, {Key::Up, Key::CtrlEnter}, C(Cmd::DoneScreen), 2},
      {1, 0, {Key::ShiftTab, Key::CtrlEnter}, C(Cmd::DoneScreen), 2},
      {2, 0, {Key::Up}, C(Cmd::PageUp), 0},
      {2, 0, {Key::Left}, C(Cmd::PageUp), 0},
      {2, 2, {Key::Down}, C(Cmd::PageDown), 2},
      {2, 2, {Key::Tab}, C(Cmd::PageDown), 2},
      // Mode 0 takes ExitLeft from the first field and AutoAdvance from the last.
      {0, 0, {Key::Up, Key::ShiftTab, Key::Left, Key::CtrlEnter}, C(Cmd::DoneScreen), 0},
      {0, 2, {Key::Enter, Key::Down, 'x', 'y', 'z', Key::CtrlEnter}, C(Cmd::DoneScreen), 2},
  };
  for (const WrapCase& w : cases) {
    PlatformUseHeadless();
    SetWrapMode(screen, w.mode);
    EXPECT_EQ(Run(w.keys, w.start), w.result) << "mode " << int(w.mode) << ": " << KeysText(w.keys);
    EXPECT_EQ(screen.currentFieldNumber, w.endField) << "mode " << int(w.mode);
  }
  EXPECT_EQ(c, "xz") << "wrap mode 0: the last field does not run on past its end";
}

TEST_F(Entry, OneFieldScreenOnlyEndsOnEnterAndScreenCommands) {
  std::string text;
  AddStringField(screen, "Name: ", 3, 5, "XXX", 3, 11, 0, 0, nullptr, text);
  // With one field, Tab, Shift-Tab, Up, Down, Left at the start and Right or Ctrl-Right at the end
  // all stay in it; c fills the last position and d types over it, giving abd. Enter returns
  // PageDown.
  EXPECT_EQ(Run({Key::Tab, Key::ShiftTab, Key::Up, Key::Down, Key::Left, 'a', 'b', 'c', 'd',
                 Key::Right, Key::CtrlRight, Key::Enter}),
            C(Cmd::PageDown));
  EXPECT_EQ(text, "abd");
  EXPECT_EQ(Run({Key::CtrlEnter}), C(Cmd::DoneScreen));
}

TEST_F(Entry, ResumesInTheFieldLastLeftWithTheCursorAtItsStart) {
  std::string a = "aaa", b = "bbb";
  AddStringField(screen, "", 1, 1, "XXX", 5, 10, 0, 0, nullptr, a);
  AddStringField(screen, "", 1, 1, "XXX", 6, 10, 0, 0, nullptr, b);
  Run({Key::Enter, Key::End, Key::CtrlEnter});
  EXPECT_EQ(screen.currentFieldNumber, 1);
  // The second run starts in field 1, where the first ended, with the cursor at position 1 despite
  // the earlier End; x is inserted there and pushes the last b out.
  Run({'x', Key::CtrlEnter}, screen.currentFieldNumber);
  EXPECT_EQ(b, "xbb");
}

// ---- Hooks ----

TEST_F(Entry, PostEditHookSeesTheFieldLeftAfterEveryWayOut) {
  // Fields carry help topics 11 and 12. Enter leaves field 0, F1 in field 1 calls the help hook
  // once with topic 12, and F2, bound here to UserExit1, ends the screen storing r; the second run
  // leaves field 1 by Esc. Each way out calls the post-edit hook, giving fields 0, 1, 1.
  std::string a, b;
  AddStringField(screen, "", 1, 1, "XXX", 5, 10, 0, 11, nullptr, a);
  AddStringField(screen, "", 1, 1, "XXX", 6, 10, 0, 12, nullptr, b);
  SetPostEditHook(screen, RecordPostEdit);
  EntryHelpHook = RecordHelpCall;
  ScopedArray<uint8_t, EntryKeyTableSize> bindings(EntryKeyTable);
  BindEntryKeys(C(Cmd::UserExit1), 1, Key::F(2), 0);
  EXPECT_EQ(Run({'q', Key::Enter, Key::F(1), 'r', Key::F(2)}), C(Cmd::UserExit1));
  EXPECT_EQ(a, "q");
  EXPECT_EQ(b, "r") << "a user exit stores the variable";
  EXPECT_EQ(Run({Key::Esc}, 1), C(Cmd::QuitScreen));
  EXPECT_EQ(postEditFields, (std::vector<uint16_t>{0, 1, 1}));
  ASSERT_EQ(HelpCalls.size(), 1u);
  EXPECT_EQ(HelpCalls[0].moduleCode, 4);
  EXPECT_EQ(HelpCalls[0].pointer, nullptr);
  EXPECT_EQ(HelpCalls[0].topic, 12);
}

// Reads the real key itself: z comes back as Z and anything else as Ctrl-Enter, so the q after it
// ends the screen.
KeyCode scriptedLabelKey() { return KeyWait() == 'z' ? KeyCode('Z') : KeyCode(Key::CtrlEnter); }

TEST_F(Entry, KeysComeThroughTheEntryReadKeyHook) {
  std::string a;
  AddStringField(screen, "", 1, 1, "XXX", 5, 10, 0, 0, nullptr, a);
  AddStringField(screen, "", 1, 1, "XXX", 6, 10, 0, 0, nullptr, a);
  EntryReadKeyHook = scriptedLabelKey;
  Run({'z', 'q'});
  EXPECT_EQ(a, "Z");
}

TEST_F(Entry, BreakCheckIsOffWhileAFieldIsEdited) {
  std::string a;
  AddStringField(screen, "", 1, 1, "XXX", 5, 10, 0, 0, nullptr, a);
  AddStringField(screen, "", 1, 1, "XXX", 6, 10, 0, 0, nullptr, a);
  // The only wait sees BreakCheck off, Ctrl-Break there gives QuitScreen, and BreakCheck is on
  // again once the screen returns.
  BreakCheck = true;
  SnapshotAtEachWait([] { return std::string(BreakCheck ? "on" : "off"); });
  EXPECT_EQ(Run({Key::CtrlBreak}), C(Cmd::QuitScreen));
  EXPECT_EQ(ScreensAtWait, std::vector<std::string>{"off"});
  EXPECT_TRUE(BreakCheck);
}

// ---- Drawing ----

TEST_F(Entry, DrawingShowsPromptsDelimitersAndControlCharactersAsLetters) {
  // Field 1 is current, so field 0 is drawn as not current. In field 0 the 0x0E shows as N in
  // colour 7F and a blank pads the fourth position; field 1's control-character colour equals its
  // field colour, so the raw byte is drawn. The delimiters flank each field, in 17 around the
  // field not current and 1F around the current one.
  std::string a = "a\x0E" "b", b = "c\x0E";
  SetPromptColour(0x1E);
  SetFieldColour(0x70);
  SetCtrlCharColour(0x7F);
  AddStringField(screen, "One:", 5, 3, "XXXX", 5, 10, 0, 0, nullptr, a);
  SetCtrlCharColour(0x70);
  AddStringField(screen, "Two:", 6, 3, "XXX", 6, 10, 0, 0, nullptr, b);
  SetDelimiters(screen, '[', ']', 0x17, 0x1F);
  screen.currentFieldNumber = 1;
  DrawEntryScreen(screen);
  EXPECT_EQ(ScreenGlyphs(5, 3, 12), "One:  [aNb ]");
  EXPECT_EQ(ScreenRowAttrs(5, 3, 3), "1E");
  EXPECT_EQ(ScreenRowAttrs(5, 9, 14), "17 70 7F 70 70 17");
  EXPECT_EQ(ScreenRowBytes(6).substr(9, 3), std::string("c\x0E "));
  EXPECT_EQ(ScreenRowAttrs(6, 9, 13), "1F 70 70 70 1F");
}

TEST_F(Entry, MonochromeColoursAreAdjustedWhenSet) {
  // With VideoMode 7 the colour a field stores is MonoAdjust of the one set, and differs from it.
  Scoped<uint8_t> monochrome(VideoMode, 7);
  SetSelectedColour(0x1E);
  std::string a;
  AddStringField(screen, "", 1, 1, "X", 5, 10, 0, 0, nullptr, a);
  EXPECT_EQ(screen.firstField->selectedAttr, MonoAdjust(0x1E));
  EXPECT_NE(screen.firstField->selectedAttr, 0x1E);
}

// ---- Set-up ----

TEST_F(Entry, AddingFieldsCopiesTheModuleSettings) {
  std::string a, b;
  uint16_t number = 0;
  // An empty picture with width 6 becomes six X positions.
  AddStringField(screen, "", 1, 1, "", 5, 10, 6, 0, nullptr, a);
  SetTrimBlanks(false);
  SetNumericEntry(true);
  // Equal low and high bounds, here 7 and 7, give the type's whole range, 0 to 65535 for a word;
  // field numbers count from 0.
  AddWordField(screen, "", 1, 1, "9.9", 6, 10, 0, 7, 7, number);
  AddStringField(screen, "", 1, 1, "XXXXXXXX", 7, 10, 3, 0, nullptr, b);
  const EntryField& first = *screen.firstField;
  EXPECT_EQ(first.picture, "XXXXXX");
  EXPECT_EQ(first.width, 6);
  EXPECT_EQ(first.options, EntryDefaultOptions);
  const EntryField& second = *first.next;
  EXPECT_EQ(second.options, (EntryDefaultOptions & ~EntryTrimBlanks) | EntryNumericEntry |
                                EntryFormatted);
  EXPECT_EQ(second.rangeLow, 0);
  EXPECT_EQ(second.rangeHigh, 65535);
  EXPECT_EQ(second.number, 1);
  EXPECT_EQ(second.next->width, 3);
  EXPECT_EQ(screen.fieldCount, 3);
  // Disposing clears the fields but leaves the screen initialised, and editing a screen with no
  // fields returns 0 at once.
  DisposeEntryScreen(screen);
  EXPECT_EQ(screen.fieldCount, 0);
  EXPECT_EQ(screen.checkValue, EntryScreenCheckValue);
  EXPECT_EQ(EditEntryScreen(screen, 0, false), 0);
}

TEST_F(Entry, TrimBlanksOnlyWhenEveryPictureCharacterIsAnEditPosition) {
  std::string trimmed = "  ab ", literal = " 1-2";
  // With every picture character an edit position, leading and trailing blanks are both trimmed; a
  // picture with the literal dash leaves the text as it was.
  AddStringField(screen, "", 1, 1, "XXXXX", 5, 10, 0, 0, nullptr, trimmed);
  AddStringField(screen, "", 1, 1, "X9-9", 6, 10, 0, 0, nullptr, literal);
  Run({Key::Enter, Key::CtrlEnter});
  EXPECT_EQ(trimmed, "ab");
  EXPECT_EQ(literal, " 1-2");
}

TEST_F(Entry, SidewaysScrollKeepsTheCursorInANarrowField) {
  std::string text;
  AddStringField(screen, "", 1, 1, "XXXXXXXX", 5, 10, 3, 0, nullptr, text);
  AddStringField(screen, "", 1, 1, "X", 6, 10, 0, 0, nullptr, text);
  // The field shows three of its eight positions, columns 10 to 12; the snapshot takes columns 9
  // to 13 and the cursor column. After a, b, c the cursor on position 4 stays at column 12 and the
  // view shifts to bc; after d the view is cd with the cursor on position 5. Home brings back abc
  // with the cursor at column 10.
  SnapshotAtEachWait([] { return ScreenGlyphs(5, 9, 5) + std::to_string(CursorColAbs()); });
  Run({'a', 'b', 'c', 'd', Key::Home, Key::CtrlEnter});
  EXPECT_EQ(ScreensAtWait.back(), " abc 10");
  EXPECT_EQ(ScreensAtWait[3], " bc  12");
  EXPECT_EQ(ScreensAtWait[4], " cd  12");
  EXPECT_EQ(ScreenGlyphs(5, 9, 5), " abc ");
  EXPECT_EQ(text, "abcd");
}

using EntryDeath = Entry;

TEST_F(EntryDeath, BuildErrorsEndTheProgramWithOneLine) {
  std::string text;
  EntryScreen uninitialised;
  // Each EXPECT_EXIT runs in a child process, so the screen here stays empty for the last loop:
  // rows up to 127 are accepted, 128 is out of range for a prompt or a field, and adding a 255th
  // field fails where 254 fit.
  EXPECT_EXIT(AddStringField(uninitialised, "", 1, 1, "X", 1, 1, 0, 0, nullptr, text),
              ::testing::ExitedWithCode(1), "kestrova: .*not initialised");
  EXPECT_EXIT(AddStringField(screen, "", 128, 1, "X", 1, 1, 0, 0, nullptr, text),
              ::testing::ExitedWithCode(1), "kestrova: .*Number is out of range\\.");
  EXPECT_EXIT(AddStringField(screen, "", 1, 1, "X", 128, 1, 0, 0, nullptr, text),
              ::testing::ExitedWithCode(1), "Number is out of range\\.");
  EXPECT_EXIT(
      {
        for (int i = 0; i < 255; ++i) AddStringField(screen, "", 1, 1, "X", 1, 1, 0, 0, nullptr, text);
      },
      ::testing::ExitedWithCode(1), "kestrova: .*Too many edit fields\\.");
  for (int i = 0; i < 254; ++i) AddStringField(screen, "", 127, 1, "X", 127, 1, 0, 0, nullptr, text);
  EXPECT_EQ(screen.fieldCount, 254);
}

// ---- The one-field read ----

TEST_F(Entry, ReadFieldStringTakesEightCharactersOfAnyKind) {
  std::string text = "OLD";
  bool escaped = true;
  SetSelectedColour(0x70);
  // Ctrl-Y clears OLD, then a, byte 0x82 and c to h fill all eight positions, and i types over the
  // last. Tab, the arrows, the page keys, Ctrl-Enter and Shift-Tab do not end the read; Enter
  // does.
  PlatformScriptKeys({Ctrl('Y'), 'a', 0x82, 'c', 'd', 'e', 'f', 'g', 'h', 'i', Key::Tab, Key::Up,
                      Key::Down, Key::PgUp, Key::PgDn, Key::CtrlEnter, Key::ShiftTab, Key::Enter});
  // Saved to check the read puts the module's options and picture commands back afterwards.
  uint16_t options = EntryOptions;
  EntryCommandSet commands = EntryPictureCommands;
  ReadFieldString("File: ", 10, 20, 8, "", 0, escaped, text);
  EXPECT_FALSE(escaped);
  EXPECT_EQ(text, "a\x82" "cdefgi") << "the last position is typed over";
  EXPECT_EQ(ScreenGlyphs(10, 20, 14), "File: aécdefgi");
  // The field starts at column 26, after the six-character prompt placed at column 20.
  EXPECT_EQ(ScreenRowAttrs(10, 26, 26), "07") << "drawn as not current after it was left";
  EXPECT_EQ(EntryOptions, options);
  EXPECT_EQ(EntryPictureCommands, commands);
  EXPECT_EQ(PlatformScriptRemaining(), 0u);
}

TEST_F(Entry, ReadFieldStringEscapeLeavesTheTextUnchanged) {
  std::string text = "NAME";
  bool escaped = false;
  PlatformScriptKeys({'x', 'y', Key::Esc});
  ReadFieldString("File: ", 10, 20, 8, "", 0, escaped, text);
  EXPECT_TRUE(escaped);
  EXPECT_EQ(text, "NAME");
  // End goes just after the last letter, S lands there, and Enter stores the text.
  PlatformScriptKeys({Key::End, 'S', Key::Enter});
  ReadFieldString("File: ", 10, 20, 8, "", 0, escaped, text);
  EXPECT_FALSE(escaped);
  EXPECT_EQ(text, "NAMES") << "trailing blanks trimmed";
}

}  // namespace
