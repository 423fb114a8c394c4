// The batch tool's follow run (see follow.h).
#include "batch/follow.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "batch/report.h"
#include "platform/ioresult.h"
#include "platform/printer.h"
#include "printing/channel.h"

namespace {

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

}  // namespace

int FollowList(int fd, const std::string& name, BatchSink& out, PrintRun& run,
               const Options& options, bool haveOutput) {
  MergeRows rows;
  StartMergeRows(rows, run);
  MergeRowTaker take = [&out](PrintRun& filled) { return SinkRow(out.sink, filled); };
  // A refused code is said with its record's line, below.
  out.pages.options.nameLabel = [](uint64_t, int) { return std::string(); };
  // Each job of pages is a PDF of its own: it ends whole, or is not printed.
  auto endPages = [&](bool taken) {
    bool whole = taken && !PrinterChannel.PrinterFailed;
    if (!SinkEnd(out.sink, whole) && whole) Complain(Shown(out.pages.error));
    TellPageFontNote();
    if (!whole || !out.pages.error.empty()) PrinterKillJob();
  };
  FollowCatchSignals();
  bool failed = false;
  bool jobOpen = false;  // records put since the last job ended
  uint64_t labelsTaken = 0;  // labels (copies) of the records put so far
  bool numberedPast = false;
  bool pagesRefused = false;  // a job of pages failed, and said so
  bool codesRefused = false;  // a record skipped for a code that cannot be drawn
  // Ends the job of what has arrived; false once the run is to stop.
  auto endJob = [&]() {
    if (!jobOpen) return true;
    jobOpen = false;
    bool taken = TakeFilledRow(rows, run, take);
    if (options.preview) {
      if (taken && std::fflush(stdout) != 0) {
        taken = false;
        out.preview.writeError = errno;
      }
      failed = !taken && !PreviewFull(out);
      return taken;
    }
    if (options.pages) endPages(taken);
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
          TellNumberedPast(Shown(name) + ": line " + std::to_string(line) + ": ", past, "; the run stops");
          numberedPast = true;
          return false;
        }
        labelsTaken += run.copies;
        if (!jobOpen && !options.preview) ResetPrinterFailure();
        jobOpen = true;
        // A record that ends a row ends its job (one job per record with one
        // label across).
        if (PutMergeRecord(rows, run, record, line, take)) return rows.filled != 0 || endJob();
        failed = !options.preview ? PrinterChannel.PrinterFailed : !PreviewFull(out);
        // A code that cannot be drawn refuses its record (its row), as a bad
        // record is refused, and the run goes on.
        if (options.pages && !failed && out.pages.codeRefused) {
          Complain(Shown(name) + ": line " + std::to_string(line) + ": " + Shown(out.pages.error) +
                   "; record skipped");
          codesRefused = true;
          endPages(false);
          PrinterChannel.gathered.clear();  // nothing of the refused job goes out
          EndPrinterRun();
          out.pages.error.clear();
          out.pages.codeRefused = false;
          out.pages.job.reset();
          jobOpen = false;
          rows.filled = 0;
          return true;
        }
        if (!options.preview) {
          // A job of pages that could not start has said why.
          if (options.pages && !PrinterChannel.PrinterFailed && !out.pages.error.empty()) {
            Complain(Shown(out.pages.error));
            failed = true;
            pagesRefused = true;
          }
          if (options.pages) endPages(false);
          EndPrinterRun();
        }
        jobOpen = false;
        rows.filled = 0;
        return false;
      },
      [&](long line, const std::string& reason) {
        Complain(Shown(name) + ": line " + std::to_string(line) + ": " + reason + "; record skipped");
      });
  if (!failed) endJob();
  if (!options.pages) TellUnmapped(report.unmapped);  // pages keep every character
  ReportCutValues(rows.cuts);
  int code = report.refused > 0 || numberedPast || codesRefused ? 1 : 0;
  if (report.line != 0) {
    Complain("cannot read " + Shown(name) + ": " + report.reason);
    code = 1;
  }
  if (failed && options.preview && out.preview.writeError == EPIPE) return code;
  if (failed && options.preview) {
    Complain(std::string("cannot write standard output: ") + std::strerror(out.preview.writeError));
    code = 1;
  } else if (pagesRefused) {
    code = 1;
  } else if (failed) {
    if (haveOutput && PrinterChannel.failure == EPIPE) {
      PrinterClose();
      return EndByBrokenPipe();
    }
    Complain(Shown(name) + ": line " + std::to_string(report.recordLine) + ": " +
             OutputFailureText(haveOutput));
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
