// The batch tool's start-up, where a script pays it once per file: converting
// 1,000 small label files to text (kestrova-print --to-text) against `xxd`
// making a hex dump of the same files, and back (--from-text) against
// `xxd -r` of the dumps. Each program is started once per file; the files go
// in rounds of 100, the two programs taking turns at going first. Prints
// figures; asserts nothing. Goal: within 1.5 times xxd's processor time, both
// ways (the wall times are printed beside).
//
//   textform_bench [DIRECTORY]   (default: a new directory under /tmp, removed after)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "process_time.h"
#include "settings/settings.h"

namespace {

constexpr int Files = 1000, Round = 100;
constexpr double Goal = 1.5;

struct Cost {
  double wall = 0, cpu = 0;
  bool ok = true;
};

// Runs argv to its end, its output thrown away; adds its times to cost.
void Spawn(std::vector<std::string> args, Cost& cost) {
  bench::ProcessTime time = bench::TimeProcess(std::move(args), "/dev/null");
  if (time.wall < 0) {
    cost.ok = false;
    return;
  }
  cost.wall += time.wall;
  cost.cpu += time.cpu;
}

using bench::Median;

// A small label of its own for each file: an address label with a number.
bool WriteLabel(const std::string& path, int n) {
  static LabelDefinitionRecord label;
  std::memset(&label, 0, sizeof label);
  label.LabelCount = uint16_t(1 + n % 500);
  label.LabelHeight = 4;
  label.LabelsPerLine = 2;
  label.LabelWidth = 36;
  label.LabelSpacing = 1;
  label.SequenceWidth = 6;
  for (int line = 1; line <= 4; ++line) {
    LabelLineRec& text = label.LabelLines[line - 1];
    int length = std::snprintf(reinterpret_cast<char*>(text.chars), sizeof text.chars,
                               "Line %d of label file %d", line, n);
    text.length = uint8_t(length);
    label.CellAttrs[CellIndex(label, line, 1) - 1] = uint8_t(line % 2 ? 0x01 : 0x08);
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(&label, sizeof label, 1, file) == 1;
  return std::fclose(file) == 0 && written;
}

struct Pairing {
  std::vector<double> wallRatios, cpuRatios;
  Cost ownTotal, otherTotal;
};

// Rounds of 100 files: own(file) and other(file) give each program's argv.
template <typename Own, typename Other>
bool Compare(Own own, Other other, Pairing& pairing) {
  for (int round = 0; round < Files / Round; ++round) {
    Cost a, b;
    auto runOwn = [&] {
      for (int n = round * Round; n < (round + 1) * Round; ++n) Spawn(own(n), a);
    };
    auto runOther = [&] {
      for (int n = round * Round; n < (round + 1) * Round; ++n) Spawn(other(n), b);
    };
    if (round % 2 == 0) {
      runOwn();
      runOther();
    } else {
      runOther();
      runOwn();
    }
    if (!a.ok || !b.ok) return false;
    pairing.wallRatios.push_back(a.wall / b.wall);
    pairing.cpuRatios.push_back(b.cpu > 0 ? a.cpu / b.cpu : 0);
    pairing.ownTotal.wall += a.wall;
    pairing.ownTotal.cpu += a.cpu;
    pairing.otherTotal.wall += b.wall;
    pairing.otherTotal.cpu += b.cpu;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tool = bench::Beside(argv[0], "kestrova-print");
  std::string xxd = "/usr/bin/xxd";
  if (access(xxd.c_str(), X_OK) != 0) {
    std::printf("xxd not found (Debian package xxd): no comparison of the text forms\n");
    return 0;
  }
  bool ownDir;
  std::string dir = bench::BenchDirectory(argc, argv, "/tmp/kestrova-textform-bench-XXXXXX", ownDir);
  if (dir.empty()) return 1;
  auto name = [&](int n, const char* ext) { return dir + "/f" + std::to_string(n) + ext; };
  // The label files, their text forms and their dumps (this pass warms up too).
  Cost prepare;
  for (int n = 0; n < Files; ++n) {
    if (!WriteLabel(name(n, ".lbl"), n)) {
      std::perror("textform_bench: label files");
      return 1;
    }
    Spawn({tool, "--to-text", name(n, ".lbl"), "-o", name(n, ".txt")}, prepare);
    Spawn({xxd, name(n, ".lbl"), name(n, ".hex")}, prepare);
  }
  if (!prepare.ok) {
    std::fprintf(stderr, "textform_bench: %s --to-text or xxd failed\n", tool.c_str());
    return 1;
  }

  Pairing toText, fromText;
  bool ok = Compare([&](int n) { return std::vector<std::string>{tool, "--to-text", name(n, ".lbl"), "-o", name(n, ".out")}; },
                    [&](int n) { return std::vector<std::string>{xxd, name(n, ".lbl"), name(n, ".xout")}; },
                    toText) &&
            Compare([&](int n) { return std::vector<std::string>{tool, "--from-text", name(n, ".txt"), "-o", name(n, ".back")}; },
                    [&](int n) { return std::vector<std::string>{xxd, "-r", name(n, ".hex"), name(n, ".xback")}; },
                    fromText);
  if (ownDir) {
    std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "textform_bench: cannot remove %s\n", dir.c_str());
  }
  if (!ok) {
    std::fprintf(stderr, "textform_bench: a conversion failed\n");
    return 1;
  }
  std::printf("1000 label files of %zu bytes, one process per file, rounds of %d in turns\n",
              sizeof(LabelDefinitionRecord), Round);
  std::printf("kestrova-print --to-text:   %7.3f s, processor %7.3f s\n", toText.ownTotal.wall, toText.ownTotal.cpu);
  std::printf("xxd:                        %7.3f s, processor %7.3f s\n", toText.otherTotal.wall, toText.otherTotal.cpu);
  std::printf("  ratio of processor times (median of rounds): %.2f\n", Median(toText.cpuRatios));
  std::printf("kestrova-print --from-text: %7.3f s, processor %7.3f s\n", fromText.ownTotal.wall, fromText.ownTotal.cpu);
  std::printf("xxd -r:                     %7.3f s, processor %7.3f s\n", fromText.otherTotal.wall, fromText.otherTotal.cpu);
  std::printf("  ratio of processor times (median of rounds): %.2f\n", Median(fromText.cpuRatios));
  // The goal is on processor time: the wall time of each file also holds the
  // disk's flush of a file written safely (fsync before it replaces the old
  // one), which xxd does not do.
  std::printf("  ratios of wall times (medians of rounds): --to-text %.2f, --from-text %.2f\n",
              Median(toText.wallRatios), Median(fromText.wallRatios));
  std::printf("goal: kestrova-print --to-text of 1000 small files / xxd, processor time: %.2f (goal <= %.1f)\n",
              Median(toText.cpuRatios), Goal);
  std::printf("goal: kestrova-print --from-text of 1000 small files / xxd -r, processor time: %.2f (goal <= %.1f)\n",
              Median(fromText.cpuRatios), Goal);
  return 0;
}
