// The I/O result and the device-error capture (see ioresult.h).
//
// The errno table below is the only place where system errors become DOS-style
// codes. The file codes follow the DOS and Turbo-style runtime numbering:
// 2 file not found, 3 path not found, 4 too many open files, 5 access denied,
// 6 invalid handle, 8 not enough memory, 100 read error, 101 write error,
// 150 + n for critical error n (150 write-protected, 152 not ready,
// 159 out of paper, 160 write fault, 162 general failure).
#include "platform/ioresult.h"

#include <cerrno>

#include "platform/platform.h"
#include "platform/printer.h"

CriticalErrorCaptureRec CriticalErrorCapture;

namespace {

// critical: the code DOS's INT 24h handler would have been given when the error
// came from a device; -1 when DOS reported it as a plain error.
constexpr IoErrorClass IoErrorTable[] = {
    {ENOENT, -1, 2, "No such printer."},
    {ENOTDIR, -1, 3, "No such printer."},
    {ENODEV, 2, 152, "No such printer."},
    {PrinterNoCommand, -1, 2, "No such printer: KESTROVA_PRINTER has no command after \"|\"."},
    {ENXIO, 2, 152, "No such printer."},
    {EMFILE, -1, 4, "Too many open files to print."},
    {ENFILE, -1, 4, "Too many open files to print."},
    {EACCES, -1, 5, "No permission to use the printer."},
    {EPERM, -1, 5, "No permission to use the printer."},
    {EISDIR, -1, 5, "The printer destination is a directory."},
    {EBADF, -1, 6, "Printer not open."},
    {ENOMEM, -1, 8, "Not enough memory to print."},
    {EAGAIN, -1, 8, "Not enough memory to print."},
    {EROFS, 0, 150, "The printer destination is write-protected."},
    {EBUSY, 2, 152, "Printer busy."},
    {EIO, 2, 152, "Printer not ready."},
    {ETIMEDOUT, 2, 152, "Printer not ready."},
    {ENOSPC, 9, 101, "Printer out of paper."},
    {PrinterDiskFull, -1, 101, "No space left for the printer output."},
    {EPIPE, 0x0A, 160, "The printer output was closed early."},
    {PrinterCommandFailed, 0x0A, 160, "Print command failed."},
};
constexpr IoErrorClass OtherIoError = {0, 0x0C, 162, "Printer failed."};

bool exitActionAdded = false;

// The capture's handler: only records, as the INT 24h handler did.
void CaptureDeviceError(int error, bool printer) {
  (void)printer;
  int critical = ClassifyIoError(error).critical;
  if (critical < 0) return;
  CriticalErrorCapture.CriticalErrorPending = true;
  CriticalErrorCapture.CriticalErrorCode = uint8_t(critical);
}

}  // namespace

IoErrorClass ClassifyIoError(int error) {
  for (const IoErrorClass& row : IoErrorTable) {
    if (row.error == error) return row;
  }
  IoErrorClass other = OtherIoError;
  other.error = error;
  return other;
}

bool IsUnnamedIoError(const IoErrorClass& row) { return row.text == OtherIoError.text; }

uint16_t TakeIoStatus(int& error) {
  error = TakePendingIoError();
  uint16_t result = error ? ClassifyIoError(error).fileCode : 0;
  if (!CriticalErrorCapture.CriticalErrorPending) return result;
  uint8_t code = CriticalErrorCapture.CriticalErrorCode;
  uint16_t high = code == 0 ? 13 : code;
  CriticalErrorCapture.CriticalErrorPending = false;
  CriticalErrorCapture.CriticalErrorCode = 0;
  return uint16_t(high << 8 | (result & 0xFF));
}

uint16_t CombinedIoResult() {
  int error = 0;
  return TakeIoStatus(error);
}

void InstallCriticalErrorHandler() {
  if (CriticalErrorCapture.installed) return;
  CriticalErrorCapture.savedHook = DeviceErrorHook;
  DeviceErrorHook = CaptureDeviceError;
  CriticalErrorCapture.CriticalErrorPending = false;
  CriticalErrorCapture.CriticalErrorCode = 0;
  IgnoreBrokenPipe(true);
  CriticalErrorCapture.installed = true;
  if (!exitActionAdded) {
    AddExitAction(RestoreCriticalErrorHandler);
    exitActionAdded = true;
  }
}

void RestoreCriticalErrorHandler() {
  if (!CriticalErrorCapture.installed) return;
  DeviceErrorHook = CriticalErrorCapture.savedHook;
  IgnoreBrokenPipe(false);
  CriticalErrorCapture.CriticalErrorPending = false;
  CriticalErrorCapture.installed = false;
}
