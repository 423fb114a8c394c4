// The file picker: a loop of list, show, and either descend or finish.
//
// The "search text" is the listed directory's full path, a "/", and the mask's
// name part ("/home/ann/labels/*.LBL"); the header shows it. Choosing a
// directory builds the next search text from its name, so ".." lists the
// parent. Nothing here changes the process's current directory.
#include "toolkit/filepick.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/ioresult.h"
#include "toolkit/commands.h"
#include "toolkit/scoped.h"

bool FilePickShowExtensions = true;
bool FilePickKeepCase = false;

void FilePickStartup() {
  FilePickShowExtensions = true;
  FilePickKeepCase = false;
}

namespace {

// Names take at least this many cells; a column is a blank, the name, the
// suffix and one cell between columns.
constexpr int NameWidthShort = 8, NameWidthLong = 12;
constexpr int ColumnExtra = 3;
constexpr char DirectorySuffix = '/';
constexpr char CutMark = char(0xAF);  // the "»" of code page 437

std::string Join(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

// The directory part (without a trailing "/" unless it is the root) and the
// name part of a search text.
void SplitSearch(std::string_view search, std::string& directory, std::string& namePart) {
  size_t slash = search.rfind('/');
  if (slash == std::string_view::npos) {
    directory.clear();
    namePart = search;
    return;
  }
  directory = search.substr(0, slash == 0 ? 1 : slash);
  namePart = search.substr(slash + 1);
}

// A failed search as its DOS-style code; never 0 nor one of the picker's own codes.
uint16_t SearchFailureCode(int error) {
  uint16_t code = ClassifyIoError(error).fileCode;
  return code == 0 || code == FilePickNothingToList || code == FilePickNoMemory ||
                 code == FilePickNoRoom
             ? 0x1F
             : code;
}

bool IsDirectory(const DirEntry& entry) { return entry.attributes & DosAttr::Directory; }

std::string DisplayName(const DirEntry& entry, bool withExtension, bool keepCase) {
  std::string_view name = entry.name;
  bool directory = IsDirectory(entry);
  if (!directory && !withExtension) {
    size_t dot = name.rfind('.');
    // ".profile" has no extension to drop.
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  }
  std::string shown = Utf8ToCp437(name);
  if (!directory && !keepCase)
    for (char& ch : shown)
      if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return shown;
}

// Names that would read alike are told apart: they are shown as on disk, with
// their extension and case, and a name cut to the widest column keeps its end
// after a cut mark, where names of a series differ.
void TellApart(const std::vector<DirEntry>& entries, std::vector<std::string>& shown,
               int widestName) {
  std::vector<size_t> order(shown.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return shown[a] < shown[b]; });
  std::vector<bool> alike(shown.size(), false);
  for (size_t i = 1; i < order.size(); ++i)
    if (shown[order[i]] == shown[order[i - 1]]) alike[order[i]] = alike[order[i - 1]] = true;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (alike[i]) shown[i] = DisplayName(entries[i], true, true);
    if (int(shown[i].size()) > widestName && widestName > 4) {
      size_t tail = size_t(widestName) / 3;
      size_t head = size_t(widestName) - 1 - tail;
      shown[i] = shown[i].substr(0, head) + CutMark + shown[i].substr(shown[i].size() - tail);
    }
  }
}

// The right edge and the number of columns that fit for names nameWidth wide;
// 0 columns when none does.
int FitColumns(int left, int columns, int nameWidth, size_t maskLength, int& right) {
  int cell = nameWidth + ColumnExtra;
  for (; columns > 0; --columns) {
    right = left + columns * cell + 1;
    if (int(maskLength) > columns * cell - 3) right = left + int(maskLength) + 3;
    right = std::min(right, int(ScreenCols));
    if (right - left - 1 >= columns * cell) return columns;
  }
  return 0;
}

// The header as the search text between blanks; a path too long for the frame
// keeps its end, where the listed directory and the mask are.
std::string Header(const std::string& search, int innerWidth) {
  std::string shown = Utf8ToCp437(search);
  size_t room = size_t(std::max(innerWidth - 2, 4));
  if (shown.size() > room) shown = "..." + shown.substr(shown.size() - (room - 3));
  return " " + shown + " ";
}

}  // namespace

uint16_t PickFile(std::string_view mask, uint8_t attributes, int left, int top, int bottom,
                  int columns, const PickColours& colours, std::string& fileName) {
  fileName.clear();
  std::string directory, namePart;
  SplitSearch(mask, directory, namePart);
  for (char& ch : namePart)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  std::string search = Join(directory, namePart);

  const int baseWidth = FilePickShowExtensions ? NameWidthLong : NameWidthShort;
  int right = 0;
  if (FitColumns(left, columns, baseWidth, mask.size(), right) == 0) return FilePickNoRoom;
  // Widest name that still leaves one column on the screen; longer ones are cut.
  const int widestName = ScreenCols - left - 1 - ColumnExtra;

  Scoped<uint8_t> pickColumns(PickColumns);
  std::vector<DirEntry> entries;
  std::vector<std::string> shown;
  for (;;) {
    SplitSearch(search, directory, namePart);
    std::string listed;
    if (!ResolveDirectory(directory, listed)) listed = directory;
    search = Join(listed, namePart);

    try {
      entries.reserve(FilePickEntryLimit);
      int error = SearchDirectory(listed, namePart, attributes, FilePickEntryLimit, entries);
      if (error != 0) return SearchFailureCode(error);
      std::stable_sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        if (IsDirectory(a) != IsDirectory(b)) return IsDirectory(a);
        return a.name < b.name;
      });
      shown.clear();
      for (const DirEntry& entry : entries)
        shown.push_back(DisplayName(entry, FilePickShowExtensions, FilePickKeepCase));
      TellApart(entries, shown, widestName);
    } catch (const std::bad_alloc&) {
      return FilePickNoMemory;
    }
    if (entries.empty()) return FilePickNothingToList;

    int nameWidth = baseWidth;
    for (const std::string& name : shown) nameWidth = std::max(nameWidth, int(name.size()));
    nameWidth = std::min(nameWidth, widestName);
    int fitted = FitColumns(left, columns, nameWidth, mask.size(), right);
    PickColumns = uint8_t(std::max(fitted, 1));

    auto firstFile = std::find_if(entries.begin(), entries.end(),
                                  [](const DirEntry& entry) { return !IsDirectory(entry); });
    uint16_t choice = firstFile == entries.end() ? 1 : uint16_t(firstFile - entries.begin() + 1);
    auto itemText = [&](uint16_t item) {
      const DirEntry& entry = entries[item - 1];
      if (IsDirectory(entry)) PickAltColour = true;
      return " " + shown[item - 1] + (IsDirectory(entry) ? DirectorySuffix : ' ');
    };
    if (!PickList(itemText, uint16_t(entries.size()), left, top, right, bottom, true, colours,
                  Header(search, right - left - 1), choice))
      return FilePickNoMemory;
    if (LastPickCommand != CommandByte(PickCommand::PickSelect)) return 0;

    const DirEntry& chosen = entries[choice - 1];
    if (IsDirectory(chosen)) {
      search = Join(Join(listed, chosen.name), namePart);
      continue;
    }
    fileName = Join(listed, chosen.name);
    return 0;
  }
}
