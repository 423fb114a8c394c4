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
  uint32_t jobRows = 0;  // rows drawn in the job of pages being made
  MergeRowTaker take = [&out, &jobRows](PrintRun& filled) {
    bool drawn = SinkRow(out.sink, filled);
    jobRows += drawn ? 1 : 0;
    return drawn;
  };
  // A refused code is said with its record's line, below: the line of the
  // record in the slot it names.
  int refusedSlot = 0;
  out.pages.options.nameLabel = [&refusedSlot](uint64_t, int slot) {
    refusedSlot = slot;
    return std::string();
  };
  // Each job of pages is a PDF of its own: it ends whole, or nothing of it
  // reaches the printer (what is gathered is dropped, a job command that
  // began is killed). On a sheet the next job starts at the place after the
  // last label printed, a new sheet after the sheet's last place. True when
  // the pages failed (said here) rather than the printer (said at the end).
  const Stock& stock = out.pages.options.stock;
  const uint32_t places = stock.roll ? 1 : uint32_t(stock.columns) * uint32_t(stock.rows);
  auto endPages = [&](bool taken) {
    bool whole = taken && !PrinterChannel.PrinterFailed;
    SinkEnd(out.sink, whole);
    TellPageFontNote();
    bool broke = !out.pages.error.empty() && !PrinterChannel.PrinterFailed;
    if (broke) Complain(Shown(out.pages.error));
    if (!whole || broke) {
      PrinterChannel.gathered.clear();
      PrinterKillJob();
    } else if (!stock.roll) {
      out.pages.options.first = (out.pages.options.first - 1 + jobRows) % places + 1;
    }
    jobRows = 0;
    return broke;
  };
  FollowCatchSignals();
  bool failed = false;
  bool jobOpen = false;  // records put since the last job ended
  uint64_t labelsTaken = 0;  // labels (copies) of the records put so far
  bool numberedPast = false;
  bool pagesRefused = false;  // a job of pages failed, and said so
  bool codesRefused = false;  // a record skipped for a code that cannot be drawn
  // A code that cannot be drawn refuses its record (its row), as a bad
  // record is refused, and the run goes on; nothing of the row's job is printed.
  auto skipRefusedRow = [&](long line) {
    if (size_t(refusedSlot) < rows.slotLines.size()) line = rows.slotLines[size_t(refusedSlot)];
    Complain(Shown(name) + ": line " + std::to_string(line) + ": " + Shown(out.pages.error) +
             "; record skipped");
    codesRefused = true;
    out.pages.error.clear();
    out.pages.codeRefused = false;
    out.pages.job.reset();
    endPages(false);
    EndPrinterRun();
    jobOpen = false;
    rows.filled = 0;
  };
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
    if (options.pages && !taken && out.pages.codeRefused && !PrinterChannel.PrinterFailed) {
      skipRefusedRow(0);
      return true;
    }
    if (options.pages && endPages(taken)) pagesRefused = true;
    EndPrinterRun();
    failed = pagesRefused || PrinterChannel.PrinterFailed;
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
        if (options.pages && !failed && out.pages.codeRefused) {
          skipRefusedRow(line);
          return true;
        }
        if (!options.preview) {
          // A job of pages that failed has said why.
          if (options.pages && endPages(false)) {
            failed = true;
            pagesRefused = true;
          }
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
