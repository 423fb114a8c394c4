// The one door to the machine. Everything above this layer sees a PC-like text
// screen: an 80 x 25 array of cells (character byte, attribute byte) written
// directly, a cursor given as a position and scan lines, keys as 16-bit PC codes
// (scan code high, character low), a bell and a sleep. The terminal backend
// turns these into terminal output; the headless backend keeps them in memory
// for tests. One backend is chosen at start-up with PlatformUse*.
//
// Coordinates here are 0-based (cell index = row * 80 + column); the screen
// module above converts from its 1-based columns and rows.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keycodes.h"

constexpr int ScreenCols = 80;
constexpr int ScreenRows = 25;

// Light grey on black: the screen's attribute at start-up and after exit.
constexpr uint8_t PlainAttr = 0x07;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = PlainAttr;
  bool operator==(const Cell&) const = default;
};

// The PC's video memory and cursor, as the toolkit leaves them. The backends
// read these when they bring the display up to date.
struct VideoState {
  Cell cells[ScreenRows * ScreenCols];
  uint8_t cursorCol = 0;     // 0-based
  uint8_t cursorRow = 0;     // 0-based
  uint8_t cursorStart = 6;   // start scan line; bit 0x20 hides the cursor
  uint8_t cursorEnd = 7;     // end scan line
};
extern VideoState Video;

// What the mouse did, delivered as the key Key::Mouse. The terminal reports
// presses and releases of the three buttons and the wheel's turns (a press).
enum class MouseButton : uint8_t { Left, Middle, Right, WheelUp, WheelDown };
struct MouseEvent {
  uint8_t column = 1, row = 1;  // 1-based screen cell
  MouseButton button = MouseButton::Left;
  bool press = true;  // false: the button was let go
  bool shift = false, alt = false, ctrl = false;
  // When the report arrived (monotonic ms; 0: not known), for telling the
  // second click of a double click. Not part of what the mouse did.
  int64_t timeMs = 0;
  bool operator==(const MouseEvent& other) const {
    return column == other.column && row == other.row && button == other.button &&
           press == other.press && shift == other.shift && alt == other.alt && ctrl == other.ctrl;
  }
};
// The report of the Key::Mouse that waitKey gave last.
extern MouseEvent PlatformMouse;
// A bracketed paste, delivered as the key Key::Paste: the text as code page 437
// with '\n' for each line break (CR, LF or CR LF) and a blank for each tab, and
// how many characters were left out of it (control characters, characters code
// page 437 has no form for, and what lies beyond PasteTextMax).
struct PastedText {
  std::string text;
  unsigned leftOut = 0;
  bool operator==(const PastedText&) const = default;
};
constexpr size_t PasteTextMax = 65536;
// The text of the Key::Paste that waitKey gave last.
extern PastedText PlatformPaste;
// Whether the terminal backend asks the terminal for mouse reports where it
// has them (on at start); set before PlatformUseTerminal.
extern bool PlatformMouseWanted;
// Whether mouse reports were asked for (the terminal backend sets it).
extern bool PlatformMouseOn;

// The operations a backend offers. A null member is never called.
struct PlatformOps {
  // Bring the display up to date with Video: changed cells only, one write.
  void (*flush)() = nullptr;
  // Wait up to timeoutMs (-1: for ever) for one key; false when none came.
  bool (*waitKey)(int timeoutMs, KeyCode& key) = nullptr;
  // Milliseconds until a key the terminal has only partly sent is decided (a
  // lone Esc waits to see whether Alt's next byte follows); -1 when none is.
  int (*keyUndecidedMs)() = nullptr;
  void (*ringBell)() = nullptr;
  void (*sleepMs)(unsigned ms) = nullptr;
  // Restore the terminal as it was found (idempotent).
  void (*shutdown)() = nullptr;
  // True when the display has no colours (treated as video mode 7).
  bool monochrome = false;
};
extern PlatformOps Platform;

// Terminal backend. Returns false, with a one-line reason, when standard input
// and output are not a terminal or the terminal cannot be set up.
bool PlatformUseTerminal(std::string& error);

// Whether fd is a terminal whose terminfo entry has colours (8 or more), as
// the full-screen program decides; a TERM terminfo does not know counts as
// xterm there too. NO_COLOR is left to the caller.
bool TerminalShowsColours(int fd);

// What the terminal backend has sent: one write per flush that changed anything.
struct TerminalStats {
  unsigned long writes = 0;
  unsigned long bytes = 0;
};
extern TerminalStats Terminal;
// The fewest bytes the terminal backend's next flush could send for what has
// changed in Video since the last one, for benchmarks to compare against.
size_t TerminalFlushBound();

// Headless backend for tests: keys come from PlatformScriptKeys; reading past
// the end of the script throws HeadlessScriptExhausted so the test fails.
void PlatformUseHeadless();
void PlatformScriptKeys(std::initializer_list<KeyCode> keys);
void PlatformScriptKey(KeyCode key);
// Scripts a mouse report: the key Key::Mouse with the event behind it.
void PlatformScriptMouse(const MouseEvent& event);
// Scripts a paste: the key Key::Paste with the text behind it.
void PlatformScriptPaste(const PastedText& paste);
size_t PlatformScriptRemaining();
struct HeadlessScriptExhausted {
  std::string what;
};
// Counters the headless backend keeps, for tests and benchmarks.
struct HeadlessCounters {
  unsigned flushes = 0;
  unsigned bells = 0;
  unsigned sleptMs = 0;
};
extern HeadlessCounters Headless;

// Milliseconds of a monotonic clock, for time-outs and key delays.
int64_t MonotonicMs();
// Sleeps for ms milliseconds, resuming after any signal that interrupts it.
void SleepFor(unsigned ms);
// Times the program was continued after a stop (SIGCONT): counted by the
// handler WatchContinues installs where SIGCONT has none, or by a handler of
// its own that calls NoteContinued (async-signal-safe).
void WatchContinues();
void NoteContinued();
unsigned ContinuesSeen();

// Signals for the layers above; only the terminal backend sets up more.
// IgnoreBrokenPipe(true) ignores SIGPIPE, so a write to a closed pipe fails
// with EPIPE instead of ending the program; false puts back the action found.
void IgnoreBrokenPipe(bool on);
// The signals that end a program: every signal whose default action ends the
// process and that a handler can catch (SIGRTMIN to SIGRTMAX too), apart from
// SIGPIPE and SIGXFSZ, which both programs ignore so that a write fails instead.
// Fills `into` and returns how many there are.
constexpr int EndingSignalMax = 64;
int EndingSignals(int (&into)[EndingSignalMax]);
// Installs handler for sig, its mask blocking every ending signal, unless sig
// was ignored when the program started (nohup): that one stays ignored, and
// the result is false. One system call for a signal caught; callers hold the
// signals back meanwhile (SignalsHeld), so an ignored one that comes while it
// is briefly caught is still ignored.
bool CatchSignal(int sig, void (*handler)(int));
// Holds every ending signal and SIGTSTP back for its lifetime (two system
// calls in all); one that came meanwhile is taken as the handlers then say.
struct SignalsHeld {
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  sigset_t before;
};
// Adds an action run when a signal is about to end the program, before the
// terminal is restored; the last added runs first. It runs inside the signal
// handler, so it must be async-signal-safe. The signal is passed.
void AddTerminationAction(void (*action)(int sig));
// Runs the termination actions (for the handlers that end the program).
void RunTerminationActions(int sig);
// Ends the program by sig with its default action, so its status shows the
// signal (128 + n in a shell); for the handler of an ending signal, once the
// terminal is restored: work the recovery files could not keep is said first.
[[noreturn]] void EndBySignal(int sig);
// For a program without the terminal backend: catches every ending signal
// (those ignored at start stay ignored); one that arrives runs action, then
// the termination actions, then ends the program by that signal. The action
// must be async-signal-safe.
void OnTerminationSignal(void (*action)());
// Start-up of both programs: a file size limit (ulimit -f) makes a write fail
// with EFBIG, reported like any failed write, instead of killing the program.
void IgnoreFileSizeSignal();
// Start-up of the batch tool: a standard descriptor (0, 1 or 2) that is closed
// gets /dev/null opened on it the wrong way round (0 for writing only, 1 and 2
// for reading only), so no file the tool opens takes its number and every use
// of it still fails with EBADF, as on the closed descriptor. Returns the
// descriptors found closed, bit n for descriptor n.
unsigned HoldClosedStandardDescriptors();

// Exit actions run last-added first by ProgramExit, before the terminal is
// restored. They stand for the runtime's exit procedure chain.
void AddExitAction(void (*action)());
[[noreturn]] void ProgramExit(int code);
// As ProgramExit, then one line "kestrova: <line>" on standard error once the
// terminal is restored, so the reason shows on the user's own screen.
[[noreturn]] void ProgramExitWithMessage(int code, std::string_view line);
