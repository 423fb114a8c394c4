// Backend-independent parts of the platform layer: the video memory every
// backend reads, the chosen backend's operations, and the exit path.
#include "platform/platform.h"

#include <cstdlib>
#include <vector>

VideoState Video;
PlatformOps Platform;

namespace {
std::vector<void (*)()> exitActions;
}

void AddExitAction(void (*action)()) { exitActions.push_back(action); }

void ProgramExit(int code) {
  // Last added first, as the runtime's exit procedure chain runs them.
  while (!exitActions.empty()) {
    auto action = exitActions.back();
    exitActions.pop_back();
    action();
  }
  if (Platform.flush) Platform.flush();
  if (Platform.shutdown) Platform.shutdown();
  std::exit(code);
}
