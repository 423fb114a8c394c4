// Settings files: the F2 loader over the file picker, the F3 save dialog, and
// the name rules between them. Screen positions are 1-based; the save window's
// inner row is 39 cells, columns 21 to 59 of row 12.
#include <algorithm>
#include <string>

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

bool HasUpperCase(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; });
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

// A file that differs only in case is the one to replace.
std::string ExistingSpelling(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string found = FindNameAnyCase(directory, base);
  if (found.empty() || found == base) return path;
  return slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
}

void ShowSaveMessage(std::string_view message) {
  std::string line(SaveInnerWidth, ' ');
  size_t length = std::min(message.size(), size_t(SaveInnerWidth));
  line.replace((SaveInnerWidth - length) / 2, length, message.substr(0, length));
  PutStringInWindow(line, 1, 1, SaveAttr);
}

}  // namespace

bool SaveBlock(const std::string& name, size_t size, const void* record) {
  int error = WriteFileWhole(name, record, size);
  // Collect and clear the step's status, as after every file step.
  return CombinedIoResult() == 0 && error == 0;
}

std::string BaseName8(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  return std::string(name.substr(0, std::min<size_t>(dot, 8)));
}

std::string SaveFileName(std::string_view typed, std::string_view extension) {
  size_t first = typed.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::string name(typed.substr(first, typed.find_last_not_of(' ') - first + 1));
  std::string forced(extension);
  if (!HasUpperCase(name))
    std::transform(forced.begin(), forced.end(), forced.begin(),
                   [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; });
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && name.find('/', dot) == std::string::npos)
    name.resize(dot);
  name += "." + forced;
  if (name.size() > 12) name.resize(12);
  return name;
}

bool LoadSettingsFile(std::string_view mask, std::string_view description, size_t size,
                      void* record, std::string& rememberedName, std::string* rememberedPath) {
  Scoped<bool> extensions(FilePickShowExtensions, false);
  Scoped<bool> keepCase(FilePickKeepCase, true);
  Scoped<bool> shadows(WindowShadows, true);
  std::string chosen;
  if (PickFile(mask, 0x3F, 12, 6, 20, 5, LoaderColours, chosen) != 0) {
    ShowErrorBox("No matching files.");
    return true;
  }
  if (chosen.empty()) return true;
  if (!LoadBlock(chosen, size, record)) {
    ShowErrorBox("Error loading " + std::string(description) + " file.");
    return false;
  }
  rememberedName = BaseName8(Utf8ToCp437(chosen));
  if (rememberedPath) *rememberedPath = chosen;
  return true;
}

void SaveSettingsFile(std::string_view extension, size_t size, const void* record,
                      std::string& rememberedName, std::string* rememberedPath) {
  Scoped<bool> shadows(WindowShadows, true);
  WindowRec* window = nullptr;
  if (!WindowOpen(window, 20, 11, 60, 13, true, true, false, SaveAttr, SaveAttr, SaveAttr,
                  " Save Configuration "))
    return;
  if (!WindowShow(window)) {
    WindowFree(window);
    return;
  }
  std::string typed = rememberedName;
  SetPromptColour(SaveAttr);
  SetSelectedColour(SaveAttr);
  SetCtrlCharColour(SaveAttr);
  bool escaped = false;
  ReadFieldString("Enter Filename to save: ", 12, 22, 8, "", 0, escaped, typed);
  std::string name = escaped ? std::string() : SaveFileName(typed, extension);
  if (!name.empty()) {
    ShowSaveMessage("Saving file.");
    std::string path = ExistingSpelling(DiskName(name));
    if (SaveBlock(path, size, record)) {
      rememberedName = BaseName8(Utf8ToCp437(path));
      if (rememberedPath) *rememberedPath = path;
    } else {
      ShowSaveMessage("Error saving file.");
      PauseMs(2000);
    }
  } else {
    ShowSaveMessage("Aborted.");
    PauseMs(500);
  }
  WindowHideTop();
  WindowFree(window);
}
