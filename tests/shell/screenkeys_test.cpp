// The two screens that change the entry keys, opened and closed in any order:
// the table never outgrows its room (Define Label's Shift-F4, Alt-L and Alt-P included) and
// always returns to the built-in keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "label/labelkeys.h"
#include "setup/setupkeys.h"
#include "support/key_entries.h"
#include "toolkit/scoped.h"

namespace {

TEST(ScreenKeys, OpeningAndClosingScreensInAnyOrderStaysWithin201Bytes) {
  ScopedArray<uint8_t, EntryKeyTableSize> entryGuard(EntryKeyTable);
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
        ASSERT_TRUE(BindEntryKeys(CommandByte(b.command), b.keyCount, b.first, b.second))
            << "binding " << i;
        ASSERT_LE(KeyTableUsedLength(EntryKeyTable), 201u);
      }
    }
    ASSERT_EQ(LiveEntries(EntryKeyTable), builtIn);
  }
}

}  // namespace
