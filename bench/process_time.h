// For benchmarks: a program timed as a whole process, from its start until it
// is reaped, and the median of a set of figures.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct ProcessTime {
  double wall = -1, cpu = -1;  // seconds; -1 when it failed (or did not exit 0)
};

// Runs args with standard output to `output` (made or emptied) and standard
// input from `input`, each only when given.
inline ProcessTime TimeProcess(std::vector<std::string> args, const std::string& output = "",
                               const std::string& input = "") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (!input.empty()) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  auto start = std::chrono::steady_clock::now();
  int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return {};
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ProcessTime time;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return time;
  time.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  time.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return time;
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The directory a bench works in: its first argument when given, else a new
// one made under /tmp from pattern (own is then set, for the bench to remove
// it). Empty, with the reason on standard error, when it cannot be made.
inline std::string BenchDirectory(int argc, char** argv, std::string pattern, bool& own) {
  own = argc < 2;
  if (!own) return argv[1];
  if (!mkdtemp(pattern.data())) {
    std::perror(("mkdtemp " + pattern).c_str());
    return "";
  }
  return pattern;
}

// A program of the build beside the bench's own (self: its argv[0]).
inline std::string Beside(const std::string& self, const char* program) {
  return self.substr(0, self.rfind('/') + 1) + program;
}

}  // namespace bench
