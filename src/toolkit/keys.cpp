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

namespace {

// Appends the table form of one key: its character, or 0x00 and the scan code.
constexpr size_t AppendKeyBytes(KeyCode key, uint8_t* bytes, size_t count) {
  uint8_t character = Key::KeyChar(key);
  if (character != 0) {
    bytes[count++] = character;
  } else {
    bytes[count++] = 0x00;
    bytes[count++] = Key::KeyScan(key);
  }
  return count;
}

// Second keys of a sequence: letters and @..._ become their control codes, so
// R, r and Ctrl-R read alike.
constexpr uint8_t FoldSecondKey(uint8_t character) {
  if (character >= 'a' && character <= 'z') character = character - 'a' + 'A';
  if (character >= 0x41 && character <= 0x5F) character -= 0x40;
  return character;
}

// The table form of a sequence of one or two keys, the second folded as
// ReadCommand folds a typed one (otherwise the binding could never be typed).
constexpr size_t KeySequenceBytes(int keyCount, KeyCode first, KeyCode second, uint8_t* bytes) {
  size_t count = AppendKeyBytes(first, bytes, 0);
  if (keyCount == 2) {
    size_t at = count;
    count = AppendKeyBytes(second, bytes, count);
    if (Key::KeyChar(second) != 0) bytes[at] = FoldSecondKey(bytes[at]);
  }
  return count;
}

template <size_t N>
constexpr std::array<uint8_t, N> LengthPrefixed(const char (&text)[N]) {
  // N counts the literal's terminating zero, whose place takes the length byte.
  std::array<uint8_t, N> bytes{};
  bytes[0] = static_cast<uint8_t>(N - 1);
  for (size_t i = 0; i + 1 < N; ++i) bytes[i + 1] = static_cast<uint8_t>(text[i]);
  return bytes;
}

// One built-in binding: one or two keys and the command they give.
template <typename Command>
struct BuiltInBinding {
  Command command;
  int keyCount;
  KeyCode first;
  KeyCode second;
};
template <typename Command>
constexpr BuiltInBinding<Command> Bind(KeyCode key, Command command) {
  return {command, 1, key, 0};
}
template <typename Command>
constexpr BuiltInBinding<Command> Bind(KeyCode first, KeyCode second, Command command) {
  return {command, 2, first, second};
}

template <size_t Size>
struct TableBytes {
  uint8_t bytes[Size];
};

// Lays the bindings out in the table form, in the order given; the rest is zero.
template <size_t Size, typename Command, size_t N>
constexpr TableBytes<Size> BuildTable(const BuiltInBinding<Command> (&bindings)[N]) {
  TableBytes<Size> table{};
  size_t index = 0;
  for (const BuiltInBinding<Command>& binding : bindings) {
    uint8_t keyBytes[4] = {};
    size_t count = KeySequenceBytes(binding.keyCount, binding.first, binding.second, keyBytes);
    table.bytes[index++] = static_cast<uint8_t>(count + 1);
    for (size_t i = 0; i < count; ++i) table.bytes[index++] = keyBytes[i];
    table.bytes[index++] = CommandByte(binding.command);
  }
  table.bytes[index] = 0;  // the end marker; a table too small fails to compile
  return table;
}

template <size_t IdSize, size_t TableSize>
struct KeyTableStore {
  std::array<uint8_t, IdSize> id;
  TableBytes<TableSize> table;
};

using E = EntryCommand;
constexpr BuiltInBinding<EntryCommand> entryBindings[] = {
    Bind(Key::CtrlBreak, E::QuitScreen),
    Bind(Key::ShiftTab, E::PrevTab),
    Bind(Key::F(1), E::FieldHelp),
    Bind(Key::Home, E::FieldStart),
    Bind(Key::Up, E::FieldUp),
    Bind(Key::PgUp, E::PageUp),
    Bind(Key::Left, E::CursorLeft),
    Bind(Key::Right, E::CursorRight),
    Bind(Key::End, E::FieldEnd),
    Bind(Key::Down, E::FieldDown),
    Bind(Key::PgDn, E::PageDown),
    Bind(Key::Ins, E::ToggleInsert),
    Bind(Key::Del, E::DeleteChar),
    Bind(Key::CtrlLeft, E::WordLeft),
    Bind(Key::CtrlRight, E::WordRight),
    Bind(Key::CtrlEnd, E::DeleteToEnd),
    Bind(Key::CtrlPgDn, E::LastField),
    Bind(Key::CtrlHome, E::DeleteToStart),
    Bind(Key::CtrlPgUp, E::FirstField),
    Bind(Key::Ctrl('A'), E::WordLeft),
    Bind(Key::Ctrl('D'), E::CursorRight),
    Bind(Key::Ctrl('E'), E::FieldUp),
    Bind(Key::Ctrl('F'), E::WordRight),
    Bind(Key::Ctrl('G'), E::DeleteChar),
    Bind(Key::Backspace, E::DeleteLeft),
    Bind(Key::Tab, E::NextTab),
    Bind(Key::CtrlEnter, E::DoneScreen),
    Bind(Key::Enter, E::NextField),
    Bind(Key::Ctrl('P'), E::Literal),
    Bind(Key::Ctrl('R'), E::Restore),
    Bind(Key::Ctrl('S'), E::CursorLeft),
    Bind(Key::Ctrl('T'), E::DeleteWord),
    Bind(Key::Ctrl('X'), E::FieldDown),
    Bind(Key::Ctrl('Y'), E::ClearField),
    Bind(Key::Esc, E::QuitScreen),
    Bind(Key::CtrlBackspace, E::DeleteLeft),
    Bind(Key::Ctrl('K'), Key::Ctrl('D'), E::DoneScreen),
    Bind(Key::Ctrl('K'), Key::Ctrl('Q'), E::DoneScreen),
    Bind(Key::Ctrl('Q'), Key::Ctrl('C'), E::LastField),
    Bind(Key::Ctrl('Q'), Key::Ctrl('D'), E::FieldEnd),
    Bind(Key::Ctrl('Q'), Key::Ctrl('L'), E::Restore),
    Bind(Key::Ctrl('Q'), Key::Ctrl('R'), E::FirstField),
    Bind(Key::Ctrl('Q'), Key::Ctrl('S'), E::FieldStart),
    Bind(Key::Ctrl('Q'), Key::Ctrl('Y'), E::DeleteToEnd),
    Bind(Key::Minus, E::Decrement),
    Bind(Key::Plus, E::Increment),
    Bind(Key::Space, E::Increment),
};

using H = HelpCommand;
constexpr BuiltInBinding<HelpCommand> helpBindings[] = {
    Bind(Key::Up, H::HelpXrefUp),
    Bind(Key::Down, H::HelpXrefDown),
    Bind(Key::PgUp, H::HelpPageUp),
    Bind(Key::PgDn, H::HelpPageDown),
    Bind(Key::Left, H::HelpXrefLeft),
    Bind(Key::Right, H::HelpXrefRight),
    Bind(Key::AltF(1), H::HelpBack),
    Bind(Key::Home, H::HelpFirstPage),
    Bind(Key::End, H::HelpLastPage),
    Bind(Key::F(1), H::HelpIndex),
    Bind(Key::Ctrl('E'), H::HelpXrefUp),
    Bind(Key::Ctrl('W'), H::HelpXrefUp),
    Bind(Key::Ctrl('X'), H::HelpXrefDown),
    Bind(Key::Ctrl('Z'), H::HelpXrefDown),
    Bind(Key::Ctrl('R'), H::HelpPageUp),
    Bind(Key::Ctrl('C'), H::HelpPageDown),
    Bind(Key::Ctrl('S'), H::HelpXrefLeft),
    Bind(Key::Ctrl('D'), H::HelpXrefRight),
    Bind(Key::Esc, H::HelpQuit),
    Bind(Key::Enter, H::HelpFollow),
    Bind(Key::Ctrl('Q'), Key::Ctrl('R'), H::HelpFirstPage),
    Bind(Key::Ctrl('Q'), Key::Ctrl('C'), H::HelpLastPage),
};

using P = PickCommand;
constexpr BuiltInBinding<PickCommand> pickBindings[] = {
    Bind(Key::Up, P::PickUp),
    Bind(Key::Down, P::PickDown),
    Bind(Key::PgUp, P::PickPageUp),
    Bind(Key::PgDn, P::PickPageDown),
    Bind(Key::Left, P::PickLeft),
    Bind(Key::Right, P::PickRight),
    Bind(Key::F(1), P::PickHelp),
    Bind(Key::Home, P::PickFirst),
    Bind(Key::End, P::PickLast),
    Bind(Key::Ctrl('E'), P::PickUp),
    Bind(Key::Ctrl('W'), P::PickUp),
    Bind(Key::Ctrl('X'), P::PickDown),
    Bind(Key::Ctrl('Z'), P::PickDown),
    Bind(Key::Ctrl('R'), P::PickPageUp),
    Bind(Key::Ctrl('C'), P::PickPageDown),
    Bind(Key::Ctrl('S'), P::PickLeft),
    Bind(Key::Ctrl('D'), P::PickRight),
    Bind(Key::Esc, P::PickQuit),
    Bind(Key::Enter, P::PickSelect),
    Bind(Key::Ctrl('Q'), Key::Ctrl('R'), P::PickFirst),
    Bind(Key::Ctrl('Q'), Key::Ctrl('C'), P::PickLast),
};

using M = MenuCommand;
constexpr BuiltInBinding<MenuCommand> menuBindings[] = {
    Bind(Key::Up, M::Up),
    Bind(Key::Down, M::Down),
    Bind(Key::Left, M::Left),
    Bind(Key::Right, M::Right),
    Bind(Key::F(1), M::Help),
    Bind(Key::Home, M::First),
    Bind(Key::End, M::Last),
    Bind(Key::Ctrl('E'), M::Up),
    Bind(Key::Ctrl('W'), M::Up),
    Bind(Key::Ctrl('X'), M::Down),
    Bind(Key::Ctrl('Z'), M::Down),
    Bind(Key::Ctrl('S'), M::Left),
    Bind(Key::Ctrl('D'), M::Right),
    Bind(Key::Esc, M::Quit),
    Bind(Key::Enter, M::Select),
    Bind(Key::Ctrl('Q'), Key::Ctrl('R'), M::First),
    Bind(Key::Ctrl('Q'), Key::Ctrl('C'), M::Last),
};

KeyTableStore<16, EntryKeyTableSize> entryKeyStore = {
    LengthPrefixed("entry key array"), BuildTable<EntryKeyTableSize>(entryBindings)};
KeyTableStore<15, HelpKeyTableSize> helpKeyStore = {
    LengthPrefixed("help key array"), BuildTable<HelpKeyTableSize>(helpBindings)};
KeyTableStore<15, PickKeyTableSize> pickKeyStore = {
    LengthPrefixed("pick key array"), BuildTable<PickKeyTableSize>(pickBindings)};
KeyTableStore<15, MenuKeyTableSize> menuKeyStore = {
    LengthPrefixed("menu key array"), BuildTable<MenuKeyTableSize>(menuBindings)};

static_assert(offsetof(decltype(entryKeyStore), table) == 16);
static_assert(offsetof(decltype(helpKeyStore), table) == 15);
static_assert(offsetof(decltype(pickKeyStore), table) == 15);
static_assert(offsetof(decltype(menuKeyStore), table) == 15);

// Room for a sequence in ReadCommand's buffer; no bound sequence needs more than 4.
constexpr size_t ReadBufferSize = 6;

bool IsDisabledEntry(const uint8_t* table, size_t index) {
  uint8_t length = table[index];
  if (table[index + length] != 0) return false;
  for (size_t i = 1; i < length; ++i)
    if (table[index + i] != 0xFF) return false;
  return true;
}

}  // namespace

uint8_t (&EntryKeyTable)[EntryKeyTableSize] = entryKeyStore.table.bytes;
uint8_t (&PickKeyTable)[PickKeyTableSize] = pickKeyStore.table.bytes;
uint8_t (&HelpKeyTable)[HelpKeyTableSize] = helpKeyStore.table.bytes;
uint8_t (&MenuKeyTable)[MenuKeyTableSize] = menuKeyStore.table.bytes;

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

bool KeyStartsSequence(const uint8_t* table, KeyCode first) {
  uint8_t bytes[2];
  size_t count = AppendKeyBytes(first, bytes, 0);
  uint8_t command = 0;
  size_t entryIndex = 0;
  return MatchKeys(table, bytes, count, command, entryIndex) == 1;
}

uint8_t KeyCommand(const uint8_t* table, KeyCode key) {
  uint8_t bytes[2];
  size_t count = AppendKeyBytes(key, bytes, 0);
  uint8_t command = 0;
  size_t entryIndex = 0;
  return MatchKeys(table, bytes, count, command, entryIndex) == 2 ? command : 0;
}

uint8_t ReadCommand(const uint8_t* table, ReadKeyProc readKey, KeyCode& lastKey) {
  uint8_t buffer[ReadBufferSize];
  size_t count = 0;
  for (;;) {
    KeyCode key = readKey();
    lastKey = key;
    uint8_t character = Key::KeyChar(key);
    if (character == 0) {
      if (count + 2 > ReadBufferSize) return NoCommandByte;
      buffer[count++] = 0x00;
      buffer[count++] = Key::KeyScan(key);
    } else {
      if (count + 1 > ReadBufferSize) return NoCommandByte;
      buffer[count] = count > 0 ? FoldSecondKey(character) : character;
      ++count;
    }
    uint8_t command = 0;
    size_t entryIndex = 0;
    int match = MatchKeys(table, buffer, count, command, entryIndex);
    if (match == 2) return command;
    if (match == 1) continue;
    if (count == 1 && buffer[0] >= 0x20 && buffer[0] != 0x7F) return TypedCharacter;
    return NoCommandByte;
  }
}

bool BindKeys(uint8_t* table, size_t limit, uint8_t command, int keyCount, KeyCode first,
              KeyCode second) {
  if (keyCount != 1 && keyCount != 2) return false;
  uint8_t keyBytes[4];
  size_t count = KeySequenceBytes(keyCount, first, second, keyBytes);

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

// The screens ignore refusals; with these lists none occurs.
void ApplyEntryBindings(const KeyBindingList& list) {
  for (size_t i = 0; i < list.count; ++i) {
    const KeyBinding& binding = list.items[i];
    BindEntryKeys(CommandByte(binding.command), binding.keyCount, binding.first, binding.second);
  }
}
