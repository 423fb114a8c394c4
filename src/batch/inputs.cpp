// The batch tool's inputs (see inputs.h).
#include "batch/inputs.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "batch/report.h"
#include "pages/pages.h"
#include "platform/printer.h"
#include "printing/labelprint.h"
#include "settings/settings.h"

bool StandardInputClosed = false;

bool Load(const std::string& name, size_t size, void* record) {
  // The batch tool also reads a record from a pipe (its standard input).
  LoadReport report = LoadBlockReport(name, size, record, true);
  if (report.fault == LoadFault::None) return true;
  Complain("cannot load " + Shown(name) + ": " + LoadReportText(report));
  return false;
}

const Input* InputWrittenOver(const std::vector<Input>& inputs, const std::string& output, int outputFd) {
  FileIdentity written = outputFd >= 0 ? FileIdentityOfDescriptor(outputFd) : FileIdentityOfPath(output);
  for (const Input& input : inputs) {
    if (SameFile(written, input.identity)) return &input;
  }
  return nullptr;
}

int LoadInputs(const Plan& plan, std::vector<Input>& inputs) {
  const std::vector<std::string>& files = plan.files;
  if (!Load(files[0], sizeof LabelDefinition, &LabelDefinition)) return 1;
  std::string printerFile = files.size() > 1 ? files[1] : FindDefaultPrinterFile();
  if (!printerFile.empty() && !Load(printerFile, sizeof PrinterCodes, &PrinterCodes)) return 1;
  if (plan.haveStart) LabelDefinition.SequenceStart = int32_t(plan.start);
  if (plan.haveCount) LabelDefinition.LabelCount = uint16_t(plan.count);
  if (plan.options.pages) {
    // Refused before any work: a picture too large would fail only at its first page.
    std::string fault = PagePictureFault(plan.pageOptions,
                                         PageRunLabel(LabelDefinition, plan.pageOptions.stock));
    if (!fault.empty()) return UsageError(Shown(fault));
  }
  inputs = {{"label file", files[0], FileIdentityOfPath(files[0])}};
  if (!printerFile.empty()) {
    inputs.push_back({"printer definition", printerFile, FileIdentityOfPath(printerFile)});
  }
  return GoOn;
}

namespace {

// A nameless temporary file to keep what (a list from standard input, the
// list's check) for the second reading; null, once the reason is said, when
// none can be made.
FILE* OpenSpool(const char* what) {
  int fd = -1;
  int error = CreateSpoolFile(fd);
  TakePendingIoError();
  FILE* spool = error == 0 ? fdopen(fd, "w+b") : nullptr;
  if (spool) return spool;
  if (error == 0) error = errno;
  if (fd >= 0) close(fd);
  Complain(std::string("cannot keep ") + what + " in " + Shown(SpoolDirectory()) + ": " +
           std::strerror(error));
  return nullptr;
}

// A test hook, off unless KESTROVA_TEST_STOP_BETWEEN_READINGS is set: the
// tool stops itself (SIGSTOP) between a list's two readings, so a test can
// change the list there and continue it.
void StopBetweenReadingsForTests() {
  if (std::getenv("KESTROVA_TEST_STOP_BETWEEN_READINGS")) raise(SIGSTOP);
}

int CannotRead(const std::string& name, int error) {
  Complain("cannot read " + Shown(name) + ": " + std::strerror(error));
  return 1;
}

// Read once, as it comes: a pipe, a FIFO, a device or a file.
int OpenListToFollow(const Plan& plan, std::vector<Input>& inputs, ListSource& source) {
  bool fromStdin = plan.options.mergeFile == "-";
  int error = fromStdin ? 0 : OpenStreamToFollow(plan.options.mergeFile, source.followFd);
  TakePendingIoError();
  if (error != 0) return CannotRead(source.name, error);
  if (fromStdin) source.followFd = STDIN_FILENO;
  FileIdentity identity = FileIdentityOfDescriptor(source.followFd);
  if (identity.regular) inputs.push_back({"list", source.name, identity});
  return GoOn;
}

// Standard input, kept in a nameless file while it is checked, then printed from there.
int OpenListFromStandardInput(const Plan& plan, std::vector<Input>& inputs, ListSource& source) {
  FileIdentity identity = FileIdentityOfDescriptor(STDIN_FILENO);
  if (identity.regular) inputs.push_back({"list", source.name, identity});
  if (!(source.list = OpenSpool("standard input"))) return 1;
  MergeListReport& checked = source.checked;
  checked = ReadMergeList(stdin, plan.options.header, {}, nullptr, source.list);
  if (checked.line == 0 && (std::fflush(source.list) != 0 || std::fseek(source.list, 0, SEEK_SET) != 0)) {
    checked.line = std::max(1L, checked.line);
    checked.reason = std::string("cannot keep the list: ") + std::strerror(errno);
  }
  if (checked.line != 0) {
    ReportListFault(source.name, checked);
    CloseList(source);
    return 1;
  }
  return GoOn;
}

// Only a regular file (see OpenListChecked), read through once and found sound.
int OpenListFile(const Plan& plan, std::vector<Input>& inputs, ListSource& source) {
  const std::string& name = plan.options.mergeFile;
  int error = 0;
  MergeListReport& checked = source.checked;
  switch (OpenListChecked(name, plan.options.header, source.list, source.ledger, checked, error)) {
    case ListOpenStep::Open:
      if (error != EINVAL) return CannotRead(name, error);
      Complain("cannot read " + Shown(name) + ": the list must be a file that can be read twice, "
               "not a pipe or a device");
      return 1;
    case ListOpenStep::Ledger:
      Complain("cannot keep the list's check in " + Shown(SpoolDirectory()) + ": " + std::strerror(error));
      return 1;
    case ListOpenStep::Read:
      ReportListFault(name, checked);
      return 1;
    case ListOpenStep::None:
      break;
  }
  inputs.push_back({"list", name, FileIdentityOfDescriptor(fileno(source.list))});
  StopBetweenReadingsForTests();
  return GoOn;
}

}  // namespace

int OpenList(const Plan& plan, std::vector<Input>& inputs, ListSource& source) {
  const Options& options = plan.options;
  bool fromStdin = options.mergeFile == "-";
  source.name = fromStdin ? "standard input" : options.mergeFile;
  if (fromStdin && StandardInputClosed) return CannotRead("standard input", EBADF);
  if (options.follow) return OpenListToFollow(plan, inputs, source);
  if (fromStdin) return OpenListFromStandardInput(plan, inputs, source);
  if (!options.mergeFile.empty()) return OpenListFile(plan, inputs, source);
  return GoOn;
}

void CloseList(ListSource& source) {
  if (source.list) std::fclose(source.list);
  source.list = nullptr;
}

int RefuseEmptyRun(const Plan& plan, ListSource& source) {
  const Options& options = plan.options;
  // A list with no records prints nothing, not a blank sheet, and leaves an
  // output file as it was; the status says no labels came out.
  if (source.list && source.checked.records == 0) {
    Complain(Shown(source.name) + ": no records; nothing printed");
    CloseList(source);
    return 1;
  }
  // Pages of no labels would still be one blank sheet: such a run prints nothing.
  if (options.pages && !source.list && LabelDefinition.LabelCount == 0) {
    Complain(Shown(plan.files[0]) + ": no labels (the number of labels is 0); nothing printed");
    return 1;
  }
  // Numbers past the largest would wrap and be cut: such a run prints nothing.
  if (options.follow) return GoOn;
  uint64_t labels = (source.list ? source.checked.records : LabelDefinition.LabelCount) *
                    uint64_t(options.copies);
  if (options.preview && options.rows >= 0) {
    labels = std::min(labels, uint64_t(options.rows) * std::max<uint64_t>(LabelDefinition.LabelsPerLine, 1));
  }
  uint64_t past = LabelNumberedPastLargest(
      options.pages ? PageRunLabel(LabelDefinition, plan.pageOptions.stock) : LabelDefinition, labels,
      uint32_t(options.copies), options.sameNumber);
  if (past == 0) return GoOn;
  TellNumberedPast("", past, ": nothing printed");
  CloseList(source);
  return 1;
}

int RefuseOutputOntoInput(const Plan& plan, const std::vector<Input>& inputs, ListSource& source) {
  bool preview = plan.options.preview;
  std::string destination;
  if (preview || (plan.haveOutput && plan.output == "-")) {
    destination = "standard output";
  } else if (plan.haveOutput) {
    destination = plan.output;
  } else {
    PrinterChooseDestination();
    destination = PrinterPath();
  }
  if (destination.empty()) return GoOn;
  bool toStdout = destination == "standard output" && (preview || plan.haveOutput);
  const Input* input = InputWrittenOver(inputs, destination, toStdout ? STDOUT_FILENO : -1);
  if (!input) return GoOn;
  Complain(std::string("cannot ") + (plan.haveOutput || preview ? "write" : "print to") + " " +
           Shown(destination) + ": it is also the " + input->role + " " + Shown(input->name));
  CloseList(source);
  return 1;
}
