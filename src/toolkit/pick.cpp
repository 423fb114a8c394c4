// Pick lists: layout, the bar-row adjustment, drawing and the command loop.
//
// Working values of one list: S the selected item, R the bar's window row
// (1..H), T the first visible row of every column. K columns of P rows each,
// H of them visible in a window Wi cells wide inside; "wrap" is on when every
// row fits (H = P), and then the movement keys run round the ends.
#include "toolkit/pick.h"

#include <algorithm>

#include "toolkit/commands.h"
#include "toolkit/keys.h"
#include "toolkit/scoped.h"

uint8_t PickColumns = 1;
bool PickAltColour = false;
uint8_t LastPickCommand = 0;
ReadKeyProc PickReadKeyHook = KeyWait;

void PickStartup() {
  PickColumns = 1;
  PickAltColour = false;
  LastPickCommand = 0;
  PickReadKeyHook = KeyWait;
}

namespace {

constexpr uint8_t UpArrow = 0x18, DownArrow = 0x19;

struct PickLayout {
  int count = 0;    // N
  int columns = 1;  // K
  int columnWidth = 0;
  int rows = 0;     // P, rows per column
  int visible = 0;  // H
  int innerWidth = 0, innerHeight = 0;
  bool wrap = false;
  int indicatorWidth = 0;  // 0: no indicator
};

// False when nothing can be shown.
bool ComputeLayout(PickLayout& layout, int count, int innerWidth, int innerHeight, bool framed,
                   bool haveText) {
  if (!haveText || count <= 0 || innerWidth <= 0 || innerHeight <= 0) return false;
  // A column count of 0 would divide by zero; it means one column.
  int columns = std::max<int>(PickColumns, 1);
  layout.count = count;
  layout.columns = columns;
  layout.innerWidth = innerWidth;
  layout.innerHeight = innerHeight;
  layout.columnWidth = innerWidth / columns;
  layout.rows = std::min((count + columns - 1) / columns, count);
  layout.visible = std::min(innerHeight, layout.rows);
  layout.wrap = layout.visible == layout.rows;
  bool indicator = framed && layout.rows > layout.visible && innerWidth > 5;
  layout.indicatorWidth = !indicator ? 0 : innerWidth > 14 ? 14 : 5;
  return layout.visible > 0;
}

struct PickRun {
  const PickItemText& itemText;
  PickLayout layout;
  PickColours colours;
  uint8_t itemAttr;   // the window attribute
  uint8_t frameAttr;
  uint8_t frameLine;  // the frame's horizontal character
  int S = 1, R = 1, T = 1;
};

void DrawItem(const PickRun& run, int item, int row, int column, bool bar) {
  const PickLayout& layout = run.layout;
  std::string text;
  if (item >= 1 && item <= layout.count) text = run.itemText(uint16_t(item));
  text.resize(size_t(layout.columnWidth), ' ');
  uint8_t attr = bar ? run.colours.bar : run.itemAttr;
  if (PickAltColour) {
    attr = bar ? run.colours.altBar : run.colours.altItem;
    PickAltColour = false;
  }
  PutStringInWindow(text, row, column, attr);
}

int ItemColumn(const PickRun& run, int item) {
  return run.layout.columnWidth * ((item - 1) / run.layout.rows) + 1;
}

void AdjustBarRow(PickRun& run) {
  const PickLayout& layout = run.layout;
  int r = (run.S - 1) % layout.rows + 1;
  run.R = std::min({run.R, r, layout.visible});
  // Never leave empty rows below the columns' last row while rows above are hidden.
  if (layout.visible > layout.rows - r) run.R = std::max(run.R, layout.visible - (layout.rows - r));
  run.R = std::max(run.R, 1);
  run.T = r - run.R + 1;
}

void DrawPage(const PickRun& run) {
  const PickLayout& layout = run.layout;
  for (int c = 0; c < layout.columns; ++c)
    for (int j = 1; j <= layout.visible; ++j)
      DrawItem(run, c * layout.rows + run.T + j - 1, j, c * layout.columnWidth + 1, false);
}

void DrawIndicator(const PickRun& run) {
  const PickLayout& layout = run.layout;
  std::string text = " || for more ";
  text[1] = run.T > 1 ? char(UpArrow) : ' ';
  text[2] = run.T + layout.visible <= layout.rows ? char(DownArrow) : ' ';
  if (layout.indicatorWidth == 5) text.resize(4);
  PutStringInWindow(text, layout.innerHeight + 1, layout.innerWidth - layout.indicatorWidth,
                    run.frameAttr);
}

void ClearIndicator(const PickRun& run) {
  const PickLayout& layout = run.layout;
  PutStringInWindow(std::string(size_t(layout.indicatorWidth), char(run.frameLine)),
                    layout.innerHeight + 1, layout.innerWidth - layout.indicatorWidth,
                    run.frameAttr);
}

// Applies one command to S and R; true when it ends the list.
bool ApplyCommand(PickRun& run, uint8_t command) {
  const PickLayout& layout = run.layout;
  const int N = layout.count, P = layout.rows, H = layout.visible, K = layout.columns;
  int& S = run.S;
  int& R = run.R;
  int v = (S - 1) % P + 1;
  auto wrapBack = [&] {
    S = S == 1 ? N : S - 1;
    R = H;
  };
  auto wrapOn = [&] {
    S = S == N ? 1 : S + 1;
    R = 1;
  };
  switch (PickCommand(command)) {
    case PickCommand::PickUp:
      if (v != 1) {
        --S;
        --R;
      } else if (layout.wrap) {
        wrapBack();
      }
      break;
    case PickCommand::PickDown:
      if (v != P && S < N) {
        ++S;
        ++R;
      } else if (layout.wrap) {
        wrapOn();
      } else if (S == N) {
        // The bar stays on the last item while the other columns' rows scroll in.
        --R;
      }
      break;
    case PickCommand::PickPageUp: {
      int m = std::min(v - 1, H);
      if (m > 0) {
        S -= m;
        R = R <= m ? 1 : R - m;
      } else if (layout.wrap) {
        wrapBack();
      }
      break;
    }
    case PickCommand::PickPageDown: {
      int m = std::min(P - v, H);
      if (m > 0) {
        if (S + m > N) {
          S = N;
          R = 1;
        } else {
          S += m;
          R += m;
        }
      } else if (layout.wrap) {
        wrapOn();
      }
      break;
    }
    case PickCommand::PickLeft:
      if (S > P) {
        S -= P;
      } else if (S > 1) {
        S += (K - 1) * P - 1;
        --R;
      } else if (layout.wrap) {
        S = K * P;
      }
      while (S > N) S -= P;
      break;
    case PickCommand::PickRight:
      if (S + P <= N) {
        S += P;
      } else if (v != P) {
        S = v + 1;
        ++R;
      } else if (layout.wrap) {
        S = 1;
      }
      break;
    case PickCommand::PickFirst:
      S = 1;
      break;
    case PickCommand::PickLast:
      S = N;
      R = 1;
      break;
    case PickCommand::PickQuit:
    case PickCommand::PickSelect:
    case PickCommand::PickUser14:
    case PickCommand::PickUser15:
    case PickCommand::PickUser16:
    case PickCommand::PickUser17:
      return true;
    default:
      break;
  }
  return false;
}

// A click on an item moves the bar there, a click on the item under the bar
// chooses it (so does a double click); the wheel moves the bar a row. The
// text window is the list's inside. True when the click ends the list.
bool ApplyMouse(PickRun& run) {
  if (int turn = MouseWheel(Key::Mouse))
    return ApplyCommand(run, CommandByte(turn < 0 ? PickCommand::PickUp : PickCommand::PickDown));
  if (!MouseClicked(Key::Mouse)) return false;
  const PickLayout& layout = run.layout;
  int row = MouseLast.row - TextWindow.top + 1;
  int column = MouseLast.column - TextWindow.left + 1;
  if (row < 1 || row > layout.visible || column < 1 || layout.columnWidth < 1 ||
      column > layout.columns * layout.columnWidth)
    return false;
  int item = (column - 1) / layout.columnWidth * layout.rows + run.T + row - 1;
  if (item > layout.count) return false;
  if (item == run.S) {
    LastPickCommand = CommandByte(PickCommand::PickSelect);
    return true;
  }
  run.S = item;
  run.R = row;
  return false;
}

void SelectionLoop(PickRun& run) {
  uint16_t cursorPosition, cursorLines;
  CursorSave(cursorPosition, cursorLines);
  CursorOff();
  {
    Scoped<bool> breakCheck(BreakCheck, false);
    int lastT = 0, lastS = 0, lastR = 0;
    for (;;) {
      AdjustBarRow(run);
      if (run.T != lastT) {
        DrawPage(run);
        if (run.layout.indicatorWidth) DrawIndicator(run);
      } else if (run.S != lastS || run.R != lastR) {
        DrawItem(run, lastS, lastR, ItemColumn(run, lastS), false);
      }
      lastT = run.T;
      lastS = run.S;
      lastR = run.R;
      int column = ItemColumn(run, run.S);
      DrawItem(run, run.S, run.R, column, true);
      CursorMove(column, run.R);
      KeyCode key = 0;
      LastPickCommand = ReadCommand(PickKeyTable, PickReadKeyHook, key);
      if (key == Key::Mouse ? ApplyMouse(run) : ApplyCommand(run, LastPickCommand)) break;
    }
    if (run.layout.indicatorWidth) ClearIndicator(run);
  }
  CursorRestore(cursorPosition, cursorLines);
}

int StartChoice(uint16_t choice, int count) { return choice == 0 || choice > count ? 1 : choice; }

}  // namespace

bool PickList(const PickItemText& itemText, uint16_t count, int left, int top, int right,
              int bottom, bool framed, const PickColours& colours, std::string_view header,
              uint16_t& choice) {
  Scoped<uint8_t> columns(PickColumns);
  Scoped<bool> altColour(PickAltColour);
  int d = framed ? -1 : 1;
  PickLayout layout;
  if (!ComputeLayout(layout, count, right - left + d, bottom - top + d, framed, bool(itemText)))
    return false;
  // The window shrinks to the rows the list needs; it never grows past bottom.
  int newBottom = top + layout.visible - d;
  WindowRec* window = nullptr;
  if (!WindowOpen(window, left, top, right, newBottom, framed, true, false, colours.items,
                  colours.frame, colours.header, header))
    return false;
  if (!WindowShow(window)) {
    WindowFree(window);
    return false;
  }
  int innerWidth = window->inner.right - window->inner.left + 1;
  int innerHeight = window->inner.bottom - window->inner.top + 1;
  if (!ComputeLayout(layout, count, innerWidth, innerHeight, window->framed, true)) {
    WindowHideTop();
    WindowFree(window);
    return false;
  }
  PickRun run{itemText, layout, colours, colours.items, colours.frame,
              window->frameChars[BoxHorizontal]};
  run.S = StartChoice(choice, count);
  run.R = run.S;
  SelectionLoop(run);
  choice = uint16_t(run.S);
  WindowHideTop();
  WindowFree(window);
  return true;
}

bool PickInWindow(WindowRec* window, const PickItemText& itemText, uint16_t count,
                  const PickColours& colours, uint16_t& choice, uint8_t& barRow) {
  Scoped<uint8_t> columns(PickColumns);
  Scoped<bool> altColour(PickAltColour);
  if (!window) return false;
  if (!window->active) WindowShow(window);
  if (!window->active) return false;
  int innerWidth = window->inner.right - window->inner.left + 1;
  int innerHeight = window->inner.bottom - window->inner.top + 1;
  PickLayout layout;
  if (!ComputeLayout(layout, count, innerWidth, innerHeight, window->framed, bool(itemText)))
    return false;
  PickRun run{itemText, layout, colours, window->windowAttr, window->frameAttr,
              window->frameChars[BoxHorizontal]};
  run.S = StartChoice(choice, count);
  run.R = barRow;
  SelectionLoop(run);
  choice = uint16_t(run.S);
  barRow = uint8_t(run.R);
  return true;
}
