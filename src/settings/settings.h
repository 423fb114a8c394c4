// The two settings records and their companions.
//
// LabelDefinition and PrinterCodes are the .LBL and .PRN file images byte for
// byte: every offset below is a file offset, there is no padding, and the
// multi-byte fields are stored little-endian on every host. Those fields are
// byte arrays behind small value types (U16LE, I32LE) that read and assign like
// the numbers they hold, so a record can be copied to and from a file as raw
// bytes without any packing pragma or host-endianness assumption. Sizes and
// offsets are pinned by static_assert below.
//
// Lines, columns and CellAttrs elements are 1-based as the user sees them;
// CellIndex gives the 1-based element, so the array index is CellIndex - 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/files.h"

// An unsigned 16-bit number stored little-endian.
struct U16LE {
  uint8_t bytes[2];
  constexpr operator uint16_t() const { return uint16_t(bytes[0] | (bytes[1] << 8)); }
  constexpr U16LE& operator=(uint16_t value) {
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
    return *this;
  }
};

// A signed 32-bit number stored little-endian (two's complement).
struct I32LE {
  uint8_t bytes[4];
  constexpr operator int32_t() const {
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                   uint32_t(bytes[3]) << 24);
  }
  constexpr I32LE& operator=(int32_t value) {
    uint32_t bits = uint32_t(value);
    for (uint8_t& byte : bytes) {
      byte = uint8_t(bits);
      bits >>= 8;
    }
    return *this;
  }
};

constexpr int LabelLineCount = 14;
constexpr int LabelLineMax = 70;
constexpr int CellAttrCount = 980;
constexpr uint8_t SequenceMarker = 0x0E;
// The largest values the Define Label form stores (SequenceWidth both ways).
constexpr int LabelCountMax = 9999;
constexpr int LabelsPerLineMax = 8;
constexpr int LabelSpacingMax = 99;
constexpr int LeftMarginMax = 99;
constexpr int SequenceWidthMax = 10;

// One label line: a length byte and 70 character bytes, of which the first
// `length` count. The bytes past the length are kept as they are.
struct LabelLineRec {
  uint8_t length;
  uint8_t chars[LabelLineMax];
};

struct LabelDefinitionRecord {
  U16LE LabelCount;       // 0  labels to print
  uint8_t LabelHeight;    // 2  text lines per label
  uint8_t LabelsPerLine;  // 3  labels side by side
  uint8_t LabelWidth;     // 4  characters per label line
  uint8_t LabelSpacing;   // 5  blank lines after each row of labels
  uint8_t LeftMargin;     // 6  blanks before every printed line
  int8_t SequenceWidth;   // 7  >0 blank-padded, <0 zero-padded, 0 natural width
  I32LE SequenceStart;    // 8  first sequence number
  LabelLineRec LabelLines[LabelLineCount];  // 12
  uint8_t CellAttrs[CellAttrCount];         // 1006, row stride LabelWidth (see CellIndex)
};

constexpr int PrinterCodeCount = 15;
constexpr int PrinterCodeMax = 10;

struct PrinterCodeRec {
  uint8_t CodeLength;  // bytes of `code` sent; 0..10 in a usable record
  uint8_t code[PrinterCodeMax];
};

struct PrinterCodesRecord {
  PrinterCodeRec entry[PrinterCodeCount];
};

// PrinterCodes entry numbers, in .PRN order.
enum PrinterCodeEntry : uint8_t {
  EmphasisOn, EmphasisOff, CondenseOn, CondenseOff, DoubleWideOn, DoubleWideOff,
  ItalicsOn, ItalicsOff, UnderlineOn, UnderlineOff, UserAOn, UserAOff, UserBOn, UserBOff,
  ResetPrinter
};

// The labels the Printer Setup screen shows, in entry order.
extern const char* const PrinterCodeLabels[PrinterCodeCount];

// PrintAttr: one byte per cell. Bits 0x01-0x40 are states the printer is told
// to switch; 0x80 is an event (send the reset code at that cell).
namespace PrintAttr {
enum : uint8_t {
  Emphasis = 0x01,
  Condense = 0x02,
  DoubleWide = 0x04,
  Underline = 0x08,
  Italics = 0x10,
  UserA = 0x20,
  UserB = 0x40,
  Reset = 0x80,
};
}

// Per attribute bit (0x01 first): its status-line word and its printer-code
// entries. Reset has no off entry; its onEntry is ResetPrinter.
struct PrintAttrInfo {
  uint8_t bit;
  const char* word;
  PrinterCodeEntry onEntry;
  PrinterCodeEntry offEntry;
};
extern const PrintAttrInfo PrintAttrTable[8];

// Frame sets 1-4 (index 0-3); characters in the order top-left, top-right,
// bottom-left, bottom-right, horizontal, vertical.
constexpr int FrameSetCount = 4;
extern const uint8_t FrameSet[FrameSetCount][6];

static_assert(sizeof(U16LE) == 2 && alignof(U16LE) == 1);
static_assert(sizeof(I32LE) == 4 && alignof(I32LE) == 1);
static_assert(sizeof(LabelLineRec) == 71);
static_assert(sizeof(LabelDefinitionRecord) == 1986);
static_assert(offsetof(LabelDefinitionRecord, LabelCount) == 0);
static_assert(offsetof(LabelDefinitionRecord, LabelHeight) == 2);
static_assert(offsetof(LabelDefinitionRecord, LabelsPerLine) == 3);
static_assert(offsetof(LabelDefinitionRecord, LabelWidth) == 4);
static_assert(offsetof(LabelDefinitionRecord, LabelSpacing) == 5);
static_assert(offsetof(LabelDefinitionRecord, LeftMargin) == 6);
static_assert(offsetof(LabelDefinitionRecord, SequenceWidth) == 7);
static_assert(offsetof(LabelDefinitionRecord, SequenceStart) == 8);
static_assert(offsetof(LabelDefinitionRecord, LabelLines) == 12);
static_assert(offsetof(LabelDefinitionRecord, CellAttrs) == 1006);
static_assert(sizeof(PrinterCodeRec) == 11);
static_assert(sizeof(PrinterCodesRecord) == 165);
static_assert(std::is_trivially_copyable_v<LabelDefinitionRecord>);
static_assert(std::is_trivially_copyable_v<PrinterCodesRecord>);
static_assert(std::is_standard_layout_v<LabelDefinitionRecord>);

// ---- The records and the run-time state that goes with them ----
extern LabelDefinitionRecord LabelDefinition;
extern PrinterCodesRecord PrinterCodes;
// The path of the last .LBL / .PRN loaded or saved, as on disk (any length,
// any bytes); empty when there is none.
extern std::string LabelFileName;
extern std::string PrinterFileName;
// Whether F3 offers the remembered name whole, as the user gave it (a file
// named on the command line, and what it is saved as), rather than its last
// part without the extension (a file F2 loaded, DEFAULT.PRN).
extern bool LabelNameWhole;
extern bool PrinterNameWhole;
extern uint16_t SelectedFrameSet;    // 1-4

// Both records to their defaults, both remembered names empty, and both
// records unchanged.
void ResetSettings();
// A label record to the defaults ResetSettings gives LabelDefinition.
void DefaultLabelDefinition(LabelDefinitionRecord& label);

// ---- Changes not yet saved ----
// Each record is "changed" from the first change after it was started with,
// loaded or saved, until it is next loaded or saved; a change typed back
// still counts. A terminal that closes (SIGHUP) or SIGTERM writes a changed
// record to a recovery file "<name>.save.lbl" / ".prn" in the current
// directory (<name> from the remembered file, else "label" / "printer"),
// never over an existing file (see ArmEmergencySave). The file holds what F3
// would save at that moment: the text being typed included, the printer codes
// trimmed.
enum class SettingsRecord { Label, Printer };
// The record as it now stands becomes the unchanged one.
void MarkRecordUnchanged(SettingsRecord which);
// Takes note of changes: the record differs from its unchanged state, or
// edited says an entry field of it was changed. Returns whether it is changed.
bool NoteRecordChanges(SettingsRecord which, bool edited = false);
bool RecordChanged(SettingsRecord which);
// The work being typed: the record as F3 would save it this moment, with a
// field's text not yet left. A recovery file and the changes check see it
// instead of the record until DropTypedWork (the screen's edit returned).
void KeepTypedLabel(const LabelDefinitionRecord& image);
void KeepTypedPrinter(const PrinterCodesRecord& image);
void DropTypedWork();
// What the record's remembered file was when it was last loaded or saved
// (path), so a save can tell whether someone else has written it since; an
// empty path forgets it.
void RememberFileStamp(SettingsRecord which, const std::string& path);
const FileStamp& RememberedFileStamp(SettingsRecord which);
// The record a settings file dialog was given, when it is one of the two.
bool SettingsRecordOf(const void* record, SettingsRecord& which);
// Recomputes every CodeLength: trailing zero code bytes are dropped.
void TrimPrinterCodes();
void TrimPrinterCodes(PrinterCodesRecord& codes);
// The 1-based CellAttrs element of a cell: (line - 1) * LabelWidth + column.
int CellIndex(int line, int column);
int CellIndex(const LabelDefinitionRecord& label, int line, int column);

// ---- Loading ----
// A record is loaded whole or not at all: the file's first `size` bytes are
// read into a buffer, and the record changes only when all of them arrived and
// the image is one that can be shown and printed safely. A longer file loads
// its first `size` bytes. Refused images: a label with a height of 0 or above
// 14, a width of 0 or above 70, a line length above 70, or a count the form
// could never store (LabelCount above 9999, LabelsPerLine above 8, LabelSpacing
// or LeftMargin above 99, SequenceWidth outside -10..10); a printer record with
// a CodeLength above 10. Every file the program writes loads.
enum class LoadFault { None, Unreadable, TooShort, Refused };
struct LoadReport {
  LoadFault fault = LoadFault::None;
  int error = 0;  // errno when Unreadable
};

// The image checks, by record size (1986 label, 165 printer; other sizes pass).
bool LabelImageUsable(const LabelDefinitionRecord& image);
bool PrinterImageUsable(const PrinterCodesRecord& image);

// Loads `size` bytes of the file into record. The file steps report through
// CombinedIoResult as every file step does, so an error left pending by an
// earlier step also fails the load.
// Only a regular file is read, or also a pipe when acceptPipe is set.
LoadReport LoadBlockReport(const std::string& name, size_t size, void* record,
                           bool acceptPipe = false);
bool LoadBlock(const std::string& name, size_t size, void* record);
// One line saying why a load failed ("file is too short", ...).
std::string LoadReportText(const LoadReport& report);

// DEFAULT.PRN of the current directory, also in any case spelling, the first
// spelling that is a regular file; empty when there is none.
std::string FindDefaultPrinterFile();
// The start-up load of the default printer definition into PrinterCodes: on
// success PrinterFileName becomes its name as on disk; on failure the codes are
// all 0 and the name is unchanged. Silent either way.
void LoadDefaultPrinterCodes();

// ---- Settings files and their dialogs ----
// Paths use "/"; names on disk are bytes (UTF-8 as a rule), screen text is
// code page 437.

// Writes the record as the whole file, or leaves any old file exactly as it
// was (see WriteFileWhole, and its linkSeen). The step reports through
// CombinedIoResult; error, when given, gets the errno of a failed save.
bool SaveBlock(const std::string& name, size_t size, const void* record, int* error = nullptr,
               const std::string* linkSeen = nullptr);
// Why a save of path failed, as one line ("Permission denied"); linkSeen is
// what path was when the user was asked, so a link put there since is named.
std::string SaveErrorText(int error, const std::string& path, const std::string& linkSeen);

// The name the save dialog offers for a remembered path: what follows its last
// "/", without the extension (a leading "." is no extension), or with whole
// the path as it is; as the picker shows names: code page 437, with "?" for
// what cannot be shown.
std::string SaveDialogName(std::string_view path, bool whole = false);

// The name a save name (UTF-8) is written under: blanks around it dropped, the
// extension forced (replacing one typed), in lower case when the name before
// the extension has no capital letter (A-Z, Latin-1 capitals such as "É",
// Greek capitals). Empty ("Aborted.") when the name after its last "/" is
// nothing but dots and blanks once its extension is dropped.
std::string SaveFileName(std::string_view name, std::string_view extension);

// The path a save writes, from the field's text as the user left it, the text
// the field was offered with (offered, from SaveDialogName of remembered and
// whole) and the remembered path. Left as offered: the remembered file itself,
// whatever its name's bytes (and, offered whole, whatever its extension).
// Edited: the characters kept from the offered text keep
// their bytes on disk (a "?" shown for an undisplayable one is never written),
// typed characters are written as UTF-8, and SaveFileName's rules apply; the
// result is in the current directory unless the name says otherwise, and a
// file whose name differs only in case is the one replaced. Empty: "Aborted.".
std::string SavePathFor(std::string_view typed, std::string_view offered,
                        const std::string& remembered, std::string_view extension,
                        bool whole = false);

// F2 of the work areas: the file picker over mask ("*.LBL", "*.PRN") from the
// current directory, then a load of the chosen file into record (size bytes).
// False only when a chosen file failed to load; the error box said so and the
// record and rememberedName are unchanged. Nothing to list gives the error box
// "No matching files." and true; Esc in the picker does nothing. A loaded
// LabelDefinition or PrinterCodes becomes unchanged.
bool LoadSettingsFile(std::string_view mask, std::string_view description, size_t size,
                      void* record, std::string& rememberedName);

// The error box of a failed load: "Error loading <description> file." with
// the file's name and the cause on the lines below it.
void ShowLoadError(std::string_view description, const std::string& name, const LoadReport& report);

// ---- Files named on the command line ----
// Which record a file named on the command line is for: a name ending in .LBL
// or .PRN (any case) says so; another name is a printer definition when the
// file holds a whole printer image but less than a label image, else a label.
SettingsRecord SettingsRecordOfFile(const std::string& name);
// Loads the file into its record as F2 would, without asking: it becomes the
// file in use and the record unchanged. A name that does not exist starts a
// new record (the label at its defaults, the printer codes empty) with that
// name in use, so that F3 creates it. F3 then offers the name whole and
// writes back to it as given. False when the file is there but could
// not be loaded: report says why, and record and name are as they were.
bool LoadNamedFile(const std::string& name, SettingsRecord which, LoadReport& report);

// Before F2 loads over a changed record: asks whether to save it (the F3
// dialog), leave it unsaved, or go back. True when the load may go on: the
// record was unchanged, saved, or left.
bool KeepUnsavedWork(SettingsRecord which);
// The same for the label, the printer codes or both (Exit): with Save each
// changed one goes through its F3 dialog in turn, and one that stays
// unsaved answers false.
bool KeepUnsavedWork(bool label, bool printer);
// The F3 dialog for the record (the printer codes trimmed first).
void SaveRecord(SettingsRecord which);

// F3 of the work areas: asks for a name in the " Save Configuration " window,
// offering SaveDialogName(rememberedName) (whole where LabelNameWhole or
// PrinterNameWhole says so), and saves record to SavePathFor's path; a
// failed save names the file and the cause in the error box. The window and its field widen for a long name, and the field scrolls
// for a name typed past its width. Over the remembered file of LabelDefinition
// or PrinterCodes that someone else changed, removed or replaced since its
// stamp, AskFileChanged asks first: O writes, S asks for the name again, Esc
// writes nothing. rememberedName changes only when the save succeeded, and
// then LabelDefinition or PrinterCodes becomes unchanged.
void SaveSettingsFile(std::string_view extension, size_t size, const void* record,
                      std::string& rememberedName);
