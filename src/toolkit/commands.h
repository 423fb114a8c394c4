// The command numbers of the four command-key tables, by name. ReadCommand
// returns them as bytes; 0 is "no command" and 1 "a plain typed character" in
// every table. Numbers are fixed by the tables' byte layout: never renumber.
#pragma once

#include <cstdint>

enum class EntryCommand : uint8_t {
  NoCommand = 0,
  TypeChar = 1,
  Literal = 2,
  Restore = 3,
  FieldStart = 4,
  FieldEnd = 5,
  CursorLeft = 6,
  CursorRight = 7,
  WordLeft = 8,
  WordRight = 9,
  DeleteLeft = 10,
  DeleteChar = 11,
  ClearField = 12,
  DeleteToEnd = 13,
  DeleteToStart = 14,
  DeleteWord = 15,
  ToggleInsert = 16,
  FieldHelp = 17,
  NextTab = 18,
  PrevTab = 19,
  Increment = 20,
  Decrement = 21,
  NextField = 22,
  PrevField = 23,
  FieldDown = 24,
  FieldUp = 25,
  PageDown = 26,
  PageUp = 27,
  FirstField = 28,
  LastField = 29,
  // 30..40 end the screen without the required-field check; screens bind 31..35.
  UserExit0 = 30,
  UserExit1 = 31,
  UserExit2 = 32,
  UserExit3 = 33,
  UserExit4 = 34,
  UserExit5 = 35,
  UserExit6 = 36,
  UserExit7 = 37,
  UserExit8 = 38,
  UserExitLast = 40,
  DoneScreen = 41,
  QuitScreen = 42,
  // The mouse: a click on another field of the screen (it is left through
  // its checks, as with a key), and a click outside every field of a screen
  // that ends on one (EntryScreen::endOnClickOutside).
  FieldClicked = 43,
  ClickedOutside = 44,
  // A paste (no key is bound to it): typed into the field, or on a screen that
  // ends on one (EntryScreen::endOnPaste) the screen ends with it.
  Pasted = 45,
};

enum class MenuCommand : uint8_t {
  NoCommand = 0,
  TypeChar = 1,
  Up = 2,
  Down = 3,
  Left = 6,
  Right = 7,
  Quit = 8,
  Select = 9,
  Help = 10,
  First = 11,
  Last = 12,
};

enum class PickCommand : uint8_t {
  NoCommand = 0,
  TypeChar = 1,
  PickUp = 2,
  PickDown = 3,
  PickPageUp = 4,
  PickPageDown = 5,
  PickLeft = 6,
  PickRight = 7,
  PickQuit = 8,
  PickSelect = 9,
  PickHelp = 10,
  PickFirst = 11,
  PickLast = 12,
  // 14..17 also end a list; help binds 17 (Alt-F1) while its topic index is shown.
  PickUser14 = 14,
  PickUser15 = 15,
  PickUser16 = 16,
  PickUser17 = 17,
};

enum class HelpCommand : uint8_t {
  NoCommand = 0,
  TypeChar = 1,
  HelpXrefUp = 2,
  HelpXrefDown = 3,
  HelpPageUp = 4,
  HelpPageDown = 5,
  HelpXrefLeft = 6,
  HelpXrefRight = 7,
  HelpQuit = 8,
  HelpFollow = 9,
  HelpBack = 10,
  HelpFirstPage = 11,
  HelpLastPage = 12,
  HelpIndex = 13,
  // 15..18 also end help; none is bound.
  HelpUser15 = 15,
  HelpUser16 = 16,
  HelpUser17 = 17,
  HelpUser18 = 18,
};

// "No command" and "a plain typed character", the same in every table.
constexpr uint8_t NoCommandByte = 0;
constexpr uint8_t TypedCharacter = 1;

// The byte form ReadCommand returns and the tables store.
template <typename Command>
constexpr uint8_t CommandByte(Command command) {
  return static_cast<uint8_t>(command);
}
