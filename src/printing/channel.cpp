// Printer channel and device-error capture (see channel.h).
//
// The errno table below is the only place where system errors become DOS-style
// codes. The file codes follow the DOS and Turbo-style runtime numbering:
// 2 file not found, 3 path not found, 4 too many open files, 5 access denied,
// 6 invalid handle, 8 not enough memory, 100 read error, 101 write error,
// 150 + n for critical error n (150 write-protected, 152 not ready,
// 159 out of paper, 160 write fault, 162 general failure).
#include "printing/channel.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/printer.h"

PrinterChannelRec PrinterChannel;
CriticalErrorCaptureRec CriticalErrorCapture;

namespace {

// critical: the code DOS's INT 24h handler would have been given when the error
// came from a device; -1 when DOS reported it as a plain error.
constexpr IoErrorClass IoErrorTable[] = {
    {ENOENT, -1, 2, "No such printer."},
    {ENOTDIR, -1, 3, "No such printer."},
    {ENODEV, 2, 152, "No such printer."},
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

struct sigaction savedPipeAction;
bool exitActionAdded = false;

// The capture's handler: only records, as the INT 24h handler did.
void CaptureDeviceError(int error, bool printer) {
  (void)printer;
  int critical = ClassifyIoError(error).critical;
  if (critical < 0) return;
  CriticalErrorCapture.CriticalErrorPending = true;
  CriticalErrorCapture.CriticalErrorCode = uint8_t(critical);
}

// CombinedIoResult, also giving the file layer's errno for the cause.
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

void Fail(int error) {
  PrinterChannel.PrinterFailed = true;
  PrinterChannel.failure = error;
  PrinterChannel.gathered.clear();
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

void InstallCriticalErrorHandler() {
  if (CriticalErrorCapture.installed) return;
  CriticalErrorCapture.savedHook = DeviceErrorHook;
  DeviceErrorHook = CaptureDeviceError;
  CriticalErrorCapture.CriticalErrorPending = false;
  CriticalErrorCapture.CriticalErrorCode = 0;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &savedPipeAction);
  CriticalErrorCapture.installed = true;
  if (!exitActionAdded) {
    AddExitAction(RestoreCriticalErrorHandler);
    exitActionAdded = true;
  }
}

void RestoreCriticalErrorHandler() {
  if (!CriticalErrorCapture.installed) return;
  DeviceErrorHook = CriticalErrorCapture.savedHook;
  sigaction(SIGPIPE, &savedPipeAction, nullptr);
  CriticalErrorCapture.CriticalErrorPending = false;
  CriticalErrorCapture.installed = false;
}

uint16_t CombinedIoResult() {
  int error = 0;
  return TakeIoStatus(error);
}

void OpenPrinterChannel() {
  PrinterChannel = PrinterChannelRec{};
  PrinterOpen();
  static bool closeAtExit = false;
  if (!closeAtExit) AddExitAction(PrinterClose);
  closeAtExit = true;
}

void ResetPrinterFailure() {
  PrinterChannel.PrinterFailed = false;
  PrinterChannel.failure = 0;
  PrinterChannel.gathered.clear();
  PrinterStartRun();
}

namespace {
// Hands bytes to the device; an error left pending by an earlier step also
// fails this one.
void Send(std::string_view bytes) {
  int sendError = PrinterSend(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  int error = 0;
  if (TakeIoStatus(error) != 0 || sendError != 0) Fail(sendError ? sendError : error);
}
}  // namespace

void PrinterFlush() {
  if (PrinterChannel.PrinterFailed || PrinterChannel.gathered.empty()) return;
  Send(PrinterChannel.gathered);
  PrinterChannel.gathered.clear();
}

void PrinterWrite(std::string_view text) {
  if (PrinterChannel.PrinterFailed) return;
  if (PrinterChannel.gathered.empty() && text.size() >= PrinterGatherLimit) {
    Send(text);  // large enough on its own: no copy
    return;
  }
  PrinterChannel.gathered.append(text);
  if (PrinterChannel.gathered.size() >= PrinterGatherLimit) PrinterFlush();
}

void PrinterWriteLine(std::string_view text) {
  if (PrinterChannel.PrinterFailed) return;
  PrinterChannel.gathered.append(text);
  PrinterChannel.gathered.append("\r\n");
  if (PrinterChannel.gathered.size() >= PrinterGatherLimit) PrinterFlush();
}

void EndPrinterRun() {
  PrinterFlush();
  int endError = PrinterEndRun();
  int error = 0;
  uint16_t status = TakeIoStatus(error);
  if (!PrinterChannel.PrinterFailed && (status != 0 || endError != 0)) {
    Fail(endError ? endError : error);
  } else if (PrinterChannel.failure == EPIPE && endError == PrinterCommandFailed) {
    // A command that failed closed its input first; its failure is the cause.
    PrinterChannel.failure = PrinterCommandFailed;
  }
}

std::string PrinterFailureText() {
  if (!PrinterChannel.PrinterFailed) return {};
  IoErrorClass cause = ClassifyIoError(PrinterChannel.failure);
  if (cause.text != OtherIoError.text) return cause.text;
  return std::string("Printer failed: ") + strerror(PrinterChannel.failure) + ".";
}
