// The settings loader on arbitrary label and printer files, then the print
// stream of what was loaded, printed through the channel into memory.
// Checked:
// - a refused or short file changes nothing: the record keeps every byte;
// - an accepted file is its first record-size bytes, within every range the
//   forms can store;
// - the bytes printed lie between a floor and a ceiling computed from the
//   label's counts alone (rows, lines, margin, spacing, cells).
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/printer.h"
#include "printing/channel.h"
#include "printing/labelprint.h"
#include "settings/settings.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "settings/print invariant broken: %s\n", what);
    std::abort();
  }
}

std::string Directory;
int PrintFd = -1;

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  Check(file != nullptr, "fuzz file opens");
  Check(fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(), "fuzz file written");
  fclose(file);
}

// Loads bytes as a file into record (which starts as `fill`); returns whether it loaded.
bool LoadChecked(const std::string& name, const std::string& bytes, size_t size, void* record,
                 uint8_t fill) {
  std::string path = Directory + "/" + name;
  WriteFile(path, bytes);
  std::memset(record, fill, size);
  LoadReport report = LoadBlockReport(path, size, record);
  Check(report.fault != LoadFault::Unreadable, "a plain file is readable");
  Check((report.fault == LoadFault::TooShort) == (bytes.size() < size), "short exactly when short");
  if (report.fault != LoadFault::None) {
    for (size_t i = 0; i < size; ++i)
      Check(static_cast<const uint8_t*>(record)[i] == fill, "a refused file changes nothing");
    return false;
  }
  Check(std::memcmp(record, bytes.data(), size) == 0, "the record is the file's first bytes");
  return true;
}

void CheckLabelRanges(const LabelDefinitionRecord& label) {
  Check(label.LabelHeight >= 1 && label.LabelHeight <= LabelLineCount, "height");
  Check(label.LabelWidth >= 1 && label.LabelWidth <= LabelLineMax, "width");
  Check(label.LabelCount <= LabelCountMax && label.LabelsPerLine <= LabelsPerLineMax, "counts");
  Check(label.LabelSpacing <= LabelSpacingMax && label.LeftMargin <= LeftMarginMax, "spacing");
  Check(std::abs(int(label.SequenceWidth)) <= SequenceWidthMax, "sequence width");
  for (const LabelLineRec& line : label.LabelLines) Check(line.length <= LabelLineMax, "line");
}

// Label cells printed per run above which the count is cut for speed: the rows
// of a long run repeat the first ones, only the numbers grow.
constexpr uint64_t CellBudget = 20000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/kestrova-fuzz-XXXXXX";
  Check(mkdtemp(pattern) != nullptr, "temporary directory");
  Directory = pattern;
  PrintFd = memfd_create("kestrova-print", 0);
  Check(PrintFd >= 0, "memory file");
  InstallCriticalErrorHandler();
  PrinterUseDescriptor(PrintFd, "memory");
  OpenPrinterChannel();
  atexit([] {
    unlink((Directory + "/F.LBL").c_str());
    unlink((Directory + "/F.PRN").c_str());
    rmdir(Directory.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // Mostly whole records, sometimes short or long files.
  size_t labelSize = input.ConsumeBool() ? sizeof(LabelDefinitionRecord)
                                         : input.ConsumeIntegralInRange<size_t>(0, 2100);
  size_t printerSize = input.ConsumeBool() ? sizeof(PrinterCodesRecord)
                                           : input.ConsumeIntegralInRange<size_t>(0, 200);
  bool withPrinter = input.ConsumeBool();
  std::string printerBytes = input.ConsumeBytesAsString(printerSize);
  std::string labelBytes = input.ConsumeRemainingBytesAsString();
  labelBytes.resize(labelSize, '\0');

  LabelDefinitionRecord label;
  PrinterCodesRecord codes{};
  if (withPrinter) {
    bool loaded = LoadChecked("F.PRN", printerBytes, sizeof codes, &codes, 0xA5);
    if (loaded) {
      for (const PrinterCodeRec& entry : codes.entry) Check(entry.CodeLength <= 10, "code length");
    } else {
      std::memset(&codes, 0, sizeof codes);
    }
  }
  if (!LoadChecked("F.LBL", labelBytes, sizeof label, &label, 0x5A)) return 0;
  CheckLabelRanges(label);

  // Rows, and what every piece of them can cost.
  uint64_t perLine = label.LabelsPerLine == 0 ? 1 : label.LabelsPerLine;
  uint64_t rowCells = perLine * label.LabelHeight * label.LabelWidth;
  uint64_t count = label.LabelCount;
  if (rowCells > 0 && (count + perLine - 1) / perLine * rowCells > CellBudget) {
    uint64_t rowsAllowed = CellBudget / rowCells > 0 ? CellBudget / rowCells : 1;
    count = rowsAllowed * perLine;
    label.LabelCount = uint16_t(count);
  }
  uint64_t rows = (count + perLine - 1) / perLine;
  // A cell: a sequence number of at most 10, seven switch codes and a reset
  // code of at most 10 each, and its character.
  constexpr uint64_t CellCeiling = 10 + 7 * 10 + 10 + 1;
  uint64_t lineFloor = label.LeftMargin + 2;
  uint64_t lineCeiling = lineFloor + perLine * label.LabelWidth * CellCeiling + 255;
  uint64_t floor = rows * (label.LabelHeight * lineFloor + 2 * label.LabelSpacing);
  uint64_t ceiling = rows * (label.LabelHeight * lineCeiling + 2 * label.LabelSpacing);

  Check(ftruncate(PrintFd, 0) == 0 && lseek(PrintFd, 0, SEEK_SET) == 0, "memory file emptied");
  Check(PrintAllLabels(label, codes), "printing into memory succeeds");
  off_t printed = lseek(PrintFd, 0, SEEK_CUR);
  Check(printed >= 0 && uint64_t(printed) >= floor, "at least the margins and line ends");
  Check(uint64_t(printed) <= ceiling, "no more than the counts allow");
  return 0;
}
