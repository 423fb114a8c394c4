// Opening the file picker on a directory of 10,000 label files: the time from
// the call to the first key wait (list, sort, lay out, draw), on the headless
// screen. Compare with a plain `ls -f` of the same directory.
//
//   filepick_bench            makes a temporary directory of 10,000 files
//   filepick_bench DIR        lists DIR (kept), e.g. for an outside timer
//   filepick_bench DIR 1      one opening only, for a whole-process timer
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "toolkit/filepick.h"
#include "toolkit/pick.h"
#include "toolkit/screen.h"

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point opened;
bool (*headlessWait)(int, KeyCode&) = nullptr;

// The first key wait marks the list as open on the screen.
bool StampThenWait(int timeoutMs, KeyCode& key) {
  if (opened == Clock::time_point()) opened = Clock::now();
  return headlessWait(timeoutMs, key);
}

std::string MakeDirectory(int files) {
  char pattern[] = "/tmp/kestrova-bench-XXXXXX";
  if (!mkdtemp(pattern)) return {};
  std::string dir = pattern;
  for (int i = 0; i < files; ++i) {
    std::string name = dir + "/label" + std::to_string(i * 7919 % 100000) + ".lbl";
    if (FILE* file = std::fopen(name.c_str(), "w")) std::fclose(file);
  }
  mkdir((dir + "/sub").c_str(), 0755);
  return dir;
}

double OpenOnceMs(const std::string& dir) {
  PlatformScriptKeys({Key::Esc});
  opened = Clock::time_point();
  std::string name;
  PickColours colours = {0x70, 0x70, 0x70, 0x0F, 0x70, 0x0F};
  auto start = Clock::now();
  uint16_t result = PickFile(dir + "/*.LBL", 0x3F, 12, 6, 20, 5, colours, name);
  if (result != 0) std::fprintf(stderr, "PickFile returned %u\n", result);
  return std::chrono::duration<double, std::milli>(opened - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  PlatformUseHeadless();
  ScreenStartup();
  PickStartup();
  FilePickStartup();
  headlessWait = Platform.waitKey;
  Platform.waitKey = StampThenWait;

  bool made = argc < 2;
  std::string dir = made ? MakeDirectory(10000) : argv[1];
  if (dir.empty()) return 1;
  int runs = argc > 2 ? std::atoi(argv[2]) : 20;
  std::vector<double> times;
  for (int i = 0; i < std::max(runs, 1); ++i) times.push_back(OpenOnceMs(dir));
  std::sort(times.begin(), times.end());
  std::printf("file picker on %s: open in %.2f ms median, %.2f min, %.2f max (%zu runs)\n",
              dir.c_str(), times[times.size() / 2], times.front(), times.back(), times.size());
  if (made) {
    std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0) return 1;
  }
  return 0;
}
