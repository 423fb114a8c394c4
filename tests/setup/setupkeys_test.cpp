// The Printer Setup screen's key changes, read through the entry table while
// the screen is open and after it closes.
#include "setup/setupkeys.h"

#include <gtest/gtest.h>

#include "support/screen_text.h"
#include "toolkit/scoped.h"

namespace {

using namespace Key;
using E = EntryCommand;

class PrinterSetupKeys : public HeadlessScreenTest {
 protected:
  // Scripts the one key on the headless backend and reads it back through ReadCommand over
  // EntryKeyTable, returning the command byte the table gives it; the key reported in lastKey is
  // not used.
  uint8_t Read(KeyCode key) {
    PlatformScriptKeys({key});
    KeyCode lastKey;
    return ReadCommand(EntryKeyTable, KeyWait, lastKey);
  }
  ScopedArray<uint8_t, EntryKeyTableSize> entryGuard{EntryKeyTable};
};

TEST_F(PrinterSetupKeys, ChangeKeysWhileOpenAndPutThemBack) {
  // Each key's command while the Printer Setup bindings are in force and after they are taken off:
  // Esc reads DoneScreen while open and QuitScreen afterwards, while Ctrl-Y gives ClearField both
  // times.
  struct Case {
    KeyCode key;
    E whileOpen, afterwards;
  } cases[] = {
      {Esc, E::DoneScreen, E::QuitScreen},
      {F(2), E::UserExit1, E::NoCommand},
      {F(3), E::UserExit2, E::NoCommand},
      {F(4), E::UserExit3, E::NoCommand},
      {ShiftF(1), E::NoCommand, E::NoCommand},  // Define Label's alone
      {CtrlEnter, E::NoCommand, E::DoneScreen},
      {CtrlBreak, E::NoCommand, E::QuitScreen},
      {Ctrl('Y'), E::ClearField, E::ClearField},
  };
  {
    // The block ends `open` before the second loop runs, so that loop reads the table as it stands
    // once the screen's bindings are gone.
    ScopedEntryBindings open(PrinterSetupOpenBindings, PrinterSetupCloseBindings);
    for (const Case& c : cases)
      EXPECT_EQ(Read(c.key), CommandByte(c.whileOpen)) << "open:" << KeysText({c.key});
  }
  for (const Case& c : cases)
    EXPECT_EQ(Read(c.key), CommandByte(c.afterwards)) << "closed:" << KeysText({c.key});
}

}  // namespace
