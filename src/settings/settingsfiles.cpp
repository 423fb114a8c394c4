// Settings files: the F2 loader over the file picker, the F3 save dialog, and
// the name rules between them. Screen positions are 1-based; the save window's
// inner row is 39 cells, columns 21 to 59 of row 12, wider for a long name.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/ioresult.h"
#include "settings/settings.h"
#include "toolkit/errorbox.h"
#include "toolkit/entry.h"
#include "toolkit/filepick.h"
#include "toolkit/scoped.h"
#include "toolkit/screen.h"

namespace {

constexpr PickColours LoaderColours = {0x70, 0x70, 0x70, 0x0F, 0x70, 0x0F};
constexpr uint8_t SaveAttr = 0x70;
constexpr int SaveInnerWidth = 39;
constexpr std::string_view SavePrompt = "Enter Filename to save: ";
constexpr int SaveFieldWidth = 8;
constexpr int SaveFieldRoom = 8;
// The field scrolls past its width and holds a path of any length Linux takes.
constexpr size_t SaveNameMax = PATH_MAX - 1;
// The widest field beside the prompt on one row of the screen, and the widest
// on a row of its own under the prompt.
constexpr int SaveFieldBeside = ScreenCols - 4 - int(SavePrompt.size()) - 2;
constexpr int SaveFieldBelow = ScreenCols - 4;

// The next character of a UTF-8 name, or a byte that begins none.
char32_t NextCharacter(std::string_view name, size_t& at) {
  size_t length = Utf8ShownLength(name, at);
  uint8_t lead = uint8_t(name[at]);
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) code = code << 6 | (uint8_t(name[at + i]) & 0x3F);
  at += length;
  return code;
}

// Capital letters decide the extension's case: ASCII, the Latin-1 capitals
// (not the multiplication sign) and the Greek capitals.
bool HasCapitalLetter(std::string_view name) {
  for (size_t at = 0; at < name.size();) {
    char32_t code = NextCharacter(name, at);
    if ((code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDE && code != 0xD7) ||
        (code >= 0x391 && code <= 0x3A9))
      return true;
  }
  return false;
}

// Screen text (code page 437) as a name on disk (UTF-8).
std::string DiskName(std::string_view text) {
  std::string name;
  for (char ch : text) {
    if (uint8_t(ch) < 0x80)
      name.push_back(ch);
    else
      AppendCp437Glyph(name, uint8_t(ch));
  }
  return name;
}

std::string_view LastPart(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The name without its extension; a leading "." is part of the name.
std::string_view WithoutExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// A file that differs only in case is the one to replace.
std::string ExistingSpelling(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string found = FindNameAnyCase(directory, base);
  if (found.empty() || found == base) return path;
  return slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
}

// The save window's inner width; messages cover its first row.
int saveInner = SaveInnerWidth;

bool& NameOfferedWhole(SettingsRecord which) {
  return which == SettingsRecord::Label ? LabelNameWhole : PrinterNameWhole;
}

void ShowSaveMessage(std::string_view message) {
  std::string line(size_t(saveInner), ' ');
  size_t length = std::min(message.size(), size_t(saveInner));
  line.replace((size_t(saveInner) - length) / 2, length, message.substr(0, length));
  PutStringInWindow(line, 1, 1, SaveAttr);
}

}  // namespace

bool SaveBlock(const std::string& name, size_t size, const void* record, int* error,
               const std::string* linkSeen) {
  int failed = WriteFileWhole(name, record, size, linkSeen);
  // Collect and clear the step's status, as after every file step; an error
  // left pending by an earlier step fails the save too.
  int pending = 0;
  bool saved = TakeIoStatus(pending) == 0 && failed == 0;
  if (error) *error = saved ? 0 : failed != 0 ? failed : pending;
  return saved;
}

std::string SaveErrorText(int error, const std::string& path, const std::string& linkSeen) {
  if (std::string now = LinkTarget(path); error == ELOOP && !now.empty() && now != linkSeen)
    return "It was made a symbolic link meanwhile; nothing was written";
  // The file layer refuses a device or a FIFO so.
  if (error == EINVAL) return "Not a regular file";
  if (error == 0) return "The file could not be written";
  return std::strerror(error);
}

std::string SaveDialogName(std::string_view path, bool whole) {
  return Utf8ToCp437(whole ? path : WithoutExtension(LastPart(path)));
}

std::string SaveFileName(std::string_view typed, std::string_view extension) {
  size_t first = typed.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::string name(typed.substr(first, typed.find_last_not_of(' ') - first + 1));
  size_t slash = name.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot >= start) name.resize(dot);
  // "." or blanks alone would make a hidden ".lbl".
  if (name.find_first_not_of(". ", start) == std::string::npos) return {};
  std::string forced(extension);
  if (!HasCapitalLetter(std::string_view(name).substr(start)))
    std::transform(forced.begin(), forced.end(), forced.begin(),
                   [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; });
  return name + "." + forced;
}

std::string SavePathFor(std::string_view typed, std::string_view offered,
                        const std::string& remembered, std::string_view extension, bool whole) {
  auto trimmed = [](std::string_view text) {
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  };
  typed = trimmed(typed);
  offered = trimmed(offered);
  // The remembered file itself, when it is one of this kind.
  std::string_view kind = LastPart(remembered);
  kind.remove_prefix(WithoutExtension(kind).size());
  bool sameKind = kind.size() == extension.size() + 1 &&
                  NamesEqualAnyCase(kind.substr(1), extension);
  if ((sameKind || whole) && !offered.empty() && typed == offered) return remembered;
  // The bytes on disk behind each character of the offered text.
  std::string_view stem = whole ? std::string_view(remembered) : WithoutExtension(LastPart(remembered));
  std::vector<std::string_view> pieces;
  for (size_t at = 0; at < stem.size() && pieces.size() < offered.size();) {
    size_t length = Utf8ShownLength(stem, at);
    pieces.push_back(stem.substr(at, length));
    at += length;
  }
  size_t kept = std::min(offered.size(), pieces.size());
  size_t prefix = 0;
  while (prefix < typed.size() && prefix < kept && typed[prefix] == offered[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < typed.size() - prefix && suffix < kept - prefix &&
         typed[typed.size() - 1 - suffix] == offered[kept - 1 - suffix])
    ++suffix;
  std::string name;
  for (size_t i = 0; i < prefix; ++i) name.append(pieces[i]);
  name += DiskName(typed.substr(prefix, typed.size() - prefix - suffix));
  for (size_t i = kept - suffix; i < kept; ++i) name.append(pieces[i]);
  name = SaveFileName(name, extension);
  return name.empty() ? name : ExistingSpelling(name);
}

void ShowLoadError(std::string_view description, const std::string& name, const LoadReport& report) {
  std::string cause = LoadReportText(report);
  if (!cause.empty()) cause[0] = char(std::toupper(uint8_t(cause[0])));
  ShowErrorBoxDetails("Error loading " + std::string(description) + " file.",
                      {"File: " + Cp437SafeLine(name), cause + "."});
}

SettingsRecord SettingsRecordOfFile(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && name.find('/', dot) == std::string::npos) {
    std::string extension = name.substr(dot + 1);
    if (NamesEqualAnyCase(extension, "lbl")) return SettingsRecord::Label;
    if (NamesEqualAnyCase(extension, "prn")) return SettingsRecord::Printer;
  }
  std::vector<uint8_t> data;
  bool read = ReadFilePrefix(name, sizeof LabelDefinition, data) == 0;
  // The look is no file step of the user's: its status is dropped.
  CombinedIoResult();
  return read && data.size() >= sizeof PrinterCodes && data.size() < sizeof LabelDefinition
             ? SettingsRecord::Printer
             : SettingsRecord::Label;
}

bool LoadNamedFile(const std::string& name, SettingsRecord which, LoadReport& report) {
  bool label = which == SettingsRecord::Label;
  void* record = label ? static_cast<void*>(&LabelDefinition) : static_cast<void*>(&PrinterCodes);
  size_t size = label ? sizeof LabelDefinition : sizeof PrinterCodes;
  report = LoadBlockReport(name, size, record);
  if (report.fault == LoadFault::Unreadable && report.error == ENOENT) {
    if (label) {
      DefaultLabelDefinition(LabelDefinition);
    } else {
      std::memset(&PrinterCodes, 0, sizeof PrinterCodes);
    }
    report = {};
  }
  if (report.fault != LoadFault::None) return false;
  (label ? LabelFileName : PrinterFileName) = name;
  (label ? LabelNameWhole : PrinterNameWhole) = true;
  MarkRecordUnchanged(which);
  RememberFileStamp(which, name);
  return true;
}

bool LoadSettingsFile(std::string_view mask, std::string_view description, size_t size,
                      void* record, std::string& rememberedName) {
  Scoped<bool> extensions(FilePickShowExtensions, false);
  Scoped<bool> keepCase(FilePickKeepCase, true);
  Scoped<bool> shadows(WindowShadows, true);
  std::string chosen;
  if (uint16_t result = PickFile(mask, 0x3F, 12, 6, 20, 5, LoaderColours, chosen)) {
    // Short of memory the files are there all the same: say what went wrong.
    bool noMemory = result == FilePickNoMemory || result == ClassifyIoError(ENOMEM).fileCode;
    ShowErrorBox(noMemory ? "Not enough memory to list the files." : "No matching files.");
    return true;
  }
  if (chosen.empty()) return true;
  if (LoadReport report = LoadBlockReport(chosen, size, record); report.fault != LoadFault::None) {
    ShowLoadError(description, chosen, report);
    return false;
  }
  rememberedName = chosen;
  SettingsRecord which;
  if (SettingsRecordOf(record, which)) {
    NameOfferedWhole(which) = false;
    MarkRecordUnchanged(which);
    RememberFileStamp(which, chosen);
  }
  return true;
}

void SaveSettingsFile(std::string_view extension, size_t size, const void* record,
                      std::string& rememberedName) {
  Scoped<bool> shadows(WindowShadows, true);
  SettingsRecord which;
  const bool stamped = SettingsRecordOf(record, which);
  const bool whole = stamped && NameOfferedWhole(which);
  const std::string offered = SaveDialogName(rememberedName, whole);
  // A long name widens the field, the window with it, leaving room to add to
  // it; one too long to sit beside the prompt gets a row of its own.
  int width = int(offered.size()) > SaveFieldWidth ? int(offered.size()) + SaveFieldRoom
                                                   : SaveFieldWidth;
  bool below = width > SaveFieldBeside;
  width = std::min(width, below ? SaveFieldBelow : SaveFieldBeside);
  int inner = below ? std::max(int(SavePrompt.size()), width) + 2
                    : int(SavePrompt.size()) + width + 2;
  inner = std::max(inner, SaveInnerWidth);
  int left = (ScreenCols - inner - 2) / 2 + 1;
  int bottom = below ? 14 : 13;
  Scoped<int> innerWidth(saveInner, inner);
  WindowRec* window = nullptr;
  if (!WindowOpen(window, left, 11, left + inner + 1, bottom, true, true, false, SaveAttr, SaveAttr,
                  SaveAttr, " Save Configuration "))
    return;
  if (!WindowShow(window)) {
    WindowFree(window);
    return;
  }
  std::string typed = offered.substr(0, SaveNameMax);
  const std::string shown = typed;
  const std::string picture(SaveNameMax, 'X');
  SetPromptColour(SaveAttr);
  SetSelectedColour(SaveAttr);
  SetCtrlCharColour(SaveAttr);
  bool escaped = false;
  std::string path;
  // What the path was (a symbolic link, or none) when it was last looked at
  // or asked about: the write follows no link put there since.
  std::string linkSeen;
  for (;;) {
    if (below) {
      PutStringInWindow(std::string(SavePrompt), 1, 2, SaveAttr);
      ReadFieldString("", 13, left + 2, width, picture, 0, escaped, typed);
    } else {
      ReadFieldString(SavePrompt, 12, left + 2, width, picture, 0, escaped, typed);
    }
    path = escaped ? std::string() : SavePathFor(typed, shown, rememberedName, extension, whole);
    linkSeen = path.empty() ? std::string() : LinkTarget(path);
    if (path.empty() || !stamped) break;
    // Over the file last loaded or saved: not over what someone else wrote since.
    const FileStamp& stamp = RememberedFileStamp(which);
    if (path != rememberedName && !SameFile(FileIdentityOfPath(path), stamp.identity)) break;
    std::string_view message;
    switch (CheckFileStamp(path, stamp)) {
      case FileChange::Same: break;
      case FileChange::Changed: message = " has changed on disk since it was loaded or saved."; break;
      case FileChange::Removed: message = " was removed since it was loaded or saved."; break;
      case FileChange::Replaced: message = " was replaced by something else since it was loaded."; break;
    }
    if (message.empty()) break;
    FileChangedAnswer answer = AskFileChanged(Utf8ToCp437(LastPart(path)) + std::string(message));
    if (answer == FileChangedAnswer::Overwrite) break;
    if (answer == FileChangedAnswer::Back) {
      // Nothing written: the work stays as it is, unsaved.
      WindowHideTop();
      WindowFree(window);
      return;
    }
  }
  if (!path.empty()) {
    if (below) PutStringInWindow(std::string(size_t(inner), ' '), 2, 1, SaveAttr);
    ShowSaveMessage("Saving file.");
    int error = 0;
    if (SaveBlock(path, size, record, &error, &linkSeen)) {
      rememberedName = path;
      if (stamped) {
        MarkRecordUnchanged(which);
        RememberFileStamp(which, path);
      }
    } else {
      ShowSaveMessage("Error saving file.");
      ShowErrorBoxDetails("Error saving file.", {"File: " + Cp437SafeLine(path),
                                                 SaveErrorText(error, path, linkSeen) + "."});
    }
  } else {
    ShowSaveMessage("Aborted.");
    PauseMs(500);
  }
  WindowHideTop();
  WindowFree(window);
}

void SaveRecord(SettingsRecord which) {
  if (which == SettingsRecord::Label) {
    SaveSettingsFile("LBL", sizeof LabelDefinition, &LabelDefinition, LabelFileName);
  } else {
    TrimPrinterCodes();
    SaveSettingsFile("PRN", sizeof PrinterCodes, &PrinterCodes, PrinterFileName);
  }
}

bool KeepUnsavedWork(SettingsRecord which) {
  return KeepUnsavedWork(which == SettingsRecord::Label, which == SettingsRecord::Printer);
}

bool KeepUnsavedWork(bool label, bool printer) {
  label = label && RecordChanged(SettingsRecord::Label);
  printer = printer && RecordChanged(SettingsRecord::Printer);
  if (!label && !printer) return true;
  const char* message = label && printer ? "The label and the printer definition are not saved."
                        : label          ? "The label has changes that are not saved."
                                         : "The printer definition has changes that are not saved.";
  switch (AskUnsavedChanges(message)) {
    case UnsavedAnswer::Leave: return true;
    case UnsavedAnswer::Back: return false;
    case UnsavedAnswer::Save: break;
  }
  // Each in turn; one that stays unsaved keeps the work from going on.
  for (SettingsRecord which : {SettingsRecord::Label, SettingsRecord::Printer}) {
    if (!(which == SettingsRecord::Label ? label : printer)) continue;
    SaveRecord(which);
    if (RecordChanged(which)) return false;
  }
  return true;
}
