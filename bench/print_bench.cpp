// Benchmark: the largest print job the Define Label form allows (9999 labels,
// 13 lines of 70 characters, 8 across, every attribute switching at every
// cell) through the printer channel to /dev/null, against the same bytes
// built in memory and written in one go. Prints figures; asserts nothing.
//
//   print_bench [DESTINATION]   (default /dev/null)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/printer.h"
#include "printing/channel.h"
#include "printing/labelprint.h"
#include "settings/settings.h"

namespace {

std::string memory;
void ToMemory(std::string_view text) { memory.append(text); }
void LineToMemory(std::string_view text) { memory.append(text).append("\r\n"); }

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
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

}  // namespace

int main(int argc, char** argv) {
  const char* target = argc > 1 ? argv[1] : "/dev/null";
  LabelDefinitionRecord label;
  PrinterCodesRecord codes;
  BuildLargestJob(label, codes);
  InstallCriticalErrorHandler();

  // The program's way: through the channel, as PrintLabels sends it.
  PrinterUsePath(target, PrinterPathMode::Replace);
  OpenPrinterChannel();
  auto start = std::chrono::steady_clock::now();
  bool printed = PrintAllLabels(label, codes);
  double viaChannel = Seconds(start);
  if (!printed) {
    std::fprintf(stderr, "print_bench: %s: %s\n", target, PrinterFailureText().c_str());
    return 1;
  }

  // The same stream built in memory only.
  PrintWriteHook = ToMemory;
  PrintWriteLineHook = LineToMemory;
  start = std::chrono::steady_clock::now();
  PrintRun run = StartPrintRun(label);
  while (PrintRowDue(run, label)) PrintLabelRow(run, label, codes);
  double inMemory = Seconds(start);
  PrintWriteHook = PrinterWrite;
  PrintWriteLineHook = PrinterWriteLine;

  // And those bytes written in one go.
  int fd = open(target, O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(target);
    return 1;
  }
  start = std::chrono::steady_clock::now();
  size_t done = 0;
  while (done < memory.size()) {
    ssize_t n = write(fd, memory.data() + done, memory.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  double oneWrite = Seconds(start);
  close(fd);

  std::printf("job: 9999 labels, 13 x 70, 8 across, attributes switching at every cell\n");
  std::printf("stream: %.1f MB to %s\n", double(memory.size()) / 1e6, target);
  std::printf("through the channel:           %8.3f s\n", viaChannel);
  std::printf("built in memory:               %8.3f s\n", inMemory);
  std::printf("written in one go:             %8.3f s\n", oneWrite);
  std::printf("channel / (memory + one write): %7.2f\n", viaChannel / (inMemory + oneWrite));
  return 0;
}
