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
#include <vector>

#include "label/label.h"
#include "platform/platform.h"
#include "setup/printersetup.h"
#include "pty_terminal.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "toolkit/entry.h"
#include "toolkit/pick.h"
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

// The Define Label screen run on a key script through the real key wait: the
// backend's key source and flush are wrapped, and each key wait notes what
// has been sent so far.
struct Sent {
  unsigned long writes, bytes, bound;
};
std::vector<KeyCode> labelScript;
size_t labelNext;
std::vector<Sent> sentAtWait;
unsigned long labelBound;
void (*realFlush)();

void CountingFlush() {
  labelBound += TerminalFlushBound();
  realFlush();
  bench::DrainPty();
}

bool ScriptedKey(int, KeyCode& key) {
  sentAtWait.push_back({Terminal.writes, Terminal.bytes, labelBound});
  key = labelNext < labelScript.size() ? labelScript[labelNext++] : KeyCode(Key::Esc);
  return true;
}

// Opens the screen, reads the setup keys, then measures the keys, then Esc.
Figure MeasureDefineLabel(const std::vector<KeyCode>& setup, const std::vector<KeyCode>& keys) {
  labelScript = setup;
  labelScript.insert(labelScript.end(), keys.begin(), keys.end());
  labelScript.push_back(Key::Esc);
  labelNext = 0;
  sentAtWait.clear();
  auto start = std::chrono::steady_clock::now();
  DefineLabelScreen();
  auto elapsed = std::chrono::steady_clock::now() - start;
  const Sent& from = sentAtWait.at(setup.size());
  const Sent& to = sentAtWait.at(setup.size() + keys.size());
  return Figure{to.writes - from.writes, to.bytes - from.bytes, to.bound - from.bound,
                std::chrono::duration<double, std::micro>(elapsed).count() /
                    double(labelScript.size())};
}

// A pick list driven from the input side of the pseudo-terminal: before each
// key wait the next input (a mouse report or a key's sequence) is written as
// the terminal would send it, and read through the backend's own decoder.
std::vector<std::string> ptyInput;
size_t ptyNext;
bool (*terminalWaitKey)(int, KeyCode&);

bool PtyInputKey(int timeoutMs, KeyCode& key) {
  sentAtWait.push_back({Terminal.writes, Terminal.bytes, labelBound});
  if (ptyNext < ptyInput.size()) {
    const std::string& bytes = ptyInput[ptyNext++];
    [[maybe_unused]] ssize_t written = write(bench::ptyMaster, bytes.data(), bytes.size());
  }
  return terminalWaitKey(timeoutMs, key);
}

std::string ListItem(uint16_t item) { return " Item " + std::to_string(item); }

// Opens a list of 20 items, feeds the inputs, then Esc; counts from the first
// wait (the list drawn) to the wait after the last input.
Figure MeasurePickInput(const std::vector<std::string>& input) {
  ptyInput = input;
  ptyInput.push_back("\033");
  ptyNext = 0;
  sentAtWait.clear();
  uint16_t choice = 1;
  auto start = std::chrono::steady_clock::now();
  PickList(ListItem, 20, 20, 3, 40, 24, true, PickColours{0x70, 0x70, 0x70, 0x0F, 0x70, 0x0F}, " List ",
           choice);
  auto elapsed = std::chrono::steady_clock::now() - start;
  const Sent& from = sentAtWait.at(0);
  const Sent& to = sentAtWait.at(input.size());
  return Figure{to.writes - from.writes, to.bytes - from.bytes, to.bound - from.bound,
                std::chrono::duration<double, std::micro>(elapsed).count() / double(ptyInput.size())};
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

  constexpr int repeat = 1000;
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

  // An entry form of two text fields driven by the real edit loop. Keys come
  // from a replaced key hook, which flushes and drains as the key wait would.
  static std::string first, second;
  EntryScreen form;
  InitEntryScreen(form);
  SetFieldColour(0x1E);
  SetSelectedColour(0x70);
  SetCtrlCharColour(0x7F);
  EntryOptions &= ~EntryAutoAdvance;  // typing stays in its field
  AddStringField(form, "First: ", 5, 10, "", 5, 17, 40, 0, nullptr, first);
  AddStringField(form, "Second:", 7, 10, "", 7, 17, 40, 0, nullptr, second);
  DrawEntryScreen(form);
  Platform.flush();
  bench::DrainPty();
  static int keyIndex;
  static KeyCode script[repeat + 1];
  static unsigned long entryBound;
  static std::chrono::steady_clock::duration entryElapsed;
  static TerminalStats counted;    // the terminal's totals where counting starts
  static bool countFromFirstKey;  // the first key's flush sends a whole new screen
  EntryReadKeyHook = [] {
    if (countFromFirstKey && keyIndex == 0) {
      Platform.flush();
      bench::DrainPty();
      counted = Terminal;
      return script[keyIndex++];
    }
    entryBound += TerminalFlushBound();
    auto start = std::chrono::steady_clock::now();
    Platform.flush();
    entryElapsed += std::chrono::steady_clock::now() - start;
    bench::DrainPty();
    return script[keyIndex++];
  };
  // Runs the screen over the script; keys is how many key reads the figures count.
  auto runScript = [&](auto runScreen, bool wholeScreen, int keys) {
    keyIndex = 0;
    entryBound = 0;
    entryElapsed = {};
    countFromFirstKey = wholeScreen;
    counted = Terminal;
    runScreen();
    return Figure{Terminal.writes - counted.writes, Terminal.bytes - counted.bytes, entryBound,
                  std::chrono::duration<double, std::micro>(entryElapsed).count() / keys};
  };
  // The key that ended the screen is not counted; the others each read one key.
  auto runKeys = [&] { return runScript([&] { EditEntryScreen(form, 0, false); }, false, repeat + 1); };
  for (int i = 0; i < repeat; ++i) script[i] = KeyCode('a' + i % 26);
  script[repeat] = 0x240A;  // Ctrl-J ends the screen
  InsertMode = false;       // typing over: one cell changes per key
  Figure fieldTyping = runKeys();
  for (int i = 0; i < repeat; ++i) script[i] = i % 2 == 0 ? 0x5000 : 0x4800;  // Down, Up
  Figure fieldMoving = runKeys();
  DisposeEntryScreen(form);

  // The Printer Setup grid run whole: the first key read sends the opening
  // screen, which is not counted; Esc ends the screen.
  auto runSetup = [&] { return runScript(PrinterSetup, true, repeat); };
  // Typing over the last digit: one cell changes per key and the field is kept.
  InsertMode = false;
  for (int i = 0; i < repeat; ++i) script[i] = KeyCode('1' + i % 9);
  script[repeat] = 0x011B;  // Esc
  Figure gridTyping = runSetup();
  for (int i = 0; i < repeat; ++i) script[i] = i % 2 == 0 ? 0x4D00 : 0x4B00;  // Right, Left
  Figure gridMoving = runSetup();

  // Define Label: typing over a label line (34 letters, then Home), toggling
  // underline on one cell, and switching between the form and the text.
  EntryStartup();
  ResetSettings();
  SelectedFrameSet = 1;
  realFlush = Platform.flush;
  Platform.flush = CountingFlush;
  terminalWaitKey = Platform.waitKey;
  Platform.waitKey = ScriptedKey;
  std::vector<KeyCode> labelTyping, labelToggling, labelSwitching;
  for (int i = 0; i < repeat; ++i) {
    labelTyping.push_back(i % 35 == 34 ? Key::Home : KeyCode('a' + i % 26));
    labelToggling.push_back(Key::AltU);
    labelSwitching.push_back(i % 2 == 0 ? Key::PgDn : Key::PgUp);
  }
  InsertMode = false;
  Figure labelType = MeasureDefineLabel({Key::PgUp}, labelTyping);
  Figure labelToggle = MeasureDefineLabel({Key::PgUp}, labelToggling);
  Figure labelSwitch = MeasureDefineLabel({Key::PgUp}, labelSwitching);

  // A click on a list item (press and release, as the terminal sends them)
  // against the Down and Up keys moving the same bar: items 3 and 5 in turn.
  Platform.waitKey = PtyInputKey;
  std::vector<std::string> clicks, arrows;
  for (int i = 0; i < repeat; ++i) {
    int row = 4 + (i % 2 == 0 ? 5 : 3);
    for (char final : {'M', 'm'}) clicks.push_back("\033[<0;25;" + std::to_string(row) + final);
    arrows.push_back(i % 2 == 0 ? "\033[B" : "\033[A");
  }
  Figure listClick = MeasurePickInput(clicks);
  Figure listKey = MeasurePickInput(arrows);
  Platform.waitKey = terminalWaitKey;
  Platform.flush = realFlush;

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
  line("entry form: type one character", fieldTyping, repeat + 1, 1);
  line("entry form: move to the next field", fieldMoving, repeat + 1, 80);
  line("setup grid: type one digit", gridTyping, repeat, 1);
  line("setup grid: move to the next byte", gridMoving, repeat, 6);
  line("define label: type in a label line", labelType, repeat, 1);
  line("define label: toggle an attribute", labelToggle, repeat, 9);
  line("define label: switch form and text", labelSwitch, repeat, 2);
  line("pick list: Up or Down key (pty)", listKey, repeat, 38);
  line("pick list: click an item (pty)", listClick, repeat, 38);
  double worst = std::max({ratio(bar), ratio(typing), ratio(window), ratio(fieldTyping),
                           ratio(fieldMoving), ratio(gridTyping), ratio(gridMoving),
                           ratio(labelType), ratio(labelToggle), ratio(labelSwitch),
                           ratio(listKey), ratio(listClick)});
  bool oneWrite = full.writes == 1 && bar.writes == unsigned(repeat) &&
                  typing.writes == unsigned(repeat) && window.writes == unsigned(repeat) &&
                  fieldTyping.writes <= unsigned(repeat + 1) &&
                  fieldMoving.writes <= unsigned(repeat + 1) &&
                  gridTyping.writes <= unsigned(repeat) && gridMoving.writes <= unsigned(repeat) &&
                  labelType.writes <= unsigned(repeat) && labelToggle.writes <= unsigned(repeat) &&
                  labelSwitch.writes <= unsigned(repeat) && listKey.writes <= unsigned(repeat) &&
                  listClick.writes <= unsigned(repeat);
  dprintf(report, "goal: screen bytes per key at most 1.2x the bound, one write per key: %4.2fx, %s\n",
          worst, oneWrite ? "one write per key" : "MORE THAN ONE WRITE PER KEY");
  return 0;
}
