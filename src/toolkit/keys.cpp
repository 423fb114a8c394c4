// Command key tables and their reader.
//
// A table is a byte string of entries: length (key bytes + 1), the key bytes,
// the command. A 0 length ends it and everything behind the end marker is zero,
// which is what lets BindKeys append by writing over the marker. Each table is
// initialised static data placed right behind its length-prefixed
// identification text; nothing reads those texts at run time.
#include "toolkit/keys.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace {

template <size_t N>
constexpr std::array<uint8_t, N> LengthPrefixed(const char (&text)[N]) {
  // N counts the literal's terminating zero, whose place takes the length byte.
  std::array<uint8_t, N> bytes{};
  bytes[0] = static_cast<uint8_t>(N - 1);
  for (size_t i = 0; i + 1 < N; ++i) bytes[i + 1] = static_cast<uint8_t>(text[i]);
  return bytes;
}

template <size_t IdSize, size_t TableSize>
struct KeyTableStore {
  std::array<uint8_t, IdSize> id;
  uint8_t table[TableSize];
};

// clang-format off
KeyTableStore<16, EntryKeyTableSize> entryKeyStore = {
    LengthPrefixed("entry key array"),
    {
        3, 0x00, 0x00, 42,  // Ctrl-Break  QuitScreen
        3, 0x00, 0x0F, 19,  // Shift-Tab   PrevTab
        3, 0x00, 0x3B, 17,  // F1          FieldHelp
        3, 0x00, 0x47, 4,   // Home        FieldStart
        3, 0x00, 0x48, 25,  // Up          FieldUp
        3, 0x00, 0x49, 27,  // PgUp        PageUp
        3, 0x00, 0x4B, 6,   // Left        CursorLeft
        3, 0x00, 0x4D, 7,   // Right       CursorRight
        3, 0x00, 0x4F, 5,   // End         FieldEnd
        3, 0x00, 0x50, 24,  // Down        FieldDown
        3, 0x00, 0x51, 26,  // PgDn        PageDown
        3, 0x00, 0x52, 16,  // Ins         ToggleInsert
        3, 0x00, 0x53, 11,  // Del         DeleteChar
        3, 0x00, 0x73, 8,   // Ctrl-Left   WordLeft
        3, 0x00, 0x74, 9,   // Ctrl-Right  WordRight
        3, 0x00, 0x75, 13,  // Ctrl-End    DeleteToEnd
        3, 0x00, 0x76, 29,  // Ctrl-PgDn   LastField
        3, 0x00, 0x77, 14,  // Ctrl-Home   DeleteToStart
        3, 0x00, 0x84, 28,  // Ctrl-PgUp   FirstField
        2, 0x01, 8,         // Ctrl-A      WordLeft
        2, 0x04, 7,         // Ctrl-D      CursorRight
        2, 0x05, 25,        // Ctrl-E      FieldUp
        2, 0x06, 9,         // Ctrl-F      WordRight
        2, 0x07, 11,        // Ctrl-G      DeleteChar
        2, 0x08, 10,        // Backspace   DeleteLeft
        2, 0x09, 18,        // Tab         NextTab
        2, 0x0A, 41,        // Ctrl-J      DoneScreen
        2, 0x0D, 22,        // Enter       NextField
        2, 0x10, 2,         // Ctrl-P      Literal
        2, 0x12, 3,         // Ctrl-R      Restore
        2, 0x13, 6,         // Ctrl-S      CursorLeft
        2, 0x14, 15,        // Ctrl-T      DeleteWord
        2, 0x18, 24,        // Ctrl-X      FieldDown
        2, 0x19, 12,        // Ctrl-Y      ClearField
        2, 0x1B, 42,        // Esc         QuitScreen
        2, 0x7F, 10,        // Ctrl-Backspace DeleteLeft
        3, 0x0B, 0x04, 41,  // Ctrl-K D    DoneScreen
        3, 0x0B, 0x11, 41,  // Ctrl-K Q    DoneScreen
        3, 0x11, 0x03, 29,  // Ctrl-Q C    LastField
        3, 0x11, 0x04, 5,   // Ctrl-Q D    FieldEnd
        3, 0x11, 0x0C, 3,   // Ctrl-Q L    Restore
        3, 0x11, 0x12, 28,  // Ctrl-Q R    FirstField
        3, 0x11, 0x13, 4,   // Ctrl-Q S    FieldStart
        3, 0x11, 0x19, 13,  // Ctrl-Q Y    DeleteToEnd
        2, 0x2D, 21,        // -           Decrement
        2, 0x2B, 20,        // +           Increment
        2, 0x20, 20,        // Space       Increment
        0,
    },
};

KeyTableStore<15, HelpKeyTableSize> helpKeyStore = {
    LengthPrefixed("help key array"),
    {
        3, 0x00, 0x48, 2,   // Up        HelpXrefUp
        3, 0x00, 0x50, 3,   // Down      HelpXrefDown
        3, 0x00, 0x49, 4,   // PgUp      HelpPageUp
        3, 0x00, 0x51, 5,   // PgDn      HelpPageDown
        3, 0x00, 0x4B, 6,   // Left      HelpXrefLeft
        3, 0x00, 0x4D, 7,   // Right     HelpXrefRight
        3, 0x00, 0x68, 10,  // Alt-F1    HelpBack
        3, 0x00, 0x47, 11,  // Home      HelpFirstPage
        3, 0x00, 0x4F, 12,  // End       HelpLastPage
        3, 0x00, 0x3B, 13,  // F1        HelpIndex
        2, 0x05, 2,         // Ctrl-E    HelpXrefUp
        2, 0x17, 2,         // Ctrl-W    HelpXrefUp
        2, 0x18, 3,         // Ctrl-X    HelpXrefDown
        2, 0x1A, 3,         // Ctrl-Z    HelpXrefDown
        2, 0x12, 4,         // Ctrl-R    HelpPageUp
        2, 0x03, 5,         // Ctrl-C    HelpPageDown
        2, 0x13, 6,         // Ctrl-S    HelpXrefLeft
        2, 0x04, 7,         // Ctrl-D    HelpXrefRight
        2, 0x1B, 8,         // Esc       HelpQuit
        2, 0x0D, 9,         // Enter     HelpFollow
        3, 0x11, 0x12, 11,  // Ctrl-Q R  HelpFirstPage
        3, 0x11, 0x03, 12,  // Ctrl-Q C  HelpLastPage
        0,
    },
};

KeyTableStore<15, PickKeyTableSize> pickKeyStore = {
    LengthPrefixed("pick key array"),
    {
        3, 0x00, 0x48, 2,   // Up        PickUp
        3, 0x00, 0x50, 3,   // Down      PickDown
        3, 0x00, 0x49, 4,   // PgUp      PickPageUp
        3, 0x00, 0x51, 5,   // PgDn      PickPageDown
        3, 0x00, 0x4B, 6,   // Left      PickLeft
        3, 0x00, 0x4D, 7,   // Right     PickRight
        3, 0x00, 0x3B, 10,  // F1        PickHelp
        3, 0x00, 0x47, 11,  // Home      PickFirst
        3, 0x00, 0x4F, 12,  // End       PickLast
        2, 0x05, 2,         // Ctrl-E    PickUp
        2, 0x17, 2,         // Ctrl-W    PickUp
        2, 0x18, 3,         // Ctrl-X    PickDown
        2, 0x1A, 3,         // Ctrl-Z    PickDown
        2, 0x12, 4,         // Ctrl-R    PickPageUp
        2, 0x03, 5,         // Ctrl-C    PickPageDown
        2, 0x13, 6,         // Ctrl-S    PickLeft
        2, 0x04, 7,         // Ctrl-D    PickRight
        2, 0x1B, 8,         // Esc       PickQuit
        2, 0x0D, 9,         // Enter     PickSelect
        3, 0x11, 0x12, 11,  // Ctrl-Q R  PickFirst
        3, 0x11, 0x03, 12,  // Ctrl-Q C  PickLast
        0,
    },
};

KeyTableStore<15, MenuKeyTableSize> menuKeyStore = {
    LengthPrefixed("menu key array"),
    {
        3, 0x00, 0x48, 2,   // Up        previous entry
        3, 0x00, 0x50, 3,   // Down      next entry
        3, 0x00, 0x4B, 6,   // Left
        3, 0x00, 0x4D, 7,   // Right
        3, 0x00, 0x3B, 10,  // F1        help
        3, 0x00, 0x47, 11,  // Home      first entry
        3, 0x00, 0x4F, 12,  // End       last entry
        2, 0x05, 2,         // Ctrl-E
        2, 0x17, 2,         // Ctrl-W
        2, 0x18, 3,         // Ctrl-X
        2, 0x1A, 3,         // Ctrl-Z
        2, 0x13, 6,         // Ctrl-S
        2, 0x04, 7,         // Ctrl-D
        2, 0x1B, 8,         // Esc       leave
        2, 0x0D, 9,         // Enter     choose
        3, 0x11, 0x12, 11,  // Ctrl-Q R  first entry
        3, 0x11, 0x03, 12,  // Ctrl-Q C  last entry
        0,
    },
};
// clang-format on

static_assert(offsetof(decltype(entryKeyStore), table) == 16);
static_assert(offsetof(decltype(helpKeyStore), table) == 15);
static_assert(offsetof(decltype(pickKeyStore), table) == 15);
static_assert(offsetof(decltype(menuKeyStore), table) == 15);

// Room for a sequence in ReadCommand's buffer; no bound sequence needs more than 4.
constexpr size_t ReadBufferSize = 6;

// Appends the table form of one key: its character, or 0x00 and the scan code.
size_t AppendKeyBytes(KeyCode key, uint8_t* bytes, size_t count) {
  uint8_t character = key & 0xFF;
  if (character != 0) {
    bytes[count++] = character;
  } else {
    bytes[count++] = 0x00;
    bytes[count++] = key >> 8;
  }
  return count;
}

// Second keys of a sequence: letters and @..._ become their control codes, so
// R, r and Ctrl-R read alike.
uint8_t FoldSecondKey(uint8_t character) {
  if (character >= 'a' && character <= 'z') character = character - 'a' + 'A';
  if (character >= 0x41 && character <= 0x5F) character -= 0x40;
  return character;
}

bool IsDisabledEntry(const uint8_t* table, size_t index) {
  uint8_t length = table[index];
  if (table[index + length] != 0) return false;
  for (size_t i = 1; i < length; ++i)
    if (table[index + i] != 0xFF) return false;
  return true;
}

}  // namespace

uint8_t (&EntryKeyTable)[EntryKeyTableSize] = entryKeyStore.table;
uint8_t (&PickKeyTable)[PickKeyTableSize] = pickKeyStore.table;
uint8_t (&HelpKeyTable)[HelpKeyTableSize] = helpKeyStore.table;
uint8_t (&MenuKeyTable)[MenuKeyTableSize] = menuKeyStore.table;

size_t KeyTableUsedLength(const uint8_t* table) {
  size_t index = 0;
  while (table[index] != 0) index += table[index] + 1;
  return index + 1;
}

namespace {

// MatchKeys, and for BindKeys the same walk that passes over disabled entries
// altogether: their 0xFF bytes are no keys a binding could clash with.
int Match(const uint8_t* table, const uint8_t* keyBytes, size_t count, uint8_t& command,
          size_t& entryIndex, bool skipDisabled) {
  command = 0;
  for (size_t index = 0; table[index] != 0; index += table[index] + 1) {
    size_t entryKeys = table[index] - 1;
    size_t span = count < entryKeys ? count : entryKeys;
    bool agrees = true;
    for (size_t i = 0; i < span && agrees; ++i) agrees = table[index + 1 + i] == keyBytes[i];
    if (!agrees) continue;
    // A disabled entry's 0xFF bytes must not make a typed 0xFF look like the
    // start of a longer sequence: that would swallow the keys that follow.
    if ((skipDisabled || entryKeys != count) && IsDisabledEntry(table, index)) continue;
    entryIndex = index;
    if (entryKeys == count) {
      command = table[index + table[index]];
      return 2;
    }
    return 1;
  }
  return 0;
}

}  // namespace

int MatchKeys(const uint8_t* table, const uint8_t* keyBytes, size_t count, uint8_t& command,
              size_t& entryIndex) {
  return Match(table, keyBytes, count, command, entryIndex, false);
}

uint8_t ReadCommand(const uint8_t* table, ReadKeyProc readKey, KeyCode& lastKey) {
  uint8_t buffer[ReadBufferSize];
  size_t count = 0;
  for (;;) {
    KeyCode key = readKey();
    lastKey = key;
    uint8_t character = key & 0xFF;
    if (character == 0) {
      if (count + 2 > ReadBufferSize) return 0;
      buffer[count++] = 0x00;
      buffer[count++] = key >> 8;
    } else {
      if (count + 1 > ReadBufferSize) return 0;
      buffer[count] = count > 0 ? FoldSecondKey(character) : character;
      ++count;
    }
    uint8_t command = 0;
    size_t entryIndex = 0;
    int match = MatchKeys(table, buffer, count, command, entryIndex);
    if (match == 2) return command;
    if (match == 1) continue;
    if (count == 1 && buffer[0] >= 0x20 && buffer[0] != 0x7F) return 1;
    return 0;
  }
}

bool BindKeys(uint8_t* table, size_t limit, uint8_t command, int keyCount, KeyCode first,
              KeyCode second) {
  if (keyCount != 1 && keyCount != 2) return false;
  uint8_t keyBytes[4];
  size_t count = AppendKeyBytes(first, keyBytes, 0);
  if (keyCount == 2) count = AppendKeyBytes(second, keyBytes, count);

  uint8_t oldCommand = 0;
  size_t entryIndex = 0;
  // Keys of 0xFF given here are typed keys, never the marks of a disabled
  // entry: re-enabling such an entry could break the prefix rule.
  switch (Match(table, keyBytes, count, oldCommand, entryIndex, true)) {
    case 2:
      if (command == 0)
        for (size_t i = 1; i <= count; ++i) table[entryIndex + i] = 0xFF;
      table[entryIndex + count + 1] = command;
      return true;
    case 1:
      return false;
    default:
      break;
  }

  size_t position = 0;
  while (table[position] != 0) {
    if (table[position + table[position]] == 0 && table[position] == count + 1) break;
    position += table[position] + 1;
  }
  if (position > limit || limit - position < count + 2) return false;
  table[position] = static_cast<uint8_t>(count + 1);
  for (size_t i = 0; i < count; ++i) table[position + 1 + i] = keyBytes[i];
  table[position + count + 1] = command;
  return true;
}

bool BindEntryKeys(uint8_t command, int keyCount, KeyCode first, KeyCode second) {
  return BindKeys(EntryKeyTable, EntryKeyLimit, command, keyCount, first, second);
}

bool BindPickKeys(uint8_t command, int keyCount, KeyCode first, KeyCode second) {
  return BindKeys(PickKeyTable, PickKeyLimit, command, keyCount, first, second);
}

void FindKeys(const uint8_t* table, uint8_t command, int& keyCount, KeyCode& first,
              KeyCode& second) {
  keyCount = 0;
  first = 0;
  second = 0;
  for (size_t index = 0; table[index] != 0; index += table[index] + 1) {
    uint8_t length = table[index];
    if (table[index + length] != command) continue;
    KeyCode keys[2] = {0, 0};
    int found = 0;
    for (size_t i = 1; i < length;) {
      KeyCode key;
      if (table[index + i] == 0x00 && i + 1 < length) {
        key = static_cast<KeyCode>(table[index + i + 1] << 8);
        i += 2;
      } else {
        key = table[index + i];
        i += 1;
      }
      if (found < 2) keys[found] = key;
      ++found;
    }
    keyCount = found > 2 ? 2 : found;
    first = keys[0];
    second = keys[1];
    return;
  }
}

// ---- The Define Label and Printer Setup screens' key changes ----

namespace {

// Control keys as their character codes, extended keys as their scan codes.
namespace code {
constexpr KeyCode CtrlBreak = 0x0000, CtrlJ = 0x000A, CtrlY = 0x0019, CtrlR = 0x0012,
                  CtrlT = 0x0014, CtrlBackspace = 0x007F, Esc = 0x001B, CtrlQ = 0x0011,
                  CtrlL = 0x000C, CtrlEnd = 0x7500, CtrlHome = 0x7700, F2 = 0x3C00,
                  F3 = 0x3D00, F4 = 0x3E00, ShiftF1 = 0x5400, ShiftF10 = 0x5D00;
}  // namespace code

constexpr KeyBinding defineLabelOpen[] = {
    {.command = 0, .keyCount = 1, .first = code::CtrlBreak, .second = 0},
    {.command = 0, .keyCount = 1, .first = code::CtrlJ, .second = 0},
    {.command = 0, .keyCount = 1, .first = code::CtrlY, .second = 0},
    {.command = 0, .keyCount = 1, .first = code::CtrlR, .second = 0},
    {.command = 0, .keyCount = 1, .first = code::CtrlEnd, .second = 0},
    {.command = 0, .keyCount = 2, .first = code::CtrlQ, .second = code::CtrlY},
    {.command = 0, .keyCount = 1, .first = code::CtrlHome, .second = 0},
    {.command = 0, .keyCount = 1, .first = code::CtrlT, .second = 0},
    {.command = 0, .keyCount = 2, .first = code::CtrlQ, .second = code::CtrlL},
    {.command = 0, .keyCount = 1, .first = code::CtrlBackspace, .second = 0},
    {.command = 41, .keyCount = 1, .first = code::Esc, .second = 0},
    {.command = 31, .keyCount = 1, .first = code::F2, .second = 0},
    {.command = 32, .keyCount = 1, .first = code::F3, .second = 0},
    {.command = 33, .keyCount = 1, .first = code::F4, .second = 0},
    {.command = 34, .keyCount = 1, .first = code::ShiftF1, .second = 0},
    {.command = 35, .keyCount = 1, .first = code::ShiftF10, .second = 0},
};

constexpr KeyBinding defineLabelClose[] = {
    {.command = 42, .keyCount = 1, .first = code::CtrlBreak, .second = 0},
    {.command = 41, .keyCount = 1, .first = code::CtrlJ, .second = 0},
    {.command = 12, .keyCount = 1, .first = code::CtrlY, .second = 0},
    {.command = 3, .keyCount = 1, .first = code::CtrlR, .second = 0},
    {.command = 13, .keyCount = 1, .first = code::CtrlEnd, .second = 0},
    {.command = 13, .keyCount = 2, .first = code::CtrlQ, .second = code::CtrlY},
    {.command = 14, .keyCount = 1, .first = code::CtrlHome, .second = 0},
    {.command = 15, .keyCount = 1, .first = code::CtrlT, .second = 0},
    {.command = 3, .keyCount = 2, .first = code::CtrlQ, .second = code::CtrlL},
    {.command = 10, .keyCount = 1, .first = code::CtrlBackspace, .second = 0},
    {.command = 42, .keyCount = 1, .first = code::Esc, .second = 0},
    {.command = 0, .keyCount = 1, .first = code::F2, .second = 0},
    {.command = 0, .keyCount = 1, .first = code::F3, .second = 0},
    {.command = 0, .keyCount = 1, .first = code::F4, .second = 0},
    {.command = 0, .keyCount = 1, .first = code::ShiftF1, .second = 0},
    {.command = 0, .keyCount = 1, .first = code::ShiftF10, .second = 0},
};

constexpr KeyBinding printerSetupOpen[] = {
    {.command = 0, .keyCount = 1, .first = code::CtrlBreak, .second = 0},
    {.command = 0, .keyCount = 1, .first = code::CtrlJ, .second = 0},
    {.command = 41, .keyCount = 1, .first = code::Esc, .second = 0},
    {.command = 31, .keyCount = 1, .first = code::F2, .second = 0},
    {.command = 32, .keyCount = 1, .first = code::F3, .second = 0},
    {.command = 33, .keyCount = 1, .first = code::F4, .second = 0},
};

constexpr KeyBinding printerSetupClose[] = {
    {.command = 42, .keyCount = 1, .first = code::CtrlBreak, .second = 0},
    {.command = 41, .keyCount = 1, .first = code::CtrlJ, .second = 0},
    {.command = 42, .keyCount = 1, .first = code::Esc, .second = 0},
    {.command = 0, .keyCount = 1, .first = code::F2, .second = 0},
    {.command = 0, .keyCount = 1, .first = code::F3, .second = 0},
    {.command = 0, .keyCount = 1, .first = code::F4, .second = 0},
};

}  // namespace

const KeyBindingList DefineLabelOpenBindings = {defineLabelOpen, std::size(defineLabelOpen)};
const KeyBindingList DefineLabelCloseBindings = {defineLabelClose, std::size(defineLabelClose)};
const KeyBindingList PrinterSetupOpenBindings = {printerSetupOpen, std::size(printerSetupOpen)};
const KeyBindingList PrinterSetupCloseBindings = {printerSetupClose, std::size(printerSetupClose)};

// The screens ignore refusals; with these lists none occurs.
void ApplyEntryBindings(const KeyBindingList& list) {
  for (size_t i = 0; i < list.count; ++i) {
    const KeyBinding& binding = list.items[i];
    BindEntryKeys(binding.command, binding.keyCount, binding.first, binding.second);
  }
}
