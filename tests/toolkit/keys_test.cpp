// Command key tables: layout of the built-in tables, the reader with its
// folding of second keys, and run-time binding. Every test that binds keys
// works on the real tables and puts them back through the fixture.
#include "toolkit/keys.h"

#include <gtest/gtest.h>

#include "support/screen_text.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::deque<KeyCode> scriptedKeys;

KeyCode ScriptedKey() {
  if (scriptedKeys.empty()) {
    ADD_FAILURE() << "key script exhausted";
    return 0x011B;
  }
  KeyCode key = scriptedKeys.front();
  scriptedKeys.pop_front();
  return key;
}


// The tables are module data shared by every test: save and restore them.
class CommandKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(savedEntry, EntryKeyTable, sizeof savedEntry);
    std::memcpy(savedPick, PickKeyTable, sizeof savedPick);
    scriptedKeys.clear();
  }
  void TearDown() override {
    std::memcpy(EntryKeyTable, savedEntry, sizeof savedEntry);
    std::memcpy(PickKeyTable, savedPick, sizeof savedPick);
    scriptedKeys.clear();
  }
  uint8_t savedEntry[EntryKeyTableSize];
  uint8_t savedPick[PickKeyTableSize];
};

// Key codes as the keyboard delivers them (scan code high, character low).
constexpr KeyCode Up = 0x4800, Home = 0x4700, F1 = 0x3B00, F2 = 0x3C00, F4 = 0x3E00, F5 = 0x3F00,
                  AltF1 = 0x6800, CtrlPgUp = 0x8400, CtrlEnd = 0x7500, Esc = 0x011B,
                  Enter = 0x1C0D, Space = 0x3920, CtrlQ = 0x1011, CtrlK = 0x250B,
                  CtrlR = 0x1312, CtrlY = 0x1519, CtrlJ = 0x240A, CtrlW = 0x1117,
                  CtrlBackspace = 0x0E7F, LowerA = 0x1E61, UpperR = 0x1352, LowerR = 0x1372,
                  UpperX = 0x2D58, Minus = 0x0C2D, LeftBracket = 0x1A5B, Digit5 = 0x0635,
                  EAcute = 0x0082, Nbsp = 0x00FF;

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

// (length byte excluded) key bytes and command of every live entry, sorted, so
// two tables can be compared regardless of where entries were placed.
std::vector<std::vector<uint8_t>> LiveEntries(const uint8_t* table) {
  std::vector<std::vector<uint8_t>> entries;
  for (size_t i = 0; table[i] != 0; i += table[i] + 1) {
    std::vector<uint8_t> entry(table + i + 1, table + i + table[i] + 1);
    bool disabled = entry.back() == 0 &&
                    std::all_of(entry.begin(), entry.end() - 1, [](uint8_t b) { return b == 0xFF; });
    if (!disabled) entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace

TEST_F(CommandKeys, EachTableSitsBehindItsIdentificationText) {
  struct Case {
    const char* id;
    const uint8_t* table;
    size_t size, used;
  } cases[] = {
      {"entry key array", EntryKeyTable, EntryKeyTableSize, 169},
      {"help key array", HelpKeyTable, HelpKeyTableSize, 79},
      {"pick key array", PickKeyTable, PickKeyTableSize, 75},
      {"menu key array", MenuKeyTable, MenuKeyTableSize, 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    size_t length = std::strlen(c.id);
    const uint8_t* id = c.table - length - 1;
    EXPECT_EQ(id[0], length);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(id + 1), length), c.id);
    EXPECT_EQ(KeyTableUsedLength(c.table), c.used);
    for (size_t i = c.used; i < c.size; ++i) ASSERT_EQ(c.table[i], 0) << "index " << i;
  }
}

TEST_F(CommandKeys, BuiltInEntriesInStoredOrder) {
  struct Row {
    std::vector<uint8_t> keys;
    uint8_t command;
  };
  // The menu table in full; the other tables are checked through the reader.
  std::vector<Row> menu = {
      {{0, 0x48}, 2}, {{0, 0x50}, 3},  {{0, 0x4B}, 6},   {{0, 0x4D}, 7},  {{0, 0x3B}, 10},
      {{0, 0x47}, 11}, {{0, 0x4F}, 12}, {{0x05}, 2},      {{0x17}, 2},     {{0x18}, 3},
      {{0x1A}, 3},    {{0x13}, 6},     {{0x04}, 7},      {{0x1B}, 8},     {{0x0D}, 9},
      {{0x11, 0x12}, 11}, {{0x11, 0x03}, 12},
  };
  size_t index = 0;
  for (const Row& row : menu) {
    ASSERT_EQ(MenuKeyTable[index], row.keys.size() + 1) << "entry at " << index;
    EXPECT_EQ(std::vector<uint8_t>(MenuKeyTable + index + 1, MenuKeyTable + index + 1 + row.keys.size()),
              row.keys)
        << "entry at " << index;
    EXPECT_EQ(MenuKeyTable[index + row.keys.size() + 1], row.command) << "entry at " << index;
    index += row.keys.size() + 2;
  }
  EXPECT_EQ(MenuKeyTable[index], 0);
  // First and last entries of the others pin their order.
  EXPECT_EQ(std::vector<uint8_t>(EntryKeyTable, EntryKeyTable + 4), (std::vector<uint8_t>{3, 0, 0, 42}));
  EXPECT_EQ(std::vector<uint8_t>(EntryKeyTable + 165, EntryKeyTable + 169),
            (std::vector<uint8_t>{2, 0x20, 20, 0}));
  EXPECT_EQ(std::vector<uint8_t>(HelpKeyTable + 70, HelpKeyTable + 79),
            (std::vector<uint8_t>{3, 0x11, 0x12, 11, 3, 0x11, 0x03, 12, 0}));
  EXPECT_EQ(std::vector<uint8_t>(PickKeyTable + 24, PickKeyTable + 28), (std::vector<uint8_t>{3, 0, 0x3B, 10}));
}

TEST_F(CommandKeys, ReadCommandTurnsKeysIntoCommands) {
  const TableCase cases[] = {
      // Second keys fold: R, r and Ctrl-R read alike.
      {"entry", {CtrlQ, UpperR}, 28},
      {"entry", {CtrlQ, LowerR}, 28},
      {"entry", {CtrlQ, CtrlR}, 28},
      {"help", {CtrlQ, LowerR}, 11},
      {"pick", {CtrlQ, 0x2E63 /* c */}, 12},
      {"menu", {CtrlQ, 0x2E43 /* C */}, 12},
      {"entry", {CtrlK, 0x2064 /* d */}, 41},
      // Unbound second keys consume both keys and give 0.
      {"entry", {CtrlQ, UpperX}, 0},
      {"entry", {CtrlQ, Esc}, 0},
      {"entry", {CtrlQ, Up}, 0},
      {"entry", {CtrlQ, LeftBracket}, 0},  // folds to 0x1B
      {"entry", {CtrlQ, Digit5}, 0},
      // Plain characters: only a single unbound key of 0x20 or above, not 0x7F.
      {"entry", {LowerA}, 1},
      {"entry", {UpperR}, 1},  // the first key is never folded
      {"entry", {EAcute}, 1},
      {"entry", {Nbsp}, 1},
      {"entry", {Space}, 20},
      {"pick", {Space}, 1},
      {"menu", {Space}, 1},
      {"help", {Space}, 1},
      {"entry", {Minus}, 21},
      {"menu", {Minus}, 1},
      {"entry", {CtrlBackspace}, 10},
      {"pick", {CtrlBackspace}, 0},
      {"menu", {CtrlBackspace}, 0},
      {"help", {CtrlBackspace}, 0},
      {"menu", {CtrlY}, 0},
      // Extended keys.
      {"entry", {F5}, 0},
      {"pick", {F5}, 0},
      {"menu", {F5}, 0},
      {"help", {F5}, 0},
      {"entry", {0x0000 /* Ctrl-Break */}, 42},
      {"menu", {0x0000}, 0},
      {"entry", {CtrlPgUp}, 28},
      {"help", {AltF1}, 10},
      {"menu", {Up}, 2},
      {"menu", {Home}, 11},
      {"menu", {F1}, 10},
      {"menu", {Esc}, 8},
      {"menu", {Enter}, 9},
      {"menu", {CtrlW}, 2},
      {"pick", {Esc}, 8},
      {"entry", {Enter}, 22},
      {"entry", {CtrlJ}, 41},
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

TEST_F(CommandKeys, MatchKeysReportsPrefixAndEntryIndex) {
  uint8_t command = 99;
  size_t index = 0;
  const uint8_t ctrlQ[] = {0x11};
  EXPECT_EQ(MatchKeys(EntryKeyTable, ctrlQ, 1, command, index), 1);
  EXPECT_EQ(command, 0);
  EXPECT_EQ(index, 135u);  // Ctrl-Q C, the first entry starting with Ctrl-Q
  const uint8_t ctrlQY[] = {0x11, 0x19};
  EXPECT_EQ(MatchKeys(EntryKeyTable, ctrlQY, 2, command, index), 2);
  EXPECT_EQ(command, 13);
  EXPECT_EQ(index, 135u + 5 * 4);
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
      {"Ctrl-K alone, prefix of Ctrl-K D", 1, 0x000B, 0},
      {"Ctrl-Q alone, prefix of Ctrl-Q C", 1, 0x0011, 0},
      {"Esc X, Esc alone is bound", 2, 0x001B, 0x0018},
      {"Up then F5, Up alone is bound", 2, 0x4800, 0x3F00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(BindEntryKeys(50, c.keyCount, c.first, c.second));
    EXPECT_EQ(std::memcmp(EntryKeyTable, savedEntry, EntryKeyTableSize), 0);
  }
}

TEST_F(CommandKeys, RebindingABoundSequenceChangesOnlyItsCommand) {
  ASSERT_TRUE(BindEntryKeys(41, 1, 0x001B, 0));  // Esc, entry at 121
  EXPECT_EQ(EntryKeyTable[123], 41);
  EntryKeyTable[123] = 42;
  EXPECT_EQ(std::memcmp(EntryKeyTable, savedEntry, EntryKeyTableSize), 0);

  ASSERT_TRUE(BindEntryKeys(7, 2, 0x0011, 0x0019));  // Ctrl-Q Y, given as control code
  scriptedKeys = {CtrlQ, 0x1559 /* Y */};
  KeyCode lastKey;
  EXPECT_EQ(ReadCommand(EntryKeyTable, ScriptedKey, lastKey), 7);
  EXPECT_EQ(KeyTableUsedLength(EntryKeyTable), 169u);
}

TEST_F(CommandKeys, DisabledEntryKeepsItsPlaceAndMatchesOnly0xFF) {
  ASSERT_TRUE(BindEntryKeys(0, 1, 0x0019, 0));  // Ctrl-Y, entry at 118
  EXPECT_EQ(std::vector<uint8_t>(EntryKeyTable + 118, EntryKeyTable + 121), (std::vector<uint8_t>{2, 0xFF, 0}));
  EXPECT_EQ(KeyTableUsedLength(EntryKeyTable), 169u);

  KeyCode lastKey;
  scriptedKeys = {CtrlY};
  EXPECT_EQ(ReadCommand(EntryKeyTable, ScriptedKey, lastKey), 0);
  // 0xFF now matches the disabled entry: command 0, and only that key is read.
  scriptedKeys = {Nbsp, LowerA};
  EXPECT_EQ(ReadCommand(EntryKeyTable, ScriptedKey, lastKey), 0);
  EXPECT_EQ(scriptedKeys.size(), 1u);
  EXPECT_EQ(ReadCommand(EntryKeyTable, ScriptedKey, lastKey), 1);
  EXPECT_EQ(lastKey, LowerA);

  // Re-enabling adds the sequence anew in the first free slot of its size.
  ASSERT_TRUE(BindEntryKeys(12, 1, 0x0019, 0));
  EXPECT_EQ(std::memcmp(EntryKeyTable, savedEntry, EntryKeyTableSize), 0);
}

TEST_F(CommandKeys, DisabledTwoByteEntriesDoNotSwallowKeysAfter0xFF) {
  ApplyEntryBindings(DefineLabelOpenBindings);  // Ctrl-Break (first entry) becomes FF FF
  scriptedKeys = {Nbsp, LowerA};
  KeyCode lastKey;
  EXPECT_EQ(ReadCommand(EntryKeyTable, ScriptedKey, lastKey), 0);
  EXPECT_EQ(lastKey, Nbsp);
  EXPECT_EQ(ReadCommand(EntryKeyTable, ScriptedKey, lastKey), 1);
  ApplyEntryBindings(DefineLabelCloseBindings);
  scriptedKeys = {Nbsp};
  EXPECT_EQ(ReadCommand(EntryKeyTable, ScriptedKey, lastKey), 1);
}

// Binding the typed key 0xFF must not revive a disabled entry: its 0xFF marks
// are no keys, and taking them for keys let 0xFF and 0xFF 0xFF both be bound.
TEST_F(CommandKeys, Binding0xFFKeysNeverRevivesADisabledEntry) {
  ASSERT_TRUE(BindEntryKeys(0, 1, 0x0019, 0));           // Ctrl-Y: FF at 118
  ASSERT_TRUE(BindEntryKeys(0, 2, 0x0011, 0x0019));      // Ctrl-Q Y: FF FF
  ASSERT_TRUE(BindEntryKeys(17, 2, Nbsp, Nbsp));
  EXPECT_FALSE(BindEntryKeys(18, 1, Nbsp, 0)) << "0xFF is a prefix of the live 0xFF 0xFF";
  std::vector<std::vector<uint8_t>> live = LiveEntries(EntryKeyTable);
  EXPECT_EQ(std::count(live.begin(), live.end(), std::vector<uint8_t>{0xFF, 0xFF, 17}), 1);
  EXPECT_EQ(std::count(live.begin(), live.end(), std::vector<uint8_t>{0xFF, 18}), 0);
  // Both disabled entries are still there, unchanged, to be reused.
  EXPECT_EQ(std::vector<uint8_t>(EntryKeyTable + 118, EntryKeyTable + 121),
            (std::vector<uint8_t>{2, 0xFF, 0}));
}

TEST_F(CommandKeys, NewBindingReusesFreeEntryOfItsSizeElseAppends) {
  ASSERT_TRUE(BindEntryKeys(0, 1, 0x0019, 0));         // frees a 1-key-byte slot at 118
  ASSERT_TRUE(BindEntryKeys(50, 1, F5, 0));            // 2 key bytes: appended at 168
  EXPECT_EQ(std::vector<uint8_t>(EntryKeyTable + 168, EntryKeyTable + 173),
            (std::vector<uint8_t>{3, 0, 0x3F, 50, 0}));
  ASSERT_TRUE(BindEntryKeys(51, 1, 0x0017, 0));        // Ctrl-W: into the freed slot
  EXPECT_EQ(std::vector<uint8_t>(EntryKeyTable + 118, EntryKeyTable + 121),
            (std::vector<uint8_t>{2, 0x17, 51}));
  EXPECT_EQ(KeyTableUsedLength(EntryKeyTable), 173u);

  // Command 0 on an unbound sequence stores a live entry: its keys stay, so a
  // later binding finds it bound and changes it in place.
  ASSERT_TRUE(BindEntryKeys(0, 1, 0x4000 /* F6 */, 0));
  EXPECT_EQ(std::vector<uint8_t>(EntryKeyTable + 172, EntryKeyTable + 176),
            (std::vector<uint8_t>{3, 0, 0x40, 0}));
  EXPECT_FALSE(BindEntryKeys(52, 2, 0x4000, 0x0018));  // F6 is still a bound sequence
  ASSERT_TRUE(BindEntryKeys(52, 1, 0x4000, 0));
  EXPECT_EQ(EntryKeyTable[175], 52);
  EXPECT_EQ(KeyTableUsedLength(EntryKeyTable), 177u);
}

TEST_F(CommandKeys, AppendingStopsWhereTheEndMarkerWouldNotFit) {
  // Pick table: end marker at 74, limit 101. A two-byte key needs 4 bytes + marker.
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
  std::memcpy(full, PickKeyTable, sizeof full);
  // A one-byte key still fits exactly: entry at 98..100, marker at 101.
  EXPECT_TRUE(BindPickKeys(21, 1, 0x0021, 0));
  EXPECT_EQ(PickKeyTable[101], 0);
  std::memcpy(full, PickKeyTable, sizeof full);
  EXPECT_FALSE(BindPickKeys(22, 1, 0x0022, 0));
  EXPECT_EQ(std::memcmp(full, PickKeyTable, sizeof full), 0);
  // Rebinding still works in a full table.
  EXPECT_TRUE(BindPickKeys(23, 1, 0x0021, 0));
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
      {"help", 10, 1, AltF1, 0},
      {"help", 11, 1, Home, 0},
      {"entry", 28, 1, CtrlPgUp, 0},
      {"entry", 13, 1, CtrlEnd, 0},
      {"entry", 41, 1, 0x000A, 0},
      {"entry", 42, 1, 0x0000, 0},  // Ctrl-Break comes first
      {"menu", 8, 1, 0x001B, 0},
      {"pick", 12, 1, 0x4F00, 0},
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
  ASSERT_TRUE(BindEntryKeys(0, 1, 0x000A, 0));
  int count;
  KeyCode first, second;
  FindKeys(EntryKeyTable, 41, count, first, second);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(first, 0x000B);
  EXPECT_EQ(second, 0x0004);
}

TEST_F(CommandKeys, ScreenBindingsChangeKeysWhileOpen) {
  KeyCode lastKey;
  auto read = [&](std::vector<KeyCode> keys) {
    scriptedKeys.assign(keys.begin(), keys.end());
    return ReadCommand(EntryKeyTable, ScriptedKey, lastKey);
  };
  ApplyEntryBindings(DefineLabelOpenBindings);
  EXPECT_EQ(read({Esc}), 41);
  EXPECT_EQ(read({F2}), 31);
  EXPECT_EQ(read({0x5D00}), 35);
  EXPECT_EQ(read({CtrlJ}), 0);
  EXPECT_EQ(read({CtrlQ, 0x2C79 /* y */}), 0);
  EXPECT_EQ(read({CtrlBackspace}), 0);
  EXPECT_EQ(read({0x0000}), 0);
  ApplyEntryBindings(DefineLabelCloseBindings);
  ApplyEntryBindings(PrinterSetupOpenBindings);
  EXPECT_EQ(read({F4}), 33);
  EXPECT_EQ(read({0x5400}), 0);  // Shift-F1 belongs to Define Label only
  EXPECT_EQ(read({CtrlY}), 12);
  ApplyEntryBindings(PrinterSetupCloseBindings);
  EXPECT_EQ(read({Esc}), 42);
  EXPECT_EQ(read({F2}), 0);
}

TEST_F(CommandKeys, OpeningAndClosingScreensInAnyOrderStaysWithin189Bytes) {
  const auto builtIn = LiveEntries(EntryKeyTable);
  const KeyBindingList* open[] = {&DefineLabelOpenBindings, &PrinterSetupOpenBindings};
  const KeyBindingList* close[] = {&DefineLabelCloseBindings, &PrinterSetupCloseBindings};
  std::mt19937 random(4);
  for (int round = 0; round < 300; ++round) {
    int screen = static_cast<int>(random() % 2);
    SCOPED_TRACE("round " + std::to_string(round) + " screen " + std::to_string(screen));
    for (const KeyBindingList* list : {open[screen], close[screen]}) {
      for (size_t i = 0; i < list->count; ++i) {
        const KeyBinding& b = list->items[i];
        ASSERT_TRUE(BindEntryKeys(b.command, b.keyCount, b.first, b.second)) << "binding " << i;
        ASSERT_LE(KeyTableUsedLength(EntryKeyTable), 189u);
      }
    }
    ASSERT_EQ(LiveEntries(EntryKeyTable), builtIn);
  }
}
