// Terminal output as pure functions: the control strings a terminal is told,
// the rendition of each PC attribute byte, and the cell diff that brings the
// terminal from what it shows to what the video memory holds.
//
// Positions are 0-based (column 0-79, row 0-24). A terminal one row short of
// the screen (80 x 24) shows it with one row folded away (TermFoldedRow), and
// its rows are then the terminal's, not the screen's. TermState records what the
// terminal is known to be doing between flushes, so that each flush starts
// where the last one left off; -1 in a field means "not known", and the next
// output then uses a form that does not depend on it (an absolute move, a reset).
// The terminal backend fills TermCodes from terminfo; tests use TermCodesAnsi.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

enum class TermColours : uint8_t { Mono, Eight, Sixteen };

// What a PC attribute byte looks like on the terminal: flags plus colours in
// the terminal's own numbering (-1: none set, the terminal's default).
struct Rendition {
  uint8_t flags = 0;  // RenditionBold | RenditionReverse | RenditionUnderline
  int8_t foreground = -1, background = -1;
  bool operator==(const Rendition&) const = default;
};
constexpr uint8_t RenditionBold = 1, RenditionReverse = 2, RenditionUnderline = 4;

// 16 colours exactly; 8 colours with a bright foreground as bold; monochrome as
// the monochrome adapter shows it (reverse, bold, underline, normal).
Rendition RenditionOf(uint8_t attr, TermColours colours);

// The control strings of one terminal. An empty move string means the terminal
// has no such form (it is then never chosen); the absolute move always exists.
struct TermCodes {
  TermColours colours = TermColours::Sixteen;
  std::string reset, bold, reverse, underline;
  std::string foreground[16], background[16];  // by terminal colour number
  // The absolute move to a cell, built the first time a flush wants it (a
  // frame needs a few of the 2000): by `address` when set (the terminal
  // entry's own form), else in the ANSI form. See TermMoveTo. The kept moves
  // are plain bytes marked in `moveKept`, so the table costs no constructor
  // and no memory until used; by column, so a frame's moves to column 0 lie
  // together.
  std::string (*address)(int column, int row) = nullptr;
  mutable uint64_t moveKept[(ScreenCols * ScreenRows + 63) / 64] = {};
  mutable std::string moveMade;  // TermMoveTo's answer
  std::string toColumn[ScreenCols], toRow[ScreenRows];
  std::string right[ScreenCols], left[ScreenCols];  // by n cells, n >= 1
  std::string up[ScreenRows], down[ScreenRows];
  std::string carriageReturn;
  std::string cursorHidden, cursorVisible, cursorUnderline, cursorBlock, cursorDefault;
  std::string clear;  // home and clear the whole terminal
  // Entering and leaving full-screen mode: the alternate screen and the keypad.
  std::string screenEnter, screenLeave, keypadOn, keypadOff;
  // Ask for Esc before Meta- and Alt-modified keys (xterm's modes 1036 and
  // 1039), with the terminal's own setting saved and put back.
  bool escapeAlt = true;
  // Ask for mouse reports: presses, releases and the wheel (mode 1000) in the
  // SGR form (mode 1006), switched off again on the way out.
  bool mouse = false;
  // The bytes of each code page 437 glyph (256 of them) on a terminal that is
  // not UTF-8 (platform/charset.h); null: UTF-8.
  const std::string* glyphs = nullptr;
  // Bracketed paste on and off (terminfo BE and BD, or xterm's mode 2004);
  // empty where the terminal has none.
  std::string pasteOn, pasteOff;
  // The kept moves themselves, last: the constructor writes the members
  // above, and the pages of this table are touched only as moves are kept.
  struct KeptMove {
    uint8_t size;
    char text[31];
  };
  mutable KeptMove moveTo[ScreenCols][ScreenRows];
};

// Whether a terminal reports the mouse: one of the xterm-compatible families
// (xterm, tmux and screen, rxvt, st, putty and the like) or an entry listing a
// mouse key (kmous). Never the Linux console, whose mouse belongs to gpm.
bool TermReportsMouse(std::string_view term, bool listsMouseKey);

// The ANSI forms xterm-compatible terminals understand, for what terminfo lacks.
// The absolute moves built so far are dropped, and `address` cleared.
void TermCodesAnsi(TermCodes& codes, TermColours colours);

// The absolute move to (column, row), built and kept on first use; the
// reference holds until the next call.
const std::string& TermMoveTo(const TermCodes& codes, int column, int row);

// Appends the decimal digits of a non-negative number (no printf at start-up).
void AppendDecimal(std::string& out, int value);

// Sent when the program takes the terminal (before its first frame) and when it
// gives it back (on every way out, also before a suspension). The restore
// string begins with TermReportsOffString, which stops mouse reports and
// bracketed paste, so the terminal sends nothing more once it has taken it;
// it clears the screen to the terminal's own colours before leaving the
// alternate screen, for a terminal (or multiplexer) that has none.
std::string TermEnterString(const TermCodes& codes);
std::string TermRestoreString(const TermCodes& codes);
std::string TermReportsOffString(const TermCodes& codes);

struct TermState {
  int column = -1, row = -1;  // the terminal's cursor; column -1 also while a wrap is pending
  int attr = -1;              // attribute byte whose rendition is in effect
  int shape = -1;             // cursor shown: CursorHidden, CursorUnderline or CursorBlock
};
constexpr int CursorHidden = 0, CursorUnderline = 1, CursorBlock = 2;

struct TermCursor {
  int column = 0, row = 0, shape = CursorHidden;
};

// Appends to out the bytes that make a terminal showing `shown` (in `state`)
// show `wanted` with the cursor as asked; every cell of the first `rows` rows
// is sent when `all`. Afterwards shown equals wanted and state is where the
// terminal stands. Cells go in row order, each move and rendition change in
// its cheapest form.
void TermDiff(const TermCodes& codes, Cell* shown, const Cell* wanted, bool all,
              TermCursor cursor, TermState& state, std::string& out, int rows = ScreenRows);

// The fewest bytes a row-order flush of the same change can send: the changed
// cells' glyphs, the cheapest move to each run of them (or the unchanged cells
// between written over, when they share the rendition in effect), the cheapest
// rendition change between consecutive changed cells, and the final cursor
// move and shape change. It counts rather than builds, so it shows what any
// flush that sends more than it is wasting.
size_t TermDiffBound(const TermCodes& codes, const Cell* shown, const Cell* wanted, bool all,
                     TermCursor cursor, const TermState& state, int rows = ScreenRows);

// The screen on a terminal of ScreenRows - 1 rows: the row folded away is the
// lowest that carries only frame (blanks and box-drawing characters) and not
// the cursor (cursorRow; -1 when it is hidden). Every screen's bottom border
// is such a row, so the rows above keep their places and no window that opens
// moves them. Where none qualifies, the bottom row goes, or the top one when
// the cursor stands on the bottom row.
int TermFoldedRow(const Cell* screen, int cursorRow);
// The terminal's rows: the screen without the folded row.
void TermFoldRows(const Cell* screen, int folded, Cell* rows);
// The terminal row showing a screen row (the folded row itself: the row
// showing the one after it, or the last), and the screen row a terminal row
// shows. A fold of -1 is none: rows stay as they are.
int TermRowOnTerminal(int row, int folded);
int TermRowOnScreen(int terminalRow, int folded);
