// File services for the layers above: reading a file into a buffer, finding a
// name in any case spelling, and the file layer's pending error.
//
// Like the DOS file layer it stands for, every step records its outcome as a
// pending error code (an errno value, 0 after success) that stays until it is
// taken; CombinedIoResult (platform/ioresult.h) takes it and turns it into the
// DOS-style code. Errors that DOS raised as critical device errors (a
// write-protected medium, a read or write fault) are also handed to
// DeviceErrorHook, which the device-error capture installs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The device-error handler: called with the errno of a failed step on a device
// (the printer destination) or of a failed disk step DOS would have raised as
// critical. Null: nobody captures device errors.
using DeviceErrorProc = void (*)(int error, bool printer);
extern DeviceErrorProc DeviceErrorHook;

// Records a failed step's errno as pending and, for device errors, calls the hook.
void NoteIoError(int error, bool printer);
// Returns the pending errno and clears it.
int TakePendingIoError();

// Reads at most `size` bytes from the start of the file, opened read-only, into
// data. Returns 0 or the errno of the failed step (also recorded as pending).
// Fewer bytes than `size` is not an error here. The open never waits: only a
// regular file is read, or also a pipe when acceptPipe is set (a batch tool
// reading its standard input); a device or a directory is refused.
int ReadFilePrefix(const std::string& path, size_t size, std::vector<uint8_t>& data,
                   bool acceptPipe = false);

// Opens an existing regular file for reading without ever waiting: the open is
// non-blocking, so a FIFO without a writer cannot hold it up, and anything but
// a regular file (a device, a FIFO, a directory) is refused before a byte is
// read, so an input that never ends is never started on. Returns 0 and the
// descriptor, blocking again, or the errno (EISDIR for a directory, EINVAL for
// a device or FIFO; also recorded as pending).
int OpenRegularFile(const std::string& path, int& fd);

// Opens a list to be read as it comes: a file, a FIFO (waiting for its writer)
// or a device such as a scanner's serial port; a directory is refused
// (EISDIR). Returns 0 and the descriptor, or the errno (also recorded as pending).
int OpenStreamToFollow(const std::string& path, int& fd);

// A temporary file for reading back what was written to it, with no name:
// it goes with its last descriptor. In SpoolDirectory(). Returns 0 and the
// descriptor, or the errno (also recorded as pending).
int CreateSpoolFile(int& fd);
// Where temporary files go: TMPDIR, else /tmp.
std::string SpoolDirectory();

// Writes size bytes to what path names when that is no regular file (a
// device such as /dev/full, a FIFO), as a shell's redirection would: opened
// for writing, never created. Returns 0 or the errno (also recorded as pending).
int WriteToDevice(const std::string& path, const void* data, size_t size);

// A file as the system knows it, by device and inode: two names (hard links,
// symbolic links) or a name and an open descriptor stand for the same file
// when their identities are equal. known is false when nothing could be
// looked at (no such file).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool known = false;
  bool regular = false;  // a regular file (not a terminal, pipe or device)
};
// The file a path names, symbolic links followed.
FileIdentity FileIdentityOfPath(const std::string& path);
FileIdentity FileIdentityOfDescriptor(int fd);
// Both known and the same file: writing to one would write over the other.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// What a file was when it was loaded or saved, to tell before writing over it
// whether someone else has since: its identity, size, modification time and a
// hash of its bytes, and the target when the path was a symbolic link.
struct FileStamp {
  FileIdentity identity;
  uint64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  uint64_t hash = 0;
  std::string linkTarget;  // empty unless the path is a symbolic link
  bool known = false;      // a regular file was there and read
};
FileStamp FileStampOf(const std::string& path);
// Where the symbolic link path points; empty when path is no link.
std::string LinkTarget(const std::string& path);
// How the file at path stands to its stamp: Same (also when only its times
// or inode changed, the bytes being the same), Changed (other bytes), Removed
// (nothing there), Replaced (no regular file any more, or a symbolic link that
// now points elsewhere). An unknown stamp is always Same.
enum class FileChange { Same, Changed, Removed, Replaced };
FileChange CheckFileStamp(const std::string& path, const FileStamp& stamp);

// Writes size bytes as the whole new content of the file at path, or changes
// nothing: the bytes go to a temporary file in the same directory, which is
// flushed, given the old file's owner, group and mode, and renamed over path
// only when every byte was written (its name is path's, cut to fit where path's
// is near the longest the directory takes). Where that rename would change the file's
// identity (it has more than one link, its owner cannot be given back, or the
// directory may not be written) the file is written in place instead: whole,
// flushed and read back, with the old bytes put back when a step fails. A
// symbolic link is written through to the file it names. A failure leaves any
// old file whole and no temporary file behind; signals (but the faults)
// wait until the write is over. An existing target that is not a
// regular file, or that may not be written (including a file with no write
// permission at all, whoever the user is), is refused. With linkSeen (the
// LinkTarget of path when the user last saw it: empty for no link) a link is
// followed only when it is still that one: a link put in path's place since
// is refused with ELOOP, and one put there during the write is replaced, not
// followed. It is the replacement below, with flush, but for a file written
// in place, which it writes from memory and reads back. Returns 0 or the errno
// of the failed step (also recorded as pending).
int WriteFileWhole(const std::string& path, const void* data, size_t size,
                   const std::string* linkSeen = nullptr);

// Where a file written to path goes: resolved is path with symbolic links
// followed (a missing path as it is), and special is set when it names
// something that is not a regular file (a device, a FIFO), which must be
// written into rather than replaced. Returns 0 or the errno of a failed look.
int ResolveOutputPath(const std::string& path, std::string& resolved, bool& special);
// Opens an existing special file (see ResolveOutputPath) for writing, never
// waiting: a FIFO with no reader fails with ENXIO. Writes to fd then wait.
int OpenSpecialForWriting(const std::string& path, int& fd);
// Makes the directory path (mode 0777 less the umask); 0 or the errno
// (EEXIST when something is there already).
int MakeDirectory(const std::string& path);
// Writes every byte to fd; returns 0 or the errno.
int WriteToDescriptor(int fd, const void* data, size_t size);
// Flushes the file to disk and closes fd; returns 0 or the errno.
int CloseWrittenFile(int fd);

// For tests: called by WriteFileWhole once its temporary file exists.
extern void (*SaveStepHook)();

// ---- Replacing a file ----
// The one way every file the programs write over is replaced (a print file,
// a page file, a saved label or printer definition through WriteFileWhole):
// ReplacementOpen gives a descriptor to write the new content to, a file
// apart from path; ReplacementCommit puts that content in path's place, and
// until then the old file is untouched; ReplacementAbandon drops it.
// - The content goes to a temporary file beside path (symbolic links
//   followed), hidden and named after it, which the commit renames over it,
//   having given it the old file's owner, group and mode (a new file gets
//   0666 less the umask).
// - Where a rename would change the file's identity (it has more than one
//   link, its owner or group cannot be given to a new file, or the directory
//   may not be written) the content waits in a temporary file (beside it, else
//   in SpoolDirectory()) and the commit writes it into the old file in place,
//   keeping its inode, owner, mode and every link; when that write fails, the
//   old bytes are put back where they were no more than 1 MB.
// - Refused, with nothing made: a directory (EISDIR), what is no regular file
//   (EINVAL: a device or FIFO is written into as it is by the caller), a file
//   the user may not write, and one with no write permission at all, whoever
//   the user is (EACCES).
// - With flush, the commit waits until the content and the rename are on the
//   disk; without it (a print file, which can be made again) it does not.
// - Until it is committed or abandoned, a signal that ends the program
//   removes the temporary file (every temporary file made here is on one
//   list, which the termination actions go through).
// ReplacementSeal closes the descriptor early (flushed with flush), so that
// many files can wait for one commit without holding a descriptor each.
// Each returns 0 or the errno of the failed step; a failed commit leaves no
// temporary file.
struct FileReplacement {
  int fd = -1;            // where the content is written; -1 once sealed
  std::string temporary;  // the temporary file holding the content
  std::string target;     // the file it replaces, symbolic links followed
  bool inPlace = false;   // the commit writes target in place
  bool flush = false;
};
int ReplacementOpen(const std::string& path, FileReplacement& replacement, bool flush = false);
int ReplacementSeal(FileReplacement& replacement);
int ReplacementCommit(FileReplacement& replacement);
void ReplacementAbandon(FileReplacement& replacement);

// ---- Recovery files ----
// A slot per record that a terminal closing (SIGHUP) or SIGTERM must not lose.
// RunEmergencySaves, called from the handler of those signals, writes each
// armed slot that was marked changed, or whose differs() says its record
// changed, the size bytes image() gives (both must be async-signal-safe), to
// a new file "<stem><ext>" in the current directory ("<stem>1<ext>" ... when
// that name is taken): created exclusively, so it never replaces a file. When
// it cannot be written there (a read-only directory or one removed, a full
// disk, a name too long) it goes to the same kind of name in the state
// directory, made if need be (a stem too long there is cut to fit, ".save"
// kept); when that fails too, an empty mark is left for TakeLostWorkNotice
// and SayLostWork has a line to write. A recovery file gets the read and
// write bits of standsFor (the file the record was loaded from or saved to,
// when there is one) and its group, or no group bits where it cannot have
// that group: it is never more open than the original. Everything it needs
// is prepared by ArmEmergencySave; it uses only open, write, fsync, fstat,
// fchown, fchmod, close, unlink and mkdir. what names the work in the line
// SayLostWork writes ("label"; "work" when empty).
constexpr int EmergencySlotCount = 2;
void ArmEmergencySave(int slot, const std::string& stem, const std::string& extension,
                      const void* (*image)(), size_t size, bool (*differs)(),
                      const std::string& standsFor = {}, const std::string& what = {});
void SetEmergencyChanged(int slot, bool changed);
void RunEmergencySaves();
// Writes on standard error, once, which work RunEmergencySaves could keep
// nowhere (nothing when it kept all). Async-signal-safe; called as the program
// ends by a signal, after the terminal is restored.
void SayLostWork();
// The state directory recovery files fall back to: $XDG_STATE_HOME/kestrova
// (an absolute XDG_STATE_HOME only), else ~/.local/state/kestrova; empty when
// there is no home directory to put it under.
std::string RecoveryStateDirectory();
// True for a recovery file's name: "<name>.save<digits>.lbl" or ".prn".
bool RecoveryFileName(std::string_view name);
// The recovery files of directory not announced before, in byte order,
// marking each announced; empty when there is none.
std::vector<std::string> TakeRecoveryNotices(const std::string& directory);
// True once after emergency saves could keep some work nowhere (the mark is
// looked for in the state directory and the current one, and removed).
bool TakeLostWorkNotice();

// The name of an entry of `directory` that equals `name` ignoring case (ASCII
// and the Latin-1 letters, so "ÉTÉ.LBL" finds "été.lbl"), the exact spelling
// first, then the others in byte order; with regularOnly only a regular file
// (or a link to one) counts. Empty when there is none.
std::string FindNameAnyCase(const std::string& directory, const std::string& name,
                            bool regularOnly = false);
// True when two UTF-8 names are equal ignoring case as FindNameAnyCase does.
bool NamesEqualAnyCase(std::string_view a, std::string_view b);

// ---- Directory search ----
// DOS-style attribute bits of a directory entry.
namespace DosAttr {
enum : uint8_t {
  ReadOnly = 0x01,   // the user may not write the file
  Hidden = 0x02,     // the name begins with "."
  System = 0x04,
  Volume = 0x08,
  Directory = 0x10,
  Archive = 0x20,
};
}

struct DirEntry {
  std::string name;  // as on disk
  uint8_t attributes = 0;
};

// True when name matches mask, where "*" stands for any run of characters and
// "?" for any one; letters match ignoring ASCII case. Masks parted by ";"
// match a name that any of them matches.
bool MaskMatches(std::string_view mask, std::string_view name);

// Searches directory as DOS's find-first/find-next pair did with an attribute
// set: first the files whose names match mask, then, when attributes include
// Directory, every subdirectory ("." never; ".." except at "/"), at most limit
// entries in all, each group in byte order of the names. Hidden entries are
// taken only when attributes include Hidden. A directory that does not exist
// gives no entries; one that cannot be read gives only "..". Returns 0, or the
// errno of a search that failed otherwise. The current directory never changes.
int SearchDirectory(const std::string& directory, std::string_view mask, uint8_t attributes,
                    size_t limit, std::vector<DirEntry>& entries);
// Whether directory can be listed: 0, or the errno of opening it for a
// listing (ENOENT when there is no such directory).
int DirectoryListError(const std::string& directory);

// The full path of an existing directory, with ".", ".." and symbolic links
// resolved ("" is the current directory); false when it cannot be resolved.
bool ResolveDirectory(const std::string& path, std::string& full);
