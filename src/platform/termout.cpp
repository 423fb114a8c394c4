// Terminal output as pure functions. Every choice here is by byte count: of the
// forms the terminal offers for a move or a rendition change, the shortest wins.
// Cells go out in row order, so the result is predictable and a table test can
// hold it byte for byte.
#include "platform/termout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/cp437.h"

namespace {

constexpr int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A code's UTF-8 bytes (at most three), 1 KB for all of them: a start
// builds them in one page, without 256 strings on the heap.
struct Utf8Glyph {
  uint8_t size;
  char text[3];
};

std::string_view Glyph(const TermCodes& codes, uint8_t code) {
  if (codes.glyphs) return codes.glyphs[code];
  static const Utf8Glyph* table = [] {
    static Utf8Glyph glyphs[256];
    std::string bytes;
    for (int c = 0; c < 256; ++c) {
      bytes.clear();
      AppendCp437Glyph(bytes, uint8_t(c));
      glyphs[c].size = uint8_t(std::min<size_t>(bytes.size(), sizeof glyphs[c].text));
      std::memcpy(glyphs[c].text, bytes.data(), glyphs[c].size);
    }
    return glyphs;
  }();
  return {table[code].text, table[code].size};
}

// prefix, the number, suffix: the ANSI control strings of one parameter.
std::string Ansi(const char* prefix, int number, const char* suffix) {
  std::string out(prefix);
  AppendDecimal(out, number);
  return out += suffix;
}

size_t FlagsCost(const TermCodes& codes, uint8_t flags) {
  return (flags & RenditionBold ? codes.bold.size() : 0) +
         (flags & RenditionReverse ? codes.reverse.size() : 0) +
         (flags & RenditionUnderline ? codes.underline.size() : 0);
}

void AppendFlags(const TermCodes& codes, uint8_t flags, std::string& out) {
  if (flags & RenditionReverse) out += codes.reverse;
  if (flags & RenditionBold) out += codes.bold;
  if (flags & RenditionUnderline) out += codes.underline;
}

// The cheapest change from the rendition of `from` (-1: not known) to that of
// `to`: without a reset when only flags are added and colours change, else a
// reset and the whole rendition. Appends it when out is given; returns its size.
size_t ChangeAttr(const TermCodes& codes, int from, uint8_t to, std::string* out) {
  if (from == int(to)) return 0;
  Rendition want = RenditionOf(to, codes.colours);
  size_t fresh = codes.reset.size() + FlagsCost(codes, want.flags) +
                 (want.foreground >= 0 ? codes.foreground[want.foreground].size() : 0) +
                 (want.background >= 0 ? codes.background[want.background].size() : 0);
  bool incremental = false;
  size_t cost = fresh;
  Rendition have;
  if (from >= 0) {
    have = RenditionOf(uint8_t(from), codes.colours);
    if (have == want) return 0;
    bool keepsFlags = (have.flags & ~want.flags) == 0;
    bool keepsColours = (want.foreground >= 0 || have.foreground < 0) &&
                        (want.background >= 0 || have.background < 0);
    if (keepsFlags && keepsColours) {
      size_t step = FlagsCost(codes, uint8_t(want.flags & ~have.flags)) +
                    (want.foreground != have.foreground ? codes.foreground[want.foreground].size() : 0) +
                    (want.background != have.background ? codes.background[want.background].size() : 0);
      if (step <= fresh) {
        incremental = true;
        cost = step;
      }
    }
  }
  if (out == nullptr) return cost;
  if (incremental) {
    AppendFlags(codes, uint8_t(want.flags & ~have.flags), *out);
    if (want.foreground != have.foreground) *out += codes.foreground[want.foreground];
    if (want.background != have.background) *out += codes.background[want.background];
  } else {
    *out += codes.reset;
    AppendFlags(codes, want.flags, *out);
    if (want.foreground >= 0) *out += codes.foreground[want.foreground];
    if (want.background >= 0) *out += codes.background[want.background];
  }
  return cost;
}

// A cursor move as up to three control strings.
struct Move {
  size_t cost = SIZE_MAX;
  const std::string* parts[3] = {nullptr, nullptr, nullptr};
};

void Consider(Move& best, const std::string* a, const std::string* b = nullptr,
              const std::string* c = nullptr) {
  size_t cost = 0;
  for (const std::string* part : {a, b, c}) {
    if (part == nullptr) continue;
    if (part->empty()) return;  // the terminal has no such form
    cost += part->size();
  }
  if (cost < best.cost) best = Move{cost, {a, b, c}};
}

// Along a row from column `from` to `to`, after an optional vertical part.
void ConsiderAlongRow(Move& best, const TermCodes& codes, const std::string* vertical, int from,
                      int to) {
  if (from == to) {
    Consider(best, vertical);
    return;
  }
  if (to > from) Consider(best, vertical, &codes.right[to - from]);
  if (to < from) Consider(best, vertical, &codes.left[from - to]);
  Consider(best, vertical, &codes.toColumn[to]);
  if (to == 0)
    Consider(best, vertical, &codes.carriageReturn);
  else
    Consider(best, vertical, &codes.carriageReturn, &codes.right[to]);
}

// The cheapest move from the state's cursor to (column, row) by control strings.
Move CheapestMove(const TermCodes& codes, const TermState& state, int column, int row) {
  Move best;
  Consider(best, &TermMoveTo(codes, column, row));
  if (state.column < 0 || state.row < 0) return best;
  if (state.row == row) {
    ConsiderAlongRow(best, codes, nullptr, state.column, column);
  } else {
    const std::string* vertical =
        row < state.row ? &codes.up[state.row - row] : &codes.down[row - state.row];
    ConsiderAlongRow(best, codes, vertical, state.column, column);
    ConsiderAlongRow(best, codes, &codes.toRow[row], state.column, column);
  }
  return best;
}

// The bytes of writing over the unchanged cells from the cursor up to `column`
// on its row, which moves the cursor too; SIZE_MAX unless they are all in the
// rendition in effect.
size_t OverwriteCost(const TermCodes& codes, const Cell* shown, const TermState& state, int column,
                     int row) {
  if (state.row != row || state.column < 0 || state.column >= column || state.attr < 0)
    return SIZE_MAX;
  const Cell* line = shown + row * ScreenCols;
  Rendition current = RenditionOf(uint8_t(state.attr), codes.colours);
  size_t bytes = 0;
  for (int c = state.column; c < column; ++c) {
    if (!(RenditionOf(line[c].attr, codes.colours) == current)) return SIZE_MAX;
    bytes += Glyph(codes, line[c].ch).size();
  }
  return bytes;
}

// The cheapest move's cost; appended to out when given.
size_t MoveCursor(const TermCodes& codes, const Cell* shown, int column, int row, TermState& state,
                  std::string* out) {
  if (state.column == column && state.row == row) return 0;
  Move best = CheapestMove(codes, state, column, row);
  size_t overwrite = OverwriteCost(codes, shown, state, column, row);
  size_t cost = std::min(best.cost, overwrite);
  if (out != nullptr && overwrite < best.cost) {
    for (int c = state.column; c < column; ++c) *out += Glyph(codes, shown[row * ScreenCols + c].ch);
  } else if (out != nullptr) {
    for (const std::string* part : best.parts)
      if (part != nullptr) *out += *part;
  }
  state.column = column;
  state.row = row;
  return cost;
}

size_t ShapeCost(const TermCodes& codes, int from, int to, std::string* out) {
  if (from == to) return 0;
  std::string change;
  if (to == CursorHidden) {
    change = codes.cursorHidden;
  } else {
    change = to == CursorUnderline ? codes.cursorUnderline : codes.cursorBlock;
    if (from < 0 || from == CursorHidden) change += codes.cursorVisible;
  }
  if (out != nullptr) *out += change;
  return change.size();
}

// Where the cursor stands after a glyph in `column`: past the last column the
// terminal holds a pending wrap, which terminals resolve differently.
void AdvancePast(TermState& state, int column, int row) {
  if (column + 1 < ScreenCols) {
    state.column = column + 1;
    state.row = row;
  } else {
    state.column = state.row = -1;
  }
}

}  // namespace

Rendition RenditionOf(uint8_t attr, TermColours colours) {
  int foreground = attr & 0x0F, background = attr >> 4;
  Rendition r;
  switch (colours) {
    case TermColours::Mono: {
      bool reverse = (background & 7) == 7 || (foreground == 0 && background != 0);
      if (reverse) r.flags |= RenditionReverse;
      if (foreground & 8) r.flags |= RenditionBold;
      if (!reverse && (foreground & 7) == 1) r.flags |= RenditionUnderline;
      break;
    }
    case TermColours::Eight:
      if (foreground & 8) r.flags |= RenditionBold;
      r.foreground = int8_t(AnsiOfPc[foreground & 7]);
      r.background = int8_t(AnsiOfPc[background & 7]);
      break;
    case TermColours::Sixteen:
      r.foreground = int8_t(AnsiOfPc[foreground & 7] + (foreground & 8));
      r.background = int8_t(AnsiOfPc[background & 7] + (background & 8));
      break;
  }
  return r;
}

void AppendDecimal(std::string& out, int value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = char('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) out.push_back(digits[--count]);
}

const std::string& TermMoveTo(const TermCodes& codes, int column, int row) {
  int index = column * ScreenRows + row;
  uint64_t bit = uint64_t(1) << (index % 64);
  TermCodes::KeptMove& kept = codes.moveTo[column][row];
  std::string& move = codes.moveMade;
  if (codes.moveKept[index / 64] & bit) {
    // A move too long to keep (an entry's padding) is built each time.
    if (kept.size <= sizeof kept.text) return move.assign(kept.text, kept.size);
  }
  if (codes.address) {
    move = codes.address(column, row);
  } else {
    move = "\033[";
    AppendDecimal(move, row + 1);
    move.push_back(';');
    AppendDecimal(move, column + 1);
    move.push_back('H');
  }
  kept.size = uint8_t(std::min(move.size(), sizeof kept.text + 1));
  if (move.size() <= sizeof kept.text) std::memcpy(kept.text, move.data(), move.size());
  codes.moveKept[index / 64] |= bit;
  return move;
}

void TermCodesAnsi(TermCodes& codes, TermColours colours) {
  codes.colours = colours;
  codes.reset = "\033[0m";
  codes.bold = "\033[1m";
  codes.reverse = "\033[7m";
  codes.underline = "\033[4m";
  for (int n = 0; n < 16; ++n) {
    codes.foreground[n] = n < 8 ? Ansi("\033[3", n, "m") : Ansi("\033[9", n - 8, "m");
    codes.background[n] = n < 8 ? Ansi("\033[4", n, "m") : Ansi("\033[10", n - 8, "m");
  }
  codes.address = nullptr;
  for (uint64_t& kept : codes.moveKept) kept = 0;
  for (int c = 0; c < ScreenCols; ++c) {
    codes.toColumn[c] = Ansi("\033[", c + 1, "G");
    codes.right[c] = c == 1 ? "\033[C" : Ansi("\033[", c, "C");
    codes.left[c] = c <= 3 ? std::string(size_t(c), '\b') : Ansi("\033[", c, "D");
  }
  for (int r = 0; r < ScreenRows; ++r) {
    codes.toRow[r] = Ansi("\033[", r + 1, "d");
    codes.up[r] = r == 1 ? "\033[A" : Ansi("\033[", r, "A");
    codes.down[r] = r == 1 ? "\033[B" : Ansi("\033[", r, "B");
  }
  codes.carriageReturn = "\r";
  codes.cursorHidden = "\033[?25l";
  codes.cursorVisible = "\033[?25h";
  // DECSCUSR: 4 steady underline, 2 steady block, 0 the terminal's default.
  codes.cursorUnderline = "\033[4 q";
  codes.cursorBlock = "\033[2 q";
  codes.cursorDefault = "\033[0 q";
  codes.clear = "\033[H\033[2J";
  codes.screenEnter = "\033[?1049h";
  codes.screenLeave = "\033[?1049l";
  codes.keypadOn = codes.keypadOff = "";
  codes.escapeAlt = true;
}

namespace {
constexpr std::string_view MouseOn = "\033[?1000h\033[?1006h";
constexpr std::string_view MouseOff = "\033[?1006l\033[?1000l";
}  // namespace

bool TermReportsMouse(std::string_view term, bool listsMouseKey) {
  if (term.starts_with("linux") || term.starts_with("dumb")) return false;
  constexpr std::string_view families[] = {"xterm", "screen", "tmux", "rxvt", "st", "putty",
                                           "alacritty", "kitty", "foot", "konsole", "gnome",
                                           "vte", "wezterm", "iterm", "mintty", "contour"};
  for (std::string_view family : families)
    if (term.starts_with(family) && (term.size() == family.size() || term[family.size()] == '-'))
      return true;
  return listsMouseKey;
}

// XTSAVE (CSI ? Pm s) and XTRESTORE (CSI ? Pm r) keep the terminal's own
// setting of the two modes across the program, as the alternate screen keeps
// its screen. Terminals that do not know the modes ignore all three.
std::string TermEnterString(const TermCodes& codes) {
  std::string enter;
  if (codes.escapeAlt) enter += "\033[?1036;1039s\033[?1036;1039h";
  enter += codes.screenEnter + codes.keypadOn + codes.cursorHidden;
  if (codes.mouse) enter += MouseOn;
  enter += codes.pasteOn;
  return enter;
}

std::string TermReportsOffString(const TermCodes& codes) {
  return std::string(codes.mouse ? MouseOff : "") + codes.pasteOff;
}

std::string TermRestoreString(const TermCodes& codes) {
  // Mouse reports stop first, so none arrives at the shell.
  std::string restore = TermReportsOffString(codes);
  restore += codes.reset + codes.clear + codes.cursorDefault + codes.cursorVisible + codes.keypadOff +
             codes.screenLeave;
  if (codes.escapeAlt) restore += "\033[?1036;1039r";
  return restore;
}

void TermDiff(const TermCodes& codes, Cell* shown, const Cell* wanted, bool all,
              TermCursor cursor, TermState& state, std::string& out, int rows) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < ScreenCols; ++c) {
      int i = r * ScreenCols + c;
      if (!all && wanted[i] == shown[i]) continue;
      // Most cells of a run follow their neighbour in its rendition: no call.
      if (state.column != c || state.row != r) MoveCursor(codes, shown, c, r, state, &out);
      if (state.attr != wanted[i].attr) ChangeAttr(codes, state.attr, wanted[i].attr, &out);
      state.attr = wanted[i].attr;
      out += Glyph(codes, wanted[i].ch);
      shown[i] = wanted[i];
      AdvancePast(state, c, r);
    }
  }
  if (cursor.shape != CursorHidden) MoveCursor(codes, shown, cursor.column, cursor.row, state, &out);
  ShapeCost(codes, state.shape, cursor.shape, &out);
  state.shape = cursor.shape;
}

size_t TermDiffBound(const TermCodes& codes, const Cell* shown, const Cell* wanted, bool all,
                     TermCursor cursor, const TermState& start, int rows) {
  TermState state = start;
  size_t bytes = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < ScreenCols; ++c) {
      int i = r * ScreenCols + c;
      if (!all && wanted[i] == shown[i]) continue;
      // Cells before this one on its row are unchanged or already counted as
      // sent, so `shown` holds what a written-over gap would show.
      bytes += MoveCursor(codes, shown, c, r, state, nullptr);
      bytes += ChangeAttr(codes, state.attr, wanted[i].attr, nullptr);
      state.attr = wanted[i].attr;
      bytes += Glyph(codes, wanted[i].ch).size();
      AdvancePast(state, c, r);
    }
  }
  if (cursor.shape != CursorHidden) bytes += MoveCursor(codes, shown, cursor.column, cursor.row, state, nullptr);
  return bytes + ShapeCost(codes, state.shape, cursor.shape, nullptr);
}

namespace {
// Box-drawing characters (single, double and mixed lines) and the blanks.
bool IsFrame(uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF || (ch >= 0xB3 && ch <= 0xDA); }
}  // namespace

int TermFoldedRow(const Cell* screen, int cursorRow) {
  for (int r = ScreenRows - 1; r >= 0; --r) {
    if (r == cursorRow) continue;
    const Cell* line = screen + r * ScreenCols;
    if (std::all_of(line, line + ScreenCols, [](Cell cell) { return IsFrame(cell.ch); })) return r;
  }
  return cursorRow == ScreenRows - 1 ? 0 : ScreenRows - 1;
}

void TermFoldRows(const Cell* screen, int folded, Cell* rows) {
  std::copy(screen, screen + folded * ScreenCols, rows);
  std::copy(screen + (folded + 1) * ScreenCols, screen + ScreenRows * ScreenCols, rows + folded * ScreenCols);
}

int TermRowOnTerminal(int row, int folded) {
  if (folded < 0 || row < folded) return row;
  if (row > folded) return row - 1;
  return std::min(row, ScreenRows - 2);  // the folded row itself
}

int TermRowOnScreen(int terminalRow, int folded) {
  return folded < 0 || terminalRow < folded ? terminalRow : terminalRow + 1;
}
