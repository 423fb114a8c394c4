// Benchmark: the largest print job the Define Label form allows (9999 labels,
// 13 lines of 70 characters, 8 across, every attribute switching at every
// cell, a sequence number on every label). Prints figures; asserts nothing.
//
// 1. As whole processes, side by side in turns: `kestrova-print -o FILE` of the
//    job's label and printer files, against `cat` of the finished bytes into
//    a file. The goal line gives the median of the pairs' wall-time ratios.
// 2. In this process: the whole print run through the printer channel into a
//    file, against one write() of the same bytes built beforehand (their
//    building not timed) into a file.
// 3. As whole processes, in turns: `kestrova-print --merge LIST -o FILE` of
//    9999 records into the largest job with four merge fields, against
//    printing as many labels of the same label plainly (goal: within 1.5).
// 4. Peak memory (maximum resident set) of `kestrova-print --merge -` of a
//    million records from standard input against a thousand, with a small
//    address label and the output to /dev/null (goal: the same).
// 5. Merge at scale, as whole processes in turns, into /dev/null (no disk
//    filled): 99,990 records into the largest job against printing as many
//    labels plainly (9999 labels, 10 copies each; goal: within 1.3), and a
//    million records from standard input into the address label against
//    printing as many of it plainly (10,000 labels, 100 copies each).
//
//   print_bench [DIRECTORY]   (default: a new directory under /tmp, removed after)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "address_list.h"
#include "process_time.h"

#include "platform/printer.h"
#include "printing/channel.h"
#include "printing/labelprint.h"
#include "settings/settings.h"

extern char** environ;

namespace {

constexpr int Pairs = 7, ScalePairs = 21;
constexpr double Goal = 1.5;
// A million small labels from a pipe: the list is read twice and kept in a
// temporary file, and each label is short, so the list's reading weighs more.
constexpr double MillionGoal = 2.0;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

void BuildLargestJob(LabelDefinitionRecord& label, PrinterCodesRecord& codes) {
  std::memset(&label, 0, sizeof label);
  label.LabelCount = 9999;
  label.LabelHeight = 13;
  label.LabelsPerLine = 8;
  label.LabelWidth = 70;
  label.LabelSpacing = 2;
  label.LeftMargin = 4;
  label.SequenceWidth = -6;
  label.SequenceStart = 1;
  for (int n = 1; n <= 13; ++n) {
    LabelLineRec& line = label.LabelLines[n - 1];
    line.length = 70;
    for (int k = 1; k <= 70; ++k) line.chars[k - 1] = uint8_t('A' + (n + k) % 26);
    if (n == 1) line.chars[0] = SequenceMarker;
    for (int k = 1; k <= 70; ++k) label.CellAttrs[CellIndex(label, n, k) - 1] = k % 2 ? 0x7F : 0x00;
  }
  for (int e = 0; e < PrinterCodeCount; ++e) {
    codes.entry[e].CodeLength = 3;
    codes.entry[e].code[0] = 0x1B;
    codes.entry[e].code[1] = uint8_t('a' + e);
    codes.entry[e].code[2] = uint8_t(e % 2);
  }
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, at, size);
    if (n <= 0) break;
    at += n;
    size -= size_t(n);
  }
  return close(fd) == 0 && size == 0;
}

using bench::Median;
using bench::ProcessTime;

// Runs argv as bench::TimeProcess does, into a file that does not exist yet
// (target, when given), so no run waits for an earlier one's file to be dropped.
ProcessTime TimeProcess(std::vector<std::string> args, const std::string& output,
                        const std::string& target, const std::string& input = "") {
  if (!target.empty()) unlink(target.c_str());
  return bench::TimeProcess(std::move(args), output, input);
}

// Runs argv with standard input from `input` and output to /dev/null, and
// returns its peak resident set in KB (-1 when it failed). By fork, not
// vfork: a child that shared this process's memory until its exec would be
// charged with it; after a fork only this process's few written pages count,
// so it is called before anything large is built.
long PeakMemoryKb(std::vector<std::string> args, const std::string& input) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int in = open(input.c_str(), O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

// A merge and plain printing as whole processes, in pairs, in turns (each
// goes first in every other pair) after a warm-up; false when one failed.
struct Paired {
  std::vector<double> merges, plains, ratios, cpuRatios;
};
bool PairUp(const std::function<ProcessTime()>& merge, const std::function<ProcessTime()>& plain,
            Paired& paired, int pairs = Pairs) {
  merge();
  for (int i = 0; i < pairs; ++i) {
    ProcessTime mergeTime, plainTime;
    if (i % 2 == 0) {
      mergeTime = merge();
      plainTime = plain();
    } else {
      plainTime = plain();
      mergeTime = merge();
    }
    if (mergeTime.wall < 0 || plainTime.wall < 0) return false;
    paired.merges.push_back(mergeTime.wall);
    paired.plains.push_back(plainTime.wall);
    paired.ratios.push_back(mergeTime.wall / plainTime.wall);
    paired.cpuRatios.push_back(plainTime.cpu > 0 ? mergeTime.cpu / plainTime.cpu : 0);
  }
  return true;
}

// The largest job with merge fields 1-4 opening lines 2-5, each with 20 cells of room.
void AddMergeFields(LabelDefinitionRecord& label) {
  for (int n = 2; n <= 5; ++n) {
    LabelLineRec& line = label.LabelLines[n - 1];
    line.chars[0] = uint8_t(n - 1);
    std::memset(line.chars + 1, ' ', 19);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool ownDir;
  std::string dir = bench::BenchDirectory(argc, argv, "/tmp/kestrova-print-bench-XXXXXX", ownDir);
  if (dir.empty()) return 1;
  std::string tool = bench::Beside(argv[0], "kestrova-print");

  // 4. First, while this process is small: the peak memory of a merge from
  // standard input, a million records and a thousand.
  static LabelDefinitionRecord address;
  std::memset(&address, 0, sizeof address);
  address.LabelCount = 1;
  address.LabelHeight = 4;
  address.LabelsPerLine = 2;
  address.LabelWidth = 36;
  address.LabelSpacing = 1;
  address.SequenceWidth = 6;
  for (int n = 1; n <= 4; ++n) {
    LabelLineRec& line = address.LabelLines[n - 1];
    line.length = 36;
    std::memset(line.chars, ' ', 36);
    line.chars[0] = uint8_t(n);
  }
  address.LabelLines[0].chars[30] = SequenceMarker;
  std::string addressFile = dir + "/address.lbl", millionList = dir + "/million.csv";
  std::string thousandList = dir + "/thousand.csv";
  long peakMillion = 0, peakThousand = 0;
  if (!WriteFile(addressFile, &address, sizeof address) ||
      !bench::WriteAddressList(millionList, 1000000) ||
      !bench::WriteAddressList(thousandList, 1000)) {
    std::perror("print_bench: lists");
    return 1;
  }
  peakThousand = PeakMemoryKb({tool, "-o", "-", "--merge", "-", addressFile}, thousandList);
  peakMillion = PeakMemoryKb({tool, "-o", "-", "--merge", "-", addressFile}, millionList);
  if (peakThousand < 0 || peakMillion < 0) {
    std::fprintf(stderr, "print_bench: %s --merge - failed\n", tool.c_str());
    return 1;
  }


  static LabelDefinitionRecord label;
  static PrinterCodesRecord codes;
  BuildLargestJob(label, codes);
  InstallCriticalErrorHandler();

  // The bytes, built beforehand.
  std::string bytes;
  PrintRun run = StartPrintRun(label, codes);
  while (PrintRowDue(run)) bytes.append(BuildLabelRow(run));

  // 1. The tool against cat, as whole processes, in turns (each goes first in
  // every other pair).
  std::string labelFile = dir + "/largest.lbl", printerFile = dir + "/largest.prn";
  std::string bytesFile = dir + "/largest.bytes";
  std::string toolOut = dir + "/tool.prn", catOut = dir + "/cat.prn";
  if (!WriteFile(labelFile, &label, sizeof label) || !WriteFile(printerFile, &codes, sizeof codes) ||
      !WriteFile(bytesFile, bytes.data(), bytes.size())) {
    std::perror("print_bench: job files");
    return 1;
  }
  auto runTool = [&] { return TimeProcess({tool, "-o", toolOut, labelFile, printerFile}, "", toolOut); };
  auto runCat = [&] { return TimeProcess({"/bin/cat", bytesFile}, catOut, catOut); };
  runTool();  // warm-up
  runCat();
  std::vector<double> ratios, cpuRatios, tools, cats;
  for (int i = 0; i < Pairs; ++i) {
    ProcessTime toolTime, catTime;
    if (i % 2 == 0) {
      toolTime = runTool();
      catTime = runCat();
    } else {
      catTime = runCat();
      toolTime = runTool();
    }
    if (toolTime.wall < 0 || catTime.wall < 0) {
      std::fprintf(stderr, "print_bench: %s or cat failed\n", tool.c_str());
      return 1;
    }
    tools.push_back(toolTime.wall);
    cats.push_back(catTime.wall);
    ratios.push_back(toolTime.wall / catTime.wall);
    cpuRatios.push_back(catTime.cpu > 0 ? toolTime.cpu / catTime.cpu : 0);
  }

  // 2. Whole print run through the channel, against one write of those bytes.
  std::string channelOut = dir + "/channel.prn", writeOut = dir + "/write.prn";
  std::vector<double> runs, writes;
  for (int i = 0; i < Pairs; ++i) {
    unlink(channelOut.c_str());
    PrinterUsePath(channelOut, PrinterPathMode::Replace);
    OpenPrinterChannel();
    auto start = Clock::now();
    if (!PrintAllLabels(label, codes)) {
      std::fprintf(stderr, "print_bench: %s: %s\n", channelOut.c_str(), PrinterFailureText().c_str());
      return 1;
    }
    PrinterClose();
    runs.push_back(Seconds(start));
    unlink(writeOut.c_str());
    start = Clock::now();
    if (!WriteFile(writeOut, bytes.data(), bytes.size())) {
      std::perror("print_bench: write");
      return 1;
    }
    writes.push_back(Seconds(start));
  }

  struct stat info;
  bool same = stat(toolOut.c_str(), &info) == 0 && size_t(info.st_size) == bytes.size();

  // 3. Merge against plain printing of as many labels, as whole processes in turns.
  static LabelDefinitionRecord mergeLabel;
  mergeLabel = label;
  AddMergeFields(mergeLabel);
  std::string mergeLabelFile = dir + "/merge.lbl", listFile = dir + "/list.csv";
  std::string mergeOut = dir + "/merge.prn", plainOut = dir + "/plain.prn";
  if (!WriteFile(mergeLabelFile, &mergeLabel, sizeof mergeLabel) ||
      !bench::WriteAddressList(listFile, 9999)) {
    std::perror("print_bench: merge files");
    return 1;
  }
  auto runMerge = [&] {
    return TimeProcess({tool, "-o", mergeOut, "--merge", listFile, mergeLabelFile, printerFile}, "",
                       mergeOut);
  };
  auto runPlain = [&] {
    return TimeProcess({tool, "-o", plainOut, mergeLabelFile, printerFile}, "", plainOut);
  };
  Paired small;
  if (!PairUp(runMerge, runPlain, small)) {
    std::fprintf(stderr, "print_bench: %s --merge failed\n", tool.c_str());
    return 1;
  }
  unlink(mergeOut.c_str());
  unlink(plainOut.c_str());

  // 5. At scale, into /dev/null. Pairs of processes, in turns, as above;
  // more of them, as these runs write no files and a few pairs vary widely.
  std::string bigList = dir + "/list99990.csv";
  if (!bench::WriteAddressList(bigList, 99990)) {
    std::perror("print_bench: merge files");
    return 1;
  }
  Paired scale, million;
  bool scaled =
      PairUp([&] { return TimeProcess({tool, "-o", "/dev/null", "--merge", bigList, mergeLabelFile, printerFile}, "", ""); },
             [&] { return TimeProcess({tool, "-o", "/dev/null", "--copies", "10", mergeLabelFile, printerFile}, "", ""); },
             scale, ScalePairs) &&
      PairUp([&] { return TimeProcess({tool, "-o", "-", "--merge", "-", addressFile}, "/dev/null", "", millionList); },
             [&] { return TimeProcess({tool, "-o", "-", "--count", "10000", "--copies", "100", addressFile}, "/dev/null", ""); },
             million, ScalePairs);
  unlink(bigList.c_str());
  unlink(millionList.c_str());
  if (!scaled) {
    std::fprintf(stderr, "print_bench: %s --merge at scale failed\n", tool.c_str());
    return 1;
  }

  if (ownDir) {
    std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "print_bench: cannot remove %s\n", dir.c_str());
  }

  std::printf("job: 9999 labels, 13 x 70, 8 across, attributes switching at every cell\n");
  std::printf("stream: %.1f MB into files in %s; medians of %d\n", double(bytes.size()) / 1e6,
              ownDir ? "/tmp" : dir.c_str(), Pairs);
  std::printf("kestrova-print -o FILE (whole process):  %8.3f s\n", Median(tools));
  std::printf("cat of the same bytes > FILE:            %8.3f s\n", Median(cats));
  std::printf("  ratio of cpu times, tool / cat:        %8.2f\n", Median(cpuRatios));
  std::printf("whole print run through the channel:     %8.3f s\n", Median(runs));
  std::printf("one write() of the bytes built before:   %8.3f s\n", Median(writes));
  std::printf("  ratio run / write:                     %8.2f\n", Median(runs) / Median(writes));
  std::printf("kestrova-print --merge of 9999 records:  %8.3f s\n", Median(small.merges));
  std::printf("kestrova-print of 9999 labels, plain:    %8.3f s\n", Median(small.plains));
  std::printf("  ratio of cpu times, merge / plain:      %8.2f\n", Median(small.cpuRatios));
  std::printf("peak memory, --merge - of 1000 records:  %8ld KB\n", peakThousand);
  std::printf("peak memory, --merge - of 1000000:       %8ld KB\n", peakMillion);
  std::printf("at scale, medians of %d pairs:\n", ScalePairs);
  std::printf("kestrova-print --merge of 99990 records into /dev/null:   %8.3f s\n", Median(scale.merges));
  std::printf("  ratio of cpu times, merge / plain printing of as many:  %8.2f\n", Median(scale.cpuRatios));
  std::printf("kestrova-print --merge - of 1000000 records (standard input): %8.3f s\n", Median(million.merges));
  std::printf("  ratio of cpu times, merge / plain printing of as many:  %8.2f\n", Median(million.cpuRatios));
  if (!same) std::printf("WARNING: kestrova-print wrote a different number of bytes\n");
  std::printf("goal: kestrova-print -o FILE of the largest job / cat of its bytes: %.2f (goal <= %.1f)\n",
              Median(ratios), Goal);
  std::printf("goal: kestrova-print --merge of 9999 records / plain printing of as many labels: %.2f (goal <= %.1f)\n",
              Median(small.ratios), Goal);
  std::printf("goal: kestrova-print --merge of 99990 records / plain printing of as many labels, into /dev/null: %.2f (goal <= 1.3)\n",
              Median(scale.ratios));
  std::printf("goal: kestrova-print --merge - of 1000000 records from standard input / plain printing of as many labels: %.2f (goal <= %.1f)\n",
              Median(million.ratios), MillionGoal);
  std::printf("goal: peak memory of --merge - of 1000000 records / of 1000: %.2f (goal <= 1.1)\n",
              peakThousand > 0 ? double(peakMillion) / double(peakThousand) : 0.0);
  return 0;
}
