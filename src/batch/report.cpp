// The batch tool's messages (see report.h).
#include "batch/report.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/ioresult.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "printing/channel.h"

std::string Shown(const std::string& name) {
  std::string shown;
  size_t at = 0;
  while (at < name.size()) {
    char32_t code;
    size_t length = Utf8CharAt(name, at, code);
    // A zero decoded length is taken as an undecodable byte. Such a byte, a C0 control or DEL is
    // escaped alone, and decoding resumes at the next byte, so a tab becomes "\x09" and the rest
    // of the name is kept.
    if (length == 0 || code < 0x20 || code == 0x7F) {
      char escaped[8];
      // "\xNN" and its terminator take 5 of the buffer's 8 bytes.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(uint8_t(name[at])));
      shown += escaped;
      ++at;
    } else {
      shown.append(name, at, length);
      at += length;
    }
  }
  return shown;
}

void Complain(const std::string& what) {
  std::fprintf(stderr, "kestrova-print: %s\n", what.c_str());
}

int UsageError(const std::string& what) {
  std::fprintf(stderr, "kestrova-print: %s\nTry 'kestrova-print --help'.\n", what.c_str());
  return 2;
}

std::string FileFailureText(int failure) {
  // The printer's own disk-full code is read as ENOSPC, so it gets the system's no-space wording.
  if (failure == PrinterDiskFull) failure = ENOSPC;
  if (failure == ETIMEDOUT) {
    // Whole seconds by integer division: 30000 ms reads "30 seconds", and 2500 ms reads "2
    // seconds".
    return "nothing was taken for " + std::to_string(PrinterTimeoutMs / 1000) + " seconds";
  }
  return std::strerror(failure);
}

std::string OutputFailureText(bool haveOutput, std::string destination) {
  // With no destination given, the current printer destination's name is used, passed through
  // Shown.
  if (destination.empty()) destination = Shown(PrinterDestinationName());
  // With -o, the failure is the error the printer channel recorded for the output file.
  if (haveOutput) return "cannot write " + destination + ": " + FileFailureText(PrinterChannel.failure);
  // Without -o, the cause is built from the printer's failure text, then the command's end if
  // there is one, then the choice hint if there is one.
  std::string cause = PrinterFailureText();
  std::string end = PrinterJobEndText();
  if (!end.empty()) cause += " The command ended with " + end + ".";
  // No printer: the ways to choose one, the tool's own -o among them.
  std::string hint = PrinterChoiceHint();
  if (!hint.empty()) cause += " " + hint + " Or write to a file with -o FILE.";
  return "printing to " + destination + " failed: " + cause;
}

void TellUnmapped(uint64_t unmapped) {
  if (unmapped == 0) return;
  Complain(std::to_string(unmapped) + " characters not in code page 437 became \"?\"");
}

void ReportCutValues(const MergeCuts& cuts) {
  // Nothing cut: no message.
  if (cuts.count == 0) return;
  std::string where = "line " + std::to_string(cuts.line) + " (field " + std::to_string(cuts.field) + ")";
  // One cut is worded on its own. Several are counted, and only the first one's line and field are
  // given.
  Complain(cuts.count == 1 ? "1 value was cut to fit its field, on " + where
                           : std::to_string(cuts.count) +
                                 " values were cut to fit their fields, the first on " + where);
}

void ReportListFault(const std::string& name, const MergeListReport& report) {
  Complain(Shown(name) + ": line " + std::to_string(report.line) + ": " + report.reason);
}

int AnswerWritten() {
  // The flush pushes out buffered text, and ferror also catches an earlier failed write that the
  // flush would not report. 0 is returned only when both pass.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  // errno is what the failed flush or write left.
  Complain(std::string("cannot write standard output: ") + std::strerror(errno));
  return 1;
}

int EndByBrokenPipe() {
  RestoreCriticalErrorHandler();
  // The default SIGPIPE action ends the process here. Where SIGPIPE is ignored, raise returns and
  // the exit code is 1.
  raise(SIGPIPE);
  return 1;
}

void TellNumberedPast(const std::string& where, uint64_t label, const char* ends) {
  // where is joined straight before "label", so it carries its own separator.
  Complain(where + "label " + std::to_string(label) + " would be numbered past 2147483647" + ends);
}
