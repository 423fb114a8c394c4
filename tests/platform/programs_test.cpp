// Programs run as argument vectors, no shell between: one run for its answer
// (output and error caught, its status, a missing one, one that will not
// end), and a job command given as words, whose odd characters reach it as
// they are.
#include "platform/programs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/printer.h"

namespace {

TEST(RunProgram, CatchesOutputAndStatusOrSaysWhy) {
  std::string output;
  int status = 0;
  ASSERT_EQ(RunProgram({"sh", "-c", "echo out; echo err >&2; exit 3"}, 10000, output, status), 0);
  EXPECT_EQ(output, "out\nerr\n");
  EXPECT_EQ(status, 3);
  // No shell: a word with a shell's characters is one argument.
  ASSERT_EQ(RunProgram({"printf", "%s|", "a b; $(echo no)", "c"}, 10000, output, status), 0);
  EXPECT_EQ(output, "a b; $(echo no)|c|");
  EXPECT_EQ(RunProgram({"kestrova-no-such-program"}, 10000, output, status), ENOENT);
  EXPECT_EQ(RunProgram({"sleep", "30"}, 100, output, status), ETIMEDOUT);
  EXPECT_EQ(status, 128 + 9);
  EXPECT_TRUE(ProgramFound("sh"));
  EXPECT_FALSE(ProgramFound("kestrova-no-such-program"));
}

TEST(PrinterUseProgram, TheJobGetsItsWordsAsTheyAre) {
  char dir[] = "/tmp/kestrova-programs-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // A file name a shell would split and run: here it is only a name.
  std::string name = std::string(dir) + "/job; touch $(echo x)";
  PrinterUseProgram({"tee", name});
  EXPECT_EQ(PrinterDestinationName(), "tee " + name);
  EXPECT_EQ(PrinterDestinationKind(), PrinterKind::Command);
  PrinterStartRun();
  const uint8_t bytes[] = "%PDF-1.7\n";
  EXPECT_EQ(PrinterSend(bytes, sizeof bytes - 1), 0);
  EXPECT_EQ(PrinterEndRun(), 0);
  PrinterClose();
  std::ifstream file(name);
  std::stringstream got;
  got << file.rdbuf();
  EXPECT_EQ(got.str(), "%PDF-1.7\n");
  EXPECT_NE(access((std::string(dir) + "/x").c_str(), F_OK), 0);
  PrinterUsePath("/dev/null", PrinterPathMode::Device);
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

}  // namespace
