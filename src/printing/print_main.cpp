// kestrova-print: prints a label file with a printer definition, for scripts.
//
//   kestrova-print [OPTIONS] LABEL.LBL [PRINTER.PRN]
//
// A list (--merge) is read twice: once to refuse a bad file before anything
// is printed, then again to print as it is read, so memory stays flat for any
// length of list.
//
// Files are loaded by the program's own loader (whole record or nothing,
// unsafe records refused) and printed by the program's own byte-stream
// generation, so the output is the same bytes F4 would send. Exit codes: 0
// printed, 1 a file could not be loaded or the output failed (one line on
// standard error), 2 usage error.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/printer.h"
#include "printing/channel.h"
#include "printing/labelprint.h"
#include "printing/listmerge.h"
#include "printing/preview.h"
#include "settings/settings.h"

namespace {

void PrintUsage(FILE* out) {
  std::fputs(
      "Usage: kestrova-print [OPTIONS] LABEL.LBL [PRINTER.PRN]\n"
      "\n"
      "Prints the labels of a Kestrova label file with the control codes of a\n"
      "printer definition. Without PRINTER.PRN, DEFAULT.PRN of the current\n"
      "directory is used when there is one (in any case spelling), else no codes.\n"
      "\n"
      "  -o FILE         write the printer bytes to FILE instead (\"-\": standard output)\n"
      "  --preview       show on standard output what would be printed, as text:\n"
      "                  the control codes left out, attributes as terminal styles\n"
      "                  (only on a terminal and without NO_COLOR) with a legend\n"
      "  --rows N        preview only the first N rows of labels\n"
      "  --merge FILE    print one label per record of the CSV file FILE: label\n"
      "                  characters 0x01-0x09 (Ctrl-P Ctrl-A ... Ctrl-I in the\n"
      "                  editor) take columns 1-9, cut or padded to the blanks\n"
      "                  after them; the label count is not used\n"
      "  --header        the first line of the CSV file names the columns\n"
      "  --start N       first sequence number for this run\n"
      "  --count N       number of labels for this run (0-65535)\n"
      "  --help          show this text\n"
      "\n"
      "The CSV file is UTF-8 (RFC 4180: quoted fields, doubled quotes, commas and\n"
      "line breaks within quotes, CRLF or LF). A bad file is refused with its line\n"
      "number before anything is printed. Characters that code page 437 lacks\n"
      "print as \"?\" and are counted on standard error.\n"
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
  std::fputs("Usage: kestrova-print [OPTIONS] LABEL.LBL [PRINTER.PRN]\n", stderr);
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

// A whole decimal number within [low, high].
bool ParseNumber(const char* text, long long low, long long high, long long& value) {
  const char* end = text + std::strlen(text);
  auto [at, error] = std::from_chars(text, end, value);
  return error == std::errc() && at == end && at != text && value >= low && value <= high;
}

struct Options {
  bool preview = false;
  long long rows = -1;  // -1: all
  std::string mergeFile;
  bool header = false;
};

// Sends a row to the printer, or adds it to the preview; false once the
// output failed or the preview has its rows.
struct RowSink {
  const Options& options;
  bool styled = false;
  long long rowsShown = 0;
  std::string text;
  bool Take(PrintRun& run) {
    if (options.preview && options.rows >= 0 && rowsShown >= options.rows) {
      run.mergeCopies = 0;
      return false;
    }
    std::string_view row = BuildLabelRow(run);
    if (!options.preview) {
      PrinterWrite(row);
      return !PrinterChannel.PrinterFailed;
    }
    ++rowsShown;
    text.clear();
    AppendPreview(text, row, run.marks.data(), styled);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  }
};

// Prints (or previews) the run, with the records of list when it is set.
// Returns false when the output failed; report gets what reading the list found.
bool PrintRows(PrintRun& run, RowSink& sink, FILE* list, MergeListReport& report) {
  if (!list) {
    while (PrintRowDue(run)) {
      if (!sink.Take(run)) return sink.options.preview && sink.rowsShown == sink.options.rows;
    }
    return true;
  }
  StartMergeRun(run);
  bool failed = false;
  uint32_t filled = 0;
  report = ReadMergeList(list, sink.options.header, [&](const MergeRecord& record) {
    for (int n = 1; n <= run.height; ++n) {
      const PrintLinePlan& plan = run.lines[size_t(n - 1)];
      if (!plan.hasField) continue;
      FillMergeFields(run.label->LabelLines[n - 1], plan.length, record,
                      run.mergeLines[size_t(filled) * size_t(run.height) + size_t(n - 1)]);
    }
    if (++filled < run.perLine) return true;
    run.mergeCopies = filled;
    filled = 0;
    if (sink.Take(run)) return true;
    failed = !sink.options.preview || sink.rowsShown != sink.options.rows;
    return false;
  });
  if (!failed && filled > 0 && !report.stopped) {
    run.mergeCopies = filled;
    failed = !sink.Take(run) && !(sink.options.preview && sink.rowsShown == sink.options.rows);
  }
  return !failed;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  bool haveOutput = false;
  std::vector<std::string> files;
  bool optionsEnded = false;
  Options options;
  long long start = 0, count = 0;
  bool haveStart = false, haveCount = false;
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
    } else if (!optionsEnded && arg == "--preview") {
      options.preview = true;
    } else if (!optionsEnded && arg == "--header") {
      options.header = true;
    } else if (!optionsEnded && (arg == "--rows" || arg == "--merge" || arg == "--start" ||
                                 arg == "--count")) {
      if (i + 1 >= argc) return UsageError((arg + " needs a value").c_str());
      const char* value = argv[++i];
      bool good = true;
      if (arg == "--merge") {
        options.mergeFile = value;
      } else if (arg == "--rows") {
        good = ParseNumber(value, 0, 1LL << 40, options.rows);
      } else if (arg == "--start") {
        good = haveStart = ParseNumber(value, INT32_MIN, INT32_MAX, start);
      } else {
        good = haveCount = ParseNumber(value, 0, 65535, count);
      }
      if (!good) return UsageError((arg + " needs a whole number in range, not " + Shown(value)).c_str());
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return UsageError(("unknown option " + Shown(arg)).c_str());
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) return UsageError("no label file given");
  if (files.size() > 2) return UsageError("too many arguments");
  if (options.rows >= 0 && !options.preview) return UsageError("--rows needs --preview");
  if (options.header && options.mergeFile.empty()) return UsageError("--header needs --merge");
  if (options.preview && haveOutput) return UsageError("--preview writes to standard output; -o not wanted");

  IgnoreFileSizeSignal();
  InstallCriticalErrorHandler();
  ResetSettings();
  if (!Load(files[0], sizeof LabelDefinition, &LabelDefinition)) return 1;
  std::string printerFile = files.size() > 1 ? files[1] : FindDefaultPrinterFile();
  if (!printerFile.empty() && !Load(printerFile, sizeof PrinterCodes, &PrinterCodes)) return 1;
  if (haveStart) LabelDefinition.SequenceStart = int32_t(start);
  if (haveCount) LabelDefinition.LabelCount = uint16_t(count);

  FILE* list = nullptr;
  MergeListReport report;
  if (!options.mergeFile.empty()) {
    list = std::fopen(options.mergeFile.c_str(), "rb");
    if (!list) {
      std::fprintf(stderr, "kestrova-print: cannot read %s: %s\n",
                   Shown(options.mergeFile).c_str(), std::strerror(errno));
      return 1;
    }
    report = ReadMergeList(list, options.header, {});
    if (report.line == 0 && std::fseek(list, 0, SEEK_SET) != 0) {
      report.line = 1;
      report.reason = "the list must be a file that can be read twice, not a pipe";
    }
    if (report.line != 0) {
      std::fprintf(stderr, "kestrova-print: %s: line %ld: %s\n", Shown(options.mergeFile).c_str(),
                   report.line, report.reason.c_str());
      std::fclose(list);
      return 1;
    }
  }
  RowSink sink{options, false, 0, {}};
  if (options.preview) {
    const char* noColor = std::getenv("NO_COLOR");
    sink.styled = isatty(STDOUT_FILENO) && (!noColor || !*noColor);
    PrintRun run = StartPrintRun(LabelDefinition, PrinterCodes);
    TracePrintRun(run);
    bool shown = PrintRows(run, sink, list, report);
    if (shown && sink.styled) std::fputs(PreviewLegend().c_str(), stdout);
    shown = std::fflush(stdout) == 0 && shown;
    if (list) std::fclose(list);
    if (report.unmapped) {
      std::fprintf(stderr, "kestrova-print: %llu characters not in code page 437 became \"?\"\n",
                   (unsigned long long)report.unmapped);
    }
    if (!shown) {
      std::fprintf(stderr, "kestrova-print: cannot write standard output: %s\n", std::strerror(errno));
      return 1;
    }
    return 0;
  }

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
  bool printed;
  if (list) {
    ResetPrinterFailure();
    PrintRun run = StartPrintRun(LabelDefinition, PrinterCodes);
    printed = PrintRows(run, sink, list, report);
    EndPrinterRun();
    printed = printed && !PrinterChannel.PrinterFailed;
    std::fclose(list);
    if (report.unmapped) {
      std::fprintf(stderr, "kestrova-print: %llu characters not in code page 437 became \"?\"\n",
                   (unsigned long long)report.unmapped);
    }
  } else {
    printed = PrintAllLabels(LabelDefinition, PrinterCodes);
  }
  std::string destination = Shown(PrinterDestinationName());
  PrinterClose();
  RestoreCriticalErrorHandler();
  if (!printed && haveOutput) {
    std::fprintf(stderr, "kestrova-print: cannot write %s: %s\n", destination.c_str(),
                 FileFailureText(PrinterChannel.failure).c_str());
    return 1;
  }
  if (!printed) {
    // As the program's error box has it; a command's own message is above.
    std::string cause = PrinterFailureText();
    std::string end = PrinterJobEndText();
    if (!end.empty()) cause += " The command ended with " + end + ".";
    std::string hint = PrinterChoiceHint();
    if (!hint.empty()) cause += " " + hint;
    std::fprintf(stderr, "kestrova-print: printing to %s failed: %s\n", destination.c_str(),
                 cause.c_str());
    return 1;
  }
  return 0;
}
