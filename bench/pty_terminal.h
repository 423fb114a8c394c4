// For benchmarks: the terminal backend on a pseudo-terminal of 80 x 25, with
// what it sends read back and thrown away.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace bench {

inline int ptyMaster = -1;

// Takes the terminal on a new pseudo-terminal; returns a descriptor for the
// report (the old standard output), or -1 after saying why on it.
inline int UseTerminalOnPty() {
  int slave = -1;
  struct winsize size = {25, 80, 0, 0};
  if (openpty(&ptyMaster, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    return -1;
  }
  fcntl(ptyMaster, F_SETFL, O_NONBLOCK);
  int report = dup(STDOUT_FILENO);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  setenv("TERM", "xterm-256color", 1);
  std::string error;
  if (!PlatformUseTerminal(error)) {
    dprintf(report, "terminal: %s\n", error.c_str());
    return -1;
  }
  return report;
}

// Reads and drops everything the terminal was sent.
inline void DrainPty() {
  char buffer[65536];
  while (read(ptyMaster, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace bench
