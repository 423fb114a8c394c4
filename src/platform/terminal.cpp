// The terminal backend: raw-mode tty input decoded into PC key codes, and the
// video memory drawn on the terminal's alternate screen.
//
// "shown" mirrors what the terminal displays; a flush sends only the cells that
// differ from it, with attribute strings precomputed for all 256 attribute
// bytes, in a single write. Capability strings come from terminfo, with the
// common ANSI forms where the terminal entry lacks one.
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

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/platform.h"
#include "platform/printer.h"

TerminalStats Terminal;

namespace {

struct termios savedTermios;
struct termios rawTermios;
bool active = false;

std::string enterString;    // alternate screen, keypad mode, hidden cursor
std::string restoreString;  // everything back as it was found
std::string clearString;
std::string attrStrings[256];
std::string cursorShapeUnderline, cursorShapeBlock, cursorVisible, cursorInvisible;
const char* cupCap = nullptr;

Cell shown[ScreenRows * ScreenCols];
bool fullRedraw = true;
bool tooSmall = false;
int shownCursorShape = -1;  // 0 hidden, 1 underline, 2 block
int lastCursorCol = -1, lastCursorRow = -1;

std::deque<KeyCode> decoded;
std::vector<KeyCode> decodeOut;

int wakePipe[2] = {-1, -1};
volatile sig_atomic_t pendingBreak = 0;
volatile sig_atomic_t pendingResize = 0;
volatile sig_atomic_t pendingResume = 0;

std::string Cap(const char* name, const char* fallback) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return fallback;
  return value;
}

std::string CapParam(const char* name, const char* fallback, int param) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, fallback, param);
    return buffer;
  }
  return tparm(value, param, 0, 0, 0, 0, 0, 0, 0, 0);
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

// Async-signal-safe: only write(), poll() and tcsetattr().
void RestoreTerminalRaw() {
  if (!active) return;
  WriteAll(restoreString.data(), restoreString.size());
  tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTermios);
}

void EnterTerminal() {
  tcsetattr(STDIN_FILENO, TCSADRAIN, &rawTermios);
  WriteAll(enterString.data(), enterString.size());
  fullRedraw = true;
  shownCursorShape = -1;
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
  pendingResume = 1;
  Wake();
}

void OnTerminate(int sig) {
  PrinterKillJob();
  RestoreTerminalRaw();
  active = false;
  signal(sig, SIG_DFL);
  raise(sig);
}

void OnStop(int) {
  int saved = errno;
  RestoreTerminalRaw();
  signal(SIGTSTP, SIG_DFL);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &mask, nullptr);
  raise(SIGTSTP);
  // Continued: take the terminal back; the next wait redraws everything.
  signal(SIGTSTP, OnStop);
  pendingResume = 1;
  errno = saved;
}

void InstallSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnBreak;
  sigaction(SIGINT, &action, nullptr);
  action.sa_handler = OnResize;
  sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = OnContinue;
  sigaction(SIGCONT, &action, nullptr);
  action.sa_handler = OnStop;
  sigaction(SIGTSTP, &action, nullptr);
  action.sa_handler = OnTerminate;
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    sigaction(sig, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool TerminalLargeEnough() {
  struct winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return true;
  return size.ws_col >= ScreenCols && size.ws_row >= ScreenRows;
}

void ShowSizeRequest() {
  std::string out = clearString;
  out += attrStrings[0x07];
  out += "Please make this window at least 80 x 25.";
  out += cursorInvisible;
  WriteOut(out);
  shownCursorShape = -1;
}

void MoveTo(std::string& out, int column, int row) {
  out += tparm(const_cast<char*>(cupCap), row, column, 0, 0, 0, 0, 0, 0, 0);
}

void TerminalFlush() {
  if (!active) return;
  if (tooSmall) return;
  std::string out;
  out.reserve(fullRedraw ? 16384 : 256);
  int attr = -1;
  if (fullRedraw) out += clearString;
  int column = -1, row = -1;  // terminal cursor, unknown
  for (int r = 0; r < ScreenRows; ++r) {
    for (int c = 0; c < ScreenCols; ++c) {
      const Cell& cell = Video.cells[r * ScreenCols + c];
      Cell& was = shown[r * ScreenCols + c];
      if (!fullRedraw && cell == was) continue;
      if (row != r || column != c) MoveTo(out, c, r);
      if (attr != cell.attr) {
        out += attrStrings[cell.attr];
        attr = cell.attr;
      }
      AppendCp437Glyph(out, cell.ch);
      was = cell;
      row = r;
      // After the last column the terminal's position is uncertain (pending wrap).
      column = c + 1 < ScreenCols ? c + 1 : -1;
    }
  }
  fullRedraw = false;
  int shape = (Video.cursorStart & 0x20) ? 0 : (Video.cursorEnd - Video.cursorStart >= 2 ? 2 : 1);
  bool cellsSent = !out.empty();
  if (shape != 0 && (cellsSent || Video.cursorCol != lastCursorCol ||
                     Video.cursorRow != lastCursorRow || shape != shownCursorShape)) {
    MoveTo(out, Video.cursorCol, Video.cursorRow);
    lastCursorCol = Video.cursorCol;
    lastCursorRow = Video.cursorRow;
  }
  if (shape != shownCursorShape) {
    if (shape == 0) {
      out += cursorInvisible;
    } else {
      out += shape == 1 ? cursorShapeUnderline : cursorShapeBlock;
      out += cursorVisible;
    }
    shownCursorShape = shape;
  }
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
    EnterTerminal();
    CheckSize();
  }
  if (pendingResize) {
    pendingResize = 0;
    fullRedraw = true;
    CheckSize();
  }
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
    }
    now = NowMs();
    if (KeyDecoderWaitMs(now) == 0) KeyDecoderExpire(now, decodeOut);
    decoded.insert(decoded.end(), decodeOut.begin(), decodeOut.end());
    if (decoded.empty() && timeoutMs >= 0 && NowMs() >= deadline && !pendingBreak) return false;
  }
}

void TerminalShutdown() {
  if (!active) return;
  tcflush(STDIN_FILENO, TCIFLUSH);  // no stray typed bytes reach the shell
  RestoreTerminalRaw();
  active = false;
}

void BuildAttributeStrings(int colours, bool monochrome) {
  static const int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string reset = Cap("sgr0", "\033[0m");
  std::string bold = Cap("bold", "\033[1m");
  std::string reverse = Cap("rev", "\033[7m");
  std::string underline = Cap("smul", "\033[4m");
  for (int attr = 0; attr < 256; ++attr) {
    std::string s = reset;
    int foreground = attr & 0x0F, background = (attr >> 4) & 0x0F;
    if (monochrome) {
      // Shown as the monochrome adapter does: reverse, bold, underline, normal.
      bool isReverse = (background & 7) == 7 || (foreground == 0 && background != 0);
      if (isReverse) s += reverse;
      if (foreground & 8) s += bold;
      if (!isReverse && (foreground & 7) == 1) s += underline;
    } else if (colours >= 16) {
      s += CapParam("setaf", "\033[38;5;%dm", AnsiOfPc[foreground & 7] + (foreground & 8));
      s += CapParam("setab", "\033[48;5;%dm", AnsiOfPc[background & 7] + (background & 8));
    } else {
      if (foreground & 8) s += bold;
      s += CapParam("setaf", "\033[3%dm", AnsiOfPc[foreground & 7]);
      s += CapParam("setab", "\033[4%dm", AnsiOfPc[background & 7]);
    }
    attrStrings[attr] = s;
  }
}

}  // namespace

bool PlatformUseTerminal(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return false;
  }
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    // An unknown TERM: the common ANSI forms below still work on most terminals.
    if (setupterm(const_cast<char*>("xterm"), STDOUT_FILENO, &status) != OK) {
      error = "cannot use this terminal (TERM is not known)";
      return false;
    }
  }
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

  const char* term = std::getenv("TERM");
  bool linuxConsole = term && std::strncmp(term, "linux", 5) == 0;
  const char* noColor = std::getenv("NO_COLOR");
  int colours = tigetnum(const_cast<char*>("colors"));
  Platform = PlatformOps{};
  Platform.monochrome = (noColor && *noColor) || colours < 8;
  BuildAttributeStrings(colours, Platform.monochrome);

  cupCap = tigetstr(const_cast<char*>("cup"));
  if (cupCap == nullptr || cupCap == reinterpret_cast<char*>(-1)) cupCap = "\033[%i%p1%d;%p2%dH";
  clearString = Cap("sgr0", "\033[0m") + Cap("clear", "\033[H\033[2J");
  cursorInvisible = Cap("civis", "\033[?25l");
  cursorVisible = Cap("cnorm", "\033[?25h");
  std::string shapeDefault;
  char* styleCap = tigetstr(const_cast<char*>("Ss"));
  bool hasStyle = styleCap != nullptr && styleCap != reinterpret_cast<char*>(-1);
  if (hasStyle || !linuxConsole) {
    // DECSCUSR: 4 steady underline, 2 steady block, 0 the terminal's default.
    cursorShapeUnderline = CapParam("Ss", "\033[%d q", 4);
    cursorShapeBlock = CapParam("Ss", "\033[%d q", 2);
    shapeDefault = Cap("Se", "\033[0 q");
  } else {
    // The Linux console's own cursor-size control.
    cursorShapeUnderline = "\033[?2c";
    cursorShapeBlock = "\033[?8c";
    shapeDefault = "\033[?0c";
  }
  enterString = Cap("smcup", "\033[?1049h") + Cap("smkx", "") + cursorInvisible;
  restoreString = Cap("sgr0", "\033[0m") + shapeDefault + cursorVisible + Cap("rmkx", "") +
                  Cap("rmcup", "\033[?1049l");

  KeyDecoderReset(linuxConsole);
  for (size_t i = 0; i < TerminfoKeyCount; ++i) {
    char* value = tigetstr(const_cast<char*>(TerminfoKeys[i].capname));
    if (value != nullptr && value != reinterpret_cast<char*>(-1))
      KeyDecoderAdd(value, TerminfoKeys[i].key);
  }

  if (pipe(wakePipe) == 0) {
    for (int fd : wakePipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    for (int fd : wakePipe) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  active = true;
  InstallSignals();
  std::atexit(TerminalShutdown);
  std::set_terminate([] {
    TerminalShutdown();
    std::fputs("kestrova: internal error\n", stderr);
    std::_Exit(1);
  });
  EnterTerminal();

  for (Cell& cell : Video.cells) cell = Cell{' ', 0x07};
  Video.cursorCol = Video.cursorRow = 0;

  Platform.flush = TerminalFlush;
  Platform.waitKey = TerminalWaitKey;
  Platform.keyUndecidedMs = [] { return KeyDecoderWaitMs(NowMs()); };
  Platform.ringBell = [] { WriteOut(std::string(1, '\a')); };
  Platform.sleepMs = SleepFor;
  Platform.shutdown = TerminalShutdown;
  fullRedraw = true;
  CheckSize();
  return true;
}
