// F4's print setup: print.conf read line by line (a table of good and faulty
// lines), written back so it reads the same, read and saved under
// XDG_CONFIG_HOME (a faulty file noted and kept as it is), and F4PageOptions
// deciding between the character printer and pages, the environment's
// variables winning over the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pages/pages.h"
#include "support/scratch.h"

namespace {

// Sets (or with null unsets) an environment variable for a test's life.
class ScopedVariable {
 public:
  // The old value is copied into old_ because the pointer getenv returns may be overwritten by a
  // later setenv; had_ keeps "unset" apart from "set to empty" for the destructor.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  // Puts the variable back as the constructor found it, so a variable that was absent before the
  // test is absent again afterwards.
  ~ScopedVariable() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; every use here passes a string
  // literal.
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// Reads in binary so that the exact bytes, including any \r, are what the tests compare.
std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// One text covers a comment line, a blank line, a trailing comment after padding, a CRLF ending on
// "fit yes" and a last line with no newline.
TEST(ParsePrintSetup, ReadsEverySettingWithComments) {
  PrintSetup setup;
  std::string error;
  ASSERT_TRUE(ParsePrintSetup("# mine\n"
                              "output pdf labels.pdf     # printer | queue NAME\n"
                              "stock letter-30\n\n"
                              "first 4\noutlines yes\nfit yes\r\ndpi 600\n"
                              "user-a code39\nuser-b datamatrix",
                              setup, error))
      << error;
  EXPECT_EQ(setup.output, PrintOutput::Pdf);
  EXPECT_EQ(setup.target, "labels.pdf");
  EXPECT_EQ(setup.stock, "letter-30");
  EXPECT_EQ(setup.first, 4u);
  EXPECT_TRUE(setup.outlines);
  EXPECT_TRUE(setup.fit);
  EXPECT_EQ(setup.dpi, 600);
  EXPECT_EQ(setup.userA, CodeType::Code39);
  EXPECT_EQ(setup.userB, CodeType::DataMatrix);
  // A name keeps its blanks and a "#" that starts no comment.
  struct Case { const char* text; PrintOutput output; const char* target; } cases[] = {
      {"output printer", PrintOutput::Printer, ""},
      {"output queue office@print.example", PrintOutput::Queue, "office@print.example"},
      {"output command lp -d labels -o raw", PrintOutput::Command, "lp -d labels -o raw"},
      {"output png  my labels/sheet#1.png  ", PrintOutput::Png, "my labels/sheet#1.png"},
      {"output svg Łódź.svg", PrintOutput::Svg, "Łódź.svg"}};
  // The same setup is reused across cases, so each parse must replace output and target: "output
  // printer" comes after "labels.pdf" was read and must leave target empty.
  for (const Case& c : cases) {
    ASSERT_TRUE(ParsePrintSetup(c.text, setup, error)) << c.text << ": " << error;
    EXPECT_EQ(setup.output, c.output) << c.text;
    EXPECT_EQ(setup.target, c.target) << c.text;
  }
}

TEST(ParsePrintSetup, RefusesFaultyLinesWithTheirNumber) {
  struct Case { const char* text; const char* error; } cases[] = {
      {"colour red", "line 1: unknown setting \"colour\""},
      {"# x\noutput fax 123", "line 2: output must be printer, queue NAME, command CMD, pdf FILE, png FILE or svg FILE"},
      {"output pdf", "line 1: output pdf needs a file name"},
      {"output queue", "line 1: output queue needs a queue name"},
      {"output queue two words", "line 1: a queue name has no blanks"},
      {"output printer lp0", "line 1: output printer takes nothing after it"},
      {"stock", "line 1: stock needs one name"},
      {"stock a4 21", "line 1: stock needs one name"},
      {"\n\nfirst 0", "line 3: first needs a label's place, 1 to 99999"},
      {"first 3x", "line 1: first needs a label's place, 1 to 99999"},
      {"outlines maybe", "line 1: outlines needs yes or no"},
      {"fit Yes", "line 1: fit needs yes or no"},
      {"dpi 35", "line 1: dpi needs a number from 36 to 2400"},
      {"dpi 2401", "line 1: dpi needs a number from 36 to 2400"},
      {"user-b barcode", "line 1: user-b needs a code type (kestrova-print --barcodes lists them)"},
      {"fit no\nfit yes", "line 2: fit is set twice"},
  };
  for (const Case& c : cases) {
    PrintSetup setup;
    // dpi is spoiled before parsing, so the final check proves that a failed parse resets the
    // whole setup to its defaults rather than leaving it untouched.
    setup.dpi = 1;
    std::string error;
    EXPECT_FALSE(ParsePrintSetup(c.text, setup, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(setup, PrintSetup()) << c.text << ": the defaults are used";
  }
}

TEST(PrintSetupText, ReadsBackAsWritten) {
  PrintSetup setup;
  setup.output = PrintOutput::Command;
  setup.target = "lp -d labels";
  setup.stock = "a4-21";
  setup.first = 7;
  setup.outlines = true;
  setup.dpi = 150;
  setup.userA = CodeType::Ean13;
  setup.userB = CodeType::Aztec;
  std::string text = PrintSetupText(setup);
  // The search starts with "\n" because the settings need not begin the text. The expected order
  // is output, stock, first, outlines, fit, dpi, user-a, user-b, and a false fit is written as
  // "no" rather than left out.
  EXPECT_NE(text.find("\noutput command lp -d labels\nstock a4-21\nfirst 7\noutlines yes\nfit no\n"
                      "dpi 150\nuser-a ean13\nuser-b aztec\n"),
            std::string::npos)
      << text;
  PrintSetup read;
  std::string error;
  ASSERT_TRUE(ParsePrintSetup(text, read, error)) << error;
  EXPECT_EQ(read, setup);
  // The defaults must round-trip too, including a printer output with an empty target.
  ASSERT_TRUE(ParsePrintSetup(PrintSetupText(PrintSetup()), read, error)) << error;
  EXPECT_EQ(read, PrintSetup());
}

// Members are built in declaration order, so scratch exists before config points XDG_CONFIG_HOME
// at it. ForgetPrintSetup runs after that and again at the end, so no test sees another test's
// cached setup.
class PrintSetupFile : public ::testing::Test {
 protected:
  void SetUp() override { ForgetPrintSetup(); }
  void TearDown() override { ForgetPrintSetup(); }
  ScratchDirectory scratch{false};
  ScopedVariable config{"XDG_CONFIG_HOME", scratch.path().c_str()};
  ScopedVariable printer{"KESTROVA_PRINTER", nullptr};
  ScopedVariable stock{"KESTROVA_STOCK", nullptr};
  // The file every test in this fixture expects to be read and written, under the scratch
  // directory.
  std::string path = scratch.path() + "/kestrova/print.conf";
};

TEST_F(PrintSetupFile, PathFollowsXdgConfigHomeOrHome) {
  EXPECT_EQ(PrintSetupPath(), path);
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require, and
  // HOME/.config is used instead.
  ScopedVariable relative("XDG_CONFIG_HOME", "config");
  ScopedVariable home("HOME", "/home/someone");
  EXPECT_EQ(PrintSetupPath(), "/home/someone/.config/kestrova/print.conf");
}

TEST_F(PrintSetupFile, MissingFileGivesTheDefaultsWithoutANote) {
  EXPECT_EQ(CurrentPrintSetup(), PrintSetup());
  EXPECT_EQ(TakePrintSetupNote(), "");
}

// Only the third line is faulty, yet nothing from the file is used. The note names the file and
// line, is handed out once, and the file is left byte for byte as it was.
TEST_F(PrintSetupFile, FaultyFileIsNotedWithItsLineAndKept) {
  std::string text = "output pdf a.pdf\nstock letter-30\nfirst zero\n";
  // MakeDirectory gives 0 on success.
  ASSERT_EQ(MakeDirectory(scratch.path() + "/kestrova"), 0);
  WriteTestFile(path, text.data(), text.size());
  EXPECT_EQ(CurrentPrintSetup(), PrintSetup());
  EXPECT_EQ(TakePrintSetupNote(), "print.conf: line 3: first needs a label's place, 1 to 99999");
  EXPECT_EQ(TakePrintSetupNote(), "") << "noted once";
  PageOptions options;
  std::string error;
  // With the defaults in force, F4 falls back to the character printer: false with an empty error
  // means no fault.
  EXPECT_FALSE(F4PageOptions(options, error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(FileText(path), text);
}

// The kestrova directory is not made beforehand; SavePrintSetup must create it and returns 0 on
// success or an errno value.
TEST_F(PrintSetupFile, SaveMakesTheDirectoryAndPutsTheChoiceInUse) {
  PrintSetup setup;
  setup.output = PrintOutput::Pdf;
  setup.target = "labels.pdf";
  setup.stock = "letter-30";
  ASSERT_EQ(SavePrintSetup(setup), 0);
  EXPECT_EQ(FileText(path), PrintSetupText(setup));
  EXPECT_EQ(CurrentPrintSetup(), setup);
  // Dropping the cached setup forces the next CurrentPrintSetup to read the file just saved.
  ForgetPrintSetup();
  EXPECT_EQ(CurrentPrintSetup(), setup) << "read back from the file";
  UsePrintSetup(PrintSetup());
  EXPECT_EQ(CurrentPrintSetup(), PrintSetup());
  EXPECT_EQ(FileText(path), PrintSetupText(setup)) << "using without saving writes nothing";
  // A save that cannot be made says why, and the choice in use stays.
  std::string notDirectory = scratch.path() + "/plain";
  WriteTestFile(notDirectory, "x", 1);
  ScopedVariable elsewhere("XDG_CONFIG_HOME", notDirectory.c_str());
  EXPECT_EQ(SavePrintSetup(setup), ENOTDIR);
  EXPECT_EQ(CurrentPrintSetup(), PrintSetup());
}

// F4PageOptions returns true when pages are chosen. False with an empty error means the character
// printer; false with text means a fault.
TEST_F(PrintSetupFile, F4PageOptionsDecidesAndTheEnvironmentWins) {
  PageOptions options;
  std::string error;
  F4Destination where;
  EXPECT_FALSE(F4PageOptions(options, error, &where)) << "the defaults: the character printer";
  EXPECT_EQ(error, "");

  PrintSetup setup;
  setup.output = PrintOutput::Png;
  setup.target = "sheet.png";
  setup.stock = "letter-30";
  setup.first = 4;
  setup.outlines = true;
  setup.dpi = 150;
  setup.userA = CodeType::Code39;
  UsePrintSetup(setup);
  ASSERT_TRUE(F4PageOptions(options, error, &where)) << error;
  EXPECT_EQ(where.output, PrintOutput::Png);
  EXPECT_EQ(where.target, "sheet.png");
  EXPECT_EQ(options.format, PageFormat::Png);
  EXPECT_EQ(options.stock.name, "letter-30");
  EXPECT_EQ(options.first, 4u);
  EXPECT_TRUE(options.outlines);
  // fit was never set in the setup, so it stays false.
  EXPECT_FALSE(options.fit);
  EXPECT_EQ(options.dpi, 150);
  EXPECT_EQ(options.userA, CodeType::Code39);
  // The From fields stay empty when nothing came from the environment; otherwise they hold
  // NAME=value for the user to see.
  EXPECT_TRUE(where.printerFrom.empty() && where.stockFrom.empty());

  {
    // KESTROVA_STOCK names the stock; the output stays the setup's.
    ScopedVariable named("KESTROVA_STOCK", "a4-21");
    ASSERT_TRUE(F4PageOptions(options, error, &where)) << error;
    EXPECT_EQ(options.stock.name, "a4-21");
    EXPECT_EQ(where.stockFrom, "KESTROVA_STOCK=a4-21");
    EXPECT_EQ(where.output, PrintOutput::Png);
  }
  {
    // KESTROVA_PRINTER is where F4 prints: characters, as it always did.
    ScopedVariable file("KESTROVA_PRINTER", "/tmp/out.prn");
    // A printer variable overrides the setup's PNG output and turns pages off again.
    EXPECT_FALSE(F4PageOptions(options, error, &where));
    EXPECT_EQ(error, "");
    EXPECT_EQ(where.output, PrintOutput::Printer);
    EXPECT_EQ(where.printerFrom, "KESTROVA_PRINTER=/tmp/out.prn");
    // ... or pages of KESTROVA_STOCK, as PDF.
    ScopedVariable named("KESTROVA_STOCK", "roll");
    ASSERT_TRUE(F4PageOptions(options, error, &where)) << error;
    EXPECT_EQ(where.output, PrintOutput::Printer);
    EXPECT_EQ(options.format, PageFormat::Pdf);
    // The setup asks for place 4, but a roll has no places, so first becomes 1.
    EXPECT_EQ(options.first, 1u) << "a roll has no places to skip";
  }
  // Faults that stop the pages are said.
  setup.first = 31;
  UsePrintSetup(setup);
  EXPECT_FALSE(F4PageOptions(options, error));
  EXPECT_EQ(error, "the first label 31 is past the sheet: letter-30 has 30 labels");
  // The stock name is only checked when F4PageOptions runs, not when UsePrintSetup accepts the
  // setup.
  setup.stock = "letter-31";
  UsePrintSetup(setup);
  EXPECT_FALSE(F4PageOptions(options, error));
  EXPECT_NE(error.find("unknown stock \"letter-31\""), std::string::npos) << error;
}

}  // namespace
