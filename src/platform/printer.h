// The printer destination: what stands for the PC's first parallel printer.
//
// Chosen once (at start-up, or on first use): KESTROVA_PRINTER when set and not
// empty, either a path or "|" and a shell command that receives each print run
// as one job on its standard input; otherwise /dev/usb/lp0 if it exists, else
// /dev/lp0. A path under /dev is a device and is never created (a missing one
// is no such printer); any other path is a file, created when missing and
// appended to (or replaced whole by each run: PrinterWholeRuns), opened at
// the start of each run and closed at its end. The
// batch tool may point it at a file or at standard output. "|" with no
// command is no printer.
//
// A job command must read every byte of its run: one that takes nothing for
// the time-out while bytes wait to go into its pipe has failed and is killed
// with everything it started. Its input is closed as soon as the run has
// handed it every byte; it is then given the time-out to end, and one that
// does has failed when its status says so or when it left bytes unread in
// the pipe. One still running then, even one that has not begun to read, is
// left running and the run counts as sent. Its status is collected at the
// next print or at the end, without waiting and without killing it.
//
// Bytes pass unaltered. Every failed step returns an errno value (or one of
// the codes below) and is recorded through NoteIoError (files.h) as a device
// error, so the device-error capture sees it. A destination that takes nothing
// for PrinterTimeoutMs of the program's running time (a stop with Ctrl-Z does
// not count: see PrinterSilence) fails with ETIMEDOUT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Not an errno: the job command ended with a non-zero status or by a signal.
constexpr int PrinterCommandFailed = 0x10000;
// Not an errno: a destination that is no device (a file) ran out of space.
// ENOSPC is kept for a printer device, where it means out of paper.
constexpr int PrinterDiskFull = 0x10001;
// Not an errno: KESTROVA_PRINTER is "|" with no command after it.
constexpr int PrinterNoCommand = 0x10002;

// Milliseconds of running time a write may go without progress before it fails.
extern unsigned PrinterTimeoutMs;

// The time a destination has taken nothing: wall time from mark to mark
// (each wait, each pause), all of it however late a wait returns on a loaded
// machine, but for a gap that a stop explains: a SIGCONT seen since the last
// mark, or a gap longer than the wait asked by more than PrinterStopGapMs.
constexpr int64_t PrinterStopGapMs = 5000;
struct PrinterClockSources {
  int64_t (*nowMs)();
  unsigned (*continues)();
  void (*sleepMs)(unsigned ms);
};
// The monotonic clock, ContinuesSeen and SleepFor; tests put in their own.
extern PrinterClockSources PrinterClock;
struct PrinterSilence {
  int64_t silentMs = 0;
  int64_t markMs = 0;
  unsigned continuesAtMark = 0;
  PrinterSilence() { Restart(); }
  // Progress: nothing silent, the mark now.
  void Restart();
  int64_t LeftMs() const { return int64_t(PrinterTimeoutMs) - silentMs; }
  bool Expired() const { return LeftMs() <= 0; }
  // The next wait: what is left, at most a fifth of a second.
  int SliceMs() const;
  // After a wait that asked for askedMs: the time since the last mark.
  void Count(int askedMs);
  // Waits ms and counts it.
  void Pause(int ms);
};
// The directory whose paths are devices: /dev (tests point it elsewhere).
extern std::string PrinterDeviceDir;
// Whether a path names something inside PrinterDeviceDir, by the path alone.
bool PrinterIsDevicePath(const std::string& path);
// Whether a job command keeps the program's standard output and error. Off for
// the full-screen program, whose screen a command's messages would spoil.
extern bool PrinterJobKeepsOutput;

// Picks the destination from the environment as described above.
void PrinterChooseDestination();
// How a path destination is opened: a device is never created (a missing
// printer must not turn into a regular file under /dev); a user's file is
// created when missing and appended to, or replaced by the first run.
enum class PrinterPathMode { Device, Append, Replace };
void PrinterUsePath(const std::string& path, PrinterPathMode mode);
// A "|command" destination, without the "|".
void PrinterUseCommand(const std::string& command);
// A job command run as the words of argv (argv[0] looked up on PATH), no
// shell between: for a print queue's lp. Named by its words joined.
void PrinterUseProgram(const std::vector<std::string>& argv);
// An inherited descriptor (the batch tool's standard output), never closed.
void PrinterUseDescriptor(int fd, const std::string& name);
// The destination in use, as the user would name it.
std::string PrinterDestinationName();
// The path a path destination (a device or a file) writes to; empty for a
// command or an inherited descriptor.
std::string PrinterPath();
enum class PrinterKind { Device, File, Command, Descriptor };
PrinterKind PrinterDestinationKind();

// How the last job command ended: its exit status, 128 + the signal for one
// ended by a signal, or -1 when none has ended since its run began.
int PrinterJobStatus();
// The last line the last job command wrote to its standard error, without the
// line end (of the full-screen program's jobs, whose standard error is caught
// and only its tail kept); empty when there is none.
std::string PrinterJobErrorLine();

// Opens a path destination now; a failure is kept and reported by the first
// send. A command destination starts its job at the first send of a run.
void PrinterOpen();
// Start of a print run: a destination that failed is opened again.
void PrinterStartRun();
// Hands all bytes to the destination. Returns 0 or the error.
int PrinterSend(const uint8_t* data, size_t size);
// End of a print run: a command's job gets end of input and is waited for, at
// most the time-out (see above). Returns 0 or the error (PrinterCommandFailed
// for a failed job).
int PrinterEndRun();
// The run in progress is given up on (no memory to go on): its job command is
// killed at the end of the run rather than print what it has.
void PrinterAbandonRun();
// Whether each run into a file destination replaces the file whole (a PDF,
// which appending would spoil): written to a temporary file beside it, which
// takes its place when the run ends without a failure and is removed
// otherwise, or when a signal ends the program. What cannot be replaced so (a
// FIFO, a file with other links) is written from its start. Off: appended to.
void PrinterWholeRuns(bool whole);
// Kills the job command of the run in progress, if any, with everything it
// started. Async-signal-safe: for handlers that end the program mid-run, so a
// half-sent job is not printed.
void PrinterKillJob();
// Closes the destination (end of program, or before choosing another) and
// collects the status of finished jobs left running earlier.
void PrinterClose();
