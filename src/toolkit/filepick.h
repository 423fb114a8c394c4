// The file picker: choose one file matching a wildcard mask from a directory,
// moving into subdirectories and back to parents on the way.
//
// The mask may carry a directory in front of its name part ("labels/*.LBL");
// without one the current directory is listed. Paths use "/". The listing is a
// framed multi-column pick list, directories first (in the alternate colour,
// marked with a "/"), then the matching files, each group in byte order of the
// names as they are on disk. The process's current directory never changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/pick.h"

// Display switches: show names with their extensions (on at start); keep the
// case of file names as on disk (off at start: files are shown in lower case).
// Names that would look alike under them (a.lbl and a.LBL) show as on disk,
// and a name too long for the screen is cut in the middle at a "»". Either way
// the chosen name is returned exactly as it is on disk.
extern bool FilePickShowExtensions;
extern bool FilePickKeepCase;

// At most this many entries are listed: the matching files first, then the
// subdirectories.
constexpr size_t FilePickEntryLimit = 500;

// Result codes of PickFile besides 0 (a list was shown) and the DOS-style code
// of a directory search that failed.
constexpr uint16_t FilePickNothingToList = 2;
constexpr uint16_t FilePickNoMemory = 4;  // no memory for the entries, or the window failed
constexpr uint16_t FilePickNoRoom = 5;    // not even one column fits on the screen

// Start-up: both switches to their start values.
void FilePickStartup();

// Lets the user choose a file. attributes is a DosAttr set: with Directory,
// subdirectories are listed; with Hidden, names beginning with ".". The window
// starts at column left, rows top to bottom, with up to `columns` columns of
// names; a name longer than a column allows widens the columns. On 0, fileName
// is the chosen file's full path, or empty when the user pressed Esc.
uint16_t PickFile(std::string_view mask, uint8_t attributes, int left, int top, int bottom,
                  int columns, const PickColours& colours, std::string& fileName);
