// Benchmark: page output. `kestrova-print --stock letter-30 --merge LIST -o
// FILE.pdf` of an address label with four merge fields and a number, for lists
// of 3,000 and 30,000 records side by side (seconds, labels per second, peak
// memory), then the peak memory of 100,000 records against 100. Prints
// figures; asserts nothing.
//
//   page_bench [DIRECTORY]   (default: a new directory under /tmp, removed after)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "address_list.h"
#include "process_time.h"

namespace {

constexpr const char* LabelText =
    "label definition\n"
    "Number of labels: 1\nHeight of labels: 5\nWidth of labels: 30\n"
    "Space Between labels: 0\nLeft Margin: 0\nLabels per line: 1\n"
    "Start # for Sequence: 1\nWidth of Sequence: -5\n"
    "line 1: \"\\1                   \"\n  Emphasis 1-20\n"
    "line 2: \"\\2                        \"\n"
    "line 3: \"\\3                   \"\n"
    "line 4: \"\\4     No. \\N\"\n";

struct Run {
  bool ok = false;
  double seconds = 0;
  long peakKb = 0;
};

// Runs argv to the end: its wall time and peak resident set.
Run RunTool(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  Run run;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKb = usage.ru_maxrss;
  return run;
}

bool WriteText(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  std::fputs(text.c_str(), file);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool ownDir;
  std::string dir = bench::BenchDirectory(argc, argv, "/tmp/page_bench.XXXXXX", ownDir);
  if (dir.empty()) return 1;
  std::string tool = bench::Beside(argv[0], "kestrova-print");
  std::string label = dir + "/address.lbl";
  if (!WriteText(dir + "/address.txt", LabelText) ||
      !RunTool({tool, "--from-text", dir + "/address.txt", "-o", label}).ok) {
    std::fprintf(stderr, "page_bench: cannot make the label with %s\n", tool.c_str());
    return 1;
  }
  auto pages = [&](long count) {
    std::string list = dir + "/list" + std::to_string(count) + ".csv";
    if (!bench::WriteAddressList(list, count)) return Run{};
    Run run = RunTool({tool, "--stock", "letter-30", "--merge", list, "-o", dir + "/out.pdf", label});
    unlink(list.c_str());
    return run;
  };
  int failed = 0;
  std::printf("%-40s %10s %12s %12s\n", "merged labels onto letter-30 as PDF", "seconds", "labels/s",
              "peak memory");
  for (long count : {3000L, 30000L}) {
    Run run = pages(count);
    if (!run.ok) {
      std::printf("%ld labels: the run failed\n", count);
      failed = 1;
      continue;
    }
    std::printf("%-40ld %10.2f %12.0f %9ld KB\n", count, run.seconds, double(count) / run.seconds,
                run.peakKb);
  }
  Run hundred = pages(100), most = pages(100000);
  if (hundred.ok && most.ok) {
    std::printf("goal: peak memory of 100000 merged labels to PDF / of 100: %.2f (goal <= 1.5)\n",
                double(most.peakKb) / double(hundred.peakKb));
  } else {
    failed = 1;
  }
  unlink((dir + "/out.pdf").c_str());
  unlink(label.c_str());
  unlink((dir + "/address.txt").c_str());
  if (ownDir) rmdir(dir.c_str());
  return failed;
}
