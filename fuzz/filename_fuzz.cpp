// File names from outside: the save name rules and the file picker fed
// arbitrary names.
// - SaveFileName: empty exactly when the name's last part is nothing but dots
//   and blanks once its extension is dropped; otherwise it ends in the forced
//   extension. SaveDialogName offers no "/"; a name left as offered saves to
//   the remembered file whatever its bytes.
// - Case reuse: FindNameAnyCase answers with an entry that exists and equals
//   the name ignoring case, the exact spelling when there is one.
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

void CheckSaveName(const std::string& typed, const std::string& extension) {
  std::string name = SaveFileName(typed, extension);
  std::string last = typed.substr(typed.rfind('/') == std::string::npos ? 0 : typed.rfind('/') + 1);
  size_t end = last.find_last_not_of(' ');
  last.resize(end == std::string::npos ? 0 : end + 1);
  if (last.rfind('.') != std::string::npos) last.resize(last.rfind('.'));
  bool nothing = last.find_first_not_of(". ") == std::string::npos;
  Check(name.empty() == nothing, "empty only for a name of dots and blanks");
  if (nothing) return;
  std::string ending = name.substr(name.size() - extension.size() - 1);
  Check(NamesEqualAnyCase(ending, "." + extension), "the extension forced");

  std::string remembered = typed + "." + extension;
  std::string offered = SaveDialogName(remembered);
  Check(offered.find('/') == std::string::npos, "the offered name has no /");
  if (!offered.empty() && offered.find_last_not_of(' ') + 1 == offered.size())
    Check(SavePathFor(offered, offered, remembered, extension) == remembered,
          "a name left as offered saves to the remembered file");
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
    Check(NamesEqualAnyCase(found, asked), "case reuse finds the name in another spelling");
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
