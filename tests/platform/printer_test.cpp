// The printer destination: how it is chosen, and writes to an inherited
// descriptor whose reader is slow.
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"

namespace {

// Puts KESTROVA_PRINTER and the destination back after the test.
class PrinterDestinationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* value = getenv("KESTROVA_PRINTER");
    hadValue = value != nullptr;
    if (value) saved = value;
  }
  void TearDown() override {
    if (hadValue) {
      setenv("KESTROVA_PRINTER", saved.c_str(), 1);
    } else {
      unsetenv("KESTROVA_PRINTER");
    }
    PrinterUsePath("/dev/null", PrinterPathMode::Device);
  }
  bool hadValue = false;
  std::string saved;
};

TEST_F(PrinterDestinationTest, ChosenFromTheEnvironment) {
  struct stat info;
  std::string device = stat("/dev/usb/lp0", &info) == 0 ? "/dev/usb/lp0" : "/dev/lp0";
  struct Case {
    const char* value;  // null: unset
    std::string expected;
  } cases[] = {
      {nullptr, device},
      {"", device},
      {"/tmp/labels.prn", "/tmp/labels.prn"},
      {"|lp -d labels -o raw", "|lp -d labels -o raw"},
  };
  for (const Case& c : cases) {
    if (c.value) {
      setenv("KESTROVA_PRINTER", c.value, 1);
    } else {
      unsetenv("KESTROVA_PRINTER");
    }
    PrinterChooseDestination();
    EXPECT_EQ(PrinterDestinationName(), c.expected) << "KESTROVA_PRINTER=" << (c.value ? c.value : "(unset)");
  }
}

TEST_F(PrinterDestinationTest, MissingDefaultDeviceIsNotCreated) {
  unsetenv("KESTROVA_PRINTER");
  PrinterChooseDestination();
  std::string device = PrinterDestinationName();
  struct stat info;
  bool existed = stat(device.c_str(), &info) == 0;
  PrinterOpen();
  PrinterClose();
  EXPECT_EQ(stat(device.c_str(), &info) == 0, existed);
}

TEST(PrinterDevicePath, DevicesAreTheDeviceDirectorysPaths) {
  struct Case {
    const char* path;
    bool device;
  } cases[] = {
      {"/dev/lp9", true},       {"/dev/usb/lp0", true},     {"/dev//usb/./lp0", true},
      {"/dev", false},          {"/dev/", false},           {"/devices/lp0", false},
      {"/dev/../tmp/x", false}, {"/tmp/dev/lp0", false},    {"labels.prn", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PrinterIsDevicePath(c.path), c.device) << c.path;
}

// A missing printer named in KESTROVA_PRINTER is no such printer and is never
// created; a path outside the device directory is a file that is. A scratch
// directory stands for /dev, which a test run as root could write to.
TEST_F(PrinterDestinationTest, MissingDeviceIsNotCreatedButAFileIs) {
  char pattern[] = "/tmp/kestrova-devices-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string devices = pattern;
  std::string savedDir = PrinterDeviceDir;
  PrinterDeviceDir = devices;
  struct Case {
    std::string path;
    int error;  // of the first send
    bool created;
  } cases[] = {
      {devices + "/lp9", ENOENT, false},
      {devices + "/usb/lp0", ENOENT, false},
      {devices + ".prn", 0, true},
  };
  for (const Case& c : cases) {
    setenv("KESTROVA_PRINTER", c.path.c_str(), 1);
    PrinterChooseDestination();
    PrinterOpen();
    PrinterStartRun();
    EXPECT_EQ(PrinterSend(reinterpret_cast<const uint8_t*>("x"), 1), c.error) << c.path;
    TakePendingIoError();
    PrinterClose();
    struct stat info;
    EXPECT_EQ(stat(c.path.c_str(), &info) == 0, c.created) << c.path;
  }
  PrinterDeviceDir = savedDir;
  unlink((devices + ".prn").c_str());
  rmdir(devices.c_str());
}

// With whole runs a file destination holds one run's bytes: a run that ends
// whole replaces it (keeping its mode), one given up on or that sent nothing
// leaves it as it was and no temporary file beside it; without, runs are
// appended as ever.
TEST_F(PrinterDestinationTest, WholeRunsReplaceAFileOrLeaveIt) {
  char pattern[] = "/tmp/kestrova-whole-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string directory = pattern, path = directory + "/out.pdf";
  auto contents = [&] {
    std::vector<uint8_t> data;
    ReadFilePrefix(path, 100, data);
    TakePendingIoError();
    return std::string(data.begin(), data.end());
  };
  auto entries = [&] {
    std::vector<DirEntry> found;
    SearchDirectory(directory, "*", DosAttr::Hidden, 10, found);
    return found.size();
  };
  ASSERT_EQ(WriteFileWhole(path, "old", 3), 0);
  chmod(path.c_str(), 0640);
  setenv("KESTROVA_PRINTER", path.c_str(), 1);
  PrinterChooseDestination();
  struct Run {
    bool whole;
    const char* bytes;
    bool givenUp;
    const char* expected;
  } runs[] = {
      {true, "first", false, "first"},
      {true, "partial", true, "first"},
      {true, "", false, "first"},
      {true, "second", false, "second"},
      {false, "+more", false, "second+more"},
  };
  for (const Run& run : runs) {
    PrinterWholeRuns(run.whole);
    PrinterStartRun();
    EXPECT_EQ(PrinterSend(reinterpret_cast<const uint8_t*>(run.bytes), std::strlen(run.bytes)), 0) << run.bytes;
    if (run.givenUp) PrinterAbandonRun();
    PrinterEndRun();
    TakePendingIoError();
    EXPECT_EQ(contents(), run.expected) << run.bytes;
    EXPECT_EQ(entries(), 1u) << run.bytes << ": a temporary file is left";
  }
  PrinterWholeRuns(false);
  PrinterClose();
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  unlink(path.c_str());
  rmdir(directory.c_str());
}

TEST_F(PrinterDestinationTest, InheritedDescriptorIsWrittenWholeToASlowReader) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string big(1 << 20, 'z');
  std::string received;
  std::thread reader([&] {
    usleep(200000);
    char buffer[4096];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0) received.append(buffer, size_t(n));
  });
  PrinterUseDescriptor(ends[1], "test pipe");
  EXPECT_EQ(PrinterSend(reinterpret_cast<const uint8_t*>(big.data()), big.size()), 0);
  PrinterUsePath("/dev/null", PrinterPathMode::Device);  // leaves the inherited descriptor open
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(received.size(), big.size());
}

// The silence clock on a fake time source: waits that return late count in
// full; a gap that a stop explains (a SIGCONT seen, or a gap far longer than
// the wait asked) counts not at all; progress starts it again.
int64_t fakeNowMs = 0;
unsigned fakeContinues = 0;

TEST(PrinterSilenceTest, CountsWallTimeButNotAStop) {
  PrinterClockSources savedSources = PrinterClock;
  unsigned savedTimeout = PrinterTimeoutMs;
  PrinterClock = {[] { return fakeNowMs; }, [] { return fakeContinues; },
                  [](unsigned ms) { fakeNowMs += ms; }};
  PrinterTimeoutMs = 10000;
  fakeNowMs = 5000;
  struct Step {
    const char* what;
    int64_t takesMs;  // wall time until the wait returns
    int askedMs;
    bool continued;   // a SIGCONT came meanwhile
    int64_t silentMs; // the count after it
  } steps[] = {
      {"a wait as asked", 200, 200, false, 200},
      {"a wait that overran on a loaded machine", 1500, 200, false, 1700},
      {"an overrun up to the stop gap", 200 + PrinterStopGapMs, 200, false, 1900 + PrinterStopGapMs},
      {"a stop, continued", 60000, 200, true, 1900 + PrinterStopGapMs},
      {"a stop past the gap, no SIGCONT seen", 201 + PrinterStopGapMs, 200, false, 1900 + PrinterStopGapMs},
      {"waits late again", 3100, 200, false, 5000 + PrinterStopGapMs},
  };
  PrinterSilence clock;
  for (const Step& step : steps) {
    fakeNowMs += step.takesMs;
    if (step.continued) ++fakeContinues;
    clock.Count(step.askedMs);
    EXPECT_EQ(clock.silentMs, step.silentMs) << step.what;
  }
  EXPECT_TRUE(clock.Expired()) << "10 s of wall time without the stops";
  clock.Restart();
  EXPECT_EQ(clock.LeftMs(), 10000);
  clock.Pause(10);
  EXPECT_EQ(clock.silentMs, 10) << "a pause counts";
  EXPECT_EQ(clock.SliceMs(), 200) << "no wait asks for more than a slice";
  PrinterClock = savedSources;
  PrinterTimeoutMs = savedTimeout;
}

}  // namespace
