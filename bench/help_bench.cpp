// Help window cost: the time to open the largest help topic (unpack, paginate,
// draw, and the window around it) and the terminal writes and bytes that
// opening the help window, turning a page and closing it send, measured on
// the terminal backend over a pseudo-terminal.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "help/help.h"
#include "platform/platform.h"
#include "pty_terminal.h"
#include "shell/shell.h"
#include "toolkit/screen.h"

namespace {

// The help window reads its keys from this script; each read first brings the
// terminal up to date, as the real key wait does, and notes what it sent.
std::vector<KeyCode> script;
size_t scriptAt = 0;
std::vector<TerminalStats> atKey;
bool measuring = false;

KeyCode ScriptedKey() {
  if (measuring) {
    Platform.flush();
    bench::DrainPty();
    atKey.push_back(Terminal);
  }
  return scriptAt < script.size() ? script[scriptAt++] : Key::Esc;
}

}  // namespace

int main() {
  int report = bench::UseTerminalOnPty();
  if (report < 0) return 1;
  ScreenStartup();
  HelpStartup();
  CursorOff();
  const HelpColours colours = {0x70, 0x70, 0x70, 0x07, 0x70, 0x00, 0x00, 0x00};
  if (HelpInit({HelpData, HelpDataSize}, 21, 8, 19, 2, colours, ProgramHelp) != HelpInitOk) {
    dprintf(report, "help data refused\n");
    return 1;
  }
  HelpReadKeyHook = ScriptedKey;

  // The largest topic by unpacked size.
  uint16_t largest = 0;
  size_t largestSize = 0;
  for (uint16_t n = 1; n <= HelpTopicCount(*ProgramHelp); ++n)
    if (HelpOpenTopic(*ProgramHelp, n) && ProgramHelp->textLength > largestSize) {
      largest = n;
      largestSize = ProgramHelp->textLength;
    }

  DrawMainScreen();
  Platform.flush();
  bench::DrainPty();

  const int repeat = 2000;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeat; ++i) HelpOpenTopic(*ProgramHelp, largest);
  double unpackMicros =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / repeat;
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeat; ++i) {
    script.clear();
    scriptAt = 0;
    ContextHelp(3, nullptr, largest);
  }
  double showMicros =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / repeat;

  // One help session with the terminal brought up to date at each key.
  TerminalStats before = Terminal;
  script = {Key::PgDn, Key::Esc};
  scriptAt = 0;
  measuring = true;
  ContextHelp(3, nullptr, largest);
  measuring = false;
  Platform.flush();
  bench::DrainPty();
  TerminalStats after = Terminal;
  Platform.shutdown();

  dprintf(report, "largest topic %u \"%s\": %zu bytes unpacked, %u pages\n", largest,
          HelpTopicName(*ProgramHelp, largest).c_str(), largestSize, ProgramHelp->layout.pageCount);
  dprintf(report, "unpack and paginate it          %8.2f us\n", unpackMicros);
  dprintf(report, "open, draw and close the window %8.2f us (no terminal output)\n", showMicros);
  auto line = [&](const char* name, const TerminalStats& from, const TerminalStats& to) {
    dprintf(report, "%-31s %3lu writes %6lu bytes\n", name, to.writes - from.writes, to.bytes - from.bytes);
  };
  line("open the help window", before, atKey[0]);
  line("turn to the next page", atKey[0], atKey[1]);
  line("close it (screen put back)", atKey[1], after);
  return 0;
}
