// Terminal output: the cell diff byte for byte on small cases (moves, the
// written-over gap, the pending wrap, renditions, cursor shape), the enter and
// restore strings, and screen pairs replayed into a real terminal emulator
// (tmux) and read back with their colours, within the bound on bytes.
#include "platform/termout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

using Screen = std::array<Cell, ScreenRows * ScreenCols>;

// Builds a screen whose every cell holds the same character and attribute; the character defaults
// to a blank, so Filled(0x07) is a plain blank screen.
Screen Filled(uint8_t attr, uint8_t ch = ' ') {
  Screen screen;
  screen.fill(Cell{ch, attr});
  return screen;
}

// Each byte of text becomes one cell with the given attribute, starting at column on row. The
// index is row * ScreenCols + column, so text running past the last column continues into the next
// row's cells.
void Put(Screen& screen, int column, int row, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    screen[row * ScreenCols + column + int(i)] = Cell{uint8_t(text[i]), attr};
}

// Changes only the attributes of width cells and keeps their characters. The menu highlight and
// the window shadow are drawn this way over text already put down.
void Paint(Screen& screen, int column, int row, int width, uint8_t attr) {
  for (int c = column; c < column + width; ++c) screen[row * ScreenCols + c].attr = attr;
}

// Escapes shown readably in failure messages: ESC as \e, other controls as ^X.
std::string Visible(const std::string& bytes) {
  std::string text;
  for (char c : bytes) {
    // Any byte below 0x20 prints as a caret and that byte plus '@', so 0x08 shows as ^H and a
    // carriage return as ^M. Bytes from 0x80 up pass through unchanged.
    if (c == '\033')
      text += "\\e";
    else if (uint8_t(c) < 0x20)
      text += std::string("^") + char(c + '@');
    else
      text += c;
  }
  return text;
}

// Every call refills one static TermCodes for the colours asked for. A reference kept from an
// earlier call therefore follows the latest refill, and the replay test's edits to it apply until
// the next call.
TermCodes& Codes(TermColours colours) {
  static TermCodes codes;
  TermCodesAnsi(codes, colours);
  return codes;
}

// ---- The diff byte for byte ----

struct DiffCase {
  const char* name;
  TermColours colours;
  TermState state;  // where the terminal stands before
  // Applied only to the wanted screen; whatever it puts there is what the diff must send.
  std::function<void(Screen&)> change;
  // The cursor wanted after the diff; left empty, it stays hidden.
  TermCursor cursor;
  std::string expected;
  std::function<void(Screen&)> both = nullptr;  // on the screen before and after
};

TEST(TermDiff, SendsTheCheapestBytesForEachChange) {
  const TermState home07{.column = 0, .row = 0, .attr = 0x07, .shape = CursorHidden};
  // Worked costs: a one-cell gap of unchanged 0x07 is cheaper written over (one byte) than skipped
  // with ESC [ C (three bytes). When the gap is painted 0x70, writing it would need two rendition
  // changes, so the cursor steps over it instead. A cell 40 columns on becomes ESC [ 40 C.
  const DiffCase cases[] = {
      {"nothing changed", TermColours::Sixteen, home07, [](Screen&) {}, {}, ""},
      {"a cell where the cursor stands", TermColours::Sixteen, home07,
       [](Screen& s) { Put(s, 0, 0, "x", 0x07); }, {}, "x"},
      {"one unchanged cell between is written over", TermColours::Sixteen, home07,
       [](Screen& s) { Put(s, 0, 0, "x", 0x07), Put(s, 2, 0, "y", 0x07); }, {}, "x y"},
      {"an unchanged cell in another colour is moved over", TermColours::Sixteen, home07,
       [](Screen& s) { Put(s, 0, 0, "x", 0x07), Put(s, 2, 0, "y", 0x07); }, {}, "x\033[Cy",
       [](Screen& s) { Paint(s, 1, 0, 1, 0x70); }},
      {"a far cell on the row", TermColours::Sixteen, home07,
       [](Screen& s) { Put(s, 40, 0, "x", 0x07); }, {}, "\033[40Cx"},
      {"the next row's first cell", TermColours::Sixteen,
       {.column = 10, .row = 3, .attr = 0x07, .shape = CursorHidden},
       [](Screen& s) { Put(s, 0, 4, "x", 0x07); }, {}, "\033[B\rx"},
      {"past the last column the position is not trusted", TermColours::Sixteen, home07,
       [](Screen& s) { Put(s, 79, 0, "x", 0x07), Put(s, 0, 1, "y", 0x07); }, {},
       "\033[79Cx\033[2;1Hy"},
      {"not knowing the cursor moves absolutely", TermColours::Sixteen,
       {.attr = 0x07, .shape = CursorHidden}, [](Screen& s) { Put(s, 5, 2, "x", 0x07); }, {},
       "\033[3;6Hx"},
      {"only the foreground that differs", TermColours::Sixteen, home07,
       [](Screen& s) { Put(s, 0, 0, "x", 0x0F); }, {}, "\033[97mx"},
      {"not knowing the rendition resets it", TermColours::Sixteen,
       {.column = 0, .row = 0, .shape = CursorHidden},
       [](Screen& s) { Put(s, 0, 0, "x", 0x1E); }, {}, "\033[0m\033[93m\033[44mx"},
      {"eight colours: bright is bold, and leaving bold resets", TermColours::Eight, home07,
       [](Screen& s) { Put(s, 0, 0, "x", 0x0F), Put(s, 1, 0, "y", 0x07); }, {},
       "\033[1mx\033[0m\033[37m\033[40my"},
      {"monochrome: reverse on, then a reset for normal", TermColours::Mono, home07,
       [](Screen& s) { Put(s, 0, 0, "x", 0x70), Put(s, 1, 0, "y", 0x07); }, {},
       "\033[7mx\033[0my"},
      {"monochrome: attributes that look the same change nothing", TermColours::Mono, home07,
       [](Screen& s) { Put(s, 0, 0, "x", 0x02); }, {}, "x"},
      {"the cursor shown at its place, underline", TermColours::Sixteen, home07,
       [](Screen&) {}, {5, 3, CursorUnderline}, "\033[4;6H\033[4 q\033[?25h"},
      {"the cursor one cell back after a typed character", TermColours::Sixteen,
       {.column = 5, .row = 0, .attr = 0x07, .shape = CursorUnderline},
       [](Screen& s) { Put(s, 5, 0, "x", 0x07); }, {5, 0, CursorUnderline}, "x\b"},
      {"block from underline keeps it visible", TermColours::Sixteen,
       {.column = 5, .row = 0, .attr = 0x07, .shape = CursorUnderline}, [](Screen&) {},
       {5, 0, CursorBlock}, "\033[2 q"},
      {"hidden cursor is not moved", TermColours::Sixteen,
       {.column = 5, .row = 0, .attr = 0x07, .shape = CursorUnderline}, [](Screen&) {},
       {9, 9, CursorHidden}, "\033[?25l"},
  };
  for (const DiffCase& test : cases) {
    // The shown screen starts blank in 0x07, matching the attribute in home07. `both` then marks
    // cells that are the same before and after.
    Screen shown = Filled(0x07);
    if (test.both) test.both(shown);
    Screen wanted = shown;
    test.change(wanted);
    TermState state = test.state;
    std::string out;
    const TermCodes& codes = Codes(test.colours);
    // The bound is taken first, on the screens and state as they stand. TermDiff then brings shown
    // up to wanted, which the next checks confirm, and its output length must equal that bound
    // exactly.
    size_t bound = TermDiffBound(codes, shown.data(), wanted.data(), false, test.cursor, state);
    TermDiff(codes, shown.data(), wanted.data(), false, test.cursor, state, out);
    EXPECT_EQ(Visible(out), Visible(test.expected)) << test.name;
    EXPECT_TRUE(shown == wanted) << test.name;
    EXPECT_EQ(out.size(), bound) << test.name;
  }
}

// Colour attributes keep the foreground in the low nibble and the background in the high one, with
// the colour bits reordered: 0x1F gives foreground 15 on background 4, and 0x4E gives 11 on 1.
// Eight colours turn a bright foreground into bold and drop background brightness, so 0x9C gives
// bold 1 on 4. Mono has no colours (-1) and uses reverse, bold and underline instead.
TEST(TermDiff, RenditionsFollowTheAdapter) {
  struct Case {
    uint8_t attr;
    TermColours colours;
    Rendition expected;
  };
  const Case cases[] = {
      {0x1F, TermColours::Sixteen, {0, 15, 4}},
      {0x4E, TermColours::Sixteen, {0, 11, 1}},
      {0x9C, TermColours::Sixteen, {0, 9, 12}},
      {0x1F, TermColours::Eight, {RenditionBold, 7, 4}},
      {0x9C, TermColours::Eight, {RenditionBold, 1, 4}},
      {0x07, TermColours::Mono, {0, -1, -1}},
      {0x70, TermColours::Mono, {RenditionReverse, -1, -1}},
      {0x0F, TermColours::Mono, {RenditionBold, -1, -1}},
      {0x01, TermColours::Mono, {RenditionUnderline, -1, -1}},
      {0x09, TermColours::Mono, {RenditionBold | RenditionUnderline, -1, -1}},
  };
  for (const Case& test : cases) {
    Rendition got = RenditionOf(test.attr, test.colours);
    EXPECT_TRUE(got == test.expected)
        << "attr " << int(test.attr) << " mode " << int(test.colours) << ": flags "
        << int(got.flags) << " fg " << int(got.foreground) << " bg " << int(got.background);
  }
}

// ---- A terminal one row short: the screen with a row folded away ----

// A framed screen as the program draws them: borders on rows 0 and 24,
// separators on rows 4 and 22, a title, entries and a status line.
Screen Framed() {
  // Rows 0, 4, 22 and 24 are full-width rules and every row has a bar in its first and last
  // column, so rows such as 17 hold nothing but frame. Rows 2 and 23 carry text, as does every
  // even row from 10 to 16.
  Screen s = Filled(0x17);
  for (int r = 0; r < ScreenRows; ++r) {
    Put(s, 0, r, "\xB3", 0x17);
    Put(s, 79, r, "\xB3", 0x17);
  }
  auto border = [&](int row, char left, char right) {
    Put(s, 0, row, left + std::string(78, '\xCD') + right, 0x17);
  };
  border(0, '\xD5', '\xB8');
  border(4, '\xC6', '\xB5');
  border(22, '\xC6', '\xB5');
  border(24, '\xD4', '\xBE');
  Put(s, 10, 2, "Title", 0x1B);
  for (int row = 10; row <= 16; row += 2) Put(s, 30, row, "Entry", 0x17);
  Put(s, 17, 23, "Status", 0x1B);
  return s;
}

// TermFoldedRow picks the row a 24-row terminal drops. The cases show a search upward from the
// bottom for the first row of frame alone, never the cursor's row. With "help" on rows 18 to 24,
// row 23 has the status, so row 17 is the first frame-only row and the answer is 17. With no such
// row, the bottom row goes, or the top one when the cursor holds the bottom.
TEST(TermFold, TheLowestRowOfFrameAloneIsFoldedAway) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> change;
    int cursorRow;  // -1: hidden
    int expected;
  };
  auto allText = [](Screen& s) {
    for (int r = 0; r < ScreenRows; ++r) Put(s, 1, r, "text", 0x17);
  };
  const Case cases[] = {
      {"the bottom border", [](Screen&) {}, -1, 24},
      {"never the cursor's row", [](Screen&) {}, 24, 22},
      {"text on the bottom row", [](Screen& s) { Put(s, 2, 24, "Walk south", 0x30); }, -1, 22},
      {"a window over the bottom rows", [](Screen& s) { for (int r = 18; r < 25; ++r) Put(s, 20, r, "help", 0x70); }, -1, 17},
      {"blanks of every kind and all box-drawing characters are frame",
       [](Screen& s) {
         // Two more blank bytes beside the spaces, then every byte from 0xB3 through 0xDA. The
         // next case puts 0xB0 alone and expects it not to count as frame.
         std::string frame{'\0', '\xFF'};
         for (int ch = 0xB3; ch <= 0xDA; ++ch) frame += char(ch);
         Put(s, 2, 24, frame, 0x70);
       },
       -1, 24},
      {"a shaded cell is more than frame", [](Screen& s) { Put(s, 2, 24, "\xB0", 0x17); }, -1, 22},
      {"no row of frame alone: the bottom row goes", allText, -1, 24},
      {"or the top one when the cursor stands on the bottom row", allText, 24, 0},
  };
  for (const Case& test : cases) {
    Screen screen = Framed();
    test.change(screen);
    EXPECT_EQ(TermFoldedRow(screen.data(), test.cursorRow), test.expected) << test.name;
  }
}

TEST(TermFold, EveryOtherRowHasItsTerminalRowAndBack) {
  for (int folded : {-1, 0, 12, 24}) {
    // Twenty-five rows when nothing is folded, twenty-four otherwise.
    int rows = folded < 0 ? ScreenRows : ScreenRows - 1;
    std::vector<int> onScreen, expected;
    // With the fold at 12, terminal rows 0 to 11 map to screen rows 0 to 11 and terminal 12 to 23
    // map to screen 13 to 24. With no fold the mapping is the identity on all 25 rows.
    for (int row = 0; row < rows; ++row) onScreen.push_back(TermRowOnScreen(row, folded));
    for (int row = 0; row < ScreenRows; ++row)
      if (row != folded) expected.push_back(row);
    EXPECT_EQ(onScreen, expected) << "fold " << folded;
    for (int row : expected) EXPECT_EQ(TermRowOnScreen(TermRowOnTerminal(row, folded), folded), row) << "fold " << folded;
    // A hidden cursor on the folded row still stands on the terminal.
    if (folded >= 0) {
      // Mapping the folded row itself must still give a row the 24-row terminal has, so a cursor
      // there has somewhere to stand.
      EXPECT_LT(TermRowOnTerminal(folded, folded), ScreenRows - 1) << "fold " << folded;
    }
  }
}

// The folded rows go out as the terminal's: a change below the fold moves up a
// row, one on the folded row sends nothing, and a whole frame stays in 24 rows.
TEST(TermFold, TheDiffDrawsTheTerminalsRows) {
  const TermCodes& codes = Codes(TermColours::Sixteen);
  Screen screen = Framed(), before, after;
  constexpr int Fold = 12, Rows = ScreenRows - 1;
  // Takes the 24 screen rows other than the fold into the first 24 rows of `before`. The loop
  // checks each terminal row against the screen row it stands for.
  TermFoldRows(screen.data(), Fold, before.data());
  for (int row = 0; row < Rows; ++row)
    EXPECT_TRUE(std::equal(&before[row * ScreenCols], &before[(row + 1) * ScreenCols],
                           &screen[TermRowOnScreen(row, Fold) * ScreenCols]))
        << "terminal row " << row;

  Put(screen, 5, 20, "x", 0x17);
  Put(screen, 5, Fold, "y", 0x17);
  TermFoldRows(screen.data(), Fold, after.data());
  Screen shown = before;
  // With the attribute known as 0x17, the new cells need no rendition change. The position is
  // unknown, so the move is absolute.
  TermState state{.attr = 0x17, .shape = CursorHidden};
  std::string out;
  // The last argument limits the diff to 24 rows. Screen row 20 is terminal row 19, sent 1-based
  // as ESC [ 20 ; 6 H. The change on the folded row 12 sends nothing.
  TermDiff(codes, shown.data(), after.data(), false, {}, state, out, Rows);
  EXPECT_EQ(Visible(out), Visible("\033[20;6Hx"));

  const TermCursor cursor{5, TermRowOnTerminal(20, Fold), CursorUnderline};
  // A default state knows neither position nor rendition, so this second diff has to address and
  // colour everything it draws.
  TermState fresh{};
  size_t bound = TermDiffBound(codes, shown.data(), after.data(), true, cursor, fresh, Rows);
  out.clear();
  TermDiff(codes, shown.data(), after.data(), true, cursor, fresh, out, Rows);
  // No row-25 address may appear: all output stays within the terminal's 24 rows.
  EXPECT_EQ(out.find("\033[25;"), std::string::npos) << Visible(out);
  // The last bytes place the cursor on terminal row 19 (sent as 20), column 6, set the underline
  // shape and show it.
  EXPECT_TRUE(out.ends_with("\033[20;6H\033[4 q\033[?25h")) << Visible(out.substr(out.size() - 40));
  EXPECT_EQ(out.size(), bound);
}

// Bracketed paste goes on last and off first, with the mouse, before anything
// else of the way out: the restore string begins with the reports-off part.
TEST(TermModes, PasteAndMouseReportsStopFirstOnTheWayOut) {
  TermCodes codes;
  TermCodesAnsi(codes, TermColours::Sixteen);
  codes.mouse = true;
  codes.pasteOn = "\033[?2004h";
  codes.pasteOff = "\033[?2004l";
  EXPECT_TRUE(TermEnterString(codes).ends_with("\033[?1000h\033[?1006h\033[?2004h"));
  // The two mouse modes go off in the reverse of the order they went on, 1006 before 1000.
  EXPECT_EQ(TermReportsOffString(codes), "\033[?1006l\033[?1000l\033[?2004l");
  EXPECT_TRUE(TermRestoreString(codes).starts_with(TermReportsOffString(codes)));
}

TEST(TermModes, AltSendsEscWithTheTerminalsOwnSettingSavedAndPutBack) {
  TermCodes codes;
  TermCodesAnsi(codes, TermColours::Sixteen);
  // Private modes 1036 and 1039 are saved with s, then set with h, before the alternate screen and
  // the hidden cursor. The restore string gives them back with r as its very last step, after
  // leaving the alternate screen.
  EXPECT_EQ(Visible(TermEnterString(codes)),
            Visible("\033[?1036;1039s\033[?1036;1039h\033[?1049h\033[?25l"));
  EXPECT_EQ(Visible(TermRestoreString(codes)),
            Visible("\033[0m\033[H\033[2J\033[0 q\033[?25h\033[?1049l\033[?1036;1039r"));
  codes.escapeAlt = false;
  // With escapeAlt off, neither the save nor the put-back is sent, so the terminal's own setting
  // is never touched.
  EXPECT_EQ(TermEnterString(codes).find("1036"), std::string::npos);
  EXPECT_EQ(TermRestoreString(codes).find("1036"), std::string::npos);
}

// ---- Screen pairs replayed into tmux ----

struct ReadCell {
  std::string glyph;
  Rendition rendition;
};

// Reads `capture-pane -e` output: glyphs with the SGR state in effect.
std::vector<std::vector<ReadCell>> ParseCapture(const std::string& text) {
  std::vector<std::vector<ReadCell>> rows;
  // Declared outside the line loop, so a rendition still in effect at a line's end carries on to
  // the next line, just as on the terminal.
  Rendition current;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<ReadCell> row;
    for (size_t i = 0; i < line.size();) {
      if (line[i] == '\033' && i + 1 < line.size() && line[i + 1] == '[') {
        // Any ESC [ is read as a rendition sequence up to the next 'm'. If no 'm' follows, the
        // rest of the line is dropped.
        size_t end = line.find('m', i);
        if (end == std::string::npos) break;
        std::vector<int> params;
        std::stringstream numbers(line.substr(i + 2, end - i - 2));
        std::string number;
        while (std::getline(numbers, number, ';')) params.push_back(number.empty() ? 0 : std::stoi(number));
        // An empty sequence, ESC [ m, counts as a reset, the same as 0.
        if (params.empty()) params.push_back(0);
        for (size_t p = 0; p < params.size(); ++p) {
          int code = params[p];
          if (code == 0) current = Rendition{};
          else if (code == 1) current.flags |= RenditionBold;
          else if (code == 4) current.flags |= RenditionUnderline;
          else if (code == 7) current.flags |= RenditionReverse;
          else if (code == 22) current.flags &= ~RenditionBold;
          else if (code == 24) current.flags &= ~RenditionUnderline;
          else if (code == 27) current.flags &= ~RenditionReverse;
          else if (code >= 30 && code <= 37) current.foreground = int8_t(code - 30);
          else if (code >= 90 && code <= 97) current.foreground = int8_t(code - 90 + 8);
          else if (code == 39) current.foreground = -1;
          else if (code >= 40 && code <= 47) current.background = int8_t(code - 40);
          else if (code >= 100 && code <= 107) current.background = int8_t(code - 100 + 8);
          else if (code == 49) current.background = -1;
          else if ((code == 38 || code == 48) && p + 2 < params.size() && params[p + 1] == 5) {
            (code == 38 ? current.foreground : current.background) = int8_t(params[p + 2]);
            p += 2;
          }
        }
        i = end + 1;
        continue;
      }
      // The lead byte gives the length of a UTF-8 sequence: 4 from 0xF0, 3 from 0xE0, 2 from 0xC0,
      // otherwise 1. Each glyph thus fills one ReadCell and the vector index matches the column.
      size_t length = 1;
      auto lead = uint8_t(line[i]);
      if (lead >= 0xF0) length = 4;
      else if (lead >= 0xE0) length = 3;
      else if (lead >= 0xC0) length = 2;
      row.push_back(ReadCell{line.substr(i, length), current});
      i += length;
    }
    rows.push_back(row);
  }
  return rows;
}

std::string Shell(const std::string& command) {
  std::string output;
  // The command runs through the shell and only its standard output is kept. Its exit status is
  // discarded, and a failed popen yields "".
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  pclose(pipe);
  return output;
}

// Where the replayed bytes differ from the wanted screen, or "" when they agree.
std::string Mismatch(const std::vector<std::vector<ReadCell>>& rows, const Screen& wanted,
                     TermColours colours) {
  // Reports only the first differing cell in row order. Columns or rows the capture has beyond the
  // screen are not looked at.
  if (rows.size() < size_t(ScreenRows)) return "only " + std::to_string(rows.size()) + " rows";
  for (int r = 0; r < ScreenRows; ++r) {
    for (int c = 0; c < ScreenCols; ++c) {
      const Cell& cell = wanted[r * ScreenCols + c];
      std::string glyph;
      // Wanted characters are turned into the UTF-8 glyphs the terminal shows, and renditions come
      // from RenditionOf in the same colour mode. A capture therefore matches only if the emitted
      // renditions arrived intact.
      AppendCp437Glyph(glyph, cell.ch);
      Rendition rendition = RenditionOf(cell.attr, colours);
      bool present = size_t(c) < rows[r].size();
      if (!present || rows[r][c].glyph != glyph || !(rows[r][c].rendition == rendition)) {
        std::ostringstream where;
        where << "row " << r << " column " << c << ": wanted '" << glyph << "' fg "
              << int(rendition.foreground) << " bg " << int(rendition.background) << " flags "
              << int(rendition.flags);
        if (present)
          where << ", shown '" << rows[r][c].glyph << "' fg " << int(rows[r][c].rendition.foreground)
                << " bg " << int(rows[r][c].rendition.background) << " flags "
                << int(rows[r][c].rendition.flags);
        return where.str();
      }
    }
  }
  return "";
}

struct Pair {
  const char* name;
  std::function<void(Screen&)> before, after;
  TermCursor cursorBefore, cursorAfter;
};

void Desktop(Screen& s) {
  s = Filled(0x17, 0xB0);
  Put(s, 0, 0, std::string(80, ' '), 0x70);
  Put(s, 2, 0, "Kestrova", 0x74);
  Put(s, 0, 24, std::string(80, ' '), 0x70);
  Put(s, 1, 24, "F1 Help  Esc Back", 0x70);
}

void Menu(Screen& s, int highlight) {
  Desktop(s);
  const char* entries[] = {"Define label", "Print labels", "Printer setup", "Exit"};
  for (int i = 0; i < 4; ++i) {
    // Each entry is a space plus its name padded to 18 cells: "Printer setup" is 13 bytes and gets
    // 5 spaces, 19 cells in all. That is the width the highlight repaints, covering the 0x1E first
    // letter too.
    Put(s, 30, 10 + 2 * i, std::string(" ") + entries[i] + std::string(18 - std::string(entries[i]).size(), ' '), 0x1F);
    Put(s, 31, 10 + 2 * i, std::string(1, entries[i][0]), 0x1E);
  }
  Paint(s, 30, 10 + 2 * highlight, 19, 0x71);
}

// The box spans columns 19 to 60 on rows 10 to 12. Its shadow repaints columns 61 and 62 on rows
// 11 and 12, and columns 21 to 62 on row 13, in 0x08 while keeping the characters underneath.
void Window(Screen& s) {
  Desktop(s);
  Put(s, 19, 10, "\xC9" + std::string(40, '\xCD') + "\xBB", 0x70);
  Put(s, 19, 11, "\xBA Printing label #   1. Hit ESC to abort.\xBA", 0x70);
  Put(s, 19, 12, "\xC8" + std::string(40, '\xCD') + "\xBC", 0x70);
  Paint(s, 61, 11, 2, 0x08);
  Paint(s, 61, 12, 2, 0x08);
  Paint(s, 21, 13, 42, 0x08);
}

const Pair Pairs[] = {
    {"menu highlight moves down", [](Screen& s) { Menu(s, 0); }, [](Screen& s) { Menu(s, 1); },
     {}, {}},
    {"menu highlight jumps up", [](Screen& s) { Menu(s, 3); }, [](Screen& s) { Menu(s, 0); },
     {}, {}},
    {"a character typed in a field",
     [](Screen& s) { Desktop(s), Put(s, 10, 5, "Name: ab        ", 0x70); },
     [](Screen& s) { Desktop(s), Put(s, 10, 5, "Name: abc       ", 0x70); },
     {18, 5, CursorUnderline}, {19, 5, CursorUnderline}},
    {"a window opens", Desktop, Window, {}, {}},
    {"a window closes", Window, Desktop, {}, {}},
    {"the last column, the next row and the last cell",
     [](Screen& s) { s = Filled(0x07); },
     [](Screen& s) {
       s = Filled(0x07);
       // A cell in the last column followed at once by the next row's first cell exercises the
       // pending wrap. The bottom-right cell is written last of all.
       Put(s, 79, 3, "\x01", 0x4E), Put(s, 0, 4, "\x02", 0x4E), Put(s, 1, 4, "z", 0x07);
       Put(s, 79, 24, "\xDB", 0x0C);
     },
     {}, {2, 1, CursorBlock}},
    {"cells back and above, cursor far away",
     [](Screen& s) { s = Filled(0x1E, 'a'); },
     [](Screen& s) {
       s = Filled(0x1E, 'a');
       Put(s, 70, 2, "x", 0x1E), Put(s, 2, 3, "y", 0x9F), Put(s, 4, 3, "w", 0x1E);
       Put(s, 3, 20, "\x7F\x00\xE1", 0x2A);
     },
     {5, 5, CursorBlock}, {60, 1, CursorUnderline}},
};

class TermReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without tmux the test is skipped. GTEST_SKIP returns before socket is set, so TearDown finds
    // it empty and has nothing to clean up.
    if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    base = socket = "kestrova-termout-" + std::to_string(getpid());
    char pattern[] = "/tmp/kestrova-termout-XXXXXX";
    directory = mkdtemp(pattern);
  }
  void TearDown() override {
    if (socket.empty()) return;
    Shell("tmux -L " + socket + " kill-server 2>/dev/null");
    Shell("rm -rf '" + directory + "'");
  }

  // Plays the bytes into a fresh 80 x 25 pane and reads it back when it shows
  // the wanted screen or after 10 s. Returns the mismatch or "".
  std::string Replay(const std::string& bytes, const Screen& wanted, TermColours colours,
                     TermCursor cursor) {
    std::string file = directory + "/bytes";
    // The bytes go through a file so the pane can cat them exactly. Raw mode with -opost stops
    // line feeds from being turned into CR LF, and sleep keeps the pane alive to be read.
    std::ofstream(file, std::ios::binary) << bytes;
    // A server of its own for each replay: a server just killed may still hold its socket.
    Shell("tmux -L " + socket + " kill-server 2>/dev/null");
    socket = base + "-" + std::to_string(++replays);
    std::string tmux = "tmux -L " + socket + " ";
    Shell(tmux + "-f /dev/null new-session -d -x 80 -y 25 \"stty raw -echo -opost; cat '" + file +
        "'; sleep 100\" && " + tmux + "set-option status off >/dev/null");
    std::string mismatch;
    // Up to 200 polls 50 ms apart, about 10 s, stopping as soon as the capture matches.
    for (int attempt = 0; attempt < 200; ++attempt) {
      mismatch = Mismatch(ParseCapture(Shell(tmux + "capture-pane -p -e -N 2>/dev/null")), wanted, colours);
      if (mismatch.empty()) break;
      usleep(50000);
    }
    if (!mismatch.empty()) return mismatch;
    std::string where = Shell(tmux + "display -p '#{cursor_flag} #{cursor_x} #{cursor_y}'");
    std::string expected = cursor.shape == CursorHidden
                               ? "0"
                               : "1 " + std::to_string(cursor.column) + " " + std::to_string(cursor.row);
    // A hidden cursor's position means nothing, so only the visibility flag is compared.
    if (cursor.shape == CursorHidden) where = where.substr(0, 1);
    while (!where.empty() && where.back() == '\n') where.pop_back();
    return where == expected ? "" : "cursor: shown " + where + ", wanted " + expected;
  }

  std::string base, socket, directory;
  int replays = 0;
};

TEST_F(TermReplay, ScreenPairsComeOutRightOnARealTerminalWithinTheBound) {
  for (TermColours colours : {TermColours::Sixteen, TermColours::Eight, TermColours::Mono}) {
    TermCodes& codes = Codes(colours);
    // As xterm's terminal entry has it: one cell down is a line feed.
    for (int n = 1; n <= 3; ++n) codes.down[n] = std::string(size_t(n), '\n');
    for (const Pair& pair : Pairs) {
      SCOPED_TRACE(std::string(pair.name) + ", colours " + std::to_string(int(colours)));
      // Both screens are built from scratch; shown is zeroed, so the first diff, with the flag
      // true, draws the whole before screen from nothing.
      Screen before, after, shown{};
      pair.before(before);
      pair.after(after);
      TermState state;
      std::string bytes;
      TermDiff(codes, shown.data(), before.data(), true, pair.cursorBefore, state, bytes);
      // Marks where the measured change begins. The replay still plays both parts, so the pane
      // ends showing the after screen.
      size_t start = bytes.size();
      size_t bound = TermDiffBound(codes, shown.data(), after.data(), false, pair.cursorAfter, state);
      TermDiff(codes, shown.data(), after.data(), false, pair.cursorAfter, state, bytes);
      size_t sent = bytes.size() - start;
      EXPECT_GE(sent, bound);
      // The bytes sent must be at least the bound and at most 20% over it: a bound of 100 allows
      // 100 to 120.
      EXPECT_LE(double(sent), 1.2 * double(bound));
      // ASSERT stops at the first pair the terminal shows wrongly, keeping later failures from
      // piling up on it.
      ASSERT_EQ(Replay(bytes, after, colours, pair.cursorAfter), "");
    }
  }
}

}  // namespace
