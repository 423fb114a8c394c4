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

#include "toolkit/commands.h"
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

// True when the key, read first, begins a bound two-key sequence (Ctrl-K in the
// entry table), so the next key read completes a command.
bool KeyStartsSequence(const uint8_t* table, KeyCode first);

// The command bound to the key alone; 0 when none is (or it only begins a sequence).
uint8_t KeyCommand(const uint8_t* table, KeyCode key);

// Binds, rebinds or (command 0) disables a sequence of keyCount (1 or 2) keys.
// A second key is stored folded as ReadCommand folds it (r and R as Ctrl-R).
bool BindKeys(uint8_t* table, size_t limit, uint8_t command, int keyCount, KeyCode first,
              KeyCode second);
bool BindEntryKeys(uint8_t command, int keyCount, KeyCode first, KeyCode second);
bool BindPickKeys(uint8_t command, int keyCount, KeyCode first, KeyCode second);

// The keys of the first entry bound to command; keyCount 0 when none.
void FindKeys(const uint8_t* table, uint8_t command, int& keyCount, KeyCode& first,
              KeyCode& second);

// Entry-key changes a screen makes while it is open, as data, applied in
// order. The lists live with the screens that own them.
struct KeyBinding {
  EntryCommand command;  // NoCommand disables the keys
  int keyCount;
  KeyCode first;
  KeyCode second;
};
struct KeyBindingList {
  const KeyBinding* items;
  size_t count;
};
void ApplyEntryBindings(const KeyBindingList& list);

// Applies a screen's open list now and its close list on every way out.
class ScopedEntryBindings {
 public:
  ScopedEntryBindings(const KeyBindingList& open, const KeyBindingList& close) : close_(close) {
    ApplyEntryBindings(open);
  }
  ~ScopedEntryBindings() { ApplyEntryBindings(close_); }
  ScopedEntryBindings(const ScopedEntryBindings&) = delete;
  ScopedEntryBindings& operator=(const ScopedEntryBindings&) = delete;

 private:
  const KeyBindingList& close_;
};
