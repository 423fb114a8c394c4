// Backend-independent parts of the platform layer: the video memory every
// backend reads, the chosen backend's operations, and the exit path.
#include "platform/platform.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/files.h"

VideoState Video;
PlatformOps Platform;
MouseEvent PlatformMouse;
PastedText PlatformPaste;
bool PlatformMouseWanted = true;
bool PlatformMouseOn = false;

namespace {
std::vector<void (*)()> exitActions;

struct sigaction savedPipeAction;
bool pipeIgnored = false;
void (*volatile terminationAction)() = nullptr;

constexpr int TerminationActionMax = 8;
void (*volatile terminationActions[TerminationActionMax])(int);
volatile sig_atomic_t terminationActionCount = 0;

void OnTermination(int caught) {
  if (terminationAction) terminationAction();
  RunTerminationActions(caught);
  EndBySignal(caught);
}
}  // namespace

int EndingSignals(int (&into)[EndingSignalMax]) {
  static constexpr int Fixed[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM,
                                  SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
                                  SIGPWR,  SIGSYS};
  int count = 0;
  for (int sig : Fixed) into[count++] = sig;
  for (int sig = SIGRTMIN; sig <= SIGRTMAX && count < EndingSignalMax; ++sig) into[count++] = sig;
  return count;
}

namespace {
// Every ending signal and SIGTSTP. Made once: a start installs some fifty
// handlers, each with this mask. Filling it again (a handler that comes
// first) writes the same bits.
sigset_t HeldSignals() {
  static sigset_t held;
  static volatile sig_atomic_t ready = 0;
  if (!ready) {
    sigemptyset(&held);
    int ending[EndingSignalMax];
    int count = EndingSignals(ending);
    for (int i = 0; i < count; ++i) sigaddset(&held, ending[i]);
    sigaddset(&held, SIGTSTP);
    ready = 1;
  }
  return held;
}
}  // namespace

SignalsHeld::SignalsHeld() {
  sigset_t held = HeldSignals();
  sigprocmask(SIG_BLOCK, &held, &before);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }

bool CatchSignal(int sig, void (*handler)(int)) {
  struct sigaction action {}, found {};
  action.sa_handler = handler;
  // A second signal must not break into the first one's handler halfway.
  action.sa_mask = HeldSignals();
  if (sigaction(sig, &action, &found) != 0) return false;
  if (found.sa_handler != SIG_IGN) return true;
  sigaction(sig, &found, nullptr);
  return false;
}

void AddTerminationAction(void (*action)(int)) {
  if (terminationActionCount >= TerminationActionMax) return;
  terminationActions[terminationActionCount] = action;
  terminationActionCount = terminationActionCount + 1;
}

void RunTerminationActions(int sig) {
  for (int i = terminationActionCount - 1; i >= 0; --i) {
    if (auto action = terminationActions[i]) action(sig);
  }
}

void EndBySignal(int sig) {
  SayLostWork();
  signal(sig, SIG_DFL);
  raise(sig);  // held while its handler runs: taken when unblocked below
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // Not reached for an ending signal; a status that still names it, if it were.
  _exit(128 + sig);
}

void IgnoreBrokenPipe(bool on) {
  if (on == pipeIgnored) return;
  if (on) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &savedPipeAction);
  } else {
    sigaction(SIGPIPE, &savedPipeAction, nullptr);
  }
  pipeIgnored = on;
}

void OnTerminationSignal(void (*action)()) {
  terminationAction = action;
  int ending[EndingSignalMax];
  int count = EndingSignals(ending);
  SignalsHeld held;
  for (int i = 0; i < count; ++i) CatchSignal(ending[i], OnTermination);
}

int64_t MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SleepFor(unsigned ms) {
  timespec pause{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

namespace {
volatile sig_atomic_t continuesSeen = 0;
void OnContinueCounted(int) { NoteContinued(); }
}  // namespace

void NoteContinued() { continuesSeen = continuesSeen + 1; }
unsigned ContinuesSeen() { return unsigned(continuesSeen); }

void WatchContinues() {
  struct sigaction found {};
  sigaction(SIGCONT, nullptr, &found);
  if (found.sa_handler != SIG_DFL || (found.sa_flags & SA_SIGINFO)) return;
  struct sigaction count {};
  count.sa_handler = OnContinueCounted;
  count.sa_flags = SA_RESTART;  // nothing the program waits in is cut short
  sigemptyset(&count.sa_mask);
  sigaction(SIGCONT, &count, nullptr);
}

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

unsigned HoldClosedStandardDescriptors() {
  unsigned closed = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    closed |= 1u << fd;
    // The lowest free number is fd, the lower ones being open already.
    int held = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) close(held);
  }
  return closed;
}

void AddExitAction(void (*action)()) { exitActions.push_back(action); }

namespace {
void RunExitActionsAndRestore() {
  // Last added first, as the runtime's exit procedure chain runs them.
  while (!exitActions.empty()) {
    auto action = exitActions.back();
    exitActions.pop_back();
    action();
  }
  if (Platform.flush) Platform.flush();
  if (Platform.shutdown) Platform.shutdown();
}
}  // namespace

void ProgramExit(int code) {
  RunExitActionsAndRestore();
  std::exit(code);
}

void ProgramExitWithMessage(int code, std::string_view line) {
  RunExitActionsAndRestore();
  std::fprintf(stderr, "kestrova: %.*s\n", int(line.size()), line.data());
  std::exit(code);
}
