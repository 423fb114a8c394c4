// Other programs run for an answer (see programs.h).
#include "platform/programs.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/files.h"
#include "platform/platform.h"

extern char** environ;

// A name with a slash is only checked for execute permission. A bare name is looked up on PATH, or
// on "/usr/bin:/bin" when PATH is unset, and must be an executable regular file there. An empty
// entry means the current directory, and the `<=` bound lets a trailing colon count as one:
// "/bin:" tries "/bin/name", then "./name".
bool ProgramFound(const std::string& name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= directories.size();) {
    size_t end = directories.find(':', at);
    if (end == std::string::npos) end = directories.size();
    std::string directory = directories.substr(at, end - at);
    std::string file = (directory.empty() ? "." : directory) + "/" + name;
    struct stat info;
    if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(file.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// Runs argv[0] from PATH with no shell, stdin from /dev/null and stdout and stderr mixed in one
// pipe. It collects that output until end of file or timeoutMs, then reaps the child. status
// follows the same encoding as PrinterJobStatus.
int RunProgram(const std::vector<std::string>& argv, unsigned timeoutMs, std::string& output,
               int& status) {
  constexpr size_t OutputMax = 1 << 20;
  output.clear();
  status = -1;
  if (argv.empty()) return EINVAL;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return errno;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  // The program ignores SIGPIPE; the one run gets the usual signal behaviour,
  // in a process group of its own so that one given up on goes whole.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  std::vector<std::string> words = argv;
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  pid_t pid = -1;
  int error = posix_spawnp(&pid, pointers[0], &actions, &attributes, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent's copy of the write end must close, or the read below would never see end of file
  // and every run would last until the deadline.
  close(ends[1]);
  if (error != 0) {
    close(ends[0]);
    return error;
  }
  int64_t deadline = MonotonicMs() + timeoutMs;
  bool late = false;
  char buffer[4096];
  for (;;) {
    int64_t left = deadline - MonotonicMs();
    if (left <= 0) {
      late = true;
      break;
    }
    pollfd watch = {ends[0], POLLIN, 0};
    int ready = poll(&watch, 1, int(std::min<int64_t>(left, 200)));
    // A poll error other than EINTR stops reading; the child is still waited for below.
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    ssize_t got = read(ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // Reading goes on past the cap and drops the bytes, so a chatty program is not stalled on a
    // full pipe.
    if (output.size() < OutputMax) output.append(buffer, size_t(got));
  }
  close(ends[0]);
  // The child leads its own process group, so this kills whatever it started too.
  if (late) kill(-pid, SIGKILL);
  int raw = 0;
  // End of file can come before exit, so this wait blocks until the child has ended.
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  // For example, a child killed by SIGKILL (9) gives 137.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
  return late ? ETIMEDOUT : 0;
}

// libcups is loaded at run time, once per process. Without it or its two symbols, the result is
// ENOENT, as for a queue with no PPD.
int PrintQueuePpd(const std::string& queue, size_t maxBytes, std::string& text) {
  text.clear();
  // cupsGetPPD3 and cupsSetServer of libcups; http_status_t is an int.
  using GetPpd = int (*)(void* http, const char* name, time_t* modified, char* buffer, size_t size);
  using SetServer = void (*)(const char* server);
  static void* cups = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!cups) return ENOENT;
  auto getPpd = reinterpret_cast<GetPpd>(dlsym(cups, "cupsGetPPD3"));
  auto setServer = reinterpret_cast<SetServer>(dlsym(cups, "cupsSetServer"));
  if (!getPpd || !setServer) return ENOENT;
  std::string name = queue;
  // "q@host" asks the server host for queue q; without '@' the library's default server is used.
  size_t at = queue.find('@');
  if (at != std::string::npos) {
    name = queue.substr(0, at);
    setServer(queue.substr(at + 1).c_str());
  }
  // An empty buffer asks for a new temporary file of the PPD (or a link to
  // it), whose name the library gives back: the caller's to remove.
  char file[4096] = "";
  time_t modified = 0;
  constexpr int HttpOk = 200;
  int status = getPpd(nullptr, name.c_str(), &modified, file, sizeof file);
  // Any temporary file left by a failed call is removed here.
  if (status != HttpOk || file[0] == '\0') {
    if (file[0] != '\0') unlink(file);
    return ENOENT;
  }
  std::vector<uint8_t> data;
  int error = ReadFilePrefix(file, maxBytes, data);
  TakePendingIoError();
  // The temporary file is removed whether or not the read succeeded.
  unlink(file);
  if (error != 0) return error;
  text.assign(data.begin(), data.end());
  return 0;
}
