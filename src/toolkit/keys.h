// Command key tables: compact byte strings that bind sequences of one or two
// keys to command numbers, one table per interactive component, and the reader
// that turns keystrokes into commands.
//
// Table layout: entries one after another from index 0, each
//   length (key bytes + 1, 2..5; 0 ends the table) | key bytes | command.
// A key is one byte (its character) when the character is not 0, else two
// bytes, 0x00 and the scan code. Command 0 is "no command", 1 "plain character".
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/screen.h"

constexpr size_t EntryKeyTableSize = 211;  // BindKeys limit 210
constexpr size_t PickKeyTableSize = 102;   // BindKeys limit 101
constexpr size_t HelpKeyTableSize = 79;    // never changed at run time
constexpr size_t MenuKeyTableSize = 61;    // never changed at run time
constexpr size_t EntryKeyLimit = EntryKeyTableSize - 1;
constexpr size_t PickKeyLimit = PickKeyTableSize - 1;

// Each table is stored directly behind its length-prefixed identification text
// ("entry key array" and so on); these names refer to the table part.
extern uint8_t (&EntryKeyTable)[EntryKeyTableSize];
extern uint8_t (&PickKeyTable)[PickKeyTableSize];
extern uint8_t (&HelpKeyTable)[HelpKeyTableSize];
extern uint8_t (&MenuKeyTable)[MenuKeyTableSize];

// Bytes in use including the end marker.
size_t KeyTableUsedLength(const uint8_t* table);

// Reads keys through readKey until they form a bound sequence; lastKey gets the
// last key code read. Returns the command, 1 for an unbound printable key, else 0.
uint8_t ReadCommand(const uint8_t* table, ReadKeyProc readKey, KeyCode& lastKey);

// 0: no entry begins with the bytes; 1: they are a proper prefix of an entry;
// 2: an entry's sequence equals them (command and entryIndex set).
// A disabled entry (command 0, key bytes all 0xFF) only ever matches exactly.
int MatchKeys(const uint8_t* table, const uint8_t* keyBytes, size_t count, uint8_t& command,
              size_t& entryIndex);

// Binds, rebinds or (command 0) disables a sequence of keyCount (1 or 2) keys.
bool BindKeys(uint8_t* table, size_t limit, uint8_t command, int keyCount, KeyCode first,
              KeyCode second);
bool BindEntryKeys(uint8_t command, int keyCount, KeyCode first, KeyCode second);
bool BindPickKeys(uint8_t command, int keyCount, KeyCode first, KeyCode second);

// The keys of the first entry bound to command; keyCount 0 when none.
void FindKeys(const uint8_t* table, uint8_t command, int& keyCount, KeyCode& first,
              KeyCode& second);

// The entry-key changes the Define Label and Printer Setup screens make while
// they are open, as data, applied in order.
struct KeyBinding {
  uint8_t command;
  int keyCount;
  KeyCode first;
  KeyCode second;
};
struct KeyBindingList {
  const KeyBinding* items;
  size_t count;
};
extern const KeyBindingList DefineLabelOpenBindings;
extern const KeyBindingList DefineLabelCloseBindings;
extern const KeyBindingList PrinterSetupOpenBindings;
extern const KeyBindingList PrinterSetupCloseBindings;
void ApplyEntryBindings(const KeyBindingList& list);
