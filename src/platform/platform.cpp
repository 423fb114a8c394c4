// Backend-independent parts of the platform layer: the video memory every
// backend reads, the chosen backend's operations, and the exit path.
#include "platform/platform.h"

#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

VideoState Video;
PlatformOps Platform;
void (*volatile HangUpAction)() = nullptr;

namespace {
std::vector<void (*)()> exitActions;

struct sigaction savedPipeAction;
bool pipeIgnored = false;
void (*volatile terminationAction)() = nullptr;

void OnTermination(int caught) {
  if (terminationAction) terminationAction();
  signal(caught, SIG_DFL);
  raise(caught);
}
}  // namespace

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
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, OnTermination);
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

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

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
