// The Define Label screen: the parameter form at the bottom, the label text
// above it in an area whose size and place follow the label's height and
// width, and the key routine that adds print attributes, frame characters and
// the sequence marker while the text is edited.
//
// Screen positions are 1-based absolute columns and rows. Label lines and
// columns are 1-based; TextLeft + column is the screen column of a label
// column and TextTop + line the screen row of a label line. CellAttrs elements
// are numbered 1..980 as CellIndex gives them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "printing/labelprint.h"
#include "toolkit/entry.h"

enum class LabelEditArea : uint8_t { Form, Text };

// ---- The screen's state, kept for the whole run ----
extern EntryScreen LabelForm;        // fields 0-7: the eight label parameters
extern EntryScreen LabelTextScreen;  // field n - 1 edits label line n
extern LabelEditArea EditArea;
extern uint8_t LayoutHeight, LayoutWidth;  // what the text area was last laid out for
extern uint8_t TextLeft, TextTop;

// Runs the screen until the user leaves it with Esc, Ctrl-K D or Ctrl-K Q.
void DefineLabelScreen();

void BuildLabelForm();
// Lays out one field per label line; without keepText a narrower label than
// the last layout empties every line first.
void BuildLabelText(bool keepText);
// Lays the text area out again after the height or width changed on the form
// (attributes cleared) or after a load (nothing cleared).
void RelayoutLabelText(bool afterLoad);
// The form's post-edit hook: a re-layout after leaving the height or width.
void LabelFormHook(EntryScreen& screen);
// Alt-L: the list F4 prints from (path empty: none). With none chosen, the
// file picker (*.csv, *.txt; Esc keeps none) and whether the first line names
// the columns (Y or N); with one chosen, first the question whether to clear
// it or choose another.
extern LabelList ChosenLabelList;
void ChooseLabelList();
// Alt-P: the Print To window, which chooses what F4 prints to (the print
// setup of pages/pages.h) and saves it in print.conf when the user says so.
void ChoosePrintTo();
// Rows 23 and 24: the function keys, with the selected frame set's characters.
void DrawFKeyLegend();

// ---- The label text editor ----
// The entry key reader while the label text is edited: shows the attributes of
// the cell under the cursor on row 17, toggles attributes on the Alt keys,
// types frame characters on F5-F10 and the sequence marker on Alt-N, and keeps
// CellAttrs in step with Backspace, Del and typing in insert mode.
KeyCode LabelKeyRoutine();
// Forgets a pair or literal begun in an earlier edit: each edit starts afresh.
void LabelKeyRoutineStart();
// Row 17: the separator with the word of each attribute set in element k
// (k 0: no cell, the bare separator).
void ShowAttrStatus(int k);
// XORs bit into element k only (single), or into k and every element after it.
void ToggleAttr(uint8_t bit, int k, bool single);
// A place in the label text: 1-based label line and column.
struct LabelPlace {
  int line = 1, column = 1;
  bool operator==(const LabelPlace&) const = default;
};
// Places pasted text (code page 437, '\n' between lines) into the label lines
// from `from` on, as typing would in the current insert or overwrite mode, the
// attributes moving with their characters: a line break goes to the start of
// the next label line. What does not fit is left out and counted in leftOut:
// characters past the label's width or last line, and in insert mode those a
// full line has no room for (no character already there is pushed out).
// Returns where the cursor goes: after the last character placed.
LabelPlace PasteLabelText(std::string_view text, LabelPlace from, unsigned& leftOut);
// Row 17 shows, until the next key, how many characters a paste left out.
void NoteLeftOut(unsigned count);
// The Select Frame list; leaves the set under the bar in SelectedFrameSet.
void SelectFrame();
// A frame set's six characters, each after two blanks, and two blanks after them.
std::string FrameItemText(uint16_t item);
