// Pick lists: a numbered list of items in a window, one or more columns wide,
// with a highlight bar moved by the keys of PickKeyTable.
//
// The list stores no items: it asks the caller's item-text function for item n
// (1-based) every time it draws it. Items are arranged column by column (column
// c holds items c * P + 1 to (c + 1) * P, P the rows per column) and all columns
// scroll together. Rows and columns inside the window are window-relative and
// 1-based; the box given to PickList is in absolute screen positions.
//
// PickColumns and PickAltColour are saved when a list starts and put back when
// it ends, so a list may be opened from inside another list's item-text
// function and a change made during a list does not outlive it. LastPickCommand
// keeps the command that ended the most recent list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "toolkit/screen.h"

using PickItemText = std::function<std::string(uint16_t item)>;

struct PickColours {
  uint8_t items, frame, header, bar, altItem, altBar;
};

// ---- Module state ----
extern uint8_t PickColumns;       // columns of the next list; 1 at start
extern bool PickAltColour;        // one shot: the next item drawn uses altItem / altBar
extern uint8_t LastPickCommand;   // PickCommand that ended the most recent list
extern ReadKeyProc PickReadKeyHook;  // KeyWait

// Start-up: one column, no alternate colour, no command yet, keys from KeyWait.
void PickStartup();

// Opens a window in the box (shrunk to the rows the list needs), runs the list
// and removes the window. False, with the screen and choice unchanged, when
// there is nothing to show or the window cannot be made. When true,
// LastPickCommand says how the list ended (PickQuit, PickSelect or a user exit
// 14-17) and choice is the item under the bar, Esc included.
bool PickList(const PickItemText& itemText, uint16_t count, int left, int top, int right,
              int bottom, bool framed, const PickColours& colours, std::string_view header,
              uint16_t& choice);

// Runs a list inside a window made with WindowOpen, showing it first unless it
// is shown, and leaves it on the screen. barRow is the bar's window row, in and
// out. False when nothing could be shown.
bool PickInWindow(WindowRec* window, const PickItemText& itemText, uint16_t count,
                  const PickColours& colours, uint16_t& choice, uint8_t& barRow);
