// The printer channel against real destinations: files, /dev/full and job
// commands.
#include "printing/channel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Capture installed, a short time-out and a scratch directory; everything put
// back afterwards.
class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestrova-channel-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    savedTimeout = PrinterTimeoutMs;
    PrinterTimeoutMs = 300;
    InstallCriticalErrorHandler();
    CombinedIoResult();
  }
  void TearDown() override {
    PrinterClose();
    PrinterUsePath("/dev/null", PrinterPathMode::Device);
    RestoreCriticalErrorHandler();
    PrinterTimeoutMs = savedTimeout;
    PrinterChannel = PrinterChannelRec{};
    std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  // One print run of `text` with a line end, through the channel.
  void Run(const std::string& text) {
    ResetPrinterFailure();
    PrinterWriteLine(text);
    EndPrinterRun();
  }
  std::string dir;
  unsigned savedTimeout = 0;
};

TEST_F(ChannelTest, BytesPassUnaltered) {
  std::string path = dir + "/out.prn";
  PrinterUsePath(path, PrinterPathMode::Append);
  OpenPrinterChannel();
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(char(byte));
  ResetPrinterFailure();
  PrinterWrite(all);
  PrinterWrite("");
  PrinterWriteLine("\x1A\x0D");
  PrinterWriteLine("");
  EndPrinterRun();
  EXPECT_FALSE(PrinterChannel.PrinterFailed);
  EXPECT_EQ(ReadAll(path), all + "\x1A\x0D\r\n\r\n");
  Run("more");
  EXPECT_EQ(ReadAll(path), all + "\x1A\x0D\r\n\r\nmore\r\n") << "a path destination is appended to";
}

TEST_F(ChannelTest, FullDeviceFailsAndDropsTheRestOfTheRun) {
  PrinterUsePath("/dev/full", PrinterPathMode::Device);
  OpenPrinterChannel();
  ResetPrinterFailure();
  PrinterWrite("abc");
  EXPECT_FALSE(PrinterChannel.PrinterFailed) << "gathered, not yet handed on";
  PrinterFlush();
  EXPECT_TRUE(PrinterChannel.PrinterFailed);
  EXPECT_EQ(PrinterFailureText(), "Printer out of paper.");
  PrinterWriteLine("");
  PrinterWrite(std::string(PrinterGatherLimit * 2, 'x'));
  EXPECT_TRUE(PrinterChannel.gathered.empty()) << "nothing is gathered after a failure";
  EndPrinterRun();
  EXPECT_EQ(PrinterFailureText(), "Printer out of paper.") << "the first cause is kept";
  EXPECT_EQ(CombinedIoResult(), 0) << "the channel collected its own errors";
}

TEST_F(ChannelTest, FailedDestinationIsOpenedAgainAtTheNextRun) {
  std::string sub = dir + "/spool";
  std::string path = sub + "/out.prn";
  PrinterUsePath(path, PrinterPathMode::Append);
  OpenPrinterChannel();
  Run("first");
  EXPECT_TRUE(PrinterChannel.PrinterFailed);
  EXPECT_EQ(PrinterFailureText(), "No such printer.");
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  Run("second");
  EXPECT_FALSE(PrinterChannel.PrinterFailed);
  EXPECT_EQ(ReadAll(path), "second\r\n");
}

TEST_F(ChannelTest, ErrorLeftPendingFailsTheNextWriteAfterItsBytes) {
  std::string path = dir + "/out.prn";
  PrinterUsePath(path, PrinterPathMode::Append);
  OpenPrinterChannel();
  ResetPrinterFailure();
  NoteIoError(EIO, false);  // as from a directory search nobody checked
  PrinterWriteLine("one");
  PrinterFlush();
  PrinterWriteLine("two");
  EndPrinterRun();
  EXPECT_TRUE(PrinterChannel.PrinterFailed);
  EXPECT_EQ(ReadAll(path), "one\r\n");
}

TEST_F(ChannelTest, CommandGetsOneJobPerRun) {
  PrinterUseCommand("cat > '" + dir + "'/job-$$");
  OpenPrinterChannel();
  Run("first run");
  ResetPrinterFailure();
  EndPrinterRun();  // a run that sends nothing starts no job
  Run("second run");
  EXPECT_FALSE(PrinterChannel.PrinterFailed);
  std::string listing = dir + "/jobs";
  std::string command = "cat '" + dir + "'/job-* | sort > '" + listing + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadAll(listing), "first run\r\nsecond run\r\n");
  command = "test $(ls '" + dir + "' | grep -c '^job-') -eq 2";
  EXPECT_EQ(std::system(command.c_str()), 0) << "two runs, two jobs";
}

TEST_F(ChannelTest, CommandThatStopsReadingIsAFailedWrite) {
  struct Case {
    const char* command;
    const char* cause;
  } cases[] = {
      {"head -c 1 > /dev/null", "The printer output was closed early."},
      {"exit 3", "Print command failed."},  // its status outranks the closed pipe
  };
  for (const Case& c : cases) {
    PrinterUseCommand(c.command);
    OpenPrinterChannel();
    ResetPrinterFailure();
    for (int i = 0; i < 64 && !PrinterChannel.PrinterFailed; ++i) {
      PrinterWrite(std::string(1 << 16, 'x'));
      PrinterFlush();
    }
    EndPrinterRun();
    EXPECT_TRUE(PrinterChannel.PrinterFailed) << c.command << ": and SIGPIPE did not kill the test";
    EXPECT_EQ(PrinterFailureText(), c.cause) << c.command;
  }
}

TEST_F(ChannelTest, CommandFailureStatusFailsTheRun) {
  PrinterUseCommand("cat > /dev/null; exit 3");
  OpenPrinterChannel();
  Run("label");
  EXPECT_TRUE(PrinterChannel.PrinterFailed);
  EXPECT_EQ(PrinterFailureText(), "Print command failed.");
  PrinterUseCommand("cat > /dev/null");
  Run("label");
  EXPECT_FALSE(PrinterChannel.PrinterFailed);
}

TEST_F(ChannelTest, PrinterThatTakesNothingTimesOut) {
  PrinterUseCommand("sleep 5");
  OpenPrinterChannel();
  auto start = std::chrono::steady_clock::now();
  ResetPrinterFailure();
  PrinterWrite(std::string(1 << 20, 'x'));
  PrinterFlush();
  EXPECT_TRUE(PrinterChannel.PrinterFailed);
  EXPECT_EQ(PrinterFailureText(), "Printer not ready.");
  EndPrinterRun();  // the stuck job is not waited for beyond the time-out
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 4.0);
}

// Whether a process is gone or a zombie, looking again for a while: a killed
// process may take a moment to be scheduled and die.
bool EndsSoon(const std::string& pid) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::string stat = ReadAll("/proc/" + pid + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.substr(close + 2, 1) == "Z") return true;
    usleep(5000);
  }
  return false;
}

// The first line of a file the job writes, waiting for it to appear.
std::string JobLine(const std::string& path) {
  for (int attempt = 0; attempt < 400; ++attempt) {
    std::string text = ReadAll(path);
    if (!text.empty() && text.back() == '\n') return text.substr(0, text.size() - 1);
    usleep(5000);
  }
  return {};
}

// The job's shell runs its commands as children of its own; a job given up on
// because it took nothing must not leave them running.
TEST_F(ChannelTest, JobGivenUpOnLeavesNoCommandRunning) {
  std::string pidFile = dir + "/pid";
  PrinterUseCommand("sleep 30 & echo $! > '" + pidFile + "'; wait");
  OpenPrinterChannel();
  Run(std::string(1 << 20, 'x'));
  EXPECT_TRUE(PrinterChannel.PrinterFailed);
  EXPECT_EQ(PrinterFailureText(), "Printer not ready.");
  std::string pid = JobLine(pidFile);
  ASSERT_FALSE(pid.empty());
  if (!EndsSoon(pid)) {
    ADD_FAILURE() << "sleep " << pid << " still runs";
    kill(std::stoi(pid), SIGKILL);
  }
}

// A job that took every byte but takes longer than the time-out to finish is
// healthy: the run counts as sent, the job is left to finish, and its status
// is collected at the next print without waiting for it.
TEST_F(ChannelTest, SlowJobIsLeftToFinishAndCollectedLater) {
  std::string out = dir + "/slow.prn", pidFile = dir + "/pid";
  PrinterUseCommand("echo $$ > '" + pidFile + "'; cat > '" + out + ".part'; sleep 1; mv '" + out +
                    ".part' '" + out + "'");
  OpenPrinterChannel();
  auto start = std::chrono::steady_clock::now();
  Run("label");
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(PrinterChannel.PrinterFailed) << PrinterFailureText();
  EXPECT_LT(seconds, 0.9) << "waited for the job beyond the time-out";
  std::string pid = JobLine(pidFile);
  ASSERT_FALSE(pid.empty());
  for (int attempt = 0; attempt < 400 && ReadAll(out) != "label\r\n"; ++attempt) usleep(10000);
  EXPECT_EQ(ReadAll(out), "label\r\n") << "the job was not left to finish";

  // Finished, it waits as a zombie until the next print collects it.
  EXPECT_TRUE(EndsSoon(pid));
  Run("next");
  EXPECT_FALSE(PrinterChannel.PrinterFailed);
  EXPECT_EQ(ReadAll("/proc/" + pid + "/stat"), "") << "job " << pid << " was not collected";
}

// A job that fits the pipe: the command that ends without reading it all has
// failed, whatever its status says.
TEST_F(ChannelTest, JobLeftUnreadInThePipeFails) {
  struct Case {
    const char* command;
    const char* cause;
  } cases[] = {
      {"exit 0", "The printer output was closed early."},
      {"head -c 2 > /dev/null", "The printer output was closed early."},
      {"exit 3", "Print command failed."},
      {"cat > /dev/null", ""},
  };
  for (const Case& c : cases) {
    PrinterUseCommand(c.command);
    OpenPrinterChannel();
    Run("label");
    EXPECT_EQ(PrinterFailureText(), c.cause) << c.command;
  }
}

// A command that begins to read only after the time-out still gets the whole
// job: its input is closed at once and it is left to finish on its own.
TEST_F(ChannelTest, CommandSlowToStartReadingStillPrints) {
  std::string path = dir + "/late.prn";
  PrinterUseCommand("sleep 1; cat > '" + path + ".part'; mv '" + path + ".part' '" + path + "'");
  OpenPrinterChannel();
  Run("label");
  EXPECT_FALSE(PrinterChannel.PrinterFailed) << PrinterFailureText();
  for (int attempt = 0; attempt < 1000 && ReadAll(path).empty(); ++attempt) usleep(10000);
  EXPECT_EQ(ReadAll(path), "label\r\n");
}

TEST_F(ChannelTest, SlowReaderGetsEveryByte) {
  std::string path = dir + "/slow.prn";
  PrinterTimeoutMs = 5000;
  PrinterUseCommand("sleep 0.3; cat > '" + path + "'");
  OpenPrinterChannel();
  std::string big(3 << 20, 'y');
  big[12345] = '\x1A';
  Run(big);
  EXPECT_FALSE(PrinterChannel.PrinterFailed) << PrinterFailureText();
  EXPECT_EQ(ReadAll(path), big + "\r\n");
}

// What the error box adds under the cause: the destination, a command's exit
// status and the last line it wrote to standard error (control bytes shown as
// "?"), and for no such printer how to choose one.
TEST_F(ChannelTest, FailureDetailsNameTheDestinationAndWhatTheCommandSaid) {
  std::string savedDevices = PrinterDeviceDir;
  PrinterDeviceDir = dir + "/dev";
  const std::string hint = "Set KESTROVA_PRINTER to choose one: a device, a file or |command.";
  const std::string rejecting =
      "cat > /dev/null; printf 'lp: first\\nlp: Destination \"labels\" is not accepting jobs.\\n' >&2; exit 1";
  const std::string garbled = "cat > /dev/null; printf 'x\\na\\033[31mb\\tc\\r\\n' >&2; exit 2";
  struct Case {
    bool command;
    std::string target;
    std::vector<std::string> details;
  } cases[] = {
      {true, rejecting,
       {"Command: |" + rejecting, "Exit status 1. Its last message:",
        "lp: Destination \"labels\" is not accepting jobs."}},
      {true, garbled, {"Command: |" + garbled, "Exit status 2. Its last message:", "a?[31mb c"}},
      {true, "cat > /dev/null; exit 4", {"Command: |cat > /dev/null; exit 4", "Exit status 4."}},
      {false, dir + "/dev/lp7", {"Printer device: " + dir + "/dev/lp7", hint}},
      {false, dir + "/missing/out.prn", {"File: " + dir + "/missing/out.prn", hint}},
      {true, "cat > /dev/null", {}},
  };
  for (const Case& c : cases) {
    if (c.command) {
      PrinterUseCommand(c.target);
    } else {
      PrinterUsePath(c.target, PrinterIsDevicePath(c.target) ? PrinterPathMode::Device
                                                             : PrinterPathMode::Append);
    }
    OpenPrinterChannel();
    Run("label");
    EXPECT_EQ(PrinterFailureDetails(), c.details) << c.target;
  }
  PrinterDeviceDir = savedDevices;
}

}  // namespace
