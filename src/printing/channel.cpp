// The printer channel (see channel.h).
#include "printing/channel.h"

#include <cerrno>
#include <cstring>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/printer.h"

// Gathers printer output in one shared record and hands it to the platform printer in large
// writes, keeping the first failure's error so that later writes of the run do nothing. A run goes
// ResetPrinterFailure, writes and flushes, then EndPrinterRun or AbandonPrinterRun. The error kept
// in `failure` then supplies the failure text, the hint and the detail lines. Send checks both the
// send's result and the pending I/O status, so an error left by an earlier step fails the current
// one.
PrinterChannelRec PrinterChannel;

namespace {

// Dropping what was gathered means a failed run holds no bytes, and the next run starts from an
// empty buffer.
void Fail(int error) {
  PrinterChannel.PrinterFailed = true;
  PrinterChannel.failure = error;
  PrinterChannel.gathered.clear();
}

}  // namespace

void OpenPrinterChannel(bool openFile) {
  PrinterChannel = PrinterChannelRec{};
  if (openFile || PrinterDestinationKind() != PrinterKind::File) PrinterOpen();
  static bool closeAtExit = false;
  // The static flag registers PrinterClose as an exit action only once, however often the channel
  // is opened again.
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
  // A large text goes straight to the device only when nothing is gathered. Otherwise it is
  // appended, so the bytes gathered earlier still go out first.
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
  // PrinterWriteLine("AB") gathers the four bytes "AB\r\n". It flushes only once the buffer
  // reaches PrinterGatherLimit (65536 bytes).
  PrinterChannel.gathered.append("\r\n");
  if (PrinterChannel.gathered.size() >= PrinterGatherLimit) PrinterFlush();
}

void EndPrinterRun() {
  PrinterFlush();
  int endError = PrinterEndRun();
  int error = 0;
  uint16_t status = TakeIoStatus(error);
  // A failure already kept wins. Otherwise the end step's own error is kept before the error from
  // the pending I/O status.
  if (!PrinterChannel.PrinterFailed && (status != 0 || endError != 0)) {
    Fail(endError ? endError : error);
  } else if (PrinterChannel.failure == EPIPE && endError == PrinterCommandFailed) {
    // A command that failed closed its input first; its failure is the cause.
    PrinterChannel.failure = PrinterCommandFailed;
  }
}

void AbandonPrinterRun(int error) {
  if (!PrinterChannel.PrinterFailed) Fail(error);
  PrinterAbandonRun();
}

std::string PrinterFailureText() {
  if (!PrinterChannel.PrinterFailed) return {};
  IoErrorClass cause = ClassifyIoError(PrinterChannel.failure);
  if (!IsUnnamedIoError(cause)) return cause.text;
  return std::string("Printer failed: ") + strerror(PrinterChannel.failure) + ".";
}

namespace {

bool NoSuchPrinter(int failure) {
  IoErrorClass cause = ClassifyIoError(failure);
  // The comparison is by class text, so any errno classed like ENOENT counts as no such printer.
  return cause.text == ClassifyIoError(ENOENT).text;
}

}  // namespace

std::string PrinterJobEndText() {
  if (PrinterDestinationKind() != PrinterKind::Command) return {};
  int status = PrinterJobStatus();
  if (status <= 0) return {};
  return "exit status " + std::to_string(status);
}

std::string PrinterChoiceHint() {
  if (!PrinterChannel.PrinterFailed || !NoSuchPrinter(PrinterChannel.failure)) return {};
  return "Set KESTROVA_PRINTER to choose one: a device, a file or |command.";
}

std::vector<std::string> PrinterFailureDetails() {
  std::vector<std::string> lines;
  if (!PrinterChannel.PrinterFailed) return lines;
  std::string where = Cp437SafeLine(PrinterDestinationName());
  switch (PrinterDestinationKind()) {
    case PrinterKind::Device: lines.push_back("Printer device: " + where); break;
    case PrinterKind::File: lines.push_back("File: " + where); break;
    case PrinterKind::Command: lines.push_back("Command: " + where); break;
    case PrinterKind::Descriptor: lines.push_back("Output: " + where); break;
  }
  std::string status = PrinterJobEndText();
  bool command = PrinterDestinationKind() == PrinterKind::Command;
  std::string said = command ? Cp437SafeLine(PrinterJobErrorLine()) : std::string();
  if (!status.empty()) {
    // Turns "exit status 1" into "Exit status 1" so it can open a line of its own.
    status[0] = 'E';
    lines.push_back(status + (said.empty() ? "." : ". Its last message:"));
  } else if (!said.empty()) {
    lines.push_back("Its last message:");
  }
  if (!said.empty()) lines.push_back(said);
  std::string hint = PrinterChoiceHint();
  if (!hint.empty()) lines.push_back(hint);
  return lines;
}
