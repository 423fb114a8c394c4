// The file layer's saves keep a file's identity (links, owner, mode, a
// symbolic link's target), an ending signal during a save leaves no temporary
// file, and the recovery files are written only as new files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/ioresult.h"
#include "platform/platform.h"
#include "support/scratch.h"

namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::string& text) {
  WriteTestFile(path, text.data(), text.size());
}

struct stat Stat(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

class FileSaves : public ::testing::Test {
 protected:
  void TearDown() override { TakePendingIoError(); }
  ScratchDirectory scratch{true};
};

TEST_F(FileSaves, AHardLinkedFileIsWrittenInPlace) {
  Write("lib.lbl", "old bytes, longer than the new");
  ASSERT_EQ(link("lib.lbl", "other.lbl"), 0);
  ino_t before = Stat("lib.lbl").st_ino;
  ASSERT_EQ(WriteFileWhole("lib.lbl", "new", 3), 0);
  EXPECT_EQ(Stat("lib.lbl").st_ino, before);
  EXPECT_EQ(Stat("lib.lbl").st_nlink, 2u);
  EXPECT_EQ(Contents("other.lbl"), "new") << "both names show the new bytes";
  EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"lib.lbl", "other.lbl"}));
}

TEST_F(FileSaves, ASymbolicLinkIsWrittenThrough) {
  ASSERT_EQ(mkdir("lib", 0755), 0);
  Write("lib/target.lbl", "old");
  ASSERT_EQ(symlink("lib/target.lbl", "alias.lbl"), 0);
  ASSERT_EQ(WriteFileWhole("alias.lbl", "new", 3), 0);
  struct stat info;
  ASSERT_EQ(lstat("alias.lbl", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
  EXPECT_EQ(Contents("lib/target.lbl"), "new");
  EXPECT_EQ(DirectoryListing("lib"), std::vector<std::string>{"target.lbl"});
}

TEST_F(FileSaves, OwnerGroupAndModeAreKept) {
  Write("theirs.lbl", "old");
  ASSERT_EQ(chmod("theirs.lbl", 0640), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown("theirs.lbl", 65534, 65534), 0);
  }
  ASSERT_EQ(WriteFileWhole("theirs.lbl", "new", 3), 0);
  struct stat info = Stat("theirs.lbl");
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (geteuid() == 0) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  EXPECT_EQ(Contents("theirs.lbl"), "new");
}

// As another user: a file of that user in a directory only root may write.
TEST_F(FileSaves, AWritableFileInAReadOnlyDirectorySavesInPlace) {
  Write("mine.lbl", "old");
  uid_t user = geteuid() == 0 ? 65534 : geteuid();
  // Root's directory is not nobody's to write; a user's own is made read-only.
  if (geteuid() == 0) {
    ASSERT_EQ(chmod(".", 0755), 0);
    ASSERT_EQ(chown("mine.lbl", user, 65534), 0);
  } else {
    ASSERT_EQ(chmod(".", 0555), 0);
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(user) != 0)) _exit(2);
    _exit(WriteFileWhole(scratch.path() + "/mine.lbl", "new", 3) == 0 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(".", 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Contents("mine.lbl"), "new");
  EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"mine.lbl"});
}

// A save told what the name was when the user last saw it (a link to where,
// or no link) follows no link put in its place since: one there before the
// write is refused, one put there during the write is replaced, and the file
// it points to keeps its bytes either way.
TEST_F(FileSaves, ALinkPutInTheFilesPlaceSinceItWasSeenIsNeverFollowed) {
  struct Case {
    const char* what;
    const char* seen;       // the link's target when seen; "" for no link
    const char* now;        // the link's target at the write; "" for the file itself
    int error;
    const char* victim;     // victim.lbl afterwards
  } cases[] = {
      {"no link then, a link now", "", "victim.lbl", ELOOP, "theirs"},
      {"a link then, pointing elsewhere now", "mine.lbl", "victim.lbl", ELOOP, "theirs"},
      {"the same link then and now", "victim.lbl", "victim.lbl", 0, "new"},
      {"a link then, the file now", "victim.lbl", "", 0, "theirs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"x.lbl", "victim.lbl", "mine.lbl"}) unlink(name);
    Write("victim.lbl", "theirs");
    Write("mine.lbl", "mine");
    if (*c.now) ASSERT_EQ(symlink(c.now, "x.lbl"), 0);
    else Write("x.lbl", "old");
    std::string seen = c.seen;
    EXPECT_EQ(WriteFileWhole("x.lbl", "new", 3, &seen), c.error);
    EXPECT_EQ(Contents("victim.lbl"), c.victim);
    EXPECT_EQ(Contents("mine.lbl"), "mine");
    EXPECT_EQ(LinkTarget("x.lbl"), c.now) << "a refused save leaves the link as it is";
  }
  // Put there while the temporary file is written: the rename replaces the link.
  for (const char* name : {"x.lbl", "victim.lbl"}) unlink(name);
  Write("victim.lbl", "theirs");
  Write("x.lbl", "old");
  SaveStepHook = [] {
    unlink("x.lbl");
    [[maybe_unused]] int made = symlink("victim.lbl", "x.lbl");
  };
  std::string none;
  EXPECT_EQ(WriteFileWhole("x.lbl", "new", 3, &none), 0);
  SaveStepHook = nullptr;
  EXPECT_EQ(Contents("victim.lbl"), "theirs");
  EXPECT_EQ(LinkTarget("x.lbl"), "");
  EXPECT_EQ(Contents("x.lbl"), "new");
}

// SIGTERM arriving while the temporary file exists ends the program only once
// the save is over: no temporary file is left behind.
TEST_F(FileSaves, AnEndingSignalDuringASaveLeavesNoTemporaryFile) {
  Write("same.lbl", "old");
  for (int sig : {SIGTERM, SIGHUP}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(sig, SIG_DFL);
      SaveStepHook = [] { raise(SIGTERM), raise(SIGHUP); };
      WriteFileWhole("same.lbl", "new", 3);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the signal still ends the program";
    EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"same.lbl"}) << "signal " << sig;
    EXPECT_EQ(Contents("same.lbl"), "new") << "the save was done before the end";
  }
}

uint8_t record[5] = {'l', 'a', 'b', 'e', 'l'};
bool recordDiffers = false;
bool RecordDiffers() { return recordDiffers; }
const void* RecordImage() { return record; }

TEST_F(FileSaves, RecoveryFilesAreNewFilesOnly) {
  Write("ship.save.lbl", "the user's own");
  ArmEmergencySave(0, "ship.save", ".lbl", RecordImage, sizeof record, RecordDiffers);
  recordDiffers = false;
  SetEmergencyChanged(0, false);
  RunEmergencySaves();
  EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"ship.save.lbl"}) << "nothing changed, nothing written";
  recordDiffers = true;
  RunEmergencySaves();
  RunEmergencySaves();
  EXPECT_EQ(Contents("ship.save.lbl"), "the user's own");
  EXPECT_EQ(Contents("ship.save1.lbl"), "label");
  EXPECT_EQ(Contents("ship.save2.lbl"), "label");
  // A change typed back is still a change.
  recordDiffers = false;
  SetEmergencyChanged(0, true);
  RunEmergencySaves();
  EXPECT_EQ(Contents("ship.save3.lbl"), "label");
  // A link under the name is never followed.
  ASSERT_EQ(symlink("elsewhere.lbl", "x.save.lbl"), 0);
  ArmEmergencySave(0, "x.save", ".lbl", RecordImage, sizeof record, RecordDiffers);
  SetEmergencyChanged(0, true);
  RunEmergencySaves();
  EXPECT_EQ(Contents("x.save1.lbl"), "label");
  EXPECT_EQ(Contents("elsewhere.lbl"), "");
  ArmEmergencySave(0, "", "", nullptr, 0, nullptr);

  // Each recovery file is announced once.
  struct Case {
    const char* name;
    bool recovery;
  } names[] = {{"ship.save.lbl", true}, {"a.save12.prn", true}, {"save.lbl", false},
               {"ship.lbl", false},     {"x.save.LBL", false},  {"x.saved.lbl", false}};
  for (const Case& c : names) EXPECT_EQ(RecoveryFileName(c.name), c.recovery) << c.name;
  // ship.save.lbl is the user's own file, but looks like one not yet announced.
  EXPECT_EQ(TakeRecoveryNotices("."),
            (std::vector<std::string>{"ship.save.lbl", "ship.save1.lbl", "ship.save2.lbl",
                                      "ship.save3.lbl", "x.save1.lbl"}));
  EXPECT_TRUE(TakeRecoveryNotices(".").empty());
}

// A recovery copy has the read and write bits of the file it stands for (and
// the umask's say), so a private label never leaves a readable copy.
TEST_F(FileSaves, ARecoveryCopyIsNoMoreOpenThanItsOriginal) {
  mode_t mask = umask(022);
  struct Case {
    const char* what;
    mode_t original;  // 0: no file to stand for
    mode_t copy;
  } cases[] = {
      {"a private file", 0600, 0600},
      {"a file the group reads", 0640, 0640},
      {"a file anyone reads, with the umask", 0666, 0644},
      {"an executable one", 0700, 0600},
      {"a new label", 0, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink("ship.lbl");
    unlink("ship.save.lbl");
    if (c.original != 0) {
      Write("ship.lbl", "old");
      ASSERT_EQ(chmod("ship.lbl", c.original), 0);
    }
    ArmEmergencySave(0, "ship.save", ".lbl", RecordImage, sizeof record, RecordDiffers, "ship.lbl");
    SetEmergencyChanged(0, true);
    RunEmergencySaves();
    EXPECT_EQ(Contents("ship.save.lbl"), "label");
    EXPECT_EQ(Stat("ship.save.lbl").st_mode & 07777, c.copy);
  }
  // As root, another group's file: the copy is in that group too.
  if (geteuid() == 0) {
    unlink("ship.save.lbl");
    Write("ship.lbl", "old");
    ASSERT_EQ(chmod("ship.lbl", 0640), 0);
    ASSERT_EQ(chown("ship.lbl", 0, 65534), 0);
    ArmEmergencySave(0, "ship.save", ".lbl", RecordImage, sizeof record, RecordDiffers, "ship.lbl");
    RunEmergencySaves();
    EXPECT_EQ(Stat("ship.save.lbl").st_gid, 65534u);
    EXPECT_EQ(Stat("ship.save.lbl").st_mode & 07777, 0640u);
  }
  ArmEmergencySave(0, "", "", nullptr, 0, nullptr);
  umask(mask);
}

// Where the current directory takes no recovery file (here a name too long
// for it), the state directory does, under a name cut to fit; where that
// cannot be made either, a mark says so once.
TEST_F(FileSaves, RecoveryFilesFallBackToTheStateDirectory) {
  struct StateHomeKept {
    const char* saved = std::getenv("XDG_STATE_HOME");
    std::string before = saved ? saved : "";
    ~StateHomeKept() {
      if (saved) setenv("XDG_STATE_HOME", before.c_str(), 1);
      else unsetenv("XDG_STATE_HOME");
      ArmEmergencySave(0, "", "", nullptr, 0, nullptr);
    }
  } kept;
  char here[PATH_MAX];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  std::string state = std::string(here) + "/state";
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  const std::string longStem = std::string(300, 'n') + ".save";
  ArmEmergencySave(0, longStem, ".lbl", RecordImage, sizeof record, RecordDiffers);
  SetEmergencyChanged(0, true);
  RunEmergencySaves();
  EXPECT_EQ(RecoveryStateDirectory(), state + "/kestrova");
  const std::string cut = std::string(NAME_MAX - 11, 'n') + ".save.lbl";
  EXPECT_EQ(DirectoryListing("state/kestrova"), std::vector<std::string>{cut});
  EXPECT_EQ(Contents("state/kestrova/" + cut), "label");
  EXPECT_EQ(TakeRecoveryNotices(state + "/kestrova"), std::vector<std::string>{cut});
  EXPECT_FALSE(TakeLostWorkNotice());
  testing::internal::CaptureStderr();
  SayLostWork();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing lost, nothing said";
  // A state directory that cannot be made: the work is lost, and said so.
  Write("blocked", "");
  setenv("XDG_STATE_HOME", (std::string(here) + "/blocked").c_str(), 1);
  ArmEmergencySave(0, longStem, ".lbl", RecordImage, sizeof record, RecordDiffers, {}, "label");
  RunEmergencySaves();
  EXPECT_TRUE(TakeLostWorkNotice());
  EXPECT_FALSE(TakeLostWorkNotice()) << "said once";
  testing::internal::CaptureStderr();
  SayLostWork();
  SayLostWork();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "kestrova: the unsaved label is lost: no recovery copy could be written in the "
            "current directory or in " + std::string(here) + "/blocked/kestrova\n")
      << "said once, on standard error";
}

// What a file was at its load tells whether someone wrote it since.
TEST_F(FileSaves, AStampTellsWhatHappenedToTheFileSince) {
  struct Case {
    const char* what;
    void (*since)();
    FileChange change;
  } cases[] = {
      {"nothing", [] {}, FileChange::Same},
      {"touched", [] { ASSERT_EQ(utimensat(AT_FDCWD, "x.lbl", nullptr, 0), 0); }, FileChange::Same},
      {"the same bytes saved by rename", [] {
         Write("copy", "old");
         ASSERT_EQ(rename("copy", "x.lbl"), 0);
       }, FileChange::Same},
      {"other bytes of the same size", [] { Write("x.lbl", "new"); }, FileChange::Changed},
      {"other bytes saved by rename", [] {
         Write("copy", "other");
         ASSERT_EQ(rename("copy", "x.lbl"), 0);
       }, FileChange::Changed},
      {"removed", [] { ASSERT_EQ(unlink("x.lbl"), 0); }, FileChange::Removed},
      {"a directory", [] {
         ASSERT_EQ(unlink("x.lbl"), 0);
         ASSERT_EQ(mkdir("x.lbl", 0755), 0);
       }, FileChange::Replaced},
      {"a link to another file", [] {
         ASSERT_EQ(unlink("x.lbl"), 0);
         ASSERT_EQ(symlink("other.lbl", "x.lbl"), 0);
       }, FileChange::Replaced},
  };
  for (const Case& c : cases) {
    rmdir("x.lbl");
    unlink("x.lbl");
    Write("x.lbl", "old");
    Write("other.lbl", "old");
    FileStamp stamp = FileStampOf("x.lbl");
    ASSERT_TRUE(stamp.known);
    c.since();
    EXPECT_EQ(CheckFileStamp("x.lbl", stamp), c.change) << c.what;
  }
  // Through a link that still points where it did, the file behind it counts.
  unlink("x.lbl");
  ASSERT_EQ(symlink("other.lbl", "x.lbl"), 0);
  FileStamp linked = FileStampOf("x.lbl");
  EXPECT_EQ(CheckFileStamp("x.lbl", linked), FileChange::Same);
  Write("other.lbl", "changed");
  EXPECT_EQ(CheckFileStamp("x.lbl", linked), FileChange::Changed);
  EXPECT_EQ(CheckFileStamp("x.lbl", FileStamp{}), FileChange::Same) << "nothing known, nothing asked";
}

TEST(FileNames, CaseReuseFoldsLatinLettersAndSkipsDirectoriesWhenAsked) {
  ScratchDirectory scratch{true};
  Write("\xC3\xA9t\xC3\xA9.lbl", "x");  // été.lbl
  EXPECT_EQ(FindNameAnyCase(".", "\xC3\x89T\xC3\x89.LBL"), "\xC3\xA9t\xC3\xA9.lbl");
  EXPECT_EQ(FindNameAnyCase(".", "ETE.LBL"), "");
  Write("Default.prn", "x");
  ASSERT_EQ(mkdir("DEFAULT.PRN", 0755), 0);
  EXPECT_EQ(FindNameAnyCase(".", "DEFAULT.PRN"), "DEFAULT.PRN");
  EXPECT_EQ(FindNameAnyCase(".", "DEFAULT.PRN", true), "Default.prn");
}

// A print run into a file: the old file stays as it was until the commit; an
// abandoned run leaves no temporary file; the mode is kept; a second link is
// written in place, and a device is left to the caller to write into.
TEST_F(FileSaves, AReplacementChangesTheFileOnlyWhenCommitted) {
  Write("out.prn", "old");
  ASSERT_EQ(chmod("out.prn", 0640), 0);
  FileReplacement replacement;
  ASSERT_EQ(ReplacementOpen("out.prn", replacement), 0);
  ASSERT_EQ(write(replacement.fd, "half", 4), 4);
  ReplacementAbandon(replacement);
  EXPECT_EQ(Contents("out.prn"), "old");
  EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"out.prn"});
  ASSERT_EQ(ReplacementOpen("out.prn", replacement), 0);
  ASSERT_EQ(write(replacement.fd, "whole", 5), 5);
  EXPECT_EQ(Contents("out.prn"), "old") << "before the commit";
  EXPECT_EQ(ReplacementCommit(replacement), 0);
  EXPECT_EQ(Contents("out.prn"), "whole");
  EXPECT_EQ(Stat("out.prn").st_mode & 07777, 0640u);
  EXPECT_EQ(DirectoryListing(), std::vector<std::string>{"out.prn"});
  ASSERT_EQ(ReplacementOpen("new.prn", replacement), 0) << "a file not there yet";
  EXPECT_EQ(ReplacementCommit(replacement), 0);
  EXPECT_EQ(Contents("new.prn"), "");
  ASSERT_EQ(link("out.prn", "other.prn"), 0);
  ino_t before = Stat("out.prn").st_ino;
  ASSERT_EQ(ReplacementOpen("out.prn", replacement), 0) << "a second link";
  EXPECT_TRUE(replacement.inPlace);
  ASSERT_EQ(write(replacement.fd, "linked", 6), 6);
  EXPECT_EQ(Contents("out.prn"), "whole") << "before the commit";
  EXPECT_EQ(ReplacementCommit(replacement), 0);
  EXPECT_EQ(Stat("out.prn").st_ino, before);
  EXPECT_EQ(Contents("other.prn"), "linked") << "the link is kept";
  EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"new.prn", "other.prn", "out.prn"}));
  EXPECT_EQ(ReplacementOpen("/dev/null", replacement), EINVAL) << "a device";
}

// What may not be replaced is refused before anything is made: a read-only
// file whoever the user is (tests run as root too), a directory, a device.
TEST_F(FileSaves, AReplacementRefusesWhatMayNotBeReplaced) {
  Write("locked.prn", "old");
  ASSERT_EQ(chmod("locked.prn", 0444), 0);
  ASSERT_EQ(mkdir("folder.png", 0755), 0);
  struct Case {
    const char* path;
    int error;
  } cases[] = {{"locked.prn", EACCES}, {"folder.png", EISDIR}, {"/dev/null", EINVAL},
               {"missing/x.prn", ENOENT}, {"", ENOENT}};
  for (const Case& c : cases) {
    FileReplacement replacement;
    EXPECT_EQ(ReplacementOpen(c.path, replacement), c.error) << c.path;
    EXPECT_EQ(replacement.fd, -1) << c.path;
  }
  EXPECT_EQ(Contents("locked.prn"), "old");
  EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"folder.png", "locked.prn"}));
}

// Another user's file stays theirs, with its group and a mode no more open
// than it was (root only: others cannot give a file away).
TEST_F(FileSaves, AReplacementKeepsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  Write("theirs.png", "old");
  ASSERT_EQ(chown("theirs.png", 65534, 65534), 0);
  ASSERT_EQ(chmod("theirs.png", 0600), 0);
  for (bool flush : {false, true}) {
    FileReplacement replacement;
    ASSERT_EQ(ReplacementOpen("theirs.png", replacement, flush), 0);
    EXPECT_FALSE(replacement.inPlace);
    ASSERT_EQ(write(replacement.fd, "new", 3), 3);
    EXPECT_EQ(ReplacementCommit(replacement), 0);
    struct stat info = Stat("theirs.png");
    EXPECT_EQ(info.st_uid, 65534u) << "flush " << flush;
    EXPECT_EQ(info.st_gid, 65534u) << "flush " << flush;
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "flush " << flush;
    EXPECT_EQ(Contents("theirs.png"), "new");
  }
}

// Many files wait sealed (no descriptor each) for one commit, beside or in
// place; abandoned, they leave the old files and no temporary file.
TEST_F(FileSaves, SealedReplacementsWaitForTheirCommit) {
  Write("a.png", "old a");
  Write("b.png", "old b");
  ASSERT_EQ(link("b.png", "b-link.png"), 0);
  for (bool commit : {false, true}) {
    std::vector<FileReplacement> files(3);
    const char* names[] = {"a.png", "b.png", "c.png"};
    for (size_t i = 0; i < files.size(); ++i) {
      ASSERT_EQ(ReplacementOpen(names[i], files[i], true), 0) << names[i];
      std::string bytes = std::string("new ") + names[i];
      ASSERT_EQ(WriteToDescriptor(files[i].fd, bytes.data(), bytes.size()), 0);
      ASSERT_EQ(ReplacementSeal(files[i]), 0);
      EXPECT_EQ(files[i].fd, -1);
    }
    EXPECT_EQ(Contents("a.png"), "old a");
    for (FileReplacement& file : files) {
      if (commit) EXPECT_EQ(ReplacementCommit(file), 0) << file.target;
      else ReplacementAbandon(file);
    }
    EXPECT_EQ(Contents("a.png"), commit ? "new a.png" : "old a");
    EXPECT_EQ(Contents("b-link.png"), commit ? "new b.png" : "old b") << "the link is kept";
    EXPECT_EQ(DirectoryListing(), commit ? (std::vector<std::string>{"a.png", "b-link.png", "b.png", "c.png"})
                                         : (std::vector<std::string>{"a.png", "b-link.png", "b.png"}));
  }
}

// A signal that ends the program removes every temporary file made for a
// replacement not yet committed, beside the file or in place.
TEST_F(FileSaves, AnEndingSignalRemovesTheTemporaryFilesOfReplacements) {
  Write("linked.png", "old");
  ASSERT_EQ(link("linked.png", "other.png"), 0);
  for (int sig : {SIGTERM, SIGINT}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      OnTerminationSignal([] {});
      FileReplacement beside, inPlace, sealed;
      bool made = ReplacementOpen("new.png", beside) == 0 && ReplacementOpen("linked.png", inPlace) == 0 &&
                  ReplacementOpen("sealed.png", sealed) == 0 && ReplacementSeal(sealed) == 0;
      if (!made) _exit(3);
      raise(sig);
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
    EXPECT_EQ(DirectoryListing(), (std::vector<std::string>{"linked.png", "other.png"})) << "signal " << sig;
    EXPECT_EQ(Contents("linked.png"), "old");
  }
}

}  // namespace
