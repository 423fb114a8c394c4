// File services: POSIX calls behind the DOS-like pending-error convention
// described in files.h. Paths use "/" and are passed to the system unchanged.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

int ReadFilePrefix(const std::string& path, size_t size, std::vector<uint8_t>& data) {
  data.clear();
  // Non-blocking only for the open: a FIFO without a writer must not hang the
  // load (it reads as empty); reads then wait for a writer that is there.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    int error = errno;
    NoteIoError(error, false);
    return error;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  int error = 0;
  struct stat info;
  // A directory or a device is not a settings file (reading a terminal would
  // wait for the user); a pipe is, so scripts can hand one over.
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
    error = EINVAL;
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
