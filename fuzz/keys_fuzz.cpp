// Command-key matching on each of the four tables, after an arbitrary list of
// rebindings, with arbitrary key sequences. Checked after every binding:
// - the entries walk cleanly from index 0 to an end marker within the table,
//   every length is 2..5, and everything behind the marker is zero;
// - the used length stays within the table's limit;
// - no live entry's keys are a prefix of (or equal to) another live entry's;
// - a refused binding leaves the table byte for byte as it was, and an
//   accepted one makes the sequence read back as the command (keys of 0xFF
//   alone may read as an earlier disabled entry's marks instead).
// And for the reader: it consumes one or two keys, returns 0, 1 or a command
// bound to exactly the key bytes it read, and 1 only for one printable key.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "label/labelkeys.h"
#include "setup/setupkeys.h"
#include "toolkit/keys.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "key table invariant broken: %s\n", what);
    std::abort();
  }
}

struct Table {
  uint8_t* bytes;
  size_t size;
  size_t limit;
};

uint8_t FoldSecond(uint8_t c);

// A bound sequence's bytes: a second key that is a character is folded, as
// the reader folds a typed one.
std::vector<uint8_t> KeyBytes(const KeyCode* keys, int count) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; ++i) {
    if ((keys[i] & 0xFF) != 0) {
      bytes.push_back(i == 0 ? uint8_t(keys[i]) : FoldSecond(uint8_t(keys[i])));
    } else {
      bytes.push_back(0);
      bytes.push_back(uint8_t(keys[i] >> 8));
    }
  }
  return bytes;
}

// A disabled entry: command 0 and key bytes all 0xFF. It keeps its place but
// binds nothing.
bool Disabled(const uint8_t* entry) {
  if (entry[entry[0]] != 0) return false;
  for (int i = 1; i < entry[0]; ++i)
    if (entry[i] != 0xFF) return false;
  return true;
}

void CheckTable(const Table& table) {
  std::vector<size_t> live;
  size_t index = 0;
  while (true) {
    Check(index < table.size, "end marker inside the table");
    uint8_t length = table.bytes[index];
    if (length == 0) break;
    Check(length >= 2 && length <= 5, "entry length 2..5");
    Check(index + length < table.size, "entry inside the table");
    if (!Disabled(&table.bytes[index])) live.push_back(index);
    index += length + 1;
  }
  Check(index <= table.limit, "within the limit");
  Check(KeyTableUsedLength(table.bytes) == index + 1, "used length");
  for (size_t i = index; i < table.size; ++i) Check(table.bytes[i] == 0, "zero fill");
  for (size_t a : live) {
    for (size_t b : live) {
      if (a == b) continue;
      const uint8_t* x = &table.bytes[a];
      const uint8_t* y = &table.bytes[b];
      size_t span = std::min(x[0], y[0]) - 1;
      Check(std::memcmp(x + 1, y + 1, span) != 0, "no live entry is a prefix of another");
    }
  }
}

// Key codes the fuzzer tends to hit: table keys, plain characters, 0xFF.
KeyCode PickKey(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: return input.ConsumeIntegralInRange<KeyCode>(0, 0x1F);          // control characters
    case 1: return KeyCode(input.ConsumeIntegralInRange(0, 0x90) << 8);    // extended keys
    case 2: return KeyCode(0x00FF);                                        // the disabled bytes
    default: return input.ConsumeIntegral<KeyCode>();
  }
}

// Past the end of the script the reader gets F5.
constexpr KeyCode PastScript = 0x3F00;
const std::vector<KeyCode>* ScriptKeys = nullptr;
size_t ScriptNext = 0;
KeyCode ScriptRead() {
  size_t next = ScriptNext++;
  return next < ScriptKeys->size() ? (*ScriptKeys)[next] : PastScript;
}

uint8_t FoldSecond(uint8_t c) {
  if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
  if (c >= 0x41 && c <= 0x5F) c = uint8_t(c - 0x40);
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Table tables[] = {
      {EntryKeyTable, EntryKeyTableSize, EntryKeyLimit},
      {PickKeyTable, PickKeyTableSize, PickKeyLimit},
      {HelpKeyTable, HelpKeyTableSize, HelpKeyTableSize - 1},
      {MenuKeyTable, MenuKeyTableSize, MenuKeyTableSize - 1},
  };
  // The tables are global; each run starts from the built-in ones.
  static std::vector<std::vector<uint8_t>> builtIn;
  if (builtIn.empty())
    for (const Table& table : tables) builtIn.emplace_back(table.bytes, table.bytes + table.size);

  FuzzedDataProvider input(data, size);
  size_t which = input.ConsumeIntegralInRange<size_t>(0, 3);
  const Table& table = tables[which];
  for (size_t i = 0; i < std::size(tables); ++i)
    std::memcpy(tables[i].bytes, builtIn[i].data(), tables[i].size);
  CheckTable(table);

  // Rebindings, with the screens' own lists mixed in.
  for (int n = input.ConsumeIntegralInRange(0, 40); n > 0 && input.remaining_bytes() > 0; --n) {
    if (which == 0 && input.ConsumeIntegralInRange(0, 7) == 0) {
      const KeyBindingList* lists[] = {&DefineLabelOpenBindings, &DefineLabelCloseBindings,
                                       &PrinterSetupOpenBindings, &PrinterSetupCloseBindings};
      ApplyEntryBindings(*lists[input.ConsumeIntegralInRange(0, 3)]);
      CheckTable(table);
      continue;
    }
    uint8_t command = input.ConsumeIntegralInRange(0, 3) == 0 ? 0 : input.ConsumeIntegral<uint8_t>();
    int keyCount = input.ConsumeIntegralInRange(0, 3);
    KeyCode keys[2] = {PickKey(input), PickKey(input)};
    std::vector<uint8_t> before(table.bytes, table.bytes + table.size);
    bool bound = BindKeys(table.bytes, table.limit, command, keyCount, keys[0], keys[1]);
    CheckTable(table);
    if (!bound) {
      Check(std::memcmp(before.data(), table.bytes, table.size) == 0, "refusal changes nothing");
      continue;
    }
    Check(keyCount == 1 || keyCount == 2, "only one or two keys bind");
    if (command != 0) {
      std::vector<uint8_t> bytes = KeyBytes(keys, keyCount);
      uint8_t found = 0;
      size_t entry = 0;
      int match = MatchKeys(table.bytes, bytes.data(), bytes.size(), found, entry);
      // Typed 0xFF keys read as a disabled entry's marks where one comes first.
      bool marks = std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; });
      Check(match == 2 && (found == command || (marks && found == 0 && Disabled(&table.bytes[entry]))),
            "a binding reads back");
    }
  }

  // Key sequences through the reader.
  std::vector<KeyCode> script;
  while (input.remaining_bytes() > 0 && script.size() < 64) script.push_back(PickKey(input));
  ScriptKeys = &script;
  ScriptNext = 0;
  while (ScriptNext < script.size()) {
    size_t first = ScriptNext;
    KeyCode lastKey = 0;
    uint8_t command = ReadCommand(table.bytes, ScriptRead, lastKey);
    size_t used = ScriptNext - first;
    // No binding has more than two keys, so no more are ever read.
    Check(used >= 1 && used <= 2, "one or two keys per command");
    auto keyAt = [&](size_t i) { return i < script.size() ? script[i] : PastScript; };
    Check(lastKey == keyAt(first + used - 1), "last key is the last read");
    // The key bytes as the reader sees them: second and later keys folded.
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < used; ++i) {
      KeyCode key = keyAt(first + i);
      if ((key & 0xFF) == 0) {
        bytes.push_back(0);
        bytes.push_back(uint8_t(key >> 8));
      } else {
        bytes.push_back(i == 0 ? uint8_t(key) : FoldSecond(uint8_t(key)));
      }
    }
    uint8_t found = 0;
    size_t entry = 0;
    int match = MatchKeys(table.bytes, bytes.data(), bytes.size(), found, entry);
    if (command > 1 || (command == 1 && match == 2)) {
      // (Command 1 can also be bound outright.)
      Check(match == 2 && found == command, "a command is bound to the keys read");
    } else if (command == 1) {
      Check(used == 1 && match == 0 && bytes[0] >= 0x20 && bytes[0] != 0x7F,
            "plain character only for one unbound printable key");
    } else {
      Check(match != 1, "the reader stops only when the keys can go no further");
    }
  }
  return 0;
}
