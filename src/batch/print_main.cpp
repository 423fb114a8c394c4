// kestrova-print: prints a label file with a printer definition, for scripts.
//
//   kestrova-print [OPTIONS] LABEL.LBL [PRINTER.PRN]
//
// A list (--merge) is read twice: once to refuse a bad file before anything
// is printed, then again to print as it is read, so memory stays flat for any
// length of list. A list on standard input is kept in a nameless temporary
// file while it is checked. With --follow the list is read once, as it comes,
// and each record printed as soon as its line is complete.
//
// Files are loaded by the program's own loader (whole record or nothing,
// unsafe records refused) and printed by the program's own byte-stream
// generation, so the output is the same bytes F4 would send. Exit codes: 0
// printed, 1 a file could not be loaded or the output failed (one line on
// standard error), 2 usage error.
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "batch/textform.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "printing/channel.h"
#include "printing/labelprint.h"
#include "batch/listmerge.h"
#include "printing/preview.h"
#include "pages/pages.h"
#include "settings/settings.h"

namespace {

void PrintUsage(FILE* out) {
  std::fputs(
      "Usage: kestrova-print [OPTIONS] LABEL.LBL [PRINTER.PRN]\n"
      "\n"
      "Prints the labels of a Kestrova label file with the control codes of a\n"
      "printer definition. Without PRINTER.PRN, DEFAULT.PRN of the current\n"
      "directory is used when there is one (in any case spelling), else no codes.\n"
      "Options may also follow the files; \"--\" ends the options.\n"
      "\n"
      "  -o, --output FILE\n"
      "                  write the printer bytes to FILE instead (\"-\": standard output)\n"
      "  --preview       show on standard output what would be printed, as text:\n"
      "                  the control codes left out, attributes in the colours of\n"
      "                  kestrova's preview window (only on a terminal and with\n"
      "                  NO_COLOR unset or empty) with a legend\n"
      "  --rows N        preview only the first N rows of labels\n"
      "  --merge FILE    print one label per record of the CSV file FILE (\"-\":\n"
      "                  standard input): label characters 0x01-0x09 (Ctrl-P\n"
      "                  Ctrl-A ... Ctrl-I in the editor) take columns 1-9, cut\n"
      "                  or padded to the blanks after them; the label count is\n"
      "                  not used\n"
      "  --header        the first line of the CSV file names the columns\n"
      "  --follow        with --merge, print each record as soon as its line is\n"
      "                  complete (one job per row of labels), refusing bad\n"
      "                  records on standard error and going on, until the end\n"
      "                  of input\n"
      "  --copies N      print each label (each record) N times in a row; the\n"
      "                  sequence number counts on as if each copy were a label\n"
      "  --same-number   the copies of a label keep one sequence number\n"
      "  --start N       first sequence number for this run\n"
      "  --count N       number of labels for this run (0-65535)\n"
      "  --pages FORMAT  draw the labels onto pages: pdf, png or svg (also chosen by\n"
      "                  -o's extension .pdf, .png, .svg, which must not name\n"
      "                  another); PDF without -o goes to the printer, PNG and\n"
      "                  SVG need -o and write a file per page (NAME-1.png, ...;\n"
      "                  one page keeps the name)\n"
      "  --stock NAME    the pages' stock: roll (a page per row of labels, the\n"
      "                  default) or a label sheet such as letter-30 or a4-21\n"
      "  --stocks        list the stocks with their sizes\n"
      "  --first N       on a sheet, start at label N of the first sheet\n"
      "  --fit           scale each label to fill its place on the sheet\n"
      "  --outlines      draw each label's edge, for lining up the sheet\n"
      "  --dpi N         PNG resolution, 36-2400 (default 300), as far as a page's\n"
      "                  picture stays within 1 GB (about 1690 for Letter)\n"
      "  --to-text FILE  write the label or printer file FILE (a printer file when\n"
      "                  its name ends in .PRN, in any case) as text, to standard\n"
      "                  output or to -o's file\n"
      "  --from-text FILE\n"
      "                  build the label or printer file that the text FILE (\"-\":\n"
      "                  standard input) describes, into -o's file\n"
      "  -h, --help      show this text\n"
      "  -V, --version   show the version\n"
      "\n"
      "The CSV file is UTF-8 (RFC 4180: quoted fields, doubled quotes, commas and\n"
      "line breaks within quotes, CRLF or LF), a regular file that is read twice\n"
      "or standard input (kept in a temporary file), with fields of at most 64 KB.\n"
      "A bad file is refused with its line number before anything is printed; a\n"
      "file that changes before the second reading ends is reported and stops the\n"
      "run. With --follow the list is read once, as it comes, from any file, FIFO\n"
      "or pipe; SIGINT and SIGTERM end the run after the label being printed.\n"
      "Characters that code page 437 lacks print as \"?\" and are counted on\n"
      "standard error, as are values cut to fit their fields. A list with no\n"
      "records prints nothing (exit code 1). No output, page files included, may\n"
      "be one of the input files. A run whose sequence numbers would pass\n"
      "2147483647 prints nothing.\n"
      "\n"
      "The printer is KESTROVA_PRINTER when set (a path, or \"|command\" that gets\n"
      "the whole print as one job on its standard input), else /dev/usb/lp0 if it\n"
      "exists, else /dev/lp0.\n"
      "\n"
      "Pages show what the printer would print: 10 characters per inch and 6 lines\n"
      "per inch, Emphasis bold, Italics oblique, Underline, Double Wide and\n"
      "Condense; UserA, UserB and Reset draw nothing. The creation date of a PDF is\n"
      "SOURCE_DATE_EPOCH when set (whole seconds since 1970). A file printer\n"
      "destination holds a PDF job alone, replaced whole.\n"
      "User stocks are files NAME.stock in\n"
      "$XDG_CONFIG_HOME/kestrova/stocks (see the manual page).\n",
      out);
}

// The end of --help and --version: exit code 1 when the answer could not be
// written (a full disk, a closed standard output), as a failed print is.
int AnswerWritten() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "kestrova-print: cannot write standard output: %s\n", std::strerror(errno));
  return 1;
}

// The options: a long name, a short letter (0: none) and, for an option that
// takes a value, what the value is; for a number, its range.
enum class OptionId {
  Output, Preview, Rows, Merge, Header, Start, Count, Help, Version, Follow, Copies, SameNumber,
  ToText, FromText, Pages, Stock, Stocks, First, Fit, Outlines, Dpi
};
struct OptionSpec {
  OptionId id;
  const char* name;
  char letter;
  const char* value;
  long long low = 0, high = 0;
};
constexpr long long RowsMax = 1LL << 40;  // no bound in practice
constexpr OptionSpec OptionSpecs[] = {
    {OptionId::Output, "output", 'o', "a file name"}, {OptionId::Preview, "preview", 0, nullptr},
    {OptionId::Rows, "rows", 0, "a number", 0, RowsMax},
    {OptionId::Merge, "merge", 0, "a file name"},
    {OptionId::Header, "header", 0, nullptr},
    {OptionId::Start, "start", 0, "a number", INT32_MIN, INT32_MAX},
    {OptionId::Count, "count", 0, "a number", 0, 65535},
    {OptionId::Help, "help", 'h', nullptr},
    {OptionId::Version, "version", 'V', nullptr},
    {OptionId::Follow, "follow", 0, nullptr},
    {OptionId::Copies, "copies", 0, "a number", 1, 9999},
    {OptionId::SameNumber, "same-number", 0, nullptr},
    {OptionId::ToText, "to-text", 0, "a file name"},  {OptionId::FromText, "from-text", 0, "a file name"},
    {OptionId::Pages, "pages", 0, "a format"},        {OptionId::Stock, "stock", 0, "a stock name"},
    {OptionId::Stocks, "stocks", 0, nullptr},         {OptionId::First, "first", 0, "a number", 1, 1000000},
    {OptionId::Fit, "fit", 0, nullptr},               {OptionId::Outlines, "outlines", 0, nullptr},
    {OptionId::Dpi, "dpi", 0, "a number", PageDpiMin, PageDpiMax},
};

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

// A usage error: what is wrong in one line, then where to read more.
int UsageError(const std::string& what) {
  std::fprintf(stderr, "kestrova-print: %s\nTry 'kestrova-print --help'.\n", what.c_str());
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

// A failed print, one line: the -o output's failure in the system's words,
// else as the program's error box has it (a command's own message is above).
std::string OutputFailureText(bool haveOutput, std::string destination = {}) {
  if (destination.empty()) destination = Shown(PrinterDestinationName());
  if (haveOutput) return "cannot write " + destination + ": " + FileFailureText(PrinterChannel.failure);
  std::string cause = PrinterFailureText();
  std::string end = PrinterJobEndText();
  if (!end.empty()) cause += " The command ended with " + end + ".";
  // No printer: the ways to choose one, the tool's own -o among them.
  std::string hint = PrinterChoiceHint();
  if (!hint.empty()) cause += " " + hint + " Or write to a file with -o FILE.";
  return "printing to " + destination + " failed: " + cause;
}

bool Load(const std::string& name, size_t size, void* record) {
  // The batch tool also reads a record from a pipe (its standard input).
  LoadReport report = LoadBlockReport(name, size, record, true);
  if (report.fault == LoadFault::None) return true;
  std::fprintf(stderr, "kestrova-print: cannot load %s: %s\n", Shown(name).c_str(),
               LoadReportText(report).c_str());
  return false;
}

// A whole decimal number within the option's range.
bool ParseNumber(const char* text, const OptionSpec& option, long long& value) {
  const char* end = text + std::strlen(text);
  auto [at, error] = std::from_chars(text, end, value);
  return error == std::errc() && at == end && at != text && value >= option.low &&
         value <= option.high;
}

// What a number option takes, for its usage error.
std::string NumberRange(const OptionSpec& option) {
  std::string low = std::to_string(option.low);
  if (option.high == RowsMax) return "a whole number of " + low + " or more";
  return "a whole number from " + low + " to " + std::to_string(option.high);
}

struct Options {
  bool preview = false;
  long long rows = -1;  // -1: all
  std::string mergeFile;
  bool header = false;
  bool follow = false;
  long long copies = 1;
  bool sameNumber = false;
  // Page output.
  bool pages = false;
  std::string format, stock;
  bool fit = false, outlines = false, haveFirst = false, haveDpi = false;
  long long first = 1, dpi = 300;
};

// Sends a row to the printer, or adds it to the preview; false once the
// output failed or the preview has its rows.
struct RowSink {
  const Options& options;
  bool styled = false;
  long long rowsShown = 0;
  std::string text;
  int writeError = 0;  // errno of the preview's failed write
  bool Take(PrintRun& run) {
    if (options.preview && options.rows >= 0 && rowsShown >= options.rows) {
      run.mergeCopies = 0;
      return false;
    }
    std::string_view row = BuildLabelRow(run);
    if (options.pages) return PageRow(row, run.marks.data());
    if (!options.preview) {
      PrinterWrite(row);
      return !PrinterChannel.PrinterFailed;
    }
    ++rowsShown;
    text.clear();
    AppendPreview(text, row, run.marks.data(), styled);
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size()) return true;
    writeError = errno;
    return false;
  }
};

// The rooms of each label line's merge fields, worked out once per run, and
// the lines (0-based) that have any.
std::vector<std::vector<MergeRoom>> lineRooms;
std::vector<size_t> fieldLines;

void StartMerging(PrintRun& run) {
  StartMergeRun(run);
  lineRooms.clear();
  fieldLines.clear();
  for (int n = 1; n <= run.height; ++n) {
    lineRooms.push_back(MergeRooms(run.label->LabelLines[n - 1], run.lines[size_t(n - 1)].length));
    if (run.lines[size_t(n - 1)].hasField) fieldLines.push_back(size_t(n - 1));
  }
}

// Says how many characters of a list code page 437 lacks, printed as "?".
void TellUnmapped(uint64_t unmapped) {
  if (unmapped == 0) return;
  std::fprintf(stderr, "kestrova-print: %llu characters not in code page 437 became \"?\"\n",
               (unsigned long long)unmapped);
}

// Merged values cut to fit their rooms: how many, and where the first was.
struct CutValues {
  uint64_t count = 0;
  long line = 0;
  int field = 0;
} MergeCuts;

// Says how many values were cut, as the characters code page 437 lacks are counted.
void ReportCutValues() {
  if (MergeCuts.count == 0) return;
  std::fprintf(stderr, MergeCuts.count == 1
                           ? "kestrova-print: %llu value was cut to fit its field, on line %ld (field %d)\n"
                           : "kestrova-print: %llu values were cut to fit their fields, the first on "
                             "line %ld (field %d)\n",
               (unsigned long long)MergeCuts.count, MergeCuts.line, MergeCuts.field);
}

// Puts a record's labels (its copies) into the row being filled, taking
// each row as it fills; false once the sink refuses one. The merged lines
// hold the label's own cells outside the rooms (StartMergeRun). recordLine
// is where the record began in the list.
bool PutRecord(PrintRun& run, RowSink& sink, const MergeRecord& record, long recordLine,
               uint32_t& filled) {
  uint32_t first = filled;
  const size_t height = size_t(run.height);
  unsigned cut = 0;
  for (size_t line : fieldLines) {
    cut |= FillMergeRooms(lineRooms[line], record, run.mergeLines[size_t(first) * height + line]);
  }
  if (cut != 0) {
    if (MergeCuts.count == 0) {
      MergeCuts.line = recordLine;
      MergeCuts.field = std::countr_zero(cut);
    }
    MergeCuts.count += unsigned(std::popcount(cut));
  }
  for (uint32_t copy = 0; copy < run.copies; ++copy) {
    if (filled != first) {
      // A copy in another slot: the filled lines again.
      for (size_t line : fieldLines) {
        run.mergeLines[size_t(filled) * height + line] = run.mergeLines[size_t(first) * height + line];
      }
    }
    if (++filled < run.perLine) continue;
    run.mergeCopies = filled;
    filled = 0;
    if (!sink.Take(run)) return false;
    // The next row starts at slot 0: the record's lines move there for its
    // further copies.
    if (first != 0 && copy + 1 < run.copies) {
      for (size_t line : fieldLines) run.mergeLines[line] = run.mergeLines[size_t(first) * height + line];
      first = 0;
    }
  }
  return true;
}

// Prints (or previews) the run, with the records of list when it is set.
// Returns false when the output failed; report gets what reading the list
// found, checked against what the first reading (checked) found.
bool PrintRows(PrintRun& run, RowSink& sink, FILE* list, const MergeListReport& checked,
               MergeListReport& report, FILE* ledger) {
  if (!list) {
    while (PrintRowDue(run)) {
      if (!sink.Take(run)) return sink.options.preview && sink.rowsShown == sink.options.rows;
    }
    return true;
  }
  StartMerging(run);
  bool failed = false;
  uint32_t filled = 0;
  report = ReadMergeList(list, sink.options.header, [&](const MergeRecord& record, long line) {
    if (PutRecord(run, sink, record, line, filled)) return true;
    failed = !sink.options.preview || sink.rowsShown != sink.options.rows;
    return false;
  }, &checked, nullptr, ledger);
  // A list that changed leaves its last row unprinted.
  if (!failed && filled > 0 && !report.stopped && report.line == 0) {
    run.mergeCopies = filled;
    failed = !sink.Take(run) && !(sink.options.preview && sink.rowsShown == sink.options.rows);
  }
  return !failed;
}

// A nameless temporary file to keep what (a list from standard input, the
// list's check) for the second reading; null, once the reason is said, when
// none can be made.
FILE* OpenSpool(const char* what) {
  int fd = -1;
  int error = CreateSpoolFile(fd);
  TakePendingIoError();
  FILE* spool = error == 0 ? fdopen(fd, "w+b") : nullptr;
  if (spool) return spool;
  if (error == 0) error = errno;
  if (fd >= 0) close(fd);
  std::fprintf(stderr, "kestrova-print: cannot keep %s in %s: %s\n", what,
               Shown(SpoolDirectory()).c_str(), std::strerror(error));
  return nullptr;
}

// -o FILE: a whole run goes to a replacement of FILE (see files.h), put in
// its place only when the run is whole, so a run that stops leaves the old
// file whole. What is no regular file (a device, a FIFO) is written as it is,
// and so is FILE with --follow, whose records go out one at a time. Returns
// 0 or the errno of a file that may not be replaced (a read-only file).
FileReplacement OutputReplacement;

int UseOutputFile(const std::string& output, bool follow) {
  int error = follow ? EINVAL : ReplacementOpen(output, OutputReplacement);
  if (error == EINVAL) {
    PrinterUsePath(output, PrinterPathMode::Replace);
    return 0;
  }
  if (error == 0) PrinterUseDescriptor(OutputReplacement.fd, output);
  return error;
}

// The end of the run: the temporary file renamed into place when whole, else
// removed. Returns 0 or the errno of the failed step.
int FinishOutputFile(bool whole) {
  if (OutputReplacement.fd < 0) return 0;
  int error = 0;
  if (whole) {
    error = ReplacementCommit(OutputReplacement);
    TakePendingIoError();
  } else {
    ReplacementAbandon(OutputReplacement);
  }
  return error;
}

// A test hook, off unless KESTROVA_TEST_STOP_BETWEEN_READINGS is set: the
// tool stops itself (SIGSTOP) between a list's two readings, so a test can
// change the list there and continue it.
void StopBetweenReadingsForTests() {
  if (std::getenv("KESTROVA_TEST_STOP_BETWEEN_READINGS")) raise(SIGSTOP);
}

// A list's fault, one line: the file, the line and the reason.
void ReportListFault(const std::string& name, const MergeListReport& report) {
  std::fprintf(stderr, "kestrova-print: %s: line %ld: %s\n", Shown(name).c_str(), report.line,
               report.reason.c_str());
}

// An input of the run, for the check that no output writes over one.
struct Input {
  const char* role;
  std::string name;
  FileIdentity identity;
};

// The input that the output (output, or the descriptor outputFd when it is
// not -1) is the very file of, symbolic and hard links included; null for none.
const Input* InputWrittenOver(const std::vector<Input>& inputs, const std::string& output,
                              int outputFd) {
  FileIdentity written = outputFd >= 0 ? FileIdentityOfDescriptor(outputFd)
                                       : FileIdentityOfPath(output);
  for (const Input& input : inputs) {
    if (SameFile(written, input.identity)) return &input;
  }
  return nullptr;
}

int EndByBrokenPipe();

// Standard input was closed when the tool started: nothing can be read there.
bool StandardInputClosed = false;

// --follow ends at SIGINT, SIGTERM or SIGHUP after the label being printed:
// the signals are held back while a label is printed and let in only while
// the tool waits for input or between records, where the handler notes which.
volatile sig_atomic_t FollowStopSignal = 0;
sigset_t FollowHeldSignals, FollowWaitMask;

void OnFollowStop(int caught) { FollowStopSignal = caught; }

void FollowCatchSignals() {
  sigemptyset(&FollowHeldSignals);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction found {};
    sigaction(sig, nullptr, &found);
    if (found.sa_handler == SIG_IGN) continue;  // ignored from the start (nohup) stays so
    struct sigaction stop {};
    stop.sa_handler = OnFollowStop;  // no SA_RESTART: a wait for input ends
    sigemptyset(&stop.sa_mask);
    sigaction(sig, &stop, nullptr);
    sigaddset(&FollowHeldSignals, sig);
  }
  sigprocmask(SIG_BLOCK, &FollowHeldSignals, &FollowWaitMask);
}

// Lets a held signal in, if one came; true when the run is to end.
bool FollowStopDue() {
  sigset_t pending;
  sigpending(&pending);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    if (sigismember(&FollowHeldSignals, sig) && sigismember(&pending, sig)) {
      sigprocmask(SIG_SETMASK, &FollowWaitMask, nullptr);
      sigprocmask(SIG_BLOCK, &FollowHeldSignals, nullptr);
    }
  }
  return FollowStopSignal != 0;
}

// Reads what input there is, waiting for it with the signals let in;
// -2 once a signal ends the run or beforeWait, called when nothing has
// arrived yet, says to stop.
long FollowRead(int fd, char* buffer, size_t size, const std::function<bool()>& beforeWait) {
  for (bool waited = false;; waited = true) {
    if (FollowStopDue()) return -2;
    pollfd wanted{fd, POLLIN, 0};
    if (!waited && poll(&wanted, 1, 0) == 0 && !beforeWait()) return -2;
    if (ppoll(&wanted, 1, nullptr, &FollowWaitMask) < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    ssize_t got = read(fd, buffer, size);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return long(got);
  }
}

// With --follow and pages, each job is a PDF job of its own (see PrintPages).
const PageOptions* FollowPages = nullptr;
bool StartFollowPages();
void EndFollowPages(bool taken);

// The follow run: each record printed (or previewed) as soon as it is read.
// Records that have arrived together fill the rows of labels side by side;
// a job ends with each full row, and before the tool waits for more input the
// row being filled goes out as far as it is filled. Returns the exit code.
int FollowList(int fd, const std::string& name, RowSink& sink, PrintRun& run, bool haveOutput) {
  const Options& options = sink.options;
  StartMerging(run);
  FollowCatchSignals();
  bool failed = false;
  bool jobOpen = false;  // records put since the last job ended
  uint32_t filled = 0;   // labels in the row being filled
  uint64_t labelsTaken = 0;  // labels (copies) of the records put so far
  bool numberedPast = false;
  // Ends the job of what has arrived; false once the run is to stop.
  auto endJob = [&]() {
    if (!jobOpen) return true;
    jobOpen = false;
    bool taken = true;
    if (filled > 0) {
      run.mergeCopies = filled;
      filled = 0;
      taken = sink.Take(run);
    }
    if (options.preview) {
      if (taken && std::fflush(stdout) != 0) {
        taken = false;
        sink.writeError = errno;
      }
      failed = !taken && !(options.rows >= 0 && sink.rowsShown == options.rows);
      return taken;
    }
    if (FollowPages) EndFollowPages(taken);
    EndPrinterRun();
    failed = PrinterChannel.PrinterFailed;
    return !failed;
  };
  MergeListReport report = FollowMergeList(
      [&](char* buffer, size_t size) { return FollowRead(fd, buffer, size, endJob); },
      options.header,
      [&](const MergeRecord& record, long line) {
        if (FollowStopDue()) return false;
        // A record whose labels would be numbered past the largest ends the run before it.
        if (uint64_t past = LabelNumberedPastLargest(*run.label, labelsTaken + run.copies, run.copies,
                                                     run.sameNumber)) {
          std::fprintf(stderr, "kestrova-print: %s: line %ld: label %llu would be numbered past "
                       "2147483647; the run stops\n", Shown(name).c_str(), line, (unsigned long long)past);
          numberedPast = true;
          return false;
        }
        labelsTaken += run.copies;
        if (!jobOpen) {
          if (!options.preview) ResetPrinterFailure();
          if (FollowPages && !StartFollowPages()) {
            failed = true;
            return false;
          }
        }
        jobOpen = true;
        // A record that ends a row ends its job (one job per record with one
        // label across).
        if (PutRecord(run, sink, record, line, filled)) return filled != 0 || endJob();
        failed = !options.preview ? PrinterChannel.PrinterFailed
                                  : !(options.rows >= 0 && sink.rowsShown == options.rows);
        if (!options.preview) {
          if (FollowPages) EndFollowPages(false);
          EndPrinterRun();
        }
        jobOpen = false;
        filled = 0;
        return false;
      },
      [&](long line, const std::string& reason) {
        std::fprintf(stderr, "kestrova-print: %s: line %ld: %s; record skipped\n",
                     Shown(name).c_str(), line, reason.c_str());
      });
  if (!failed) endJob();
  TellUnmapped(report.unmapped);
  ReportCutValues();
  int code = report.refused > 0 || numberedPast ? 1 : 0;
  if (report.line != 0) {
    std::fprintf(stderr, "kestrova-print: cannot read %s: %s\n", Shown(name).c_str(),
                 report.reason.c_str());
    code = 1;
  }
  if (failed && options.preview && sink.writeError == EPIPE) return code;
  if (failed && options.preview) {
    std::fprintf(stderr, "kestrova-print: cannot write standard output: %s\n",
                 std::strerror(sink.writeError));
    code = 1;
  } else if (failed) {
    if (haveOutput && PrinterChannel.failure == EPIPE) {
      PrinterClose();
      return EndByBrokenPipe();
    }
    std::string where = Shown(name) + ": line " + std::to_string(report.recordLine) + ": ";
    std::fprintf(stderr, "kestrova-print: %s%s\n", where.c_str(), OutputFailureText(haveOutput).c_str());
    code = 1;
  }
  if (!options.preview) PrinterClose();
  RestoreCriticalErrorHandler();
  if (FollowStopSignal != 0) {
    // Ended by a signal: the status says so, as it would have without --follow.
    int sig = FollowStopSignal;
    signal(sig, SIG_DFL);
    sigprocmask(SIG_SETMASK, &FollowWaitMask, nullptr);
    raise(sig);
  }
  return code;
}

// A write into a pipe whose reader has gone: as other filters do, the tool
// ends quietly by SIGPIPE (exit 1 where SIGPIPE was ignored when it started).
int EndByBrokenPipe() {
  RestoreCriticalErrorHandler();
  raise(SIGPIPE);
  return 1;
}

// --to-text (toText) and --from-text: the settings file or text file `input`
// ("-": standard input) to the other form, into output ("-" or none: standard
// output). The text is read whole, up to a bound far above any real one.
constexpr size_t TextFormMax = 1 << 20;
int ConvertTextForm(bool toText, const std::string& input, bool haveOutput, const std::string& output) {
  bool fromStdin = input == "-";
  std::string path = fromStdin ? "/dev/stdin" : input;
  std::string shownInput = fromStdin ? "standard input" : Shown(input);
  std::string bytes;
  const char* role = "text file";
  if (toText) {
    bool printer = input.size() >= 4 && MaskMatches("*.prn", input.substr(input.size() - 4));
    role = printer ? "printer definition" : "label file";
    LabelDefinitionRecord label;
    PrinterCodesRecord codes;
    if (printer ? !Load(path, sizeof codes, &codes) : !Load(path, sizeof label, &label)) return 1;
    bytes = printer ? PrinterText(codes) : LabelText(label);
  } else {
    std::vector<uint8_t> data;
    int error = fromStdin && StandardInputClosed ? EBADF
                                                 : ReadFilePrefix(path, TextFormMax + 1, data, true);
    TakePendingIoError();
    if (error != 0) {
      std::fprintf(stderr, "kestrova-print: cannot read %s: %s\n", shownInput.c_str(),
                   std::strerror(error));
      return 1;
    }
    if (data.size() > TextFormMax) {
      std::fprintf(stderr, "kestrova-print: %s: a text of more than 1 MB is no label or printer "
                   "definition\n", shownInput.c_str());
      return 1;
    }
    TextFormResult read = ReadTextForm(std::string_view(reinterpret_cast<const char*>(data.data()),
                                                        data.size()));
    if (!read.ok) {
      // The reason may quote the text's own words: shown escaped as names are.
      std::fprintf(stderr, "kestrova-print: %s: line %d: %s\n", shownInput.c_str(), read.line,
                   Shown(read.reason).c_str());
      return 1;
    }
    if (read.kind == TextFormKind::Label) {
      bytes.assign(reinterpret_cast<const char*>(&read.label), sizeof read.label);
    } else {
      bytes.assign(reinterpret_cast<const char*>(&read.codes), sizeof read.codes);
    }
  }
  bool toStdout = !haveOutput || output == "-";
  std::vector<Input> inputs = {{role, input, fromStdin ? FileIdentityOfDescriptor(STDIN_FILENO)
                                                       : FileIdentityOfPath(input)}};
  if (const Input* over = InputWrittenOver(inputs, output, toStdout ? STDOUT_FILENO : -1)) {
    std::fprintf(stderr, "kestrova-print: cannot write %s: it is also the %s %s\n",
                 toStdout ? "standard output" : Shown(output).c_str(), over->role,
                 fromStdin ? "standard input" : Shown(over->name).c_str());
    return 1;
  }
  if (toStdout) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0) {
      return 0;
    }
    if (errno == EPIPE) return EndByBrokenPipe();
    std::fprintf(stderr, "kestrova-print: cannot write standard output: %s\n", std::strerror(errno));
    return 1;
  }
  // A device or a FIFO is written as it is; a file is replaced whole or not at all.
  FileIdentity written = FileIdentityOfPath(output);
  int error = written.known && !written.regular
                  ? WriteToDevice(output, bytes.data(), bytes.size())
                  : WriteFileWhole(output, bytes.data(), bytes.size());
  TakePendingIoError();
  if (error != 0) {
    std::fprintf(stderr, "kestrova-print: cannot write %s: %s\n", Shown(output).c_str(),
                 FileFailureText(error).c_str());
    return 1;
  }
  return 0;
}

// ---- Page output ----

int ListStocks() {
  std::vector<std::string> errors;
  std::string text = StockListText(errors);
  // A line at a time: a user stock's name or file may hold any byte.
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::printf("%s\n", Shown(text.substr(at, end - at)).c_str());
  }
  for (const std::string& error : errors) {
    std::fprintf(stderr, "kestrova-print: %s\n", Shown(error).c_str());
  }
  int written = AnswerWritten();
  return written != 0 ? written : errors.empty() ? 0 : 1;
}

bool EndsWith(const std::string& name, const char* extension) {
  size_t length = std::strlen(extension);
  return name.size() > length && strcasecmp(name.c_str() + name.size() - length, extension) == 0;
}

// Whether the options ask for pages and, when they do, which: options.pages
// and into set. Returns a usage error, or empty.
std::string PageOptionsFault(Options& options, bool haveOutput, const std::string& output,
                             PageOptions& into) {
  std::string format = options.format;
  std::string named;  // the format -o's extension names
  if (haveOutput) {
    for (const char* kind : {"pdf", "png", "svg"}) {
      if (EndsWith(output, (std::string(".") + kind).c_str())) named = kind;
    }
  }
  bool chosen = !format.empty();
  if (!chosen) format = named;
  if (format.empty() && !options.stock.empty()) format = "pdf";
  if (format.empty()) {
    if (options.fit || options.outlines || options.haveFirst || options.haveDpi) {
      return "--fit, --first, --outlines and --dpi need page output (--pages or --stock)";
    }
    return "";
  }
  if (format != "pdf" && format != "png" && format != "svg") {
    return "--pages needs pdf, png or svg, not " + Shown(format);
  }
  // A file named for one format never holds another: its readers would take it wrongly.
  if (chosen && !named.empty() && format != named) {
    std::string kind = named;
    for (char& letter : kind) letter = char(std::toupper(uint8_t(letter)));
    return "--pages " + format + " does not go with -o " + Shown(output) + ": a ." + named +
           " name is for " + kind + " pages";
  }
  if (options.preview) return "--preview shows text, not pages";
  into.format = format == "pdf" ? PageFormat::Pdf : format == "png" ? PageFormat::Png : PageFormat::Svg;
  if (into.format != PageFormat::Pdf && (!haveOutput || output == "-")) {
    return "--pages " + format + " writes a file per page: it needs -o FILE";
  }
  if (options.haveDpi && into.format != PageFormat::Png) return "--dpi is for PNG pages";
  options.pages = true;
  into.fit = options.fit;
  into.outlines = options.outlines;
  into.first = uint32_t(options.first);
  into.dpi = int(options.dpi);
  return "";
}

// Where a PDF without a file of its own goes: standard output or the printer.
int StdoutError = 0;
int PdfToStdout(const unsigned char* data, size_t size) {
  if (std::fwrite(data, 1, size, stdout) != size && StdoutError == 0) StdoutError = errno ? errno : EIO;
  return StdoutError;
}
int PdfToPrinter(const unsigned char* data, size_t size) {
  PrinterWrite(std::string_view(reinterpret_cast<const char*>(data), size));
  return PrinterChannel.PrinterFailed ? EIO : 0;
}

// The label the page run is made from: it must stay in place for the run.
LabelDefinitionRecord PageLabel;

bool StartFollowPages() {
  std::string error;
  if (StartPages(*FollowPages, PageLabel, PdfToPrinter, "", error)) return true;
  std::fprintf(stderr, "kestrova-print: %s\n", Shown(error).c_str());
  return false;
}

// A face drawn in a stand-in is said once, with the package that has it.
void TellPageFontNote() {
  std::string note = PageFontNote();
  if (!note.empty()) std::fprintf(stderr, "kestrova-print: %s\n", note.c_str());
}

void EndFollowPages(bool taken) {
  std::string error;
  bool whole = taken && !PrinterChannel.PrinterFailed;
  if (!EndPages(whole, error) && whole) {
    std::fprintf(stderr, "kestrova-print: %s\n", Shown(error).c_str());
  }
  TellPageFontNote();
  // A job that did not end whole is not printed.
  if (!whole || !error.empty()) PrinterKillJob();
}

// Prints the run as pages (see pages.h): to -o's file or files, standard
// output, or the printer destination as one PDF job. Returns the exit code.
int PrintPages(PageOptions& pageOptions, RowSink& sink, FILE* list, FILE* ledger,
               const MergeListReport& checked, MergeListReport& report, bool haveOutput,
               const std::string& output) {
  const Options& options = sink.options;
  std::string error;
  PageLabel = PageRunLabel(LabelDefinition, pageOptions.stock);
  bool toFile = haveOutput && output != "-";
  bool toPrinter = !haveOutput;
  // Ended by a signal: no job prints half the pages, no temporary file stays.
  OnTerminationSignal(PrinterKillJob);
  if (toPrinter) {
    PrinterJobKeepsOutput = true;
    PrinterWholeRuns(true);  // a file destination holds the PDF alone
    OpenPrinterChannel();
    ResetPrinterFailure();
  }
  bool printed = false;
  if (StartPages(pageOptions, PageLabel, toFile ? nullptr : toPrinter ? PdfToPrinter : PdfToStdout,
                 toFile ? output : toPrinter ? std::string() : "standard output", error)) {
    PrintRun run = StartPrintRun(PageLabel, PrinterCodes);
    SetPrintCopies(run, uint32_t(options.copies), options.sameNumber);
    TracePrintRun(run);
    printed = PrintRows(run, sink, list, checked, report, ledger);
    // A list that changed under the run leaves nothing under the output's names.
    bool ended = EndPages(printed && report.line == 0, error);
    printed = printed && ended;
  }
  TellPageFontNote();
  if (list) std::fclose(list);
  TellUnmapped(report.unmapped);
  ReportCutValues();
  if (toPrinter) {
    if (!printed || report.line != 0) {
      PrinterChannel.gathered.clear();
      PrinterKillJob();
    }
    EndPrinterRun();
    std::string destination = Shown(PrinterDestinationName());
    bool channelFailed = PrinterChannel.PrinterFailed;
    PrinterClose();
    RestoreCriticalErrorHandler();
    if (channelFailed) {
      std::fprintf(stderr, "kestrova-print: %s\n", OutputFailureText(false, destination).c_str());
      return 1;
    }
  } else if (!toFile && printed && std::fflush(stdout) != 0) {
    printed = false;
    StdoutError = errno;
    error = std::string("cannot write standard output: ") + std::strerror(errno);
  }
  if (!printed && !error.empty()) {
    if (!toFile && StdoutError == EPIPE) return EndByBrokenPipe();
    std::fprintf(stderr, "kestrova-print: %s\n", Shown(error).c_str());
  }
  return printed && report.line == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output must not turn into the list's temporary file.
  StandardInputClosed = (HoldClosedStandardDescriptors() & 1) != 0;
  std::string output;
  bool haveOutput = false;
  std::vector<std::string> files;
  bool optionsEnded = false;
  Options options;
  long long start = 0, count = 0;
  bool haveStart = false, haveCount = false;
  std::vector<OptionId> given;
  std::string textInput;
  bool toText = false;
  // GNU conventions: options and files in any order, "--" ends the options,
  // "--name=value" or "--name value", "-oFILE" or "-o FILE", short options grouped.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnded || arg == "-" || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Each option of the word in turn: one for a long option, several for a group.
    for (size_t at = 1; at < arg.size();) {
      const OptionSpec* chosen = nullptr;
      std::string shown, value;
      bool haveValue = false;
      if (arg[1] == '-') {
        size_t equals = arg.find('=');
        std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        for (const OptionSpec& candidate : OptionSpecs) {
          if (name == candidate.name) chosen = &candidate;
        }
        shown = "--" + name;
        if (equals != std::string::npos) {
          value = arg.substr(equals + 1);
          haveValue = true;
        }
        at = arg.size();
      } else {
        for (const OptionSpec& candidate : OptionSpecs) {
          if (arg[at] == candidate.letter) chosen = &candidate;
        }
        shown = std::string("-") + arg[at++];
        if (chosen && chosen->value && at < arg.size()) {
          value = arg.substr(at);
          haveValue = true;
          at = arg.size();
        }
      }
      if (!chosen) return UsageError("unknown option '" + Shown(shown) + "'");
      given.push_back(chosen->id);
      if (!chosen->value && haveValue) return UsageError("option '" + shown + "' takes no value");
      if (chosen->value && !haveValue) {
        if (i + 1 >= argc) return UsageError("option '" + shown + "' needs " + chosen->value);
        value = argv[++i];
      }
      bool good = true;
      switch (chosen->id) {
        case OptionId::Help:
          PrintUsage(stdout);
          std::printf("\nPrinter destination in use: %s\n", PrinterDestinationName().c_str());
          return AnswerWritten();
        case OptionId::Version:
          std::printf("kestrova-print (Kestrova) %s\n"
                      "Copyright (c) 2026 The Kestrova developers.\n"
                      "Free software under the MIT licence; there is NO WARRANTY.\n",
                      KESTROVA_VERSION);
          return AnswerWritten();
        case OptionId::Output:
          if (haveOutput) return UsageError("option '" + shown + "' given twice");
          output = value;
          haveOutput = true;
          break;
        case OptionId::Preview: options.preview = true; break;
        case OptionId::Header: options.header = true; break;
        case OptionId::Merge: options.mergeFile = value; break;
        case OptionId::Rows: good = ParseNumber(value.c_str(), *chosen, options.rows); break;
        case OptionId::Start: good = haveStart = ParseNumber(value.c_str(), *chosen, start); break;
        case OptionId::Count: good = haveCount = ParseNumber(value.c_str(), *chosen, count); break;
        case OptionId::ToText:
        case OptionId::FromText:
          if (!textInput.empty()) return UsageError("--to-text and --from-text convert one file");
          toText = chosen->id == OptionId::ToText;
          textInput = value;
          if (textInput.empty()) return UsageError("option '" + shown + "' needs a file name");
          break;
        case OptionId::Follow: options.follow = true; break;
        case OptionId::Copies: good = ParseNumber(value.c_str(), *chosen, options.copies); break;
        case OptionId::SameNumber: options.sameNumber = true; break;
        case OptionId::Pages: options.format = value; break;
        case OptionId::Stock: options.stock = value; break;
        case OptionId::Stocks: return ListStocks();
        case OptionId::Fit: options.fit = true; break;
        case OptionId::Outlines: options.outlines = true; break;
        case OptionId::First:
          good = options.haveFirst = ParseNumber(value.c_str(), *chosen, options.first);
          break;
        case OptionId::Dpi:
          good = options.haveDpi = ParseNumber(value.c_str(), *chosen, options.dpi);
          break;
      }
      if (!good) return UsageError(shown + " takes " + NumberRange(*chosen) + ", not " + Shown(value));
    }
  }
  if (!textInput.empty()) {
    // Converting a file prints nothing: only -o goes with it.
    for (OptionId id : given) {
      if (id != OptionId::Output && id != OptionId::ToText && id != OptionId::FromText) {
        return UsageError(std::string(toText ? "--to-text" : "--from-text") + " takes no printing options");
      }
    }
    if (!files.empty()) return UsageError("too many arguments");
    if (!toText && !haveOutput) return UsageError("--from-text needs -o FILE");
    return ConvertTextForm(toText, textInput, haveOutput, output);
  }
  if (files.empty()) return UsageError("no label file given");
  if (files.size() > 2) return UsageError("too many arguments");
  if (options.rows >= 0 && !options.preview) return UsageError("--rows needs --preview");
  if (options.header && options.mergeFile.empty()) return UsageError("--header needs --merge");
  if (options.follow && options.mergeFile.empty()) return UsageError("--follow needs --merge");
  if (haveCount && !options.mergeFile.empty()) {
    return UsageError("--count does not go with --merge: the list's records are the labels");
  }
  if (options.mergeFile == "-" && (files[0] == "-" || (files.size() > 1 && files[1] == "-"))) {
    return UsageError("standard input can hold only one of the list and the files");
  }
  if (options.preview && haveOutput) return UsageError("--preview writes to standard output; -o not wanted");
  PageOptions pageOptions;
  std::string pageFault = PageOptionsFault(options, haveOutput, output, pageOptions);
  if (!pageFault.empty()) return UsageError(pageFault);
  if (options.pages && options.follow && haveOutput) {
    return UsageError("--follow prints pages to the printer, a PDF job a record: -o not wanted");
  }
  if (options.pages) {
    std::string error;
    StockFound found = FindStock(options.stock.empty() ? "roll" : options.stock, pageOptions.stock, error);
    if (found == StockFound::Unknown) return UsageError(Shown(error));
    if (found == StockFound::Faulty) {
      std::fprintf(stderr, "kestrova-print: %s\n", Shown(error).c_str());
      return 1;
    }
    if (pageOptions.stock.roll && options.first != 1) {
      return UsageError("--first is for sheets; a roll has no labels to skip");
    }
    std::string firstFault = PageFirstFault(pageOptions);
    if (!firstFault.empty()) return UsageError(Shown(firstFault));
    if (!PageFontsReady(error) || !PageDateReady(error)) {
      std::fprintf(stderr, "kestrova-print: %s\n", Shown(error).c_str());
      return 1;
    }
  }

  IgnoreFileSizeSignal();
  InstallCriticalErrorHandler();
  ResetSettings();
  if (!Load(files[0], sizeof LabelDefinition, &LabelDefinition)) return 1;
  std::string printerFile = files.size() > 1 ? files[1] : FindDefaultPrinterFile();
  if (!printerFile.empty() && !Load(printerFile, sizeof PrinterCodes, &PrinterCodes)) return 1;
  if (haveStart) LabelDefinition.SequenceStart = int32_t(start);
  if (haveCount) LabelDefinition.LabelCount = uint16_t(count);
  if (options.pages) {
    // Refused before any work: a picture too large would fail only at its first page.
    std::string fault = PagePictureFault(pageOptions, PageRunLabel(LabelDefinition, pageOptions.stock));
    if (!fault.empty()) return UsageError(Shown(fault));
  }

  std::vector<Input> inputs = {{"label file", files[0], FileIdentityOfPath(files[0])}};
  if (!printerFile.empty()) {
    inputs.push_back({"printer definition", printerFile, FileIdentityOfPath(printerFile)});
  }
  FILE* list = nullptr;
  FILE* ledger = nullptr;  // a nameless file, gone with the tool
  MergeListReport checked, report;
  bool fromStdin = options.mergeFile == "-";
  std::string listName = fromStdin ? "standard input" : options.mergeFile;
  int followFd = -1;
  if (fromStdin && StandardInputClosed) {
    std::fprintf(stderr, "kestrova-print: cannot read standard input: %s\n", std::strerror(EBADF));
    return 1;
  }
  if (options.follow) {
    // Read once, as it comes: a pipe, a FIFO, a device or a file.
    int error = fromStdin ? 0 : OpenStreamToFollow(options.mergeFile, followFd);
    TakePendingIoError();
    if (error != 0) {
      std::fprintf(stderr, "kestrova-print: cannot read %s: %s\n", Shown(listName).c_str(),
                   std::strerror(error));
      return 1;
    }
    if (fromStdin) followFd = STDIN_FILENO;
    FileIdentity identity = FileIdentityOfDescriptor(followFd);
    if (identity.regular) inputs.push_back({"list", listName, identity});
  } else if (fromStdin) {
    // Kept in a nameless file while it is checked, then printed from there.
    FileIdentity identity = FileIdentityOfDescriptor(STDIN_FILENO);
    if (identity.regular) inputs.push_back({"list", listName, identity});
    if (!(list = OpenSpool("standard input"))) return 1;
    checked = ReadMergeList(stdin, options.header, {}, nullptr, list);
    if (checked.line == 0 && (std::fflush(list) != 0 || std::fseek(list, 0, SEEK_SET) != 0)) {
      checked.line = std::max(1L, checked.line);
      checked.reason = std::string("cannot keep the list: ") + std::strerror(errno);
    }
    if (checked.line != 0) {
      ReportListFault(listName, checked);
      std::fclose(list);
      return 1;
    }
  } else if (!options.mergeFile.empty()) {
    // Only a regular file: a device or a FIFO could hold the open up or never
    // end, and a pipe cannot be read a second time.
    int fd = -1;
    int error = OpenRegularFile(options.mergeFile, fd);
    TakePendingIoError();
    if (error == EINVAL) {
      std::fprintf(stderr, "kestrova-print: cannot read %s: the list must be a file that can be "
                   "read twice, not a pipe or a device\n", Shown(options.mergeFile).c_str());
      return 1;
    }
    if (error != 0 || !(list = fdopen(fd, "rb"))) {
      if (error == 0) error = errno;
      if (fd >= 0) close(fd);
      std::fprintf(stderr, "kestrova-print: cannot read %s: %s\n",
                   Shown(options.mergeFile).c_str(), std::strerror(error));
      return 1;
    }
    inputs.push_back({"list", options.mergeFile, FileIdentityOfDescriptor(fd)});
    // Each record's digest, so that the second reading stops at the first
    // record that changed (others may write the file meanwhile).
    if (!(ledger = OpenSpool("the list's check"))) {
      std::fclose(list);
      return 1;
    }
    checked = ReadMergeList(list, options.header, {}, nullptr, nullptr, ledger);
    if (checked.line == 0 && (std::fseek(list, 0, SEEK_SET) != 0 || std::fflush(ledger) != 0 ||
                              std::fseek(ledger, 0, SEEK_SET) != 0)) {
      checked.line = 1;
      checked.reason = std::strerror(errno);
    }
    if (checked.line != 0) {
      ReportListFault(options.mergeFile, checked);
      std::fclose(list);
      return 1;
    }
    StopBetweenReadingsForTests();
  }

  // A list with no records prints nothing, not a blank sheet, and leaves an
  // output file as it was; the status says no labels came out.
  if (list && checked.records == 0) {
    std::fprintf(stderr, "kestrova-print: %s: no records; nothing printed\n", Shown(listName).c_str());
    std::fclose(list);
    return 1;
  }

  // Pages of no labels would still be one blank sheet: such a run prints nothing.
  if (options.pages && !list && LabelDefinition.LabelCount == 0) {
    std::fprintf(stderr, "kestrova-print: %s: no labels (the number of labels is 0); nothing printed\n",
                 Shown(files[0]).c_str());
    return 1;
  }

  // Numbers past the largest would wrap and be cut: such a run prints nothing.
  if (!options.follow) {
    uint64_t labels = (list ? checked.records : LabelDefinition.LabelCount) * uint64_t(options.copies);
    if (options.preview && options.rows >= 0) {
      labels = std::min(labels, uint64_t(options.rows) * std::max<uint64_t>(LabelDefinition.LabelsPerLine, 1));
    }
    uint64_t past = LabelNumberedPastLargest(
        options.pages ? PageRunLabel(LabelDefinition, pageOptions.stock) : LabelDefinition, labels,
        uint32_t(options.copies), options.sameNumber);
    if (past != 0) {
      std::fprintf(stderr, "kestrova-print: label %llu would be numbered past 2147483647: nothing "
                   "printed\n", (unsigned long long)past);
      if (list) std::fclose(list);
      return 1;
    }
  }

  // No output may be the file of an input: checked before anything is opened
  // for writing, since opening it would already cut the input short.
  std::string destination;
  if (options.preview || (haveOutput && output == "-")) {
    destination = "standard output";
  } else if (haveOutput) {
    destination = output;
  } else {
    PrinterChooseDestination();
    destination = PrinterPath();
  }
  if (!destination.empty()) {
    bool toStdout = destination == "standard output" && (options.preview || haveOutput);
    if (const Input* input = InputWrittenOver(inputs, destination, toStdout ? STDOUT_FILENO : -1)) {
      std::fprintf(stderr, "kestrova-print: cannot %s %s: it is also the %s %s\n",
                   haveOutput || options.preview ? "write" : "print to", Shown(destination).c_str(),
                   input->role, Shown(input->name).c_str());
      if (list) std::fclose(list);
      return 1;
    }
  }

  RowSink sink{options, false, 0, {}, 0};
  if (options.preview) {
    const char* noColor = std::getenv("NO_COLOR");
    sink.styled = (!noColor || !*noColor) && TerminalShowsColours(STDOUT_FILENO);
    PrintRun run = StartPrintRun(LabelDefinition, PrinterCodes);
    SetPrintCopies(run, uint32_t(options.copies), options.sameNumber);
    TracePrintRun(run);
    if (options.follow) return FollowList(followFd, listName, sink, run, false);
    bool shown = PrintRows(run, sink, list, checked, report, ledger);
    if (shown && report.line == 0 && sink.styled) std::fputs(PreviewLegend().c_str(), stdout);
    if (std::fflush(stdout) != 0 && shown) {
      shown = false;
      sink.writeError = errno;
    }
    if (list) std::fclose(list);
    TellUnmapped(report.unmapped);
    ReportCutValues();
    // A reader that has seen enough (less, head) is no failure of a preview.
    if (!shown && sink.writeError == EPIPE) return 0;
    if (!shown) {
      std::fprintf(stderr, "kestrova-print: cannot write standard output: %s\n",
                   std::strerror(sink.writeError));
      return 1;
    }
    if (report.line != 0) {
      ReportListFault(listName, report);
      return 1;
    }
    return 0;
  }

  if (options.pages && options.follow) {
    PageLabel = PageRunLabel(LabelDefinition, pageOptions.stock);
    FollowPages = &pageOptions;
    PrinterJobKeepsOutput = true;
    PrinterWholeRuns(true);  // each record's PDF in turn, never one after another
    OpenPrinterChannel();
    PrintRun run = StartPrintRun(PageLabel, PrinterCodes);
    SetPrintCopies(run, uint32_t(options.copies), options.sameNumber);
    TracePrintRun(run);
    return FollowList(followFd, listName, sink, run, false);
  }
  if (options.pages) {
    // A page file per page: each name is held against the inputs as -o is.
    pageOptions.nameFault = [&inputs](const std::string& name) {
      const Input* input = InputWrittenOver(inputs, name, -1);
      return input ? "cannot write " + name + ": it is also the " + input->role + " " + input->name
                   : std::string();
    };
    int code = PrintPages(pageOptions, sink, list, ledger, checked, report, haveOutput, output);
    if (report.line != 0) ReportListFault(listName, report);
    return code;
  }
  if (!haveOutput) {
    PrinterJobKeepsOutput = true;
  } else if (output == "-") {
    std::fflush(stdout);
    PrinterUseDescriptor(STDOUT_FILENO, "standard output");
  } else if (int refused = UseOutputFile(output, options.follow)) {
    std::fprintf(stderr, "kestrova-print: cannot write %s: %s\n", Shown(output).c_str(),
                 FileFailureText(refused).c_str());
    return 1;
  }
  // Interrupted mid-run: the job command goes too, rather than print half a job.
  OpenPrinterChannel();
  if (options.follow) {
    PrintRun run = StartPrintRun(LabelDefinition, PrinterCodes);
    SetPrintCopies(run, uint32_t(options.copies), options.sameNumber);
    return FollowList(followFd, listName, sink, run, haveOutput);
  }
  OnTerminationSignal(PrinterKillJob);
  bool printed;
  if (list) {
    ResetPrinterFailure();
    PrintRun run = StartPrintRun(LabelDefinition, PrinterCodes);
    SetPrintCopies(run, uint32_t(options.copies), options.sameNumber);
    printed = PrintRows(run, sink, list, checked, report, ledger);
    if (report.line != 0) {
      // The list changed under the run: nothing more goes out, and a job
      // command is killed rather than print a run cut short.
      PrinterChannel.gathered.clear();
      PrinterKillJob();
    }
    EndPrinterRun();
    printed = printed && !PrinterChannel.PrinterFailed;
    std::fclose(list);
    TellUnmapped(report.unmapped);
    ReportCutValues();
  } else {
    printed = PrintAllLabels(LabelDefinition, PrinterCodes, uint32_t(options.copies),
                             options.sameNumber);
  }
  destination = Shown(PrinterDestinationName());
  PrinterClose();
  int kept = FinishOutputFile(printed && report.line == 0);
  RestoreCriticalErrorHandler();
  if (report.line != 0) {
    ReportListFault(listName, report);
    return 1;
  }
  if (kept != 0) {
    std::fprintf(stderr, "kestrova-print: cannot write %s: %s\n", destination.c_str(),
                 FileFailureText(kept).c_str());
    return 1;
  }
  if (!printed && haveOutput && PrinterChannel.failure == EPIPE) return EndByBrokenPipe();
  if (!printed) {
    std::fprintf(stderr, "kestrova-print: %s\n", OutputFailureText(haveOutput, destination).c_str());
    return 1;
  }
  return 0;
}
