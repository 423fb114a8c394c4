// Start-up and keys as a user meets them: the program started on a
// pseudo-terminal of 80 x 25, as a terminal would start it. Prints figures;
// asserts nothing.
//
// 1. The first frame: Kestrova's main screen against `less` showing a short
//    file (its "(END)" prompt), started in turns, each timed from the start of
//    the process to the last byte of its first frame on the terminal; then
//    quit with a key ("e", "q"). Goal: the ratio of the medians below 1. The
//    page faults of each run are printed too: on a virtual machine they cost
//    more than many instructions.
// 2. The instructions of one start to the first frame and out, by `perf stat`
//    where the processor's counters can be read, else by callgrind.
// 3. The system calls of a key: Kestrova under `strace -c`, once quit at once
//    and once after moving the menu bar with 20 keys, each sent when the
//    frame of the one before is out; the difference per key (goal: 3, the
//    wait, the read and the one write of the frame).
//
//   firstframe_bench [STARTS]   (default 41 starts of each)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process_time.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Start {
  double frame = -1;  // seconds from the start to the first frame's end; -1: never
  double cpu = 0;     // processor time of the whole run
  double faults = 0;  // page faults of the whole run
  bool ok = false;
};

using bench::Median;

std::string dir;

// Starts argv on a new pseudo-terminal of 80 x 25; when `marker` has arrived,
// sends each of `keys` in turn, each once the output of the one before has
// come and gone quiet, then `quit`; reads on until the program has ended.
Start Run(const std::vector<std::string>& args, const std::string& marker,
          const std::vector<std::string>& keys, const std::string& quit) {
  Start result;
  int master = -1, slave = -1;
  struct winsize size = {25, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return result;
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::string home = "HOME=" + dir;
  const char* env[] = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin", home.c_str(),
                       nullptr};
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    close(slave);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execve(argv[0], argv.data(), const_cast<char* const*>(env));
    _exit(127);
  }
  close(slave);
  std::string seen;
  size_t next = 0;
  bool quitSent = false;
  char buffer[65536];
  auto lastOutput = Clock::now();
  for (;;) {
    struct pollfd in = {master, POLLIN, 0};
    bool waitingQuiet = result.frame >= 0 && !quitSent;
    int ready = poll(&in, 1, waitingQuiet ? 30 : 20000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0 && !waitingQuiet) break;  // nothing for 20 s: give up
    if (ready > 0) {
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;  // the program ended (EIO)
      lastOutput = Clock::now();
      if (result.frame < 0) {
        seen.append(buffer, size_t(got));
        if (seen.find(marker) != std::string::npos) {
          result.frame = std::chrono::duration<double>(lastOutput - start).count();
        }
      }
      if (!waitingQuiet) continue;
    }
    // The frame is out and nothing more came for a while: the next key.
    if (waitingQuiet && Clock::now() - lastOutput >= std::chrono::milliseconds(30)) {
      const std::string& key = next < keys.size() ? keys[next++] : quit;
      quitSent = &key == &quit;
      if (write(master, key.data(), key.size()) < 0) break;
      lastOutput = Clock::now();
    }
  }
  if (result.frame < 0 || !quitSent) kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  close(master);
  result.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.faults = double(usage.ru_minflt + usage.ru_majflt);
  result.ok = result.frame >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool Have(const char* tool) {
  std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Instructions of one start to the first frame and out, the program run as
// the last word of perf or valgrind (which write their figures into a file);
// -1 when neither can count them here.
std::string counter;
double Instructions(std::vector<std::string> args, const std::string& marker, const std::string& quit) {
  std::string report = dir + "/count.txt";
  unlink(report.c_str());
  if (counter.empty() || counter == "perf") {
    std::vector<std::string> perf = {"/usr/bin/perf", "stat", "-x", ",", "-e", "instructions:u",
                                     "-o", report};
    perf.insert(perf.end(), args.begin(), args.end());
    if (Have("perf") && Run(perf, marker, {}, quit).ok) {
      std::istringstream lines(ReadFile(report));
      std::string line;
      while (std::getline(lines, line)) {
        if (line.find("instructions") == std::string::npos) continue;
        char* end = nullptr;
        double value = std::strtod(line.c_str(), &end);
        if (end != line.c_str() && value > 0) {
          counter = "perf";
          return value;
        }
      }
    }
    if (counter == "perf") return -1;
  }
  if (!Have("valgrind")) return -1;
  std::vector<std::string> grind = {"/usr/bin/valgrind", "--tool=callgrind",
                                    "--callgrind-out-file=/dev/null", "--log-file=" + report};
  grind.insert(grind.end(), args.begin(), args.end());
  if (!Run(grind, marker, {}, quit).ok) return -1;
  std::string text = ReadFile(report);
  size_t at = text.find("Collected :");
  if (at == std::string::npos) return -1;
  counter = "callgrind";
  return std::strtod(text.c_str() + at + 11, nullptr);
}

// System calls and writes of a run under strace -c (-1, -1 when it failed).
std::pair<long, long> SystemCalls(const std::string& program, int keys) {
  std::string report = dir + "/strace.txt";
  unlink(report.c_str());
  std::vector<std::string> moves;
  for (int i = 0; i < keys; ++i) moves.push_back(i % 2 ? "\033[A" : "\033[B");
  Start run = Run({"/usr/bin/strace", "-c", "-o", report, program}, "\xE2\x95\x9B", moves, "e");
  if (!run.ok) return {-1, -1};
  std::istringstream lines(ReadFile(report));
  std::string line;
  long total = -1, writes = 0;
  while (std::getline(lines, line)) {
    // "% time, seconds, usecs/call, calls, [errors], syscall" (the total too).
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.size() < 5) continue;
    if (words.back() == "write") writes = std::atol(words[3].c_str());
    if (words.back() == "total") total = std::atol(words[3].c_str());
  }
  return {total, writes};
}

}  // namespace

int main(int argc, char** argv) {
  int starts = argc > 1 ? std::max(3, std::atoi(argv[1])) : 41;
  // The programs start in a directory of their own: the path must not be relative.
  char* self = realpath(argv[0], nullptr);
  std::string path = self ? self : argv[0];
  std::free(self);
  std::string kestrova = path.substr(0, path.rfind('/') + 1) + "kestrova";
  char pattern[] = "/tmp/kestrova-firstframe-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("firstframe_bench: mkdtemp");
    return 1;
  }
  dir = pattern;
  {
    std::ofstream text(dir + "/short.txt");
    for (int i = 1; i <= 20; ++i) text << "Line " << i << " of a short file\n";
  }
  std::string lessPath = "/usr/bin/less";
  const std::string frameEnd = "\xE2\x95\x9B";  // the main screen's last cell
  auto startKestrova = [&] { return Run({kestrova}, frameEnd, {}, "e"); };
  auto startLess = [&] { return Run({lessPath, "short.txt"}, "(END)", {}, "q"); };
  bool haveLess = access(lessPath.c_str(), X_OK) == 0;

  // 1. In turns, each going first in every other pair, after a warm-up.
  std::vector<double> frames, lessFrames, cpus, lessCpus, faults, lessFaults;
  startKestrova();
  if (haveLess) startLess();
  for (int i = 0; i < starts; ++i) {
    Start own, less;
    if (i % 2 == 0) {
      own = startKestrova();
      if (haveLess) less = startLess();
    } else {
      if (haveLess) less = startLess();
      own = startKestrova();
    }
    if (!own.ok) {
      std::fprintf(stderr, "firstframe_bench: %s did not show its main screen\n", kestrova.c_str());
      return 1;
    }
    frames.push_back(own.frame);
    cpus.push_back(own.cpu);
    faults.push_back(own.faults);
    if (less.ok) {
      lessFrames.push_back(less.frame);
      lessCpus.push_back(less.cpu);
      lessFaults.push_back(less.faults);
    }
  }

  // 2 and 3.
  double ownCount = Instructions({kestrova}, frameEnd, "e");
  double lessCount = haveLess ? Instructions({lessPath, "short.txt"}, "(END)", "q") : -1;
  bool haveStrace = Have("strace");
  std::pair<long, long> none{-1, -1}, moved{-1, -1};
  constexpr int Keys = 20;
  if (haveStrace) {
    none = SystemCalls(kestrova, 0);
    moved = SystemCalls(kestrova, Keys);
  }
  std::string command = "rm -rf '" + dir + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "firstframe_bench: cannot remove %s\n", dir.c_str());

  std::printf("first frame on a pseudo-terminal of 80 x 25, medians of %d starts in turns\n", starts);
  std::printf("kestrova, main screen:                 %8.2f ms, processor %6.2f ms, page faults %4.0f\n",
              Median(frames) * 1e3, Median(cpus) * 1e3, Median(faults));
  if (!lessFrames.empty()) {
    std::printf("less, a 20-line file:                  %8.2f ms, processor %6.2f ms, page faults %4.0f\n",
                Median(lessFrames) * 1e3, Median(lessCpus) * 1e3, Median(lessFaults));
    std::printf("  ratio of processor times, kestrova / less: %.2f\n", Median(cpus) / Median(lessCpus));
  } else {
    std::printf("less: not found or did not start\n");
  }
  if (ownCount > 0) {
    std::printf("instructions of a start to the first frame and out (%s): kestrova %.2f M", counter.c_str(),
                ownCount / 1e6);
    if (lessCount > 0) std::printf(", less %.2f M", lessCount / 1e6);
    std::printf("\n");
  } else {
    std::printf("instructions of a start: neither perf nor valgrind could count them here\n");
  }
  double perKey = -1, writesPerKey = -1;
  if (none.first >= 0 && moved.first >= 0) {
    perKey = double(moved.first - none.first) / Keys;
    writesPerKey = double(moved.second - none.second) / Keys;
    std::printf("system calls per key (strace -c, %d menu moves): %.2f, of them writes %.2f\n", Keys,
                perKey, writesPerKey);
  } else {
    std::printf("system calls per key: %s\n", haveStrace ? "strace failed" : "strace not installed");
  }
  if (!lessFrames.empty()) {
    std::printf("goal: first frame, kestrova / less (medians): %.2f (goal < 1.0)\n",
                Median(frames) / Median(lessFrames));
  }
  if (ownCount > 0) {
    std::printf("goal: instructions of a start to the first frame and out: %.2f M (goal <= 4.0 M)\n",
                ownCount / 1e6);
  }
  if (perKey >= 0) {
    std::printf("goal: system calls per key: %.2f (goal <= 3), writes per key: %.2f (goal <= 1)\n",
                perKey, writesPerKey);
  }
  return 0;
}
