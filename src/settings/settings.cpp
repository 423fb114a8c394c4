// The settings records, their defaults, and the loader every settings file goes
// through. Records are raw file images (see settings.h); loading reads into a
// buffer first so that a failed or refused load leaves the record untouched.
#include "settings/settings.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/ioresult.h"

LabelDefinitionRecord LabelDefinition;
PrinterCodesRecord PrinterCodes;
std::string LabelFileName;
std::string PrinterFileName;
bool LabelNameWhole = false;
bool PrinterNameWhole = false;
uint16_t SelectedFrameSet = 1;

const char* const PrinterCodeLabels[PrinterCodeCount] = {
    "Emphasis On",  "Emphasis Off",  "Condense On",    "Condense Off",    "Double Wide On",
    "Double Wide Off", "Italics On", "Italics Off",    "Underline On",    "Underline Off",
    "User A On",    "User A Off",    "User B On",      "User B Off",      "Reset Printer",
};

// Underline and Italics swap places between the bits and the entries; both
// orders are fixed by the file formats.
const PrintAttrInfo PrintAttrTable[8] = {
    {PrintAttr::Emphasis, "Emphasis", EmphasisOn, EmphasisOff},
    {PrintAttr::Condense, "Condense", CondenseOn, CondenseOff},
    {PrintAttr::DoubleWide, "Doublewide", DoubleWideOn, DoubleWideOff},
    {PrintAttr::Underline, "Underline", UnderlineOn, UnderlineOff},
    {PrintAttr::Italics, "Italics", ItalicsOn, ItalicsOff},
    {PrintAttr::UserA, "UserA", UserAOn, UserAOff},
    {PrintAttr::UserB, "UserB", UserBOn, UserBOff},
    {PrintAttr::Reset, "Reset", ResetPrinter, ResetPrinter},
};

const uint8_t FrameSet[FrameSetCount][6] = {
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},  // double
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},  // single
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},  // double vertical, single horizontal
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},  // single vertical, double horizontal
};

namespace {
// The records as last started with, loaded or saved, which the recovery files
// are compared with, and whether a change was noted since.
LabelDefinitionRecord labelUnchanged;
PrinterCodesRecord printerUnchanged;
bool labelChanged = false, printerChanged = false;
FileStamp labelStamp, printerStamp;

int Slot(SettingsRecord which) { return which == SettingsRecord::Label ? 0 : 1; }

// Whether two records hold different work. A label line is its characters up
// to its length without trailing blanks (the form pads a line it shows to the
// label's width); printer codes are their code bytes (their lengths follow from
// them). Pure, so the recovery files may ask it from a signal handler.
bool LabelsDiffer(const LabelDefinitionRecord& a, const LabelDefinitionRecord& b) {
  if (std::memcmp(&a, &b, offsetof(LabelDefinitionRecord, LabelLines)) != 0 ||
      std::memcmp(a.CellAttrs, b.CellAttrs, sizeof a.CellAttrs) != 0)
    return true;
  for (int n = 0; n < LabelLineCount; ++n) {
    const LabelLineRec& x = a.LabelLines[n];
    const LabelLineRec& y = b.LabelLines[n];
    int xl = x.length > LabelLineMax ? LabelLineMax : x.length;
    int yl = y.length > LabelLineMax ? LabelLineMax : y.length;
    while (xl > 0 && x.chars[xl - 1] == ' ') --xl;
    while (yl > 0 && y.chars[yl - 1] == ' ') --yl;
    if (xl != yl || std::memcmp(x.chars, y.chars, size_t(xl)) != 0) return true;
  }
  return false;
}

bool PrinterCodesDiffer(const PrinterCodesRecord& a, const PrinterCodesRecord& b) {
  for (int e = 0; e < PrinterCodeCount; ++e)
    if (std::memcmp(a.entry[e].code, b.entry[e].code, PrinterCodeMax) != 0) return true;
  return false;
}

// The work as F3 would save it while a field is still being typed (kept by
// KeepTypedLabel/KeepTypedPrinter), which a recovery file and the changes
// check take instead of the record. The flag is cleared before a copy and set
// after it, so a signal in between sees the record.
LabelDefinitionRecord labelPending;
PrinterCodesRecord printerPending;
volatile sig_atomic_t labelPendingKept = 0, printerPendingKept = 0;
// The printer image a recovery file writes, trimmed as F3 trims it.
PrinterCodesRecord printerEmergency;

const LabelDefinitionRecord& LabelWork() { return labelPendingKept ? labelPending : LabelDefinition; }
const PrinterCodesRecord& PrinterWork() { return printerPendingKept ? printerPending : PrinterCodes; }

bool LabelDiffers() { return LabelsDiffer(LabelWork(), labelUnchanged); }
bool PrinterDiffers() { return PrinterCodesDiffer(PrinterWork(), printerUnchanged); }

// The images a recovery file writes; only copies, so a signal handler may ask.
const void* LabelImage() { return &LabelWork(); }
const void* PrinterImage() {
  printerEmergency = PrinterWork();
  TrimPrinterCodes(printerEmergency);
  return &printerEmergency;
}

// The recovery file's stem: the remembered file's name without its extension
// and ".save", in the current directory.
std::string RecoveryStem(const std::string& remembered, const char* fallback) {
  std::string_view name = remembered;
  size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  if (name.empty() || name.find_first_not_of('.') == std::string_view::npos) name = fallback;
  return std::string(name) + ".save";
}
}  // namespace

void RememberFileStamp(SettingsRecord which, const std::string& path) {
  (which == SettingsRecord::Label ? labelStamp : printerStamp) = FileStampOf(path);
}

const FileStamp& RememberedFileStamp(SettingsRecord which) {
  return which == SettingsRecord::Label ? labelStamp : printerStamp;
}

bool SettingsRecordOf(const void* record, SettingsRecord& which) {
  if (record == &LabelDefinition) which = SettingsRecord::Label;
  else if (record == &PrinterCodes) which = SettingsRecord::Printer;
  else return false;
  return true;
}

void MarkRecordUnchanged(SettingsRecord which) {
  if (which == SettingsRecord::Label) {
    labelUnchanged = LabelDefinition;
    labelChanged = false;
    ArmEmergencySave(Slot(which), RecoveryStem(LabelFileName, "label"), ".lbl", LabelImage,
                     sizeof LabelDefinition, LabelDiffers, LabelFileName, "label");
  } else {
    printerUnchanged = PrinterCodes;
    printerChanged = false;
    ArmEmergencySave(Slot(which), RecoveryStem(PrinterFileName, "printer"), ".prn", PrinterImage,
                     sizeof PrinterCodes, PrinterDiffers, PrinterFileName, "printer definition");
  }
  SetEmergencyChanged(Slot(which), false);
}

bool NoteRecordChanges(SettingsRecord which, bool edited) {
  bool& changed = which == SettingsRecord::Label ? labelChanged : printerChanged;
  bool differs = which == SettingsRecord::Label ? LabelDiffers() : PrinterDiffers();
  if ((edited || differs) && !changed) {
    changed = true;
    SetEmergencyChanged(Slot(which), true);
  }
  return changed;
}

bool RecordChanged(SettingsRecord which) { return NoteRecordChanges(which); }

namespace {
// The flag is cleared before the copy and set after it (see labelPending).
template <typename Record>
void KeepPending(volatile sig_atomic_t& kept, Record& pending, const Record& image) {
  kept = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  pending = image;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  kept = 1;
}
}  // namespace

void KeepTypedLabel(const LabelDefinitionRecord& image) {
  KeepPending(labelPendingKept, labelPending, image);
}

void KeepTypedPrinter(const PrinterCodesRecord& image) {
  KeepPending(printerPendingKept, printerPending, image);
}

void DropTypedWork() {
  labelPendingKept = 0;
  printerPendingKept = 0;
}

void ResetSettings() {
  LabelFileName.clear();
  PrinterFileName.clear();
  LabelNameWhole = PrinterNameWhole = false;
  DefaultLabelDefinition(LabelDefinition);
  std::memset(&PrinterCodes, 0, sizeof PrinterCodes);
  MarkRecordUnchanged(SettingsRecord::Label);
  MarkRecordUnchanged(SettingsRecord::Printer);
  RememberFileStamp(SettingsRecord::Label, "");
  RememberFileStamp(SettingsRecord::Printer, "");
}

void DefaultLabelDefinition(LabelDefinitionRecord& label) {
  std::memset(&label, 0, sizeof label);
  label.LabelCount = 10;
  label.LabelHeight = 6;
  label.LabelWidth = 35;
  label.LabelsPerLine = 1;
  label.LabelSpacing = 2;
}

void TrimPrinterCodes(PrinterCodesRecord& codes) {
  for (PrinterCodeRec& entry : codes.entry) {
    int length = PrinterCodeMax;
    while (length > 0 && entry.code[length - 1] == 0) --length;
    entry.CodeLength = uint8_t(length);
  }
}

void TrimPrinterCodes() { TrimPrinterCodes(PrinterCodes); }

int CellIndex(const LabelDefinitionRecord& label, int line, int column) {
  return (line - 1) * label.LabelWidth + column;
}

int CellIndex(int line, int column) { return CellIndex(LabelDefinition, line, column); }

bool LabelImageUsable(const LabelDefinitionRecord& image) {
  if (image.LabelHeight == 0 || image.LabelHeight > LabelLineCount) return false;
  if (image.LabelWidth == 0 || image.LabelWidth > LabelLineMax) return false;
  for (const LabelLineRec& line : image.LabelLines) {
    if (line.length > LabelLineMax) return false;
  }
  // Counts the Define Label form could never have stored: only a hand-made
  // file holds them, and they multiply into print jobs of gigabytes.
  if (image.LabelCount > LabelCountMax || image.LabelsPerLine > LabelsPerLineMax) return false;
  if (image.LabelSpacing > LabelSpacingMax || image.LeftMargin > LeftMarginMax) return false;
  if (std::abs(int(image.SequenceWidth)) > SequenceWidthMax) return false;
  return true;
}

bool PrinterImageUsable(const PrinterCodesRecord& image) {
  for (const PrinterCodeRec& entry : image.entry) {
    if (entry.CodeLength > PrinterCodeMax) return false;
  }
  return true;
}

namespace {
bool ImageUsable(const std::vector<uint8_t>& data, size_t size) {
  if (size == sizeof(LabelDefinitionRecord)) {
    LabelDefinitionRecord image;
    std::memcpy(&image, data.data(), size);
    return LabelImageUsable(image);
  }
  if (size == sizeof(PrinterCodesRecord)) {
    PrinterCodesRecord image;
    std::memcpy(&image, data.data(), size);
    return PrinterImageUsable(image);
  }
  return true;
}
}  // namespace

LoadReport LoadBlockReport(const std::string& name, size_t size, void* record, bool acceptPipe) {
  std::vector<uint8_t> data;
  int error = ReadFilePrefix(name, size, data, acceptPipe);
  // Collect and clear the step's status, as after every file step.
  if (CombinedIoResult() != 0 && error == 0) error = EIO;
  if (error != 0) return {LoadFault::Unreadable, error};
  if (data.size() < size) return {LoadFault::TooShort, 0};
  if (!ImageUsable(data, size)) return {LoadFault::Refused, 0};
  std::memcpy(record, data.data(), size);
  return {};
}

bool LoadBlock(const std::string& name, size_t size, void* record) {
  return LoadBlockReport(name, size, record).fault == LoadFault::None;
}

std::string LoadReportText(const LoadReport& report) {
  switch (report.fault) {
    case LoadFault::None: return "loaded";
    // The file layer refuses a device or a FIFO so.
    case LoadFault::Unreadable:
      return report.error == EINVAL ? "not a regular file" : std::strerror(report.error);
    case LoadFault::TooShort: return "file is too short";
    case LoadFault::Refused: return "values out of range";
  }
  return {};
}

std::string FindDefaultPrinterFile() { return FindNameAnyCase(".", "DEFAULT.PRN", true); }

void LoadDefaultPrinterCodes() {
  std::string name = FindDefaultPrinterFile();
  if (!name.empty() && LoadBlock(name, sizeof PrinterCodes, &PrinterCodes)) {
    PrinterFileName = name;
    PrinterNameWhole = false;
    RememberFileStamp(SettingsRecord::Printer, name);
  } else {
    std::memset(&PrinterCodes, 0, sizeof PrinterCodes);
  }
  MarkRecordUnchanged(SettingsRecord::Printer);
}
