// The text form conversions of the batch tool (see convert.h).
#include "batch/convert.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "batch/inputs.h"
#include "batch/report.h"
#include "platform/files.h"
#include "settings/settings.h"
#include "settings/textform.h"

namespace {
// The text is read whole, up to a bound far above any real one.
constexpr size_t TextFormMax = 1 << 20;
}  // namespace

// Builds the converted bytes in memory first, then makes sure the output is not the input, and
// only then writes; every fault is reported through Complain and gives exit code 1, success gives
// 0.
int ConvertTextForm(bool toText, const std::string& input, bool haveOutput, const std::string& output) {
  bool fromStdin = input == "-";
  std::string path = fromStdin ? "/dev/stdin" : input;
  std::string shownInput = fromStdin ? "standard input" : Shown(input);
  std::string bytes;
  const char* role = "text file";
  if (toText) {
    // Only a name whose last four characters match the *.prn mask loads as a printer definition;
    // any other name, including "-" (too short), loads as a label file.
    bool printer = input.size() >= 4 && MaskMatches("*.prn", input.substr(input.size() - 4));
    role = printer ? "printer definition" : "label file";
    LabelDefinitionRecord label;
    PrinterCodesRecord codes;
    // A load that fails ends with exit code 1; no message is added here.
    if (printer ? !Load(path, sizeof codes, &codes) : !Load(path, sizeof label, &label)) return 1;
    bytes = printer ? PrinterText(codes) : LabelText(label);
  } else {
    std::vector<uint8_t> data;
    // Asking for one byte past TextFormMax lets a text of exactly TextFormMax bytes through, while
    // a longer one shows as data.size() > TextFormMax below; a closed standard input counts as
    // EBADF without a read.
    int error = fromStdin && StandardInputClosed ? EBADF
                                                 : ReadFilePrefix(path, TextFormMax + 1, data, true);
    TakePendingIoError();
    if (error != 0) {
      Complain("cannot read " + shownInput + ": " + std::strerror(error));
      return 1;
    }
    if (data.size() > TextFormMax) {
      Complain(shownInput + ": a text of more than 1 MB is no label or printer definition");
      return 1;
    }
    TextFormResult read = ReadTextForm(std::string_view(reinterpret_cast<const char*>(data.data()),
                                                        data.size()));
    if (!read.ok) {
      // The reason may quote the text's own words: shown escaped as names are.
      Complain(shownInput + ": line " + std::to_string(read.line) + ": " + Shown(read.reason));
      return 1;
    }
    if (read.kind == TextFormKind::Label) {
      // The output is the record image itself, sizeof the record bytes, as the settings file the
      // text describes.
      bytes.assign(reinterpret_cast<const char*>(&read.label), sizeof read.label);
    } else {
      bytes.assign(reinterpret_cast<const char*>(&read.codes), sizeof read.codes);
    }
  }
  bool toStdout = !haveOutput || output == "-";
  // For "-" the identity comes from the open descriptor, otherwise from the path, so an output
  // that is the very input is caught before anything is written.
  std::vector<Input> inputs = {{role, input, fromStdin ? FileIdentityOfDescriptor(STDIN_FILENO)
                                                       : FileIdentityOfPath(input)}};
  if (const Input* over = InputWrittenOver(inputs, output, toStdout ? STDOUT_FILENO : -1)) {
    Complain("cannot write " + (toStdout ? "standard output" : Shown(output)) + ": it is also the " +
             over->role + " " + (fromStdin ? "standard input" : Shown(over->name)));
    return 1;
  }
  if (toStdout) {
    // Success needs both the whole write and the flush; a short write or a failed flush falls
    // through to the errno checks.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0) {
      return 0;
    }
    if (errno == EPIPE) return EndByBrokenPipe();
    Complain(std::string("cannot write standard output: ") + std::strerror(errno));
    return 1;
  }
  // A device or a FIFO is written as it is; a file is replaced whole or not at all.
  FileIdentity written = FileIdentityOfPath(output);
  // An output whose identity is unknown, such as one not yet there, is treated as a file; only a
  // known non-regular one is written as a device.
  int error = written.known && !written.regular
                  ? WriteToDevice(output, bytes.data(), bytes.size())
                  : WriteFileWhole(output, bytes.data(), bytes.size());
  TakePendingIoError();
  if (error != 0) {
    Complain("cannot write " + Shown(output) + ": " + FileFailureText(error));
    return 1;
  }
  return 0;
}
