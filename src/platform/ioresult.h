// The I/O result of the program's file and device steps, and the device-error
// capture that stands in for DOS's critical-error handler.
//
// The capture is the hook that classifies device errors (files.h
// DeviceErrorHook) and keeps the last one pending until CombinedIoResult
// reports it. CombinedIoResult is 0 after success; otherwise its low byte is
// the file layer's DOS-style code and its high byte the device's critical-error
// code (13 standing for code 0), both taken from the one errno table in
// ioresult.cpp. The settings files and the printer channel both report through it.
#pragma once

#include <cstdint>

#include "platform/files.h"

struct CriticalErrorCaptureRec {
  bool installed = false;
  bool CriticalErrorPending = false;
  uint8_t CriticalErrorCode = 0;
  DeviceErrorProc savedHook = nullptr;
};
extern CriticalErrorCaptureRec CriticalErrorCapture;

// Start-up, before the printer channel is opened and the first file read:
// captures device errors and makes a job command that stops reading an error
// rather than a fatal SIGPIPE. Registers RestoreCriticalErrorHandler as an
// exit action.
void InstallCriticalErrorHandler();
void RestoreCriticalErrorHandler();

// Takes the pending file-layer error and device error; 0 means success.
uint16_t CombinedIoResult();
// The same, also giving the file layer's errno behind it (0 after success).
uint16_t TakeIoStatus(int& error);

// One row of the errno table, for the device-error messages and for tests.
struct IoErrorClass {
  int error;          // errno, or PrinterCommandFailed or PrinterDiskFull
  int critical;       // critical-error code for a device error, -1 for none
  uint8_t fileCode;   // the file layer's DOS-style code
  const char* text;   // the cause as the user is told it after a failed print
};
IoErrorClass ClassifyIoError(int error);
// True when the row is the catch-all for errors the table does not name.
bool IsUnnamedIoError(const IoErrorClass& row);
