// Terminal output per key: runs the terminal backend on a pseudo-terminal and
// reports, for typical screen updates, the writes and bytes each flush sends,
// next to the fewest bytes a flush of the same change could send (the changed
// cells' glyphs and the cheapest cursor and rendition changes). Goal: one
// write per key and at most 1.2 times that bound for the per-key updates.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "pty_terminal.h"
#include "shell/shell.h"
#include "toolkit/screen.h"

namespace {

struct Figure {
  unsigned long writes, bytes, bound;
  double micros;
};

template <typename Update>
Figure Measure(Update update, int repeat) {
  TerminalStats before = Terminal;
  unsigned long bound = 0;
  std::chrono::steady_clock::duration elapsed{};
  for (int i = 0; i < repeat; ++i) {
    update(i);
    bound += TerminalFlushBound();
    auto start = std::chrono::steady_clock::now();
    Platform.flush();
    elapsed += std::chrono::steady_clock::now() - start;
    bench::DrainPty();
  }
  return Figure{(Terminal.writes - before.writes), (Terminal.bytes - before.bytes), bound,
                std::chrono::duration<double, std::micro>(elapsed).count() / repeat};
}

}  // namespace

int main() {
  int report = bench::UseTerminalOnPty();
  if (report < 0) return 1;
  ScreenStartup();
  CursorOff();
  DrawMainScreen();
  Figure full = Measure([](int) {}, 1);
  // Everything sent since the terminal was taken, so a write before the first
  // frame would show.
  full.writes = Terminal.writes;
  full.bytes = Terminal.bytes;

  const int repeat = 1000;
  Figure bar = Measure(
      [](int i) {
        // Move a 19-cell highlight bar down one entry of a menu.
        int from = 11 + 2 * (i % 4), to = 11 + 2 * ((i + 1) % 4);
        PaintCells(19, from, 31, 0x1F);
        PaintCells(19, to, 31, 0x71);
      },
      repeat);
  Figure typing = Measure(
      [](int i) {
        PutString(std::string(1, char('a' + i % 26)), 8, 20 + i % 30, 0x70);
        CursorMoveAbs(21 + i % 30, 8);
      },
      repeat);
  Figure window = Measure(
      [](int i) {
        static WindowRec* progress = nullptr;
        if (i % 2 == 0) {
          WindowShadows = true;
          WindowOpen(progress, 19, 11, 60, 13, true, true, false, 0x70, 0x70, 0x70, "");
          WindowShadows = false;
          WindowShow(progress);
          PutStringInWindow("Printing label #   1. Hit ESC to abort.", 1, 1, 0x70);
        } else {
          WindowHideTop();
          WindowFree(progress);
        }
      },
      repeat);

  Platform.shutdown();
  auto ratio = [](const Figure& f) { return f.bound ? double(f.bytes) / double(f.bound) : 1.0; };
  auto line = [&](const char* name, const Figure& f, int n, int cells) {
    dprintf(report,
            "%-34s %5.2f writes/key %8.1f bytes/key, bound %8.1f = %4.2fx (%4d cells changed) "
            "%6.1f us/flush\n",
            name, double(f.writes) / n, double(f.bytes) / n, double(f.bound) / n, ratio(f), cells,
            f.micros);
  };
  line("start-up: modes and first screen", full, 1, 2000);
  line("move a menu highlight bar", bar, repeat, 38);
  line("type one character in a field", typing, repeat, 1);
  line("open or close a shadowed window", window, repeat, 42 * 3 + 44 + 6);
  double worst = std::max({ratio(bar), ratio(typing), ratio(window)});
  bool oneWrite = full.writes == 1 && bar.writes == unsigned(repeat) &&
                  typing.writes == unsigned(repeat) && window.writes == unsigned(repeat);
  dprintf(report, "goal: screen bytes per key at most 1.2x the bound, one write per key: %4.2fx, %s\n",
          worst, oneWrite ? "one write per key" : "MORE THAN ONE WRITE PER KEY");
  return 0;
}
