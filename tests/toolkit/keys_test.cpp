// Command key tables: the built-in bindings as the reader sees them, the
// folding of second keys, and run-time binding. Every test that binds keys
// works on the real tables and puts them back through the fixture.
#include "toolkit/keys.h"

#include <gtest/gtest.h>

#include "support/key_entries.h"
#include "support/screen_text.h"
#include "toolkit/scoped.h"

#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::deque<KeyCode> scriptedKeys;

KeyCode ScriptedKey() {
  if (scriptedKeys.empty()) {
    ADD_FAILURE() << "key script exhausted";
    return Key::Esc;
  }
  KeyCode key = scriptedKeys.front();
  scriptedKeys.pop_front();
  return key;
}


// The tables are module data shared by every test: save and restore them.
class CommandKeys : public ::testing::Test {
 protected:
  void SetUp() override { scriptedKeys.clear(); }
  void TearDown() override { scriptedKeys.clear(); }
  ScopedArray<uint8_t, EntryKeyTableSize> entryGuard{EntryKeyTable};
  ScopedArray<uint8_t, PickKeyTableSize> pickGuard{PickKeyTable};
};

using namespace Key;
// Key codes as the keyboard delivers them, scan code and all, where a test
// cares that only the character counts.
constexpr KeyCode CtrlQ = 0x1011, CtrlK = 0x250B, CtrlR = 0x1312, CtrlY = 0x1519, CtrlW = 0x1117,
                  LowerA = 0x1E61, UpperR = 0x1352, LowerR = 0x1372, UpperX = 0x2D58,
                  LeftBracket = 0x1A5B, Digit5 = 0x0635, EAcute = 0x0082, Nbsp = 0x00FF;
constexpr KeyCode F5 = F(5), AltF1 = AltF(1);
using E = EntryCommand;
using M = MenuCommand;
using P = PickCommand;
using H = HelpCommand;

// The index of the entry bound to exactly these key bytes.
size_t EntryIndex(const uint8_t* table, std::vector<uint8_t> keyBytes) {
  uint8_t command = 0;
  size_t index = 0;
  EXPECT_EQ(MatchKeys(table, keyBytes.data(), keyBytes.size(), command, index), 2);
  return index;
}

struct TableCase {
  const char* table;
  std::vector<KeyCode> keys;
  uint8_t command;
};

const uint8_t* TableNamed(const std::string& name) {
  if (name == "entry") return EntryKeyTable;
  if (name == "pick") return PickKeyTable;
  if (name == "help") return HelpKeyTable;
  return MenuKeyTable;
}

}  // namespace

TEST_F(CommandKeys, ReadCommandTurnsKeysIntoCommands) {
  const TableCase cases[] = {
      // Second keys fold: R, r and Ctrl-R read alike.
      {"entry", {CtrlQ, UpperR}, CommandByte(E::FirstField)},
      {"entry", {CtrlQ, LowerR}, CommandByte(E::FirstField)},
      {"entry", {CtrlQ, CtrlR}, CommandByte(E::FirstField)},
      {"help", {CtrlQ, LowerR}, CommandByte(H::HelpFirstPage)},
      {"pick", {CtrlQ, Char('c')}, CommandByte(P::PickLast)},
      {"menu", {CtrlQ, Char('C')}, CommandByte(M::Last)},
      {"menu", {CtrlQ, Char('r')}, CommandByte(M::First)},
      {"entry", {CtrlK, Char('d')}, CommandByte(E::DoneScreen)},
      {"entry", {CtrlK, Char('q')}, CommandByte(E::DoneScreen)},
      // Unbound second keys consume both keys and give 0.
      {"entry", {CtrlQ, UpperX}, NoCommandByte},
      {"entry", {CtrlQ, Esc}, NoCommandByte},
      {"entry", {CtrlQ, Up}, NoCommandByte},
      {"entry", {CtrlQ, LeftBracket}, NoCommandByte},  // folds to 0x1B
      {"entry", {CtrlQ, Digit5}, NoCommandByte},
      // Plain characters: only a single unbound key of 0x20 or above, not 0x7F.
      {"entry", {LowerA}, TypedCharacter},
      {"entry", {UpperR}, TypedCharacter},  // the first key is never folded
      {"entry", {EAcute}, TypedCharacter},
      {"entry", {Nbsp}, TypedCharacter},
      {"entry", {Space}, CommandByte(E::Increment)},
      {"pick", {Space}, TypedCharacter},
      {"menu", {Space}, TypedCharacter},
      {"help", {Space}, TypedCharacter},
      {"entry", {Minus}, CommandByte(E::Decrement)},
      {"entry", {Plus}, CommandByte(E::Increment)},
      {"menu", {Minus}, TypedCharacter},
      {"entry", {CtrlBackspace}, CommandByte(E::DeleteLeft)},
      {"pick", {CtrlBackspace}, NoCommandByte},
      {"menu", {CtrlBackspace}, NoCommandByte},
      {"help", {CtrlBackspace}, NoCommandByte},
      {"menu", {CtrlY}, NoCommandByte},
      // Extended keys.
      {"entry", {F5}, NoCommandByte},
      {"pick", {F5}, NoCommandByte},
      {"menu", {F5}, NoCommandByte},
      {"help", {F5}, NoCommandByte},
      {"entry", {CtrlBreak}, CommandByte(E::QuitScreen)},
      {"menu", {CtrlBreak}, NoCommandByte},
      {"entry", {CtrlPgUp}, CommandByte(E::FirstField)},
      {"entry", {ShiftTab}, CommandByte(E::PrevTab)},
      {"entry", {Tab}, CommandByte(E::NextTab)},
      {"help", {AltF1}, CommandByte(H::HelpBack)},
      {"help", {F(1)}, CommandByte(H::HelpIndex)},
      {"pick", {Esc}, CommandByte(P::PickQuit)},
      {"pick", {Enter}, CommandByte(P::PickSelect)},
      {"entry", {Enter}, CommandByte(E::NextField)},
      {"entry", {CtrlEnter}, CommandByte(E::DoneScreen)},
      {"entry", {Esc}, CommandByte(E::QuitScreen)},
      // Every key the menus answer to.
      {"menu", {Up}, CommandByte(M::Up)},
      {"menu", {CtrlW}, CommandByte(M::Up)},
      {"menu", {Ctrl('E')}, CommandByte(M::Up)},
      {"menu", {Down}, CommandByte(M::Down)},
      {"menu", {Ctrl('X')}, CommandByte(M::Down)},
      {"menu", {Ctrl('Z')}, CommandByte(M::Down)},
      {"menu", {Left}, CommandByte(M::Left)},
      {"menu", {Ctrl('S')}, CommandByte(M::Left)},
      {"menu", {Right}, CommandByte(M::Right)},
      {"menu", {Ctrl('D')}, CommandByte(M::Right)},
      {"menu", {Home}, CommandByte(M::First)},
      {"menu", {End}, CommandByte(M::Last)},
      {"menu", {F(1)}, CommandByte(M::Help)},
      {"menu", {Esc}, CommandByte(M::Quit)},
      {"menu", {Enter}, CommandByte(M::Select)},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " table, keys" + KeysText(c.keys));
    scriptedKeys.assign(c.keys.begin(), c.keys.end());
    KeyCode lastKey = 0xBEEF;
    EXPECT_EQ(ReadCommand(TableNamed(c.table), ScriptedKey, lastKey), c.command);
    EXPECT_TRUE(scriptedKeys.empty()) << "keys left unread";
    EXPECT_EQ(lastKey, c.keys.back());
  }
}

TEST_F(CommandKeys, MatchKeysReportsPrefixAndTheEntryFound) {
  uint8_t command = 99;
  size_t index = 0;
  const uint8_t ctrlQ[] = {0x11};
  EXPECT_EQ(MatchKeys(EntryKeyTable, ctrlQ, 1, command, index), 1);
  EXPECT_EQ(command, NoCommandByte);
  EXPECT_EQ(EntryKeyTable[index + 1], 0x11) << "an entry starting with Ctrl-Q";
  const uint8_t ctrlQY[] = {0x11, 0x19};
  EXPECT_EQ(MatchKeys(EntryKeyTable, ctrlQY, 2, command, index), 2);
  EXPECT_EQ(command, CommandByte(E::DeleteToEnd));
  EXPECT_EQ(std::vector<uint8_t>(EntryKeyTable + index, EntryKeyTable + index + 4),
            (std::vector<uint8_t>{3, 0x11, 0x19, CommandByte(E::DeleteToEnd)}));
  const uint8_t extended[] = {0x00};
  EXPECT_EQ(MatchKeys(MenuKeyTable, extended, 1, command, index), 1);
  const uint8_t none[] = {0x00, 0x3F};
  EXPECT_EQ(MatchKeys(MenuKeyTable, none, 2, command, index), 0);
}

TEST_F(CommandKeys, BindKeysRefusesAndLeavesTableUntouched) {
  struct Case {
    const char* what;
    int keyCount;
    KeyCode first, second;
  } cases[] = {
      {"no keys", 0, F5, 0},
      {"three keys", 3, F5, F5},
      {"Ctrl-K alone, prefix of Ctrl-K D", 1, Ctrl('K'), 0},
      {"Ctrl-Q alone, prefix of Ctrl-Q C", 1, Ctrl('Q'), 0},
      {"Esc X, Esc alone is bound", 2, Esc, Ctrl('X')},
      {"Up then F5, Up alone is bound", 2, Up, F5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(BindEntryKeys(50, c.keyCount, c.first, c.second));
    EXPECT_EQ(std::memcmp(EntryKeyTable, entryGuard.saved(), EntryKeyTableSize), 0);
  }
}

// A second key is stored as ReadCommand folds a typed one, so a binding given
// with a letter can be typed in every spelling.
TEST_F(CommandKeys, BoundSecondKeysFoldAsTypedOnes) {
  struct Case {
    KeyCode boundSecond;
    KeyCode typedSecond;
  } cases[] = {
      {Char('b'), Char('b')}, {Char('b'), Char('B')}, {Char('b'), Ctrl('B')},
      {Char('B'), Char('b')}, {Ctrl('B'), Char('b')}, {Char('['), Esc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("bound Ctrl-K " + KeysText({c.boundSecond}) + ", typed" + KeysText({c.typedSecond}));
    std::memcpy(EntryKeyTable, entryGuard.saved(), EntryKeyTableSize);
    ASSERT_TRUE(BindEntryKeys(50, 2, Ctrl('K'), c.boundSecond));
    ASSERT_TRUE(BindEntryKeys(51, 2, Ctrl('K'), c.typedSecond)) << "the same sequence";
    scriptedKeys = {CtrlK, c.typedSecond};
    KeyCode lastKey;
    EXPECT_EQ(ReadCommand(EntryKeyTable, ScriptedKey, lastKey), 51);
    EXPECT_EQ(KeyTableUsedLength(EntryKeyTable), KeyTableUsedLength(entryGuard.saved()) + 4)
        << "one entry, rebound in place";
  }
}

TEST_F(CommandKeys, RebindingABoundSequenceChangesOnlyItsCommand) {
  size_t esc = EntryIndex(EntryKeyTable, {0x1B});
  ASSERT_TRUE(BindEntryKeys(CommandByte(E::DoneScreen), 1, Esc, 0));
  EXPECT_EQ(EntryKeyTable[esc + 2], CommandByte(E::DoneScreen));
  EntryKeyTable[esc + 2] = CommandByte(E::QuitScreen);
  EXPECT_EQ(std::memcmp(EntryKeyTable, entryGuard.saved(), EntryKeyTableSize), 0);

  ASSERT_TRUE(BindEntryKeys(7, 2, Ctrl('Q'), Ctrl('Y')));
  scriptedKeys = {CtrlQ, Char('Y')};
  KeyCode lastKey;
  EXPECT_EQ(ReadCommand(EntryKeyTable, ScriptedKey, lastKey), 7);
  EXPECT_EQ(KeyTableUsedLength(EntryKeyTable), KeyTableUsedLength(entryGuard.saved()));
}

TEST_F(CommandKeys, DisabledEntryKeepsItsPlaceAndMatchesOnly0xFF) {
  size_t ctrlY = EntryIndex(EntryKeyTable, {0x19});
  size_t used = KeyTableUsedLength(EntryKeyTable);
  ASSERT_TRUE(BindEntryKeys(NoCommandByte, 1, Ctrl('Y'), 0));
  EXPECT_EQ(std::vector<uint8_t>(EntryKeyTable + ctrlY, EntryKeyTable + ctrlY + 3),
            (std::vector<uint8_t>{2, 0xFF, 0}));
  EXPECT_EQ(KeyTableUsedLength(EntryKeyTable), used);

  KeyCode lastKey;
  scriptedKeys = {CtrlY};
  EXPECT_EQ(ReadCommand(EntryKeyTable, ScriptedKey, lastKey), NoCommandByte);
  // 0xFF now matches the disabled entry: command 0, and only that key is read.
  scriptedKeys = {Nbsp, LowerA};
  EXPECT_EQ(ReadCommand(EntryKeyTable, ScriptedKey, lastKey), NoCommandByte);
  EXPECT_EQ(scriptedKeys.size(), 1u);
  EXPECT_EQ(ReadCommand(EntryKeyTable, ScriptedKey, lastKey), TypedCharacter);
  EXPECT_EQ(lastKey, LowerA);

  // Re-enabling adds the sequence anew in the first free slot of its size.
  ASSERT_TRUE(BindEntryKeys(CommandByte(E::ClearField), 1, Ctrl('Y'), 0));
  EXPECT_EQ(std::memcmp(EntryKeyTable, entryGuard.saved(), EntryKeyTableSize), 0);
}

TEST_F(CommandKeys, DisabledTwoByteEntriesDoNotSwallowKeysAfter0xFF) {
  ASSERT_TRUE(BindEntryKeys(NoCommandByte, 1, CtrlBreak, 0));  // its two bytes become FF FF
  scriptedKeys = {Nbsp, LowerA};
  KeyCode lastKey;
  EXPECT_EQ(ReadCommand(EntryKeyTable, ScriptedKey, lastKey), TypedCharacter);
  EXPECT_EQ(lastKey, Nbsp) << "0xFF alone, not taken as the start of FF FF";
  EXPECT_EQ(ReadCommand(EntryKeyTable, ScriptedKey, lastKey), TypedCharacter);
  EXPECT_EQ(lastKey, LowerA);
  ASSERT_TRUE(BindEntryKeys(CommandByte(E::QuitScreen), 1, CtrlBreak, 0));
  scriptedKeys = {Nbsp};
  EXPECT_EQ(ReadCommand(EntryKeyTable, ScriptedKey, lastKey), TypedCharacter);
}

// Binding the typed key 0xFF must not revive a disabled entry: its 0xFF marks
// are no keys, and taking them for keys let 0xFF and 0xFF 0xFF both be bound.
TEST_F(CommandKeys, Binding0xFFKeysNeverRevivesADisabledEntry) {
  size_t ctrlY = EntryIndex(EntryKeyTable, {0x19});
  ASSERT_TRUE(BindEntryKeys(0, 1, 0x0019, 0));           // Ctrl-Y: its byte becomes FF
  ASSERT_TRUE(BindEntryKeys(0, 2, 0x0011, 0x0019));      // Ctrl-Q Y: FF FF
  ASSERT_TRUE(BindEntryKeys(17, 2, Nbsp, Nbsp));
  EXPECT_FALSE(BindEntryKeys(18, 1, Nbsp, 0)) << "0xFF is a prefix of the live 0xFF 0xFF";
  std::vector<std::vector<uint8_t>> live = LiveEntries(EntryKeyTable);
  EXPECT_EQ(std::count(live.begin(), live.end(), std::vector<uint8_t>{0xFF, 0xFF, 17}), 1);
  EXPECT_EQ(std::count(live.begin(), live.end(), std::vector<uint8_t>{0xFF, 18}), 0);
  // Both disabled entries are still there, unchanged, to be reused.
  EXPECT_EQ(std::vector<uint8_t>(EntryKeyTable + ctrlY, EntryKeyTable + ctrlY + 3),
            (std::vector<uint8_t>{2, 0xFF, 0}));
}

TEST_F(CommandKeys, NewBindingReusesFreeEntryOfItsSizeElseAppends) {
  size_t ctrlY = EntryIndex(EntryKeyTable, {0x19});
  size_t end = KeyTableUsedLength(EntryKeyTable) - 1;  // the end marker
  ASSERT_TRUE(BindEntryKeys(NoCommandByte, 1, Ctrl('Y'), 0));  // frees a one-byte slot
  ASSERT_TRUE(BindEntryKeys(50, 1, F5, 0));                    // two key bytes: appended
  EXPECT_EQ(std::vector<uint8_t>(EntryKeyTable + end, EntryKeyTable + end + 5),
            (std::vector<uint8_t>{3, 0, 0x3F, 50, 0}));
  ASSERT_TRUE(BindEntryKeys(51, 1, Ctrl('W'), 0));  // into the freed slot
  EXPECT_EQ(std::vector<uint8_t>(EntryKeyTable + ctrlY, EntryKeyTable + ctrlY + 3),
            (std::vector<uint8_t>{2, 0x17, 51}));
  EXPECT_EQ(KeyTableUsedLength(EntryKeyTable), end + 5);

  // Command 0 on an unbound sequence stores a live entry: its keys stay, so a
  // later binding finds it bound and changes it in place.
  ASSERT_TRUE(BindEntryKeys(NoCommandByte, 1, F(6), 0));
  EXPECT_EQ(std::vector<uint8_t>(EntryKeyTable + end + 4, EntryKeyTable + end + 8),
            (std::vector<uint8_t>{3, 0, 0x40, 0}));
  EXPECT_FALSE(BindEntryKeys(52, 2, F(6), Ctrl('X')));  // F6 is still a bound sequence
  ASSERT_TRUE(BindEntryKeys(52, 1, F(6), 0));
  EXPECT_EQ(EntryKeyTable[end + 7], 52);
  EXPECT_EQ(KeyTableUsedLength(EntryKeyTable), end + 9);
}

TEST_F(CommandKeys, AppendingStopsWhereTheEndMarkerWouldNotFit) {
  // A two-byte key needs 4 bytes and room for the marker behind them.
  size_t appended = 0;
  for (KeyCode scan = 0x5E; scan < 0x70; ++scan) {
    size_t position = KeyTableUsedLength(PickKeyTable) - 1;
    bool fits = PickKeyLimit - position >= 4;
    SCOPED_TRACE("position " + std::to_string(position));
    ASSERT_EQ(BindPickKeys(20, 1, static_cast<KeyCode>(scan << 8), 0), fits);
    if (!fits) break;
    ++appended;
  }
  EXPECT_EQ(appended, 6u);
  EXPECT_EQ(KeyTableUsedLength(PickKeyTable), 99u);
  uint8_t full[PickKeyTableSize];
  // A one-byte key still fits exactly, its marker in the last byte.
  EXPECT_TRUE(BindPickKeys(21, 1, Char('!'), 0));
  EXPECT_EQ(PickKeyTable[PickKeyLimit], 0);
  std::memcpy(full, PickKeyTable, sizeof full);
  EXPECT_FALSE(BindPickKeys(22, 1, Char('"'), 0));
  EXPECT_EQ(std::memcmp(full, PickKeyTable, sizeof full), 0);
  // Rebinding still works in a full table.
  EXPECT_TRUE(BindPickKeys(23, 1, Char('!'), 0));
  scriptedKeys = {0x0221};
  KeyCode lastKey;
  EXPECT_EQ(ReadCommand(PickKeyTable, ScriptedKey, lastKey), 23);
}

TEST_F(CommandKeys, FindKeysGivesFirstEntryForCommand) {
  struct Case {
    const char* table;
    uint8_t command;
    int count;
    KeyCode first, second;
  } cases[] = {
      {"help", CommandByte(H::HelpBack), 1, AltF1, 0},
      {"help", CommandByte(H::HelpFirstPage), 1, Home, 0},
      {"entry", CommandByte(E::FirstField), 1, CtrlPgUp, 0},
      {"entry", CommandByte(E::DeleteToEnd), 1, CtrlEnd, 0},
      {"entry", CommandByte(E::DoneScreen), 1, Ctrl('J'), 0},
      {"entry", CommandByte(E::QuitScreen), 1, CtrlBreak, 0},  // Ctrl-Break comes first
      {"menu", CommandByte(M::Quit), 1, Key::KeyChar(Esc), 0},
      {"pick", CommandByte(P::PickLast), 1, End, 0},
      {"pick", 99, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " command " + std::to_string(c.command));
    int count = -1;
    KeyCode first = 1, second = 1;
    FindKeys(TableNamed(c.table), c.command, count, first, second);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
  }
  // Two keys: with Ctrl-J off, Ctrl-K D is the first DoneScreen binding.
  ASSERT_TRUE(BindEntryKeys(NoCommandByte, 1, Ctrl('J'), 0));
  int count;
  KeyCode first, second;
  FindKeys(EntryKeyTable, CommandByte(E::DoneScreen), count, first, second);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(first, Ctrl('K'));
  EXPECT_EQ(second, Ctrl('D'));
}

TEST_F(CommandKeys, ScopedBindingsUndoOnEveryWayOut) {
  constexpr KeyBinding open[] = {
      {.command = E::NoCommand, .keyCount = 1, .first = Esc, .second = 0},
      {.command = E::UserExit1, .keyCount = 1, .first = F(2), .second = 0},
  };
  constexpr KeyBinding close[] = {
      {.command = E::QuitScreen, .keyCount = 1, .first = Esc, .second = 0},
      {.command = E::NoCommand, .keyCount = 1, .first = F(2), .second = 0},
  };
  const KeyBindingList openList = {open, std::size(open)};
  const KeyBindingList closeList = {close, std::size(close)};
  KeyCode lastKey;
  auto read = [&](KeyCode key) {
    scriptedKeys = {key};
    return ReadCommand(EntryKeyTable, ScriptedKey, lastKey);
  };
  auto screen = [&](bool leaveEarly) {
    ScopedEntryBindings bindings(openList, closeList);
    EXPECT_EQ(read(F(2)), CommandByte(E::UserExit1));
    if (leaveEarly) return;
    EXPECT_EQ(read(Esc), NoCommandByte);
  };
  for (bool leaveEarly : {false, true}) {
    screen(leaveEarly);
    EXPECT_EQ(read(Esc), CommandByte(E::QuitScreen)) << "early " << leaveEarly;
    EXPECT_EQ(read(F(2)), NoCommandByte) << "early " << leaveEarly;
  }
}
