// The printer channel.
//
// PrinterChannel is the one output stream to the printer destination
// (platform/printer.h). Its writes gather bytes and hand them to the device
// in large writes when a buffer fills, at PrinterFlush (the interactive run
// calls it at the end of every row of labels) and at EndPrinterRun; the first failure sets
// PrinterFailed, drops what was gathered, and every later write of the run
// does nothing until ResetPrinterFailure starts the next run.
//
// Failures are classified by the I/O result's errno table (platform/ioresult.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ioresult.h"

struct PrinterChannelRec {
  bool PrinterFailed = false;
  int failure = 0;       // errno (or a code of printer.h) behind PrinterFailed
  std::string gathered;  // bytes not yet handed to the device
};
extern PrinterChannelRec PrinterChannel;

// Bytes gathered before the channel hands them on without waiting for a flush;
// a write at least this large goes to the device as it is.
constexpr size_t PrinterGatherLimit = 1 << 16;

// Start-up, once: chooses and opens the destination. A failure shows later.
// A file destination is opened now only when openFile is set; otherwise the
// first print run makes it, so that starting the program creates no file.
void OpenPrinterChannel(bool openFile = true);
// Start of a print run: clears the failure and opens a failed destination again.
void ResetPrinterFailure();
// The text alone; PrinterWriteLine adds the line end 0x0D 0x0A.
void PrinterWrite(std::string_view text);
void PrinterWriteLine(std::string_view text);
// Hands the gathered bytes to the device now.
void PrinterFlush();
// End of a print run: flushes and ends the destination's job (a command's exit
// status counts as the last write).
void EndPrinterRun();
// The run cannot go on (no memory for it): the channel fails with error, and a
// job command is killed at the end of the run rather than print part of it.
void AbandonPrinterRun(int error);
// After a failed run: one sentence naming the cause ("Printer out of paper.").
std::string PrinterFailureText();
// After a failed run, what the user needs to act on it, in lines of code page
// 437 safe to show: the destination (device, file or command), for a command
// its exit status and the last line it wrote to standard error, and for no
// such printer how to choose one.
std::vector<std::string> PrinterFailureDetails();
// The parts of those details that the batch tool adds to its message (the
// command's own message reaches its standard error already): "exit status 1"
// for a command that failed, and the hint for no such printer; empty when none.
std::string PrinterJobEndText();
std::string PrinterChoiceHint();
