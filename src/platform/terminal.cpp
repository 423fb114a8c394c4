// The terminal backend: raw-mode tty input decoded into PC key codes, and the
// video memory drawn on the terminal's alternate screen.
//
// "shown" mirrors what the terminal displays and termState where its cursor
// stands and which rendition is in effect, across flushes; a flush sends only
// the cells that differ (TermDiff) in a single write. A terminal of 80 x 24
// shows the screen with one row that carries only frame folded away
// (TermFoldedRow); "shown", the cursor and mouse reports are then in its
// rows. The enter string goes out with the first frame, so start-up is one
// write too. Control strings come from terminfo, with the common ANSI forms
// where the terminal entry lacks a needed one; optional shortcuts (relative
// moves) are used only where listed. Every terminfo string passes through
// tputs once into the string kept for it (at start-up; an absolute move when a
// flush first wants it), so the entry's padding ($<5>) never reaches the
// terminal as text.
//
// Every way out (normal exit, a fatal signal, SIGTERM, SIGHUP, SIGTSTP) restores
// the terminal from strings prepared at start-up, so the signal handlers need
// nothing but write() and tcsetattr().
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/keydecode.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/termout.h"

TerminalStats Terminal;

namespace {

struct termios savedTermios;
struct termios rawTermios;
bool active = false;
// Set once the enter string is on its way, cleared once the restore string is:
// the terminal is given back only when it was taken.
volatile sig_atomic_t entered = 0;

TermCodes codes;
// The terminal's 8-bit character set and the bytes of each glyph in it, when it
// is not UTF-8; acsEnable readies its alternate characters (terminfo enacs).
bool eightBit = false;
Charset termCharset;
// Made only for such a terminal: a start on UTF-8 touches none of it.
struct GlyphTable {
  std::string glyphs[256];
};
std::unique_ptr<GlyphTable> eightBitGlyphs;
std::string acsEnable;
std::string enterString;    // modes, alternate screen, keypad mode, hidden cursor
std::string restoreString;  // everything back as it was found
size_t reportsOffLength = 0;  // its start, which stops mouse reports and pastes
std::string bellString = "\a";

Cell shown[ScreenRows * ScreenCols];
TermState termState;
bool fullRedraw = true;
bool tooSmall = false;
// The rows the terminal shows: ScreenRows, or one fewer with `folded` (the
// screen row left out at the last flush, -1 for none) folded away.
int terminalRows = ScreenRows;
int folded = -1;
Cell foldedScreen[ScreenRows * ScreenCols];

std::deque<KeyCode> decoded;
std::vector<KeyCode> decodeOut;

int wakePipe[2] = {-1, -1};
// Test hook: with KESTROVA_KEY_LOG naming a file, every key decoded is appended
// to it as four hex digits and a newline, so tests in real terminals can see
// what arrived. Off (-1) unless the variable is set.
int keyLog = -1;
volatile sig_atomic_t pendingBreak = 0;
volatile sig_atomic_t pendingResize = 0;
volatile sig_atomic_t pendingResume = 0;

// A terminfo string capability, or null when the terminal entry lacks it.
const char* TermString(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

// tputs hands each byte to a function of one character: they collect here.
std::string* tputsInto = nullptr;
int TputsAppend(int c) {
  tputsInto->push_back(char(c));
  return c;
}

// A capability as the terminal must receive it: tputs turns the entry's
// padding into pad characters where the entry and line speed call for it, and
// drops it otherwise.
std::string Padded(const char* cap) {
  std::string out;
  tputsInto = &out;
  tputs(cap, 1, TputsAppend);
  tputsInto = nullptr;
  return out;
}

// Replaces into with the capability when the terminal entry has it.
void LoadString(const char* name, std::string& into) {
  if (const char* value = TermString(name)) into = Padded(value);
}

std::string Expand(const char* cap, int first, int second = 0) {
  return Padded(tparm(const_cast<char*>(cap), first, second, 0, 0, 0, 0, 0, 0, 0));
}

uint64_t NowMs() { return uint64_t(MonotonicMs()); }

void WriteAll(const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(STDOUT_FILENO, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd out = {STDOUT_FILENO, POLLOUT, 0};
        poll(&out, 1, 100);
        continue;
      }
      return;
    }
    data += written;
    size -= size_t(written);
  }
}

void WriteOut(const std::string& text) {
  ++Terminal.writes;
  Terminal.bytes += text.size();
  WriteAll(text.data(), text.size());
}

// Holds a stop signal back from composing a frame until it is fully written.
// Stopped halfway, the rest of the frame would land on the shell's screen once
// the terminal was given back (or be written there after fg, if the stop came
// between composing and writing), and the restore string could cut an escape
// sequence in two. The guard costs no system call: while it stands the SIGTSTP
// handler only notes the stop, and the guard's end takes a noted one.
volatile sig_atomic_t framing = 0;
volatile sig_atomic_t stopNoted = 0;
struct StopDeferred {
  StopDeferred() {
    framing = framing + 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  ~StopDeferred() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    framing = framing - 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (framing == 0 && stopNoted) raise(SIGTSTP);
  }
  StopDeferred(const StopDeferred&) = delete;
  StopDeferred& operator=(const StopDeferred&) = delete;
};

// Reads and drops input until the terminal's answer to a status request
// (CSI 5 n, answered CSI 0 n or CSI 3 n) or for at most a second. The terminal
// answers after everything it sent before, so once the answer is in no mouse
// report is still on its way. Async-signal-safe.
void DropInputUntilStatusAnswer() {
  static const char ask[] = "\033[5n";
  WriteAll(ask, sizeof ask - 1);
  int64_t deadline = MonotonicMs() + 1000;
  char tail[8] = {};  // the last bytes read, for an answer split across reads
  size_t kept = 0;
  for (;;) {
    int64_t left = deadline - MonotonicMs();
    if (left <= 0) return;
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    int ready = poll(&in, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(in.revents & POLLIN)) return;
    char bytes[256];
    ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    for (ssize_t i = 0; i < count; ++i) {
      if (kept == sizeof tail) {
        std::memmove(tail, tail + 1, sizeof tail - 1);
        --kept;
      }
      tail[kept++] = bytes[i];
      if (kept >= 4 && tail[kept - 1] == 'n' && tail[kept - 4] == '\033' && tail[kept - 3] == '[' &&
          (tail[kept - 2] == '0' || tail[kept - 2] == '3'))
        return;
    }
  }
}

// Async-signal-safe: only write(), read(), poll(), tcflush() and tcsetattr().
// Mouse reports and pastes are switched off before the input is flushed, so a
// report the terminal sends meanwhile (a button let go as the program ends)
// is dropped here and never reaches the shell.
void RestoreTerminalRaw() {
  if (!active) return;
  if (entered) {
    entered = 0;
    WriteAll(restoreString.data(), reportsOffLength);
    if (codes.mouse) DropInputUntilStatusAnswer();
    tcflush(STDIN_FILENO, TCIFLUSH);
    WriteAll(restoreString.data() + reportsOffLength, restoreString.size() - reportsOffLength);
  }
  tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTermios);
}

// Raw mode now; the enter string goes out with the next output (BeginOutput).
void EnterTerminal() {
  tcsetattr(STDIN_FILENO, TCSADRAIN, &rawTermios);
  fullRedraw = true;
}

// The start of every output: the enter string when the terminal has not been
// taken yet (start-up, after a suspension), so it shares the frame's write.
std::string BeginOutput() {
  if (entered) return {};
  entered = 1;
  termState = TermState{};
  return enterString;
}

void Wake() {
  int saved = errno;
  if (wakePipe[1] >= 0) {
    char byte = 0;
    [[maybe_unused]] ssize_t ignored = write(wakePipe[1], &byte, 1);
  }
  errno = saved;
}

void OnBreak(int) {
  pendingBreak = 1;
  Wake();
}
void OnResize(int) {
  pendingResize = 1;
  Wake();
}
void OnContinue(int) {
  NoteContinued();
  pendingResume = 1;
  Wake();
}

// Every signal that ends the program: the print job goes first (a half-sent
// job must not print), then the actions others added, then the terminal.
void OnTerminate(int sig) {
  PrinterKillJob();
  RunTerminationActions(sig);
  RestoreTerminalRaw();
  active = false;
  EndBySignal(sig);
}

void OnStop(int) {
  if (framing) {
    stopNoted = 1;  // taken when the frame is out (StopDeferred)
    return;
  }
  stopNoted = 0;
  int saved = errno;
  RestoreTerminalRaw();
  struct sigaction stop {}, own;
  stop.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stop, &own);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &mask, nullptr);
  raise(SIGTSTP);
  // Continued: take the terminal back; the next wait redraws everything.
  sigaction(SIGTSTP, &own, nullptr);
  pendingResume = 1;
  errno = saved;
}

// A signal ignored when the program started (nohup, a background job's
// SIGINT) stays ignored; CatchSignal leaves it so.
void InstallSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnResize;
  sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = OnContinue;
  sigaction(SIGCONT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  int ending[EndingSignalMax];
  int count = EndingSignals(ending);
  SignalsHeld held;
  CatchSignal(SIGTSTP, OnStop);
  for (int i = 0; i < count; ++i) CatchSignal(ending[i], ending[i] == SIGINT ? OnBreak : OnTerminate);
}

// The terminal's size in cells; 0 x 0 when it cannot be told.
struct winsize TerminalSize() {
  struct winsize size = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = {};
  return size;
}

// Takes the terminal's size: whether it can show the screen, and in how many
// rows (one short folds a row away). A size that cannot be told counts as
// large enough.
bool TerminalLargeEnough() {
  struct winsize size = TerminalSize();
  terminalRows = size.ws_col != 0 && size.ws_row == ScreenRows - 1 ? ScreenRows - 1 : ScreenRows;
  return size.ws_col == 0 || (size.ws_col >= ScreenCols && size.ws_row >= ScreenRows - 1);
}

// True when the terminal may have cells outside the rows and columns the frame covers.
bool TerminalLarger() {
  struct winsize size = TerminalSize();
  return size.ws_col == 0 || size.ws_col > ScreenCols || size.ws_row > terminalRows;
}

void ShowSizeRequest() {
  StopDeferred deferred;
  std::string out = BeginOutput();
  out += codes.reset + codes.clear + "Please make this window at least 80 x 24." + codes.cursorHidden;
  WriteOut(out);
  termState = TermState{.shape = CursorHidden};
}

TermCursor WantedCursor() {
  int shape = (Video.cursorStart & 0x20)                       ? CursorHidden
              : (Video.cursorEnd - Video.cursorStart >= 2) ? CursorBlock
                                                           : CursorUnderline;
  return TermCursor{Video.cursorCol, Video.cursorRow, shape};
}

// The cells the terminal is to show and its cursor, in its own rows: the
// video memory itself, or on a terminal one row short the screen with a row
// folded away (which row is set in `fold`).
const Cell* WantedCells(TermCursor& cursor, int& fold) {
  cursor = WantedCursor();
  fold = -1;
  if (terminalRows == ScreenRows) return Video.cells;
  fold = TermFoldedRow(Video.cells, cursor.shape == CursorHidden ? -1 : cursor.row);
  TermFoldRows(Video.cells, fold, foldedScreen);
  cursor.row = TermRowOnTerminal(cursor.row, fold);
  return foldedScreen;
}

// The flush's bytes apart from the cells: the enter string and the clear.
std::string FramePrefix() {
  std::string out = BeginOutput();
  if (fullRedraw) {
    // A full frame overwrites every cell it covers; only a larger terminal
    // needs clearing first. The cursor may have moved with a resize.
    termState.column = termState.row = -1;
    if (TerminalLarger()) {
      out += codes.reset + codes.clear;
      termState.column = termState.row = 0;
      termState.attr = -1;
    }
  }
  return out;
}

void HandleSignals();

void TerminalFlush() {
  // Continued or resized since the last wait (a print run flushes without
  // waiting for keys): the terminal is taken back and redrawn whole first.
  if (active && (pendingResume || pendingResize)) {
    HandleSignals();
    return;
  }
  if (!active || tooSmall) return;
  StopDeferred deferred;
  std::string out = FramePrefix();
  out.reserve(fullRedraw ? 16384 : 256);
  TermCursor cursor;
  const Cell* wanted = WantedCells(cursor, folded);
  TermDiff(codes, shown, wanted, fullRedraw, cursor, termState, out, terminalRows);
  fullRedraw = false;
  if (!out.empty()) WriteOut(out);
}

void CheckSize() {
  bool small = !TerminalLargeEnough();
  if (small) {
    tooSmall = true;
    ShowSizeRequest();
  } else if (tooSmall || fullRedraw) {
    tooSmall = false;
    fullRedraw = true;
    TerminalFlush();
  }
}

void HandleSignals() {
  if (pendingResume) {
    pendingResume = 0;
    // Stopped without SIGTSTP the terminal was never given back: give it back
    // now, so the modes are saved once and the next enter starts afresh.
    RestoreTerminalRaw();
    EnterTerminal();
    CheckSize();
  }
  if (pendingResize) {
    pendingResize = 0;
    fullRedraw = true;
    CheckSize();
  }
}

void MakeModeStrings();

// GNU screen (4.x), while mouse reports are on, reads every Esc from the
// terminal outside as the possible start of a report and holds it until the
// next byte comes: a lone Esc never arrives, and the key after it turns it
// into Alt. Where screen answers the start-up's CSI > c, the mouse is given
// back to it, so Esc works as everywhere else.
void ScreenHoldsEsc() {
  if (!codes.mouse || KeyDecoderTerminalId() != TerminalIdScreen) return;
  WriteOut(TermReportsOffString(codes));
  codes.mouse = false;
  PlatformMouseOn = false;
  KeyDecoderMouse(false);
  MakeModeStrings();
  if (!codes.pasteOn.empty()) WriteOut(codes.pasteOn);
}

void LogKeys(const std::vector<KeyCode>& keys) {
  std::string text;
  for (KeyCode key : keys) {
    char line[8];
    std::snprintf(line, sizeof line, "%04X\n", unsigned(key));
    text += line;
  }
  if (!text.empty()) {
    [[maybe_unused]] ssize_t ignored = write(keyLog, text.data(), text.size());
  }
}

void OpenKeyLog() {
  const char* path = std::getenv("KESTROVA_KEY_LOG");
  if (path && *path) keyLog = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

bool TerminalWaitKey(int timeoutMs, KeyCode& key) {
  uint64_t deadline = timeoutMs < 0 ? 0 : NowMs() + uint64_t(timeoutMs);
  for (;;) {
    HandleSignals();
    if (pendingBreak) {
      pendingBreak = 0;
      key = 0x0000;  // Ctrl-Break
      return true;
    }
    if (!decoded.empty()) {
      key = decoded.front();
      decoded.pop_front();
      if (key == Key::Mouse) {
        // On the cell the user saw: the rows as the last flush folded them.
        PlatformMouse = KeyDecoderNextMouse();
        PlatformMouse.row = uint8_t(TermRowOnScreen(PlatformMouse.row - 1, folded) + 1);
      }
      if (key == Key::Paste) PlatformPaste = KeyDecoderNextPaste();
      if (tooSmall) continue;  // keys typed blind are dropped
      return true;
    }
    uint64_t now = NowMs();
    int wait = -1;
    if (timeoutMs >= 0) wait = now >= deadline ? 0 : int(deadline - now);
    int decoderWait = KeyDecoderWaitMs(now);
    if (decoderWait >= 0 && (wait < 0 || decoderWait < wait)) wait = decoderWait;
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    int ready = poll(fds, 2, wait);
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      char drain[64];
      while (read(wakePipe[0], drain, sizeof drain) > 0) {
      }
    }
    decodeOut.clear();
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char bytes[4096];
      ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
      if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
        // The terminal went away: nothing more can be read or shown.
        ProgramExit(1);
      }
      if (count > 0) KeyDecoderFeed(std::string_view(bytes, size_t(count)), NowMs(), decodeOut);
      ScreenHoldsEsc();
    }
    now = NowMs();
    if (KeyDecoderWaitMs(now) == 0) KeyDecoderExpire(now, decodeOut);
    if (keyLog >= 0) LogKeys(decodeOut);
    decoded.insert(decoded.end(), decodeOut.begin(), decodeOut.end());
    if (decoded.empty() && timeoutMs >= 0 && NowMs() >= deadline && !pendingBreak) return false;
  }
}

void TerminalShutdown() {
  if (!active) return;
  RestoreTerminalRaw();
  tcflush(STDIN_FILENO, TCIFLUSH);  // no stray typed bytes reach the shell
  active = false;
}

// Terminal modes: raw input, no output processing, the found modes kept.
bool SetUpModes(std::string& error) {
  if (tcgetattr(STDIN_FILENO, &savedTermios) != 0) {
    error = "cannot read the terminal's settings";
    return false;
  }
  rawTermios = savedTermios;
  rawTermios.c_iflag &= ~tcflag_t(BRKINT | ICRNL | INPCK | ISTRIP | IXON | IXOFF | INLCR | IGNCR);
  rawTermios.c_oflag &= ~tcflag_t(OPOST);
  rawTermios.c_cflag |= CS8;
  rawTermios.c_lflag &= ~tcflag_t(ECHO | ICANON | IEXTEN | ISIG);
  rawTermios.c_cc[VMIN] = 1;
  rawTermios.c_cc[VTIME] = 0;
  return true;
}

// Bracketed paste where the terminal entry lists it (BE, BD), else in the
// xterm-compatible terminals, which all have it.
void SetUpPaste() {
  codes.pasteOn.clear();
  codes.pasteOff.clear();
  LoadString("BE", codes.pasteOn);
  LoadString("BD", codes.pasteOff);
  const char* term = std::getenv("TERM");
  if ((codes.pasteOn.empty() || codes.pasteOff.empty()) && TermReportsMouse(term ? term : "", false)) {
    codes.pasteOn = "\033[?2004h";
    codes.pasteOff = "\033[?2004l";
  }
  if (codes.pasteOn.empty() || codes.pasteOff.empty()) {
    codes.pasteOn.clear();
    codes.pasteOff.clear();
  }
}

void MakeModeStrings() {
  enterString = acsEnable + TermEnterString(codes);
  // Asks who the terminal is, for GNU screen (ScreenHoldsEsc).
  if (codes.mouse) enterString += "\033[>c";
  restoreString = TermRestoreString(codes);
  reportsOffLength = TermReportsOffString(codes).size();
}

// A terminal that cannot move its cursor (TERM=dumb, a printing terminal) cannot
// show a full screen: the program says so in one line rather than write a
// screenful of control strings into it.
bool TerminalCanBeDriven(std::string& error) {
  if (TermString("cup")) return true;
  const char* term = std::getenv("TERM");
  error = "cannot run in this terminal: TERM=";
  error += term && *term ? term : "(unset)";
  error += " has no cursor addressing";
  return false;
}

// The expansions of a one-parameter capability for the values 0 .. count-1,
// into into[0 .. count-1]. Expanding each value costs a tparm and a tputs; most
// entries print the value as a decimal number between fixed text, so two
// expansions find that pattern (checked at both ends of the range) and the
// rest are filled in without the library.
void ExpandRange(const char* cap, int count, std::string* into) {
  constexpr int A = 37, B = 58;  // no digit in common at either end
  std::string a = Expand(cap, A), b = Expand(cap, B);
  size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
    ++suffix;
  auto number = [&](const std::string& s, int& value) {
    std::string_view digits(s.data() + prefix, s.size() - prefix - suffix);
    if (digits.empty() || digits.size() > 4 || (digits.size() > 1 && digits[0] == '0')) return false;
    value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    return true;
  };
  int valueA = 0, valueB = 0;
  bool pattern = number(a, valueA) && number(b, valueB) && valueA - A == valueB - B &&
                 valueA - A >= 0;
  int offset = valueA - A;
  auto filled = [&](int n) {
    std::string out = a.substr(0, prefix);
    AppendDecimal(out, n + offset);
    return out.append(a, a.size() - suffix, suffix);
  };
  pattern = pattern && filled(0) == Expand(cap, 0) && filled(count - 1) == Expand(cap, count - 1);
  for (int n = 0; n < count; ++n) into[n] = pattern ? filled(n) : Expand(cap, n);
}

// Moves by n cells (into[n], n >= 1): the shorter of the parameterised form
// and the one-cell form repeated; empty when the terminal entry has neither.
void StepRange(const char* many, const char* one, int count, std::string* into) {
  for (int n = 0; n < count; ++n) into[n].clear();
  if (const char* cap = TermString(many)) ExpandRange(cap, count, into);
  into[0].clear();
  const char* cap = TermString(one);
  if (cap == nullptr) return;
  std::string step = Padded(cap), repeated;
  for (int n = 1; n < count; ++n) {
    repeated += step;
    if (into[n].empty() || repeated.size() < into[n].size()) into[n] = repeated;
  }
}

// Absolute moves by the entry's cup, expanded when a flush first wants one.
const char* cursorAddress = nullptr;
std::string AddressByEntry(int column, int row) { return Expand(cursorAddress, row, column); }

// Capabilities: control strings from terminfo over the ANSI forms, and the
// key sequences of the terminal entry for the decoder.
void SetUpCapabilities(TermColours colours, bool linuxConsole) {
  TermCodesAnsi(codes, colours);
  LoadString("sgr0", codes.reset);
  LoadString("bold", codes.bold);
  LoadString("rev", codes.reverse);
  LoadString("smul", codes.underline);
  if (const char* setaf = TermString("setaf"))
    for (int n = 0; n < 16; ++n) codes.foreground[n] = Expand(setaf, n);
  if (const char* setab = TermString("setab"))
    for (int n = 0; n < 16; ++n) codes.background[n] = Expand(setab, n);
  cursorAddress = TermString("cup");
  if (cursorAddress) codes.address = AddressByEntry;
  // Shortcuts are taken only from the terminal entry: a terminal that does not
  // list one may not have it.
  const char* hpa = TermString("hpa");
  const char* vpa = TermString("vpa");
  for (std::string& move : codes.toColumn) move.clear();
  for (std::string& move : codes.toRow) move.clear();
  if (hpa) ExpandRange(hpa, ScreenCols, codes.toColumn);
  if (vpa) ExpandRange(vpa, ScreenRows, codes.toRow);
  StepRange("cuf", "cuf1", ScreenCols, codes.right);
  StepRange("cub", "cub1", ScreenCols, codes.left);
  StepRange("cuu", "cuu1", ScreenRows, codes.up);
  StepRange("cud", "cud1", ScreenRows, codes.down);
  codes.carriageReturn.clear();
  LoadString("cr", codes.carriageReturn);
  LoadString("clear", codes.clear);
  LoadString("civis", codes.cursorHidden);
  LoadString("cnorm", codes.cursorVisible);
  if (const char* style = TermString("Ss")) {
    codes.cursorUnderline = Expand(style, 4);
    codes.cursorBlock = Expand(style, 2);
    LoadString("Se", codes.cursorDefault);
  } else if (linuxConsole) {
    // The Linux console's own cursor-size control.
    codes.cursorUnderline = "\033[?2c";
    codes.cursorBlock = "\033[?8c";
    codes.cursorDefault = "\033[?0c";
  }
  LoadString("smcup", codes.screenEnter);
  LoadString("rmcup", codes.screenLeave);
  LoadString("smkx", codes.keypadOn);
  LoadString("rmkx", codes.keypadOff);
  LoadString("bel", bellString);
  // The Linux console sends Esc before Alt keys by itself.
  codes.escapeAlt = !linuxConsole;
  SetUpPaste();
  MakeModeStrings();

  // rxvt and PuTTY, like the Linux console, send Shift-F1 and Shift-F2 as F11
  // and F12.
  const char* term = std::getenv("TERM");
  KeyDecoderReset(linuxConsole ||
                  (term && (std::strncmp(term, "rxvt", 4) == 0 || std::strncmp(term, "putty", 5) == 0)));
  for (size_t i = 0; i < TerminfoKeyCount; ++i)
    if (const char* value = TermString(TerminfoKeys[i].capname)) KeyDecoderAdd(value, TerminfoKeys[i].key);
}

// Whether a character set's name is UTF-8's, in any of its spellings.
bool IsUtf8(std::string name) {
  std::string plain;
  for (char c : name)
    if (c != '-' && c != '_') plain.push_back(char(c >= 'A' && c <= 'Z' ? c + 32 : c));
  return plain == "utf8";
}

// The terminal's character set: KESTROVA_CHARSET when set, else the locale's.
// UTF-8 stays UTF-8, and so does the C (POSIX) locale, whose ASCII says
// nothing of the terminal (terminals are UTF-8 now); an 8-bit set is followed
// (platform/charset.h), and any other set refused, as its characters could not
// be drawn or read one byte per cell. Called with the locale set from the
// environment.
bool ChooseCharset(std::string& error) {
  const char* chosen = std::getenv("KESTROVA_CHARSET");
  bool named = chosen && *chosen;
  std::string codeset = nl_langinfo(CODESET);
  std::string name = named ? chosen : codeset;
  eightBit = !IsUtf8(name) && (named || codeset != "ANSI_X3.4-1968");
  CharsetFault fault = CharsetFault::Unknown;
  if (eightBit && !CharsetLoad(name, termCharset, &fault)) {
    std::string set = named ? "KESTROVA_CHARSET=" + name : "the locale's character set " + name;
    if (fault == CharsetFault::NotForTerminal) {
      error = set + " is not usable for a terminal (UTF-8 and 8-bit sets are)";
      return false;
    }
    if (named) {
      error = set + " is no character set this system knows";
      return false;
    }
    // A locale's set the converter does not know: ASCII alone is safe.
    termCharset = Charset{};
    for (int byte = 1; byte < 0x80; ++byte) termCharset.unicode[byte] = char32_t(byte);
  }
  if (!eightBit && !IsUtf8(codeset)) std::setlocale(LC_CTYPE, "C.UTF-8");
  return true;
}

// The glyphs and typed bytes of an 8-bit terminal, once terminfo is set up.
void SetUpCharset() {
  if (!eightBit) return;
  std::string smacs, rmacs;
  LoadString("smacs", smacs);
  LoadString("rmacs", rmacs);
  LoadString("enacs", acsEnable);
  const char* acsc = TermString("acsc");
  eightBitGlyphs = std::make_unique<GlyphTable>();
  CharsetGlyphs(termCharset, acsc ? acsc : "", smacs, rmacs, eightBitGlyphs->glyphs);
  codes.glyphs = eightBitGlyphs->glyphs;
  KeyDecoderCharset(&termCharset);
}

// The pipe the signal handlers write to, to wake a waiting poll().
void SetUpWakePipe() {
  if (pipe(wakePipe) != 0) return;
  for (int fd : wakePipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  for (int fd : wakePipe) fcntl(fd, F_SETFD, FD_CLOEXEC);
}
}  // namespace

size_t TerminalFlushBound() {
  if (!active || tooSmall) return 0;
  // What must precede the cells is counted as it is; the state it leaves is
  // put back, as the flush will make the same choice.
  TermState before = termState;
  sig_atomic_t wasEntered = entered;
  size_t prefix = FramePrefix().size();
  TermCursor cursor;
  int fold;
  const Cell* wanted = WantedCells(cursor, fold);
  size_t cells = TermDiffBound(codes, shown, wanted, fullRedraw, cursor, termState, terminalRows);
  termState = before;
  entered = wasEntered;
  return prefix + cells;
}

bool TerminalShowsColours(int fd) {
  if (!isatty(fd)) return false;
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK &&
      setupterm(const_cast<char*>("xterm"), fd, &status) != OK) {
    return false;
  }
  return tigetnum(const_cast<char*>("colors")) >= 8;
}

bool PlatformUseTerminal(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return false;
  }
  // The character set is all the program takes from the locale: a start
  // loads no other category, and numbers print the same everywhere.
  std::setlocale(LC_CTYPE, "");
  if (!ChooseCharset(error)) return false;

  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    // An unknown TERM: the common ANSI forms still work on most terminals.
    if (setupterm(const_cast<char*>("xterm"), STDOUT_FILENO, &status) != OK) {
      error = "cannot use this terminal (TERM is not known)";
      return false;
    }
  }
  if (!TerminalCanBeDriven(error) || !SetUpModes(error)) return false;

  const char* term = std::getenv("TERM");
  bool linuxConsole = term && std::strncmp(term, "linux", 5) == 0;
  const char* noColor = std::getenv("NO_COLOR");
  int colours = tigetnum(const_cast<char*>("colors"));
  Platform = PlatformOps{};
  Platform.monochrome = (noColor && *noColor) || colours < 8;
  SetUpCapabilities(Platform.monochrome ? TermColours::Mono
                    : colours >= 16     ? TermColours::Sixteen
                                        : TermColours::Eight,
                    linuxConsole);
  SetUpCharset();
  MakeModeStrings();
  // Mouse reports where the terminal has them and the user did not refuse them.
  PlatformMouseOn = PlatformMouseWanted && TermReportsMouse(term ? term : "", TermString("kmous"));
  if (PlatformMouseOn) {
    codes.mouse = true;
    MakeModeStrings();
    KeyDecoderMouse(true);
  }
  SetUpWakePipe();
  OpenKeyLog();

  active = true;
  InstallSignals();
  std::atexit(TerminalShutdown);
  std::set_terminate([] {
    TerminalShutdown();
    std::fputs("kestrova: internal error\n", stderr);
    std::_Exit(1);
  });
  // Nothing is written yet: the modes go out with the first frame.
  EnterTerminal();
  for (Cell& cell : Video.cells) cell = Cell{' ', 0x07};
  Video.cursorCol = Video.cursorRow = 0;

  Platform.flush = TerminalFlush;
  Platform.waitKey = TerminalWaitKey;
  Platform.keyUndecidedMs = [] { return KeyDecoderWaitMs(NowMs()); };
  Platform.ringBell = [] { WriteOut(bellString); };
  Platform.sleepMs = SleepFor;
  Platform.shutdown = TerminalShutdown;
  tooSmall = !TerminalLargeEnough();
  if (tooSmall) ShowSizeRequest();
  return true;
}
