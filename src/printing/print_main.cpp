// kestrova-print: prints a label file with a printer definition, for scripts.
//
//   kestrova-print [-o FILE] LABEL.LBL [PRINTER.PRN]
//
// Files are loaded by the program's own loader (whole record or nothing,
// unsafe records refused) and printed by the program's own byte-stream
// generation, so the output is the same bytes F4 would send. Exit codes: 0
// printed, 1 a file could not be loaded or the output failed (one line on
// standard error), 2 usage error.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/printer.h"
#include "printing/channel.h"
#include "printing/labelprint.h"
#include "settings/settings.h"

namespace {

void PrintUsage(FILE* out) {
  std::fputs(
      "Usage: kestrova-print [-o FILE] LABEL.LBL [PRINTER.PRN]\n"
      "\n"
      "Prints the labels of a Kestrova label file with the control codes of a\n"
      "printer definition. Without PRINTER.PRN, DEFAULT.PRN of the current\n"
      "directory is used when there is one (in any case spelling), else no codes.\n"
      "\n"
      "  -o FILE   write the printer bytes to FILE instead (\"-\": standard output)\n"
      "  --help    show this text\n"
      "\n"
      "The printer is KESTROVA_PRINTER when set (a path, or \"|command\" that gets\n"
      "the whole print as one job on its standard input), else /dev/usb/lp0 if it\n"
      "exists, else /dev/lp0.\n",
      out);
}

// A name as it can stand in a one-line message: control bytes and bytes that
// are not UTF-8 are shown as \xNN, so no name can break or garble the line.
std::string Shown(const std::string& name) {
  std::string shown;
  size_t i = 0;
  while (i < name.size()) {
    uint8_t lead = uint8_t(name[i]);
    size_t count = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
                 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    bool valid = count > 0 && i + count <= name.size();
    for (size_t k = 1; valid && k < count; ++k) valid = (uint8_t(name[i + k]) & 0xC0) == 0x80;
    if (valid && count == 1 && (lead < 0x20 || lead == 0x7F)) valid = false;
    if (!valid) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
      shown += escaped;
      ++i;
    } else {
      shown.append(name, i, count);
      i += count;
    }
  }
  return shown;
}

int UsageError(const char* what) {
  std::fprintf(stderr, "kestrova-print: %s\n", what);
  std::fputs("Usage: kestrova-print [-o FILE] LABEL.LBL [PRINTER.PRN]\n", stderr);
  return 2;
}

// An output file's failure in the system's words: a file is no printer.
std::string FileFailureText(int failure) {
  if (failure == PrinterDiskFull) failure = ENOSPC;
  if (failure == ETIMEDOUT) {
    return "nothing was taken for " + std::to_string(PrinterTimeoutMs / 1000) + " seconds";
  }
  return std::strerror(failure);
}

bool Load(const std::string& name, size_t size, void* record) {
  // The batch tool also reads a record from a pipe (its standard input).
  LoadReport report = LoadBlockReport(name, size, record, true);
  if (report.fault == LoadFault::None) return true;
  std::fprintf(stderr, "kestrova-print: cannot load %s: %s\n", Shown(name).c_str(),
               LoadReportText(report).c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  bool haveOutput = false;
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!optionsEnded && arg == "--help") {
      PrintUsage(stdout);
      std::printf("\nPrinter destination in use: %s\n", PrinterDestinationName().c_str());
      return 0;
    } else if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "-o") {
      if (i + 1 >= argc) return UsageError("-o needs a file name");
      if (haveOutput) return UsageError("-o given twice");
      output = argv[++i];
      haveOutput = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return UsageError(("unknown option " + Shown(arg)).c_str());
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) return UsageError("no label file given");
  if (files.size() > 2) return UsageError("too many arguments");

  IgnoreFileSizeSignal();
  InstallCriticalErrorHandler();
  ResetSettings();
  if (!Load(files[0], sizeof LabelDefinition, &LabelDefinition)) return 1;
  std::string printerFile = files.size() > 1 ? files[1] : FindDefaultPrinterFile();
  if (!printerFile.empty() && !Load(printerFile, sizeof PrinterCodes, &PrinterCodes)) return 1;

  if (!haveOutput) {
    PrinterChooseDestination();
    PrinterJobKeepsOutput = true;
  } else if (output == "-") {
    std::fflush(stdout);
    PrinterUseDescriptor(STDOUT_FILENO, "standard output");
  } else {
    PrinterUsePath(output, PrinterPathMode::Replace);
  }
  // Interrupted mid-run: the job command goes too, rather than print half a job.
  OnTerminationSignal(PrinterKillJob);
  OpenPrinterChannel();
  bool printed = PrintAllLabels(LabelDefinition, PrinterCodes);
  std::string destination = Shown(PrinterDestinationName());
  PrinterClose();
  RestoreCriticalErrorHandler();
  if (!printed && haveOutput) {
    std::fprintf(stderr, "kestrova-print: cannot write %s: %s\n", destination.c_str(),
                 FileFailureText(PrinterChannel.failure).c_str());
    return 1;
  }
  if (!printed) {
    std::fprintf(stderr, "kestrova-print: printing to %s failed: %s\n", destination.c_str(),
                 PrinterFailureText().c_str());
    return 1;
  }
  return 0;
}
