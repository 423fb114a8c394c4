// The Define Label screen's key changes, read through the entry table while
// the screen is open and after it closes.
#include "label/labelkeys.h"

#include <gtest/gtest.h>

#include "support/screen_text.h"
#include "toolkit/scoped.h"

namespace {

using namespace Key;
using E = EntryCommand;

// Each test reads commands from EntryKeyTable on the headless screen, so keys are scripted rather
// than typed.
class DefineLabelKeys : public HeadlessScreenTest {
 protected:
  // Scripts the keys, then returns the one command byte that ReadCommand finds for them in
  // EntryKeyTable; a two-key sequence such as Ctrl-Q then y yields a single command.
  uint8_t Read(std::initializer_list<KeyCode> keys) {
    PlatformScriptKeys(keys);
    KeyCode lastKey;
    return ReadCommand(EntryKeyTable, KeyWait, lastKey);
  }
  // The bindings below rewrite EntryKeyTable, and this guard keeps those rewrites within this
  // test.
  ScopedArray<uint8_t, EntryKeyTableSize> entryGuard{EntryKeyTable};
};

TEST_F(DefineLabelKeys, ChangeKeysWhileOpenAndPutThemBack) {
  // Each case gives a key sequence and its command while the screen is open and after it closes;
  // Enter is NextField in both.
  struct Case {
    std::initializer_list<KeyCode> keys;
    E whileOpen, afterwards;
  } cases[] = {
      {{Esc}, E::DoneScreen, E::QuitScreen},
      {{F(2)}, E::UserExit1, E::NoCommand},
      {{F(3)}, E::UserExit2, E::NoCommand},
      {{F(4)}, E::UserExit3, E::NoCommand},
      {{ShiftF(1)}, E::UserExit4, E::NoCommand},
      {{ShiftF(10)}, E::UserExit5, E::NoCommand},
      {{ShiftF(4)}, E::UserExit6, E::NoCommand},
      {{CtrlEnter}, E::NoCommand, E::DoneScreen},
      {{CtrlBreak}, E::NoCommand, E::QuitScreen},
      {{Ctrl('Y')}, E::NoCommand, E::ClearField},
      {{Ctrl('R')}, E::NoCommand, E::Restore},
      {{Ctrl('T')}, E::NoCommand, E::DeleteWord},
      {{CtrlEnd}, E::NoCommand, E::DeleteToEnd},
      {{CtrlHome}, E::NoCommand, E::DeleteToStart},
      {{CtrlBackspace}, E::NoCommand, E::DeleteLeft},
      {{Ctrl('Q'), Char('y')}, E::NoCommand, E::DeleteToEnd},
      {{Ctrl('Q'), Char('L')}, E::NoCommand, E::Restore},
      {{Enter}, E::NextField, E::NextField},
  };
  {
    // The open bindings last for this block only, and the close bindings are put in place when it
    // ends. The loop after the brace must therefore run after this object is gone.
    ScopedEntryBindings open(DefineLabelOpenBindings, DefineLabelCloseBindings);
    for (const Case& c : cases)
      EXPECT_EQ(Read(c.keys), CommandByte(c.whileOpen)) << "open:" << KeysText(c.keys);
  }
  for (const Case& c : cases)
    EXPECT_EQ(Read(c.keys), CommandByte(c.afterwards)) << "closed:" << KeysText(c.keys);
}

}  // namespace
