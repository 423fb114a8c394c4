// Printer Setup lets Esc end the screen with its values kept and gives F2, F3
// and F4 exits of their own; Ctrl-Break and Ctrl-J are off while it is open.
#include "setup/setupkeys.h"

#include <iterator>

namespace {

using E = EntryCommand;

constexpr KeyBinding printerSetupOpen[] = {
    {.command = E::NoCommand, .keyCount = 1, .first = Key::CtrlBreak, .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::CtrlEnter, .second = 0},
    {.command = E::DoneScreen, .keyCount = 1, .first = Key::Esc, .second = 0},
    {.command = E::UserExit1, .keyCount = 1, .first = Key::F(2), .second = 0},
    {.command = E::UserExit2, .keyCount = 1, .first = Key::F(3), .second = 0},
    {.command = E::UserExit3, .keyCount = 1, .first = Key::F(4), .second = 0},
};

constexpr KeyBinding printerSetupClose[] = {
    {.command = E::QuitScreen, .keyCount = 1, .first = Key::CtrlBreak, .second = 0},
    {.command = E::DoneScreen, .keyCount = 1, .first = Key::CtrlEnter, .second = 0},
    {.command = E::QuitScreen, .keyCount = 1, .first = Key::Esc, .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::F(2), .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::F(3), .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::F(4), .second = 0},
};

}  // namespace

const KeyBindingList PrinterSetupOpenBindings = {printerSetupOpen, std::size(printerSetupOpen)};
const KeyBindingList PrinterSetupCloseBindings = {printerSetupClose, std::size(printerSetupClose)};
