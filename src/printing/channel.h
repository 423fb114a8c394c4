// The printer channel and the device-error capture.
//
// PrinterChannel is the one output stream to the printer destination
// (platform/printer.h). Its writes gather bytes and hand them to the device
// in large writes when a buffer fills, at PrinterFlush (the interactive run
// calls it at the end of every row of labels) and at EndPrinterRun; the first failure sets
// PrinterFailed, drops what was gathered, and every later write of the run
// does nothing until ResetPrinterFailure starts the next run.
//
// The capture stands in for DOS's critical-error handler: it is the hook that
// classifies device errors (files.h DeviceErrorHook) and keeps the last one
// pending until CombinedIoResult reports it. CombinedIoResult is 0 after
// success; otherwise its low byte is the file layer's DOS-style code and its
// high byte the device's critical-error code (13 standing for code 0), both
// taken from the one errno table in channel.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

struct PrinterChannelRec {
  bool PrinterFailed = false;
  int failure = 0;       // errno (or a code of printer.h) behind PrinterFailed
  std::string gathered;  // bytes not yet handed to the device
};
extern PrinterChannelRec PrinterChannel;

// Bytes gathered before the channel hands them on without waiting for a flush;
// a write at least this large goes to the device as it is.
constexpr size_t PrinterGatherLimit = 1 << 16;

struct CriticalErrorCaptureRec {
  bool installed = false;
  bool CriticalErrorPending = false;
  uint8_t CriticalErrorCode = 0;
  DeviceErrorProc savedHook = nullptr;
};
extern CriticalErrorCaptureRec CriticalErrorCapture;

// Start-up, before OpenPrinterChannel and the first file read: captures device
// errors and makes a job command that stops reading an error rather than a
// fatal SIGPIPE. Registers RestoreCriticalErrorHandler as an exit action.
void InstallCriticalErrorHandler();
void RestoreCriticalErrorHandler();

// Takes the pending file-layer error and device error; 0 means success.
uint16_t CombinedIoResult();

// One row of the errno table, for the device-error messages and for tests.
struct IoErrorClass {
  int error;          // errno, or PrinterCommandFailed or PrinterDiskFull
  int critical;       // critical-error code for a device error, -1 for none
  uint8_t fileCode;   // the file layer's DOS-style code
  const char* text;   // the cause as the user is told it after a failed print
};
IoErrorClass ClassifyIoError(int error);

// Start-up, once: chooses and opens the destination. A failure shows later.
void OpenPrinterChannel();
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
// After a failed run: one sentence naming the cause ("Printer out of paper.").
std::string PrinterFailureText();
