// The printer destination (see printer.h). One destination record for the run.
// Descriptors the layer opens itself are non-blocking, so a write waits in
// poll() and a printer that takes nothing is given up on after the time-out; an
// inherited descriptor is shared with other processes and keeps its mode, so
// unless it is a regular file it is written in pieces no larger than the pipe
// atomicity size after poll() has said it can take them.
#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/platform.h"

extern char** environ;

unsigned PrinterTimeoutMs = 10000;
std::string PrinterDeviceDir = "/dev";
bool PrinterJobKeepsOutput = false;
PrinterClockSources PrinterClock = {MonotonicMs, ContinuesSeen, SleepFor};

namespace {

// No wait asks for more than this: a stop in the middle of one leaves out
// little of the silence before it.
constexpr int WaitSliceMs = 200;

// The job of the run in progress, for PrinterKillJob from a signal handler.
volatile pid_t runningJob = -1;

// The standard error of the job in progress goes to an unnamed in-memory file,
// which needs no reading while the job runs (a pipe would, or a chatty command
// would stall); its tail is read when the job has ended or is left running.
constexpr size_t JobErrorsKept = 4096;
int jobErrorsFd = -1;
int lastJobStatus = -1;
std::string lastJobErrors;

void CollectJobErrors() {
  if (jobErrorsFd < 0) return;
  struct stat info;
  if (fstat(jobErrorsFd, &info) == 0 && info.st_size > 0) {
    off_t from = info.st_size > off_t(JobErrorsKept) ? info.st_size - off_t(JobErrorsKept) : 0;
    lastJobErrors.resize(size_t(info.st_size - from));
    ssize_t got = pread(jobErrorsFd, lastJobErrors.data(), lastJobErrors.size(), from);
    lastJobErrors.resize(got > 0 ? size_t(got) : 0);
  }
  close(jobErrorsFd);
  jobErrorsFd = -1;
}

enum class TargetKind { Path, Command, Descriptor };

struct PrinterDestination {
  bool chosen = false;
  TargetKind kind = TargetKind::Path;
  std::string target;  // path, command, or the descriptor's name
  PrinterPathMode mode = PrinterPathMode::Device;
  int fd = -1;
  bool ownsFd = false;
  bool piecemeal = false;  // an inherited pipe or terminal: written in pieces
  int openError = 0;   // why fd is -1 for a path destination
  bool broken = false;  // a step failed: open it again at the next run
  pid_t job = -1;       // the running job command
  std::vector<std::string> program;  // a command run as these words, no shell
};
PrinterDestination dest;

bool IsDevice(int fd) {
  struct stat info;
  return fd >= 0 && fstat(fd, &info) == 0 && S_ISCHR(info.st_mode);
}

int Fail(int error) {
  if (error == ENOSPC && !IsDevice(dest.fd)) error = PrinterDiskFull;
  dest.broken = true;
  NoteIoError(error, true);
  return error;
}

// A path that is no device: a file, opened for each run.
bool IsFileDestination() { return dest.kind == TargetKind::Path && dest.mode != PrinterPathMode::Device; }

// With whole runs, a file destination's run goes to a replacement of the
// file (see files.h), put in its place when the run ends whole.
bool wholeRuns = false;
FileReplacement replacement;
bool replacementSent = false;  // a byte of the run went into it

// Closes the destination's descriptor; a replacement not put in place is removed.
void CloseDescriptor() {
  if (dest.fd >= 0 && dest.fd == replacement.fd) {
    ReplacementAbandon(replacement);
  } else if (dest.ownsFd && dest.fd >= 0) {
    close(dest.fd);
  }
  dest.fd = -1;
  dest.ownsFd = false;
}

void OpenPath() {
  if (wholeRuns && IsFileDestination()) {
    int error = ReplacementOpen(dest.target, replacement);
    replacementSent = false;
    dest.fd = replacement.fd;
    dest.ownsFd = dest.fd >= 0;
    dest.openError = error;
    dest.broken = error != 0;
    // What is no regular file (a device, a FIFO) is written into as it is.
    if (error != EINVAL) return;
  }
  int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  // A whole run into a FIFO or device still replaces what the last run wrote.
  if (dest.mode == PrinterPathMode::Append && wholeRuns) flags |= O_TRUNC | O_CREAT;
  if (dest.mode == PrinterPathMode::Append && !wholeRuns) flags |= O_APPEND | O_CREAT;
  if (dest.mode == PrinterPathMode::Replace) flags |= O_TRUNC | O_CREAT;
  dest.fd = open(dest.target.c_str(), flags, 0666);
  dest.ownsFd = dest.fd >= 0;
  dest.openError = dest.fd >= 0 ? 0 : errno;
  dest.broken = dest.fd < 0;
  // Replace once: a reopening later in the same program appends to what it wrote.
  if (dest.fd >= 0 && dest.mode == PrinterPathMode::Replace) dest.mode = PrinterPathMode::Append;
}

// Jobs that had all their bytes but were still running when the run was
// reported; their status is collected later, never waited for.
std::vector<pid_t> detachedJobs;

void ReapDetachedJobs() {
  std::erase_if(detachedJobs, [](pid_t pid) {
    int status;
    pid_t done = waitpid(pid, &status, WNOHANG);
    return done == pid || (done < 0 && errno == ECHILD);
  });
}

int StartJob() {
  ReapDetachedJobs();
  if (dest.target.find_first_not_of(" \t") == std::string::npos) return PrinterNoCommand;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return errno;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  lastJobStatus = -1;
  lastJobErrors.clear();
  if (jobErrorsFd >= 0) close(jobErrorsFd);
  jobErrorsFd = -1;
  if (!PrinterJobKeepsOutput) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    jobErrorsFd = memfd_create("kestrova-job-errors", MFD_CLOEXEC);
    if (jobErrorsFd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, jobErrorsFd, STDERR_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
  }
  // The program ignores SIGPIPE; the command gets the usual signal behaviour.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  // A process group of its own, so that a job given up on can be killed whole.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  char shell[] = "/bin/sh", option[] = "-c";
  std::vector<char*> argv = {shell, option, dest.target.data(), nullptr};
  if (!dest.program.empty()) {
    argv.clear();
    for (std::string& word : dest.program) argv.push_back(word.data());
    argv.push_back(nullptr);
  }
  pid_t pid = -1;
  // A signal that ends the program between the start of the job and the
  // note of it for PrinterKillJob would leave the job running: held until then.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  int error = dest.program.empty() ? posix_spawn(&pid, shell, &actions, &attributes, argv.data(), environ)
                                   : posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  if (error == 0) runningJob = pid;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(ends[0]);
  if (error != 0) {
    close(ends[1]);
    return error;
  }
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  dest.fd = ends[1];
  dest.ownsFd = true;
  dest.broken = false;
  dest.job = pid;
  return 0;
}

// Kills the job's shell and every command it started: the job runs in a
// process group of its own, so one signal reaches them all.
void KillJob(pid_t pid) { kill(-pid, SIGKILL); }

int JobStatus(int status) {
  lastJobStatus = WIFEXITED(status) ? WEXITSTATUS(status)
                  : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : PrinterCommandFailed;
}

// Bytes of the job still in the pipe, not yet read by the command.
int Unread(int fd) {
  int unread = 0;
  return ioctl(fd, FIONREAD, &unread) == 0 ? unread : 0;
}

// A read end of the job's pipe, from its write end, for Unread once the write
// end is closed: -1 where /proc cannot give one. Opened only then, as a
// reader of the program's own would keep the pipe from breaking while a
// command that went away is still being written to.
int WatchPipe(int writeEnd) {
  std::string path = "/proc/self/fd/" + std::to_string(writeEnd);
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Ends the job's input at once and collects its exit status. A job whose
// writes failed is given up on and killed with everything it started. One
// that ends within the time-out has failed when its status says so or when
// it left part of the job unread in the pipe (EPIPE: the output closed
// early). One still running then, however slow it was to start reading, is
// left to finish in its own process group and the run counts as sent.
int FinishJob() {
  pid_t pid = dest.job;
  dest.job = -1;
  int watch = pid >= 0 && dest.fd >= 0 && !dest.broken ? WatchPipe(dest.fd) : -1;
  if (dest.fd >= 0) close(dest.fd);
  dest.fd = -1;
  dest.ownsFd = false;
  struct JobEnd {
    pid_t pid;
    int watch;
    ~JobEnd() {
      if (watch >= 0) close(watch);
      if (pid < 0) return;
      runningJob = -1;
      CollectJobErrors();
    }
  } jobEnd{pid, watch};
  if (pid < 0) return 0;
  int status = 0;
  if (dest.broken) {
    KillJob(pid);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return JobStatus(status);
  }
  PrinterSilence clock;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      int ended = JobStatus(status);
      if (watch >= 0 && Unread(watch) > 0) return ended ? PrinterCommandFailed : EPIPE;
      return ended;
    }
    if (done < 0 && errno != EINTR) return ECHILD;
    if (clock.Expired()) {
      detachedJobs.push_back(pid);
      return 0;
    }
    clock.Pause(5);
  }
}

// Waits until fd can take bytes. Returns 0, ETIMEDOUT when the destination has
// been silent for the time-out, or the poll error.
int WaitWritable(int fd, PrinterSilence& clock) {
  for (;;) {
    if (clock.Expired()) return ETIMEDOUT;
    pollfd entry{fd, POLLOUT, 0};
    int asked = clock.SliceMs();
    int ready = poll(&entry, 1, asked);
    clock.Count(asked);
    if (ready > 0) return 0;  // writable, or an error the write will report
    if (ready < 0 && errno != EINTR) return errno;
  }
}

int WriteAll(int fd, const uint8_t* data, size_t size, bool shared) {
  PrinterSilence clock;
  bool stalled = false;
  while (size > 0) {
    if (shared) {
      if (int error = WaitWritable(fd, clock)) return error;
    }
    size_t piece = shared && size > PIPE_BUF ? PIPE_BUF : size;
    ssize_t n = write(fd, data, piece);
    if (n > 0) {
      data += n;
      size -= size_t(n);
      clock.Restart();  // progress
      stalled = false;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The parallel-port driver cannot be polled and reports "writable" at
      // once; pause between refused writes rather than spin on it.
      if (stalled) clock.Pause(10);
      stalled = true;
      if (int error = WaitWritable(fd, clock)) return error;
    } else if (n == 0) {
      // A device that takes nothing without saying why: retry until the time-out.
      if (clock.Expired()) return ETIMEDOUT;
      clock.Pause(10);
    } else {
      return errno;
    }
  }
  return 0;
}

}  // namespace

void PrinterSilence::Restart() {
  silentMs = 0;
  markMs = PrinterClock.nowMs();
  continuesAtMark = PrinterClock.continues();
}

int PrinterSilence::SliceMs() const { return int(std::clamp<int64_t>(LeftMs(), 0, WaitSliceMs)); }

void PrinterSilence::Count(int askedMs) {
  int64_t now = PrinterClock.nowMs();
  unsigned continues = PrinterClock.continues();
  int64_t gap = now - markMs;
  bool stopped = continues != continuesAtMark || gap > askedMs + PrinterStopGapMs;
  if (!stopped && gap > 0) silentMs += gap;
  markMs = now;
  continuesAtMark = continues;
}

void PrinterSilence::Pause(int ms) {
  PrinterClock.sleepMs(unsigned(ms));
  Count(ms);
}

void PrinterAbandonRun() { dest.broken = true; }

void PrinterWholeRuns(bool whole) { wholeRuns = whole; }

void PrinterKillJob() {
  pid_t job = runningJob;
  if (job > 0) kill(-job, SIGKILL);
}

namespace {
// The names of a path made absolute and normal by its text alone: "." and
// empty names dropped, ".." taking the name before it away (none above "/").
// Done by hand: the library's path type would bring its locale machinery
// into every start of the programs.
std::vector<std::string> NormalNames(const std::string& path) {
  std::string whole = path;
  if (whole.empty() || whole[0] != '/') {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) return {};
    whole = std::string(here) + "/" + whole;
  }
  std::vector<std::string> names;
  size_t at = 0;
  while (at <= whole.size()) {
    size_t end = whole.find('/', at);
    if (end == std::string::npos) end = whole.size();
    std::string name = whole.substr(at, end - at);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    at = end + 1;
  }
  return names;
}
}  // namespace

bool PrinterIsDevicePath(const std::string& path) {
  // Inside the directory, not the directory itself.
  std::vector<std::string> devices = NormalNames(PrinterDeviceDir), where = NormalNames(path);
  return where.size() > devices.size() && std::equal(devices.begin(), devices.end(), where.begin());
}

void PrinterChooseDestination() {
  PrinterClose();
  const char* setting = getenv("KESTROVA_PRINTER");
  if (setting && *setting == '|') {
    PrinterUseCommand(setting + 1);
  } else if (setting && *setting) {
    PrinterUsePath(setting, PrinterIsDevicePath(setting) ? PrinterPathMode::Device
                                                          : PrinterPathMode::Append);
  } else {
    struct stat info;
    PrinterUsePath(stat("/dev/usb/lp0", &info) == 0 ? "/dev/usb/lp0" : "/dev/lp0",
                   PrinterPathMode::Device);
  }
}

namespace {
// Closes the destination in use and starts a new one of the kind given.
void UseDestination(TargetKind kind, const std::string& target) {
  // A stop while the printer is waited for is none of its silence.
  WatchContinues();
  PrinterClose();
  dest = PrinterDestination{};
  dest.chosen = true;
  dest.kind = kind;
  dest.target = target;
}
}  // namespace

void PrinterUsePath(const std::string& path, PrinterPathMode mode) {
  UseDestination(TargetKind::Path, path);
  dest.mode = mode;
  dest.broken = true;  // not opened yet
}

void PrinterUseCommand(const std::string& command) { UseDestination(TargetKind::Command, command); }

void PrinterUseProgram(const std::vector<std::string>& argv) {
  std::string words;
  for (const std::string& word : argv) words += (words.empty() ? "" : " ") + word;
  UseDestination(TargetKind::Command, words);
  dest.program = argv;
}

void PrinterUseDescriptor(int fd, const std::string& name) {
  UseDestination(TargetKind::Descriptor, name);
  dest.fd = fd;
  // A write to a regular file cannot stall, so it needs no pieces.
  struct stat info;
  dest.piecemeal = fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
}

std::string PrinterDestinationName() {
  if (!dest.chosen) PrinterChooseDestination();
  return dest.kind == TargetKind::Command && dest.program.empty() ? "|" + dest.target : dest.target;
}

std::string PrinterPath() {
  if (!dest.chosen) PrinterChooseDestination();
  return dest.kind == TargetKind::Path ? dest.target : std::string();
}

PrinterKind PrinterDestinationKind() {
  if (!dest.chosen) PrinterChooseDestination();
  switch (dest.kind) {
    case TargetKind::Command: return PrinterKind::Command;
    case TargetKind::Descriptor: return PrinterKind::Descriptor;
    case TargetKind::Path: break;
  }
  return dest.mode == PrinterPathMode::Device ? PrinterKind::Device : PrinterKind::File;
}

int PrinterJobStatus() { return lastJobStatus; }

std::string PrinterJobErrorLine() {
  std::string_view text = lastJobErrors;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  size_t end = text.find_last_of("\r\n");
  if (end != std::string_view::npos) text.remove_prefix(end + 1);
  return std::string(text);
}

void PrinterOpen() {
  if (!dest.chosen) PrinterChooseDestination();
  if (dest.kind == TargetKind::Path && dest.fd < 0) OpenPath();
}

void PrinterStartRun() {
  if (!dest.chosen) PrinterChooseDestination();
  if (dest.kind != TargetKind::Path) return;
  // A file is opened afresh for every run, so one moved or removed since (log
  // rotation, a spooler that took it) is not printed into unseen.
  if (!dest.broken && !IsFileDestination()) return;
  CloseDescriptor();
  OpenPath();
}

int PrinterSend(const uint8_t* data, size_t size) {
  if (!dest.chosen) PrinterChooseDestination();
  if (dest.kind == TargetKind::Command && dest.job < 0) {
    if (int error = StartJob()) return Fail(error);
  }
  if (dest.fd < 0) return Fail(dest.openError ? dest.openError : EBADF);
  if (size == 0) return 0;
  if (dest.fd == replacement.fd) replacementSent = true;
  if (int error = WriteAll(dest.fd, data, size, dest.piecemeal)) return Fail(error);
  return 0;
}

int PrinterEndRun() {
  if (IsFileDestination() && dest.fd >= 0 && dest.fd == replacement.fd) {
    // A whole run takes the file's place; any other, and one that sent
    // nothing, is removed.
    dest.fd = -1;
    dest.ownsFd = false;
    bool wasBroken = dest.broken;
    dest.broken = true;  // opened again by the next run
    int error = 0;
    if (wasBroken || !replacementSent) {
      ReplacementAbandon(replacement);
    } else {
      error = ReplacementCommit(replacement);
    }
    return error != 0 ? Fail(error) : 0;
  }
  if (IsFileDestination() && dest.fd >= 0) {
    // Closed at the end of each run; a file system may report a lost write
    // only here.
    int fd = dest.fd;
    dest.fd = -1;
    dest.ownsFd = false;
    bool wasBroken = dest.broken;
    dest.broken = true;  // opened again by the next run
    if (close(fd) != 0 && errno != EINTR && !wasBroken) return Fail(errno);
    return 0;
  }
  if (dest.kind != TargetKind::Command || dest.job < 0) return 0;
  if (int error = FinishJob()) return Fail(error);
  return 0;
}

void PrinterClose() {
  if (dest.kind == TargetKind::Command) {
    FinishJob();
    ReapDetachedJobs();
  } else {
    CloseDescriptor();
  }
  dest.fd = -1;
  dest.ownsFd = false;
  dest.broken = dest.kind == TargetKind::Path;
}
