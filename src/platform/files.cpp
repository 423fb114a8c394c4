// File services: POSIX calls behind the DOS-like pending-error convention
// described in files.h. Paths use "/" and are passed to the system unchanged.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/platform.h"

DeviceErrorProc DeviceErrorHook = nullptr;
void (*SaveStepHook)() = nullptr;

namespace {
int pendingIoError = 0;

// The disk errors DOS reported through its critical-error handler.
bool IsCriticalDiskError(int error) { return error == EROFS || error == EIO; }
}  // namespace

void NoteIoError(int error, bool printer) {
  if (error == 0) return;
  pendingIoError = error;
  if ((printer || IsCriticalDiskError(error)) && DeviceErrorHook) DeviceErrorHook(error, printer);
}

int TakePendingIoError() {
  int error = pendingIoError;
  pendingIoError = 0;
  return error;
}

namespace {
// The open of ReadFilePrefix and OpenRegularFile (see files.h); a pipe is
// taken too when acceptPipe is set.
int OpenForReading(const std::string& path, bool acceptPipe, int& fd) {
  // Non-blocking, so a FIFO without a writer cannot hold the open up.
  fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno;
  int error = 0;
  struct stat info;
  // A directory or a device is no file to read (reading a terminal would
  // wait for the user, /dev/zero would never end).
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(info.st_mode) && !(acceptPipe && S_ISFIFO(info.st_mode))) {
    error = EINVAL;
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  if (error != 0) {
    close(fd);
    fd = -1;
  }
  return error;
}
}  // namespace

int OpenRegularFile(const std::string& path, int& fd) {
  int error = OpenForReading(path, false, fd);
  NoteIoError(error, false);
  return error;
}

FileIdentity FileIdentityOfPath(const std::string& path) {
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0) return {};
  return {uint64_t(info.st_dev), uint64_t(info.st_ino), true, S_ISREG(info.st_mode)};
}

FileIdentity FileIdentityOfDescriptor(int fd) {
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) return {};
  return {uint64_t(info.st_dev), uint64_t(info.st_ino), true, S_ISREG(info.st_mode)};
}

int OpenStreamToFollow(const std::string& path, int& fd) {
  int error = 0;
  fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  struct stat info;
  if (fd < 0) {
    error = errno;
  } else if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    error = fstat(fd, &info) != 0 ? errno : EISDIR;
    close(fd);
    fd = -1;
  }
  NoteIoError(error, false);
  return error;
}

std::string SpoolDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

int CreateSpoolFile(int& fd) {
  std::string dir = SpoolDirectory();
  fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without nameless files: a named one, unlinked at once.
    std::string pattern = dir + "/kestrova-list-XXXXXX";
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) unlink(pattern.c_str());
  }
  int error = fd < 0 ? errno : 0;
  NoteIoError(error, false);
  return error;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

int ReadFilePrefix(const std::string& path, size_t size, std::vector<uint8_t>& data,
                   bool acceptPipe) {
  data.clear();
  int fd = -1;
  int error = OpenForReading(path, acceptPipe, fd);
  if (fd < 0) {
    NoteIoError(error, false);
    return error;
  }
  // The buffer grows as the bytes come, from a regular file's own size (one
  // more, to see its end), so a small file never costs a buffer of the bound.
  struct stat info;
  size_t guess = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? size_t(info.st_size) + 1 : 0;
  data.resize(std::min(size, std::max<size_t>(guess, 4096)));
  size_t got = 0;
  while (error == 0 && got < size) {
    if (got == data.size()) data.resize(std::min(size, data.size() * 2));
    ssize_t n = read(fd, data.data() + got, data.size() - got);
    if (n > 0) {
      got += size_t(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  data.resize(got);
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  NoteIoError(error, false);
  return error;
}

namespace {
// Writes all of data to fd, resuming after interruptions; 0 or errno.
int WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= size_t(n);
    } else if (n < 0 && errno != EINTR) {
      return errno;
    } else if (n == 0) {
      return EIO;
    }
  }
  return 0;
}

// Signals wait while a save is under way, so a save is either done or not
// begun when one ends the program: no temporary file is left and no file is
// left half written in place. Faults the save itself could raise are not held.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t mask;
    sigfillset(&mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) sigdelset(&mask, sig);
    sigprocmask(SIG_BLOCK, &mask, &saved_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// Reads the whole of fd from offset 0 into data; 0 or errno.
int ReadAll(int fd, std::vector<uint8_t>& data, size_t limit) {
  data.clear();
  uint8_t buffer[4096];
  for (off_t at = 0;;) {
    ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n > 0) {
      if (data.size() + size_t(n) > limit) return EFBIG;
      data.insert(data.end(), buffer, buffer + n);
      at += n;
    } else if (n == 0) {
      return 0;
    } else if (errno != EINTR) {
      return errno;
    }
  }
}

// Writes data at offset 0 of fd and cuts the file there; 0 or errno.
int WriteAllAt(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && errno != EINTR) {
      return errno;
    } else if (n == 0) {
      return EIO;
    }
  }
  return ftruncate(fd, off_t(size)) == 0 ? 0 : errno;
}

// The directory path lies in: "." for a bare name, "/" for one at the root.
std::string ParentDirectory(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// ---- The temporary files of replacements ----
// Every temporary file made here and neither put in place nor removed yet: a
// signal that ends the program removes them. The list changes only with the
// ending signals held, so the handler never sees it halfway.
std::vector<std::string> temporaryFiles;

void RemoveTemporaryFiles(int) {
  for (const std::string& name : temporaryFiles) unlink(name.c_str());
}

// Both with the ending signals held.
void KeepTemporary(const std::string& name) {
  static bool actionAdded = false;
  if (!actionAdded) AddTerminationAction(RemoveTemporaryFiles);
  actionAdded = true;
  temporaryFiles.push_back(name);
}

void ForgetTemporary(const std::string& name) {
  auto found = std::find(temporaryFiles.begin(), temporaryFiles.end(), name);
  if (found != temporaryFiles.end()) temporaryFiles.erase(found);
}

// Removes a temporary file and takes it off the list.
void RemoveTemporary(const std::string& name) {
  if (name.empty()) return;
  EndingSignalsHeld held;
  unlink(name.c_str());
  ForgetTemporary(name);
}

// Returned by TemporaryBeside when the old file's owner or group cannot be
// given to its replacement.
constexpr int OwnerNotKept = -1;

// Makes a new empty file from pattern (ending in XXXXXX) and puts it on the
// list; 0 or the errno.
int MakeTemporary(std::string& pattern, int& fd) {
  EndingSignalsHeld held;
  fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  KeepTemporary(pattern);
  return 0;
}

// A new empty file beside target, for writing and then renaming over target
// once whole: hidden, named after target and cut to fit where target's name
// is near the longest the directory takes. With old (target's stat) it gets
// old's owner, group and mode, else the mode a new file gets (0666 less the
// umask). Returns 0 with fd and temporary, or OwnerNotKept or the errno of
// the failed step, with no file left behind.
int TemporaryBeside(const std::string& target, const struct stat* old, int& fd, std::string& temporary) {
  size_t slash = target.rfind('/');
  std::string directory = ParentDirectory(target);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  long nameMax = pathconf(directory.c_str(), _PC_NAME_MAX);
  size_t room = size_t(nameMax > 0 ? nameMax : NAME_MAX) - std::string_view("..XXXXXX").size();
  temporary = (directory == "/" ? "" : directory) + "/." + base.substr(0, room) + ".XXXXXX";
  if (int error = MakeTemporary(temporary, fd)) return error;
  int error = 0;
  mode_t mode;
  if (old) {
    mode = old->st_mode & 07777;
    struct stat made;
    if (fstat(fd, &made) != 0) {
      error = errno;
    } else if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
               fchown(fd, old->st_uid, old->st_gid) != 0) {
      error = OwnerNotKept;
    }
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  // After the owner: a change of owner clears the set-id bits.
  if (error == 0 && fchmod(fd, mode) != 0) error = errno;
  if (error != 0) {
    close(fd);
    fd = -1;
    RemoveTemporary(temporary);
  }
  return error;
}

// Writes the file in place, keeping its inode and with it its owner, mode and
// every hard link. The record is small: it is written whole, flushed and read
// back; when any step after the first write fails (a file size limit, a full
// disk, a short read back) the old bytes are put back as they were.
int WriteInPlace(const std::string& path, const uint8_t* data, size_t size, bool follow) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return errno;
  struct stat info;
  int error = fstat(fd, &info) != 0 ? errno : !S_ISREG(info.st_mode) ? EINVAL : 0;
  std::vector<uint8_t> old, check;
  // Only a file of settings size is written over; a large file is refused
  // rather than risked.
  if (error == 0) error = ReadAll(fd, old, size_t(1) << 20);
  bool written = false;
  if (error == 0) {
    written = true;
    error = WriteAllAt(fd, data, size);
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (error == 0) error = ReadAll(fd, check, size + 1);
  if (error == 0 && (check.size() != size || std::memcmp(check.data(), data, size) != 0))
    error = EIO;
  if (error != 0 && written) {
    WriteAllAt(fd, old.data(), old.size());
    fsync(fd);
  }
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

// Where a temporary file cannot take over an existing file's identity, it is
// written in place instead.
bool RenameKeepsIdentity(const struct stat& info) { return info.st_nlink <= 1; }

// How a file at path is to be replaced, the checks every replacement makes
// (see files.h): exists and info tell what is there; target is path with its
// links followed (with follow false, only its directory's); inPlace is set
// where a rename would change the file's identity by its links. Returns 0 or
// the errno of the refusal.
int PlanReplacement(const std::string& path, bool follow, struct stat& info, bool& exists,
                    std::string& target, bool& inPlace) {
  inPlace = false;
  target = path;
  exists = (follow ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) == 0;
  if (!exists) return errno == ENOENT ? 0 : errno;
  if (S_ISLNK(info.st_mode)) return ELOOP;  // made a link since the caller looked
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  // A file nobody may write stays so, as DOS refused its read-only files.
  if ((info.st_mode & 0222) == 0) return EACCES;
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS | (follow ? 0 : AT_SYMLINK_NOFOLLOW)) != 0)
    return errno;
  // Through a symbolic link the file it names is replaced, not the link;
  // a name not to follow keeps its last part, so a link put there later is
  // itself replaced by the rename.
  std::string base = path.substr(path.rfind('/') + 1);
  char* real = realpath(follow ? path.c_str() : ParentDirectory(path).c_str(), nullptr);
  if (!real) return errno;
  target = follow ? std::string(real) : std::string(real) + (real[1] ? "/" : "") + base;
  std::free(real);
  inPlace = !RenameKeepsIdentity(info);
  return 0;
}

// Whether a failure to make a temporary file beside an existing writable
// file means it is to be written in place: a directory the user may not
// write, or an owner that cannot be given to a new file.
bool WriteInPlaceInstead(int error) { return error == EACCES || error == EPERM || error == OwnerNotKept; }

// The file the content of an in-place replacement waits in: beside the
// target where the directory takes one, else in the spool directory.
int StagingFile(const std::string& target, int& fd, std::string& temporary) {
  int error = TemporaryBeside(target, nullptr, fd, temporary);
  if (error == 0 && fchmod(fd, 0600) != 0) error = errno;
  if (error == 0) return 0;
  if (fd >= 0) {
    close(fd);
    fd = -1;
    RemoveTemporary(temporary);
  }
  temporary = SpoolDirectory() + "/kestrova-XXXXXX";
  return MakeTemporary(temporary, fd);
}

// The rename of a temporary file over target, taken off the list with it;
// with flush, the directory is flushed so the rename reaches the disk.
int RenameInPlace(const std::string& temporary, const std::string& target, bool flush) {
  {
    EndingSignalsHeld held;
    if (rename(temporary.c_str(), target.c_str()) != 0) return errno;
    ForgetTemporary(temporary);
  }
  if (flush) {
    int directoryFd = open(ParentDirectory(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
      fsync(directoryFd);
      close(directoryFd);
    }
  }
  return 0;
}

// Copies the content of from (a temporary file) over the file target, in
// place: its inode, owner, mode and links stay. Old bytes of no more than
// 1 MB are put back when the copy fails.
int CopyInPlace(int from, const std::string& target, bool flush) {
  int fd = open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  bool readable = fd >= 0;
  if (fd < 0) fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat info;
  int error = fstat(fd, &info) != 0 ? errno : !S_ISREG(info.st_mode) ? EINVAL : 0;
  std::vector<uint8_t> old;
  bool restorable = error == 0 && readable && ReadAll(fd, old, size_t(1) << 20) == 0;
  bool written = false;
  if (error == 0) {
    written = true;
    if (ftruncate(fd, 0) != 0) error = errno;
  }
  uint8_t buffer[65536];
  for (off_t at = 0; error == 0;) {
    ssize_t n = pread(from, buffer, sizeof buffer, at);
    if (n > 0) {
      error = WriteAll(fd, buffer, size_t(n));
      at += n;
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  if (error == 0 && flush && fsync(fd) != 0) error = errno;
  if (error != 0 && written && restorable) {
    WriteAllAt(fd, old.data(), old.size());
    fsync(fd);
  }
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

int WriteWhole(std::string path, const void* data, size_t size, const std::string* linkSeen) {
  EndingSignalsHeld held;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // A link is followed only where it was seen, pointing where it did then.
  bool follow = true;
  if (linkSeen) {
    std::string now = LinkTarget(path);
    if (!now.empty() && now != *linkSeen) return ELOOP;
    follow = !now.empty();
  }
  struct stat info;
  bool exists = false, inPlace = false;
  std::string target;
  if (int error = PlanReplacement(path, follow, info, exists, target, inPlace)) return error;
  // A record is small: in place, it is written from memory and read back.
  if (inPlace) return WriteInPlace(target, bytes, size, follow);
  int fd = -1;
  std::string temporary;
  int error = TemporaryBeside(target, exists ? &info : nullptr, fd, temporary);
  if (exists && WriteInPlaceInstead(error)) return WriteInPlace(target, bytes, size, follow);
  if (error != 0) return error;
  if (SaveStepHook) SaveStepHook();
  FileReplacement replacement{fd, temporary, target, false, true};
  error = WriteAll(fd, bytes, size);
  if (error != 0) {
    ReplacementAbandon(replacement);
    return error;
  }
  return ReplacementCommit(replacement);
}
}  // namespace

int ReplacementOpen(const std::string& path, FileReplacement& replacement, bool flush) {
  replacement = FileReplacement{};
  replacement.flush = flush;
  struct stat info;
  bool exists = false, inPlace = false;
  std::string target;
  int error = path.empty() ? ENOENT : PlanReplacement(path, true, info, exists, target, inPlace);
  if (error == 0 && !inPlace) {
    error = TemporaryBeside(target, exists ? &info : nullptr, replacement.fd, replacement.temporary);
    inPlace = exists && WriteInPlaceInstead(error);
    if (inPlace) error = 0;
  }
  if (error == 0 && inPlace) error = StagingFile(target, replacement.fd, replacement.temporary);
  if (error != 0) {
    replacement = FileReplacement{};
    return error;
  }
  replacement.target = target;
  replacement.inPlace = inPlace;
  return 0;
}

int ReplacementSeal(FileReplacement& replacement) {
  if (replacement.fd < 0) return 0;
  int error = replacement.flush && fsync(replacement.fd) != 0 && errno != EINVAL ? errno : 0;
  if (close(replacement.fd) != 0 && error == 0 && errno != EINTR) error = errno;
  replacement.fd = -1;
  return error;
}

int ReplacementCommit(FileReplacement& replacement) {
  // Without flush (a print file, which can be made again) nothing waits for
  // the disk: waiting for hundreds of megabytes to reach it would make
  // printing to a file several times slower than copying one.
  int error = 0;
  if (replacement.temporary.empty()) {
    error = EBADF;
  } else if (replacement.inPlace) {
    int from = replacement.fd;
    if (from < 0) from = open(replacement.temporary.c_str(), O_RDONLY | O_CLOEXEC);
    error = from < 0 ? errno : CopyInPlace(from, replacement.target, replacement.flush);
    if (from >= 0 && from != replacement.fd) close(from);
  } else {
    error = ReplacementSeal(replacement);
    if (error == 0) error = RenameInPlace(replacement.temporary, replacement.target, replacement.flush);
    if (error == 0) replacement.temporary.clear();  // its name is the target's now
  }
  ReplacementAbandon(replacement);
  NoteIoError(error, false);
  return error;
}

void ReplacementAbandon(FileReplacement& replacement) {
  if (replacement.fd >= 0) close(replacement.fd);
  replacement.fd = -1;
  RemoveTemporary(replacement.temporary);
  replacement.temporary.clear();
}

int WriteToDevice(const std::string& path, const void* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  int error = fd < 0 ? errno : WriteAll(fd, static_cast<const uint8_t*>(data), size);
  if (fd >= 0 && close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  NoteIoError(error, false);
  return error;
}

namespace {
// FNV-1a over the bytes: enough to tell one settings file from another.
uint64_t HashBytes(const std::vector<uint8_t>& data) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (uint8_t byte : data) hash = (hash ^ byte) * 0x100000001b3ULL;
  return hash;
}

}  // namespace

std::string LinkTarget(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return {};
  std::string target(PATH_MAX, '\0');
  ssize_t length = readlink(path.c_str(), target.data(), target.size());
  if (length <= 0) return {};
  target.resize(size_t(length));
  return target;
}

FileStamp FileStampOf(const std::string& path) {
  FileStamp stamp;
  int fd = -1;
  if (path.empty() || OpenForReading(path, false, fd) != 0) return stamp;
  struct stat info;
  std::vector<uint8_t> data;
  // A settings file is small; a large one is stamped by its size and times only.
  int error = fstat(fd, &info) != 0 ? errno : ReadAll(fd, data, size_t(1) << 20);
  close(fd);
  if (error != 0 && error != EFBIG) return stamp;
  stamp.identity = {uint64_t(info.st_dev), uint64_t(info.st_ino), true, true};
  stamp.size = uint64_t(info.st_size);
  stamp.modifiedSeconds = info.st_mtim.tv_sec;
  stamp.modifiedNanoseconds = info.st_mtim.tv_nsec;
  stamp.hash = HashBytes(data);
  stamp.linkTarget = LinkTarget(path);
  stamp.known = true;
  return stamp;
}

FileChange CheckFileStamp(const std::string& path, const FileStamp& stamp) {
  if (!stamp.known) return FileChange::Same;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? FileChange::Removed : FileChange::Same;
  if (LinkTarget(path) != stamp.linkTarget) return FileChange::Replaced;
  if (stat(path.c_str(), &info) != 0) return FileChange::Removed;  // a dangling link
  if (!S_ISREG(info.st_mode)) return FileChange::Replaced;
  if (uint64_t(info.st_dev) == stamp.identity.device && uint64_t(info.st_ino) == stamp.identity.inode &&
      uint64_t(info.st_size) == stamp.size && info.st_mtim.tv_sec == stamp.modifiedSeconds &&
      info.st_mtim.tv_nsec == stamp.modifiedNanoseconds)
    return FileChange::Same;
  FileStamp now = FileStampOf(path);
  if (!now.known) return FileChange::Same;  // unreadable: the save will say so
  return now.size == stamp.size && now.hash == stamp.hash ? FileChange::Same : FileChange::Changed;
}

int WriteFileWhole(const std::string& path, const void* data, size_t size,
                   const std::string* linkSeen) {
  int error = path.empty() ? ENOENT : WriteWhole(path, data, size, linkSeen);
  NoteIoError(error, false);
  return error;
}

int MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return 0;
  int error = errno;
  if (error != EEXIST) NoteIoError(error, false);
  return error;
}

int WriteToDescriptor(int fd, const void* data, size_t size) {
  return WriteAll(fd, static_cast<const uint8_t*>(data), size);
}

int CloseWrittenFile(int fd) {
  int error = fsync(fd) != 0 && errno != EINVAL ? errno : 0;
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

int ResolveOutputPath(const std::string& path, std::string& resolved, bool& special) {
  resolved = path;
  special = false;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  special = !S_ISREG(info.st_mode);
  if (S_ISDIR(info.st_mode)) return EISDIR;
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return errno;
  resolved = real;
  std::free(real);
  return 0;
}

int OpenSpecialForWriting(const std::string& path, int& fd) {
  // Non-blocking, so a FIFO that nobody reads fails at once (ENXIO) rather
  // than hold the open up for ever, as the printer destination's open does.
  fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    int error = errno;
    close(fd);
    fd = -1;
    return error;
  }
  return 0;
}

namespace {
// The next character of a UTF-8 name folded to lower case (ASCII, and the
// Latin-1 capitals U+00C0-U+00DE but U+00D7); a byte that begins no character
// stands for itself, above every character.
uint32_t NextFolded(std::string_view name, size_t& at) {
  uint8_t lead = uint8_t(name[at]);
  if (lead >= 0xC2 && lead <= 0xDF && at + 1 < name.size() && (uint8_t(name[at + 1]) & 0xC0) == 0x80) {
    uint32_t code = uint32_t(lead & 0x1F) << 6 | (uint8_t(name[at + 1]) & 0x3F);
    at += 2;
    return code >= 0xC0 && code <= 0xDE && code != 0xD7 ? code + 0x20 : code;
  }
  ++at;
  if (lead >= 'A' && lead <= 'Z') return lead - 'A' + 'a';
  return lead < 0x80 ? lead : 0x110000 + lead;
}
}  // namespace

bool NamesEqualAnyCase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size())
    if (NextFolded(a, i) != NextFolded(b, j)) return false;
  return i == a.size() && j == b.size();
}

std::string FindNameAnyCase(const std::string& directory, const std::string& name,
                            bool regularOnly) {
  std::string dir = directory.empty() ? "." : directory;
  auto fits = [&](const std::string& found) {
    struct stat info;
    if (stat((dir + "/" + found).c_str(), &info) != 0) return false;
    return !regularOnly || S_ISREG(info.st_mode);
  };
  if (fits(name)) return name;
  DIR* handle = opendir(dir.c_str());
  if (!handle) return {};
  std::vector<std::string> spellings;
  while (dirent* entry = readdir(handle))
    if (NamesEqualAnyCase(entry->d_name, name)) spellings.emplace_back(entry->d_name);
  closedir(handle);
  // The same answer whatever order the directory lists its entries in.
  std::sort(spellings.begin(), spellings.end());
  for (const std::string& found : spellings)
    if (found != name && fits(found)) return found;
  return {};
}

bool MaskMatches(std::string_view mask, std::string_view name) {
  // "*.csv;*.txt": any of the masks.
  if (size_t semicolon = mask.find(';'); semicolon != std::string_view::npos) {
    return MaskMatches(mask.substr(0, semicolon), name) || MaskMatches(mask.substr(semicolon + 1), name);
  }
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  size_t m = 0, n = 0;
  // Where the last "*" was and the name position it now stands up to.
  size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == '?' || lower(mask[m]) == lower(name[n]))) {
      ++m;
      ++n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool ResolveDirectory(const std::string& path, std::string& full) {
  char* resolved = realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (!resolved) return false;
  std::string result(resolved);
  std::free(resolved);
  struct stat info;
  if (stat(result.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  full = std::move(result);
  return true;
}

namespace {
struct DirCloser {
  void operator()(DIR* handle) const { closedir(handle); }
};

bool ByName(const DirEntry& a, const DirEntry& b) { return a.name < b.name; }
}  // namespace

int SearchDirectory(const std::string& directory, std::string_view mask, uint8_t attributes,
                    size_t limit, std::vector<DirEntry>& entries) {
  entries.clear();
  const std::string path = directory.empty() ? "." : directory;
  const bool wantDirectories = attributes & DosAttr::Directory;
  const bool wantHidden = attributes & DosAttr::Hidden;
  std::vector<DirEntry> files, directories;
  std::unique_ptr<DIR, DirCloser> handle(opendir(path.c_str()));
  if (!handle) {
    int error = errno;
    // No such directory: nothing to list, as DOS's "path not found".
    if (error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG) return 0;
    if (error != EACCES) return error;
  } else {
    int fd = dirfd(handle.get());
    errno = 0;
    while (dirent* entry = readdir(handle.get())) {
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      uint8_t hidden = name[0] == '.' ? DosAttr::Hidden : 0;
      if (hidden && !wantHidden) continue;
      bool isDirectory = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
        struct stat info;
        isDirectory = fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
      }
      if (isDirectory) {
        if (wantDirectories)
          directories.push_back({std::string(name), uint8_t(DosAttr::Directory | hidden)});
      } else if (MaskMatches(mask, name)) {
        files.push_back({std::string(name), hidden});
      }
      errno = 0;
    }
    if (errno != 0) return errno;
    // Only the files kept are asked whether they may be written.
    std::sort(files.begin(), files.end(), ByName);
    if (files.size() > limit) files.resize(limit);
    for (DirEntry& file : files)
      if (faccessat(fd, file.name.c_str(), W_OK, AT_EACCESS) != 0) file.attributes |= DosAttr::ReadOnly;
  }
  if (wantDirectories) {
    std::string full;
    if (!ResolveDirectory(path, full) || full != "/")
      directories.push_back({"..", uint8_t(DosAttr::Directory | DosAttr::Hidden)});
  }
  std::sort(directories.begin(), directories.end(), ByName);
  entries = std::move(files);
  for (DirEntry& entry : directories) {
    if (entries.size() >= limit) break;
    entries.push_back(std::move(entry));
  }
  return 0;
}

int DirectoryListError(const std::string& directory) {
  std::unique_ptr<DIR, DirCloser> handle(opendir(directory.empty() ? "." : directory.c_str()));
  return handle ? 0 : errno;
}

// ---- Recovery files ----
namespace {
struct EmergencySlot {
  // The name's two parts, built ahead: "NAME.save" and ".lbl"; a number goes
  // between them when the plain name is taken. The short stem is the one for
  // the state directory when NAME is too long to take ".save" and a number.
  char stem[1024] = {};
  char shortStem[256] = {};
  char extension[16] = {};
  char what[32] = {};  // the work, as the lost-work line names it
  const void* (*image)() = nullptr;
  bool (*differs)() = nullptr;
  size_t size = 0;
  volatile sig_atomic_t changed = 0;
  // The mode a recovery file is made with (the umask applies too), and the
  // group it must have to be no more open than the file it stands for
  // (-1: any group will do).
  mode_t mode = 0666;
  gid_t group = gid_t(-1);
};
EmergencySlot emergencySlots[EmergencySlotCount];

// The state directory and the directories above it that may have to be made,
// built ahead: the handler only calls mkdir on each in turn. The paths lie
// one after another in stateText, so a start touches one page for them.
constexpr int StateLevels = 3;
char stateText[StateLevels * PATH_MAX];
char noStatePath[1] = "";
char* stateDirectories[StateLevels] = {noStatePath, noStatePath, noStatePath};
constexpr const char* LostWorkMark = "kestrova-work-not-kept";

// Blocks the signals that run the emergency saves while a slot is rebuilt.
struct SlotUpdate {
  sigset_t saved;
  SlotUpdate() {
    sigset_t mask;
    sigemptyset(&mask);
    for (int sig : {SIGTERM, SIGHUP}) sigaddset(&mask, sig);
    sigprocmask(SIG_BLOCK, &mask, &saved);
  }
  ~SlotUpdate() { sigprocmask(SIG_SETMASK, &saved, nullptr); }
};

// Appends text to buffer at *at, keeping room for the terminating zero;
// false when it did not fit.
bool Append(char* buffer, size_t capacity, size_t& at, const char* text) {
  while (*text && at + 1 < capacity) buffer[at++] = *text++;
  buffer[at] = 0;
  return *text == 0;
}

// Creates a file that did not exist and writes size bytes to it; 0 when all
// of them were written, else the errno (EEXIST: the name is taken). Only
// calls that may run in a signal handler.
int WriteNewFile(const char* name, const uint8_t* data, size_t size, const EmergencySlot& slot) {
  int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, slot.mode);
  if (fd < 0) return errno;
  size_t done = 0;
  int error = 0;
  // In another group than the original's, the group may read nothing of it.
  struct stat made;
  if (slot.group != gid_t(-1) && (slot.mode & 0070) != 0 && fstat(fd, &made) == 0 &&
      made.st_gid != slot.group && fchown(fd, uid_t(-1), slot.group) != 0)
    error = fchmod(fd, slot.mode & 0707) == 0 ? 0 : errno;
  while (done < size && error == 0) {
    ssize_t n = write(fd, data + done, size - done);
    if (n > 0) done += size_t(n);
    else if (n == 0) error = EIO;
    else if (errno != EINTR) error = errno;
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  close(fd);
  if (error != 0) unlink(name);
  return error;
}

// Writes a slot's image as "<directory>/<stem><number><extension>", the
// first number (none, 1 ... 99) whose name is free; 0 or the errno.
int WriteRecoveryFile(const char* directory, const char* stem, const EmergencySlot& slot,
                      const uint8_t* data) {
  const char* extension = slot.extension;
  for (int number = 0; number < 100; ++number) {
    char name[PATH_MAX + 1100];
    char digits[3] = {};
    int length = 0;
    if (number >= 10) digits[length++] = char('0' + number / 10);
    if (number > 0) digits[length++] = char('0' + number % 10);
    size_t at = 0;
    name[0] = 0;
    bool fits = (!directory || (Append(name, sizeof name, at, directory) &&
                                Append(name, sizeof name, at, "/"))) &&
                Append(name, sizeof name, at, stem) && Append(name, sizeof name, at, digits) &&
                Append(name, sizeof name, at, extension);
    if (!fits) return ENAMETOOLONG;
    int error = WriteNewFile(name, data, slot.size, slot);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// Makes the state directory and those above it, as far as they are missing.
bool MakeStateDirectory() {
  if (stateDirectories[StateLevels - 1][0] == 0) return false;
  for (const char* directory : stateDirectories)
    if (directory[0] != 0 && mkdir(directory, 0700) != 0 && errno != EEXIST) return false;
  return true;
}

// Leaves a mark, an empty file, that the next start finds and reports.
void MarkWorkLost() {
  char name[PATH_MAX + 64];
  size_t at = 0;
  name[0] = 0;
  if (MakeStateDirectory() && Append(name, sizeof name, at, stateDirectories[StateLevels - 1]) &&
      Append(name, sizeof name, at, "/") && Append(name, sizeof name, at, LostWorkMark)) {
    int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd >= 0) {
      close(fd);
      return;
    }
  }
  int fd = open(LostWorkMark, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
  if (fd >= 0) close(fd);
}

// What the terminal is told once it is restored, when work could be kept
// nowhere: built by the signal handler, so only from its own buffers.
char lostWorkWords[2 * (PATH_MAX + 1100)];
size_t lostWorkLength = 0;

void NoteLostWork(const EmergencySlot& slot) {
  size_t at = lostWorkLength;
  bool fits = Append(lostWorkWords, sizeof lostWorkWords, at, "kestrova: the unsaved ") &&
              Append(lostWorkWords, sizeof lostWorkWords, at, slot.what[0] ? slot.what : "work") &&
              Append(lostWorkWords, sizeof lostWorkWords, at,
                     " is lost: no recovery copy could be written in the current directory");
  if (fits && stateDirectories[StateLevels - 1][0] != 0)
    fits = Append(lostWorkWords, sizeof lostWorkWords, at, " or in ") &&
           Append(lostWorkWords, sizeof lostWorkWords, at, stateDirectories[StateLevels - 1]);
  if (fits && Append(lostWorkWords, sizeof lostWorkWords, at, "\n")) lostWorkLength = at;
  else lostWorkWords[lostWorkLength] = 0;
}

// The state directory and the ones above it below the home directory (or
// the XDG_STATE_HOME the user set), each a path of its own.
void PrepareStateDirectories() {
  SlotUpdate update;
  for (char*& directory : stateDirectories) directory = noStatePath;
  std::string base;
  std::vector<std::string> levels;
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  // A relative XDG_STATE_HOME is not one to use.
  if (state && state[0] == '/') {
    levels = {std::string(state)};
  } else if (home && home[0] == '/') {
    std::string root(home);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root == "/") root.clear();
    levels = {root + "/.local", root + "/.local/state"};
  } else {
    return;
  }
  levels.push_back(levels.back() + "/kestrova");
  if (levels.back().size() >= PATH_MAX) return;
  int level = StateLevels - int(levels.size());
  size_t at = 0;
  for (const std::string& directory : levels) {
    char* path = stateText + at;
    Append(stateText, sizeof stateText, at, directory.c_str());
    ++at;  // past its terminating NUL
    stateDirectories[level++] = path;
  }
}
}  // namespace

std::string RecoveryStateDirectory() {
  if (stateDirectories[StateLevels - 1][0] == 0) PrepareStateDirectories();
  return stateDirectories[StateLevels - 1];
}

void ArmEmergencySave(int slot, const std::string& stem, const std::string& extension,
                      const void* (*image)(), size_t size, bool (*differs)(),
                      const std::string& standsFor, const std::string& what) {
  if (slot < 0 || slot >= EmergencySlotCount) return;
  PrepareStateDirectories();
  // A copy is no more open than its original: its mode, read and write bits only.
  mode_t mode = 0666;
  gid_t group = gid_t(-1);
  struct stat original;
  if (!standsFor.empty() && stat(standsFor.c_str(), &original) == 0 && S_ISREG(original.st_mode)) {
    mode = original.st_mode & 0666;
    group = original.st_gid;
  }
  // A name with ".save", two digits and the extension still fits NAME_MAX.
  std::string shortStem = stem;
  size_t room = NAME_MAX - 2 - extension.size();
  if (shortStem.size() > room) {
    size_t cut = room - std::string_view(".save").size();
    // Not within a UTF-8 character.
    while (cut > 0 && (uint8_t(stem[cut]) & 0xC0) == 0x80) --cut;
    shortStem = stem.substr(0, cut) + ".save";
  }
  SlotUpdate update;
  EmergencySlot& target = emergencySlots[slot];
  target.stem[0] = target.shortStem[0] = target.extension[0] = target.what[0] = 0;
  size_t at = 0;
  Append(target.stem, sizeof target.stem, at, stem.c_str());
  at = 0;
  Append(target.shortStem, sizeof target.shortStem, at, shortStem.c_str());
  at = 0;
  Append(target.extension, sizeof target.extension, at, extension.c_str());
  at = 0;
  Append(target.what, sizeof target.what, at, what.c_str());
  target.image = image;
  target.differs = differs;
  target.size = size;
  target.mode = mode;
  target.group = group;
}

void SetEmergencyChanged(int slot, bool changed) {
  if (slot >= 0 && slot < EmergencySlotCount) emergencySlots[slot].changed = changed ? 1 : 0;
}

void RunEmergencySaves() {
  int saved = errno;
  for (EmergencySlot& slot : emergencySlots) {
    if (!slot.image || slot.stem[0] == 0) continue;
    bool changed = slot.changed || !slot.differs || slot.differs();
    if (!changed) continue;
    const uint8_t* record = static_cast<const uint8_t*>(slot.image());
    // Beside the work, else in the state directory; never lost unsaid.
    int error = WriteRecoveryFile(nullptr, slot.stem, slot, record);
    if (error != 0 && MakeStateDirectory())
      error = WriteRecoveryFile(stateDirectories[StateLevels - 1], slot.shortStem, slot, record);
    if (error != 0) {
      MarkWorkLost();
      NoteLostWork(slot);
    }
  }
  errno = saved;
}

void SayLostWork() {
  if (lostWorkLength == 0) return;
  size_t done = 0;
  while (done < lostWorkLength) {
    ssize_t n = write(STDERR_FILENO, lostWorkWords + done, lostWorkLength - done);
    if (n > 0) done += size_t(n);
    else if (n < 0 && errno == EINTR) continue;
    else break;
  }
  lostWorkLength = 0;
}

bool RecoveryFileName(std::string_view name) {
  if (name.size() < 9) return false;
  std::string_view ending = name.substr(name.size() - 4);
  std::string_view stem = name.substr(0, name.size() - 4);
  if (ending != ".lbl" && ending != ".prn") return false;
  while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.remove_suffix(1);
  return stem.size() > 5 && stem.substr(stem.size() - 5) == ".save";
}

std::vector<std::string> TakeRecoveryNotices(const std::string& directory) {
  std::vector<std::string> names;
  std::string dir = directory.empty() ? "." : directory;
  std::unique_ptr<DIR, int (*)(DIR*)> handle(opendir(dir.c_str()), closedir);
  if (!handle) return names;
  int fd = dirfd(handle.get());
  while (dirent* entry = readdir(handle.get())) {
    if (!RecoveryFileName(entry->d_name)) continue;
    struct stat info;
    if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
      continue;
    // A recovery file not yet announced has the change time it was written
    // with. Announcing it moves its modification time back a little (a
    // nanosecond, or a second where times have no finer part), which leaves
    // the change time after it for good.
    if (info.st_ctim.tv_sec != info.st_mtim.tv_sec || info.st_ctim.tv_nsec != info.st_mtim.tv_nsec)
      continue;
    timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    if (times[1].tv_nsec > 0) --times[1].tv_nsec;
    else --times[1].tv_sec;
    if (utimensat(fd, entry->d_name, times, AT_SYMLINK_NOFOLLOW) != 0) continue;
    names.emplace_back(entry->d_name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool TakeLostWorkNotice() {
  bool lost = false;
  for (const std::string& directory : {RecoveryStateDirectory(), std::string(".")}) {
    if (directory.empty()) continue;
    std::string mark = directory + "/" + LostWorkMark;
    struct stat info;
    if (lstat(mark.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      lost = true;
      unlink(mark.c_str());
    }
  }
  return lost;
}
