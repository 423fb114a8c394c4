// Define Label turns off the editing keys its text area does not use, lets Esc
// end the screen with its values kept, and gives F2, F3, F4, Shift-F1,
// Shift-F4, Shift-F10, Alt-L and Alt-P exits of their own. Closing puts back the built-in bindings.
#include "label/labelkeys.h"

#include <iterator>

namespace {

using E = EntryCommand;

// Applied when Define Label opens: ten editing keys the label screen does not use are bound to
// NoCommand, Esc becomes DoneScreen so leaving keeps the values, and eight keys return
// UserExit1-8, which DefineLabelScreen's switch turns into load (F2), save (F3), print (F4), clear
// (Shift-F1), change frame (Shift-F10), preview (Shift-F4), choose list (Alt-L) and Print To
// (Alt-P). A keyCount of 2 makes second the key that must follow first; with keyCount 1, second is
// 0.
constexpr KeyBinding defineLabelOpen[] = {
    {.command = E::NoCommand, .keyCount = 1, .first = Key::CtrlBreak, .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::CtrlEnter, .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::Ctrl('Y'), .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::Ctrl('R'), .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::CtrlEnd, .second = 0},
    {.command = E::NoCommand, .keyCount = 2, .first = Key::Ctrl('Q'), .second = Key::Ctrl('Y')},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::CtrlHome, .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::Ctrl('T'), .second = 0},
    {.command = E::NoCommand, .keyCount = 2, .first = Key::Ctrl('Q'), .second = Key::Ctrl('L')},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::CtrlBackspace, .second = 0},
    {.command = E::DoneScreen, .keyCount = 1, .first = Key::Esc, .second = 0},
    {.command = E::UserExit1, .keyCount = 1, .first = Key::F(2), .second = 0},
    {.command = E::UserExit2, .keyCount = 1, .first = Key::F(3), .second = 0},
    {.command = E::UserExit3, .keyCount = 1, .first = Key::F(4), .second = 0},
    {.command = E::UserExit4, .keyCount = 1, .first = Key::ShiftF(1), .second = 0},
    {.command = E::UserExit5, .keyCount = 1, .first = Key::ShiftF(10), .second = 0},
    {.command = E::UserExit6, .keyCount = 1, .first = Key::ShiftF(4), .second = 0},
    {.command = E::UserExit7, .keyCount = 1, .first = Key::AltL, .second = 0},
    {.command = E::UserExit8, .keyCount = 1, .first = Key::AltP, .second = 0},
};

// Undoes defineLabelOpen row by row, with the same keys in the same order: each disabled editing
// key gets its built-in command back, Esc returns to QuitScreen, and the eight exit keys are bound
// to NoCommand. A key changed in the open table but left out here would keep its Define Label
// meaning after the screen closes.
constexpr KeyBinding defineLabelClose[] = {
    {.command = E::QuitScreen, .keyCount = 1, .first = Key::CtrlBreak, .second = 0},
    {.command = E::DoneScreen, .keyCount = 1, .first = Key::CtrlEnter, .second = 0},
    {.command = E::ClearField, .keyCount = 1, .first = Key::Ctrl('Y'), .second = 0},
    {.command = E::Restore, .keyCount = 1, .first = Key::Ctrl('R'), .second = 0},
    {.command = E::DeleteToEnd, .keyCount = 1, .first = Key::CtrlEnd, .second = 0},
    {.command = E::DeleteToEnd, .keyCount = 2, .first = Key::Ctrl('Q'), .second = Key::Ctrl('Y')},
    {.command = E::DeleteToStart, .keyCount = 1, .first = Key::CtrlHome, .second = 0},
    {.command = E::DeleteWord, .keyCount = 1, .first = Key::Ctrl('T'), .second = 0},
    {.command = E::Restore, .keyCount = 2, .first = Key::Ctrl('Q'), .second = Key::Ctrl('L')},
    {.command = E::DeleteLeft, .keyCount = 1, .first = Key::CtrlBackspace, .second = 0},
    {.command = E::QuitScreen, .keyCount = 1, .first = Key::Esc, .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::F(2), .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::F(3), .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::F(4), .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::ShiftF(1), .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::ShiftF(10), .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::ShiftF(4), .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::AltL, .second = 0},
    {.command = E::NoCommand, .keyCount = 1, .first = Key::AltP, .second = 0},
};

}  // namespace

// std::size counts the 19 rows, so adding a binding needs no count kept by hand. DefineLabelScreen
// applies this list through ScopedEntryBindings for as long as the screen runs.
const KeyBindingList DefineLabelOpenBindings = {defineLabelOpen, std::size(defineLabelOpen)};
// ChangeFrame applies this list first and the open list after it, so the Select Frame list reads
// the standard keys while it is shown.
const KeyBindingList DefineLabelCloseBindings = {defineLabelClose, std::size(defineLabelClose)};
