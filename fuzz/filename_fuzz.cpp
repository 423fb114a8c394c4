// File names from outside: the save name rules and the file picker fed
// arbitrary names.
// - SaveFileName: empty only for a name of blanks; at most 12 characters; the
//   extension forced (in lower case for a name with no upper-case letter)
//   wherever it fits; BaseName8: at most 8 characters, no "/" and no ".".
// - Case reuse: FindNameAnyCase answers with an entry that exists and equals
//   the name ignoring ASCII case, the exact spelling when there is one.
// - The picker over a directory of arbitrary names (any bytes but "/" and
//   NUL, not UTF-8 either) under arbitrary keys returns nothing or the path of
//   one of them.
#include <dirent.h>
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "toolkit/filepick.h"
#include "toolkit/screen.h"

namespace {

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char ch) { return ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

void CheckSaveName(const std::string& typed, const std::string& extension) {
  std::string name = SaveFileName(typed, extension);
  bool blank = typed.find_first_not_of(' ') == std::string::npos;
  Check(name.empty() == blank, "empty only for a blank name");
  if (blank) return;
  Check(name.size() <= 12, "at most 12 characters");
  bool upper = false;
  for (char ch : typed) upper |= ch >= 'A' && ch <= 'Z';
  std::string forced = extension;
  if (!upper)
    for (char& ch : forced) ch = ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
  std::string trimmed = typed.substr(typed.find_first_not_of(' '));
  trimmed.resize(trimmed.find_last_not_of(' ') + 1);
  if (trimmed.size() + 1 + forced.size() <= 12)
    Check(name.size() > forced.size() && name.substr(name.size() - forced.size() - 1) == "." + forced,
          "the extension forced");

  std::string base = BaseName8(typed);
  Check(base.size() <= 8 && base.find('/') == std::string::npos && base.find('.') == std::string::npos,
        "base name of at most 8 characters, no / or .");
}

std::string directory;

void EmptyDirectory(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string full = path + "/" + name;
    struct stat info;
    if (lstat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      EmptyDirectory(full);
      rmdir(full.c_str());
    } else {
      unlink(full.c_str());
    }
  }
  closedir(dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (directory.empty()) {
    char pattern[] = "/tmp/kestrova-filename-fuzz-XXXXXX";
    Check(mkdtemp(pattern) != nullptr, "scratch directory");
    directory = pattern;
  }
  FuzzedDataProvider input(data, size);
  std::string extension = input.ConsumeBool() ? "LBL" : "PRN";
  CheckSaveName(input.ConsumeRandomLengthString(30), extension);

  // A directory of arbitrary names, some of them subdirectories.
  EmptyDirectory(directory);
  std::set<std::string> names;
  for (int n = input.ConsumeIntegralInRange(0, 12); n > 0 && input.remaining_bytes() > 0; --n) {
    std::string name = input.ConsumeRandomLengthString(40);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
      continue;
    if (input.ConsumeIntegralInRange(0, 3) == 0 ? mkdir((directory + "/" + name).c_str(), 0700) == 0
                                                 : close(open((directory + "/" + name).c_str(),
                                                              O_CREAT | O_WRONLY, 0600)) == 0)
      names.insert(name);
  }
  // A base name as a save name gives it: never empty, ".", "..", nor with "/"
  // or NUL (a typed key never gives NUL).
  std::string asked = input.ConsumeRandomLengthString(40);
  bool plain = !asked.empty() && asked != "." && asked != ".." &&
               asked.find_first_of(std::string("/\0", 2)) == std::string::npos;
  std::string found = plain ? FindNameAnyCase(directory, asked) : std::string();
  if (!found.empty()) {
    Check(names.count(found) == 1, "case reuse finds an entry that exists");
    Check(EqualIgnoringCase(found, asked), "case reuse finds the name in another spelling");
    if (names.count(asked)) Check(found == asked, "the exact spelling first");
  }

  fuzzKeys = FuzzKeys{};
  static const KeyCode pickKeys[] = {Key::Enter, Key::Esc,  Key::Left, Key::Right, Key::Up,
                                     Key::Down,  Key::Home, Key::End,  Key::PgUp,  Key::PgDn,
                                     Key::Backspace, Key::Tab};
  while (input.remaining_bytes() > 0 && fuzzKeys.keys.size() < 40)
    fuzzKeys.keys.push_back(input.ConsumeBool() ? pickKeys[input.ConsumeIntegralInRange<size_t>(0, std::size(pickKeys) - 1)]
                                       : input.ConsumeIntegral<KeyCode>());
  PlatformUseHeadless();
  Platform.waitKey = FuzzWaitKey;
  Video = VideoState{};
  ScreenStartup();
  FilePickStartup();
  FilePickKeepCase = input.ConsumeBool();
  FilePickShowExtensions = input.ConsumeBool();
  std::string mask = directory + (input.ConsumeBool() ? "/*" : "/*.LBL");
  PickColours colours{};
  std::string chosen;
  PickFile(mask, DosAttr::Directory | DosAttr::Hidden, 1, 2, 23, 4, colours, chosen);
  // ".." can lead out of the scratch directory into ones other processes
  // change while the list is shown; only a file of our own must still be there.
  if (!chosen.empty() && chosen.compare(0, directory.size() + 1, directory + "/") == 0) {
    struct stat info;
    Check(lstat(chosen.c_str(), &info) == 0 && S_ISREG(info.st_mode), "the chosen file exists");
  }
  return 0;
}
