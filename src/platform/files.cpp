// File services: POSIX calls behind the DOS-like pending-error convention
// described in files.h. Paths use "/" and are passed to the system unchanged.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

DeviceErrorProc DeviceErrorHook = nullptr;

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

int CreateSpoolFile(int& fd) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = tmp && *tmp ? tmp : "/tmp";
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
  data.resize(size);
  size_t got = 0;
  while (error == 0 && got < size) {
    ssize_t n = read(fd, data.data() + got, size - got);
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

int WriteWhole(std::string path, const void* data, size_t size) {
  struct stat info;
  bool exists = stat(path.c_str(), &info) == 0;
  if (exists) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return EINVAL;
    // A file nobody may write stays so, as DOS refused its read-only files.
    if ((info.st_mode & 0222) == 0) return EACCES;
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    // Through a symbolic link the file it names is replaced, not the link.
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return errno;
    path = real;
    std::free(real);
  } else if (errno != ENOENT) {
    return errno;
  }
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = (directory == "/" ? "" : directory) + "/." + base + ".XXXXXX";
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  mode_t mode;
  if (exists) {
    mode = info.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  int error = fchmod(fd, mode) != 0 ? errno : 0;
  if (error == 0) error = WriteAll(fd, static_cast<const uint8_t*>(data), size);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return error;
  }
  // The rename itself reaches the disk with the directory.
  int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd >= 0) {
    fsync(directoryFd);
    close(directoryFd);
  }
  return 0;
}
}  // namespace

int WriteFileWhole(const std::string& path, const void* data, size_t size) {
  int error = path.empty() ? ENOENT : WriteWhole(path, data, size);
  NoteIoError(error, false);
  return error;
}

std::string FindNameAnyCase(const std::string& directory, const std::string& name) {
  std::string dir = directory.empty() ? "." : directory;
  struct stat info;
  if (stat((dir + "/" + name).c_str(), &info) == 0) return name;
  DIR* handle = opendir(dir.c_str());
  if (!handle) return {};
  std::string found;
  while (dirent* entry = readdir(handle)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  closedir(handle);
  return found;
}

bool MaskMatches(std::string_view mask, std::string_view name) {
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
