// The batch tool's command line: the option table (each option with its
// value's kind, its range and its --help text, so --help is made from it),
// read by the GNU conventions, and every check of the options together made
// once, giving the plan of the run.
#pragma once

#include <string>
#include <vector>

#include "pages/pages.h"

// The options as given.
struct Options {
  bool preview = false;
  long long rows = -1;  // -1: all
  std::string mergeFile;
  bool header = false;
  bool follow = false;
  long long copies = 1;
  bool sameNumber = false;
  // Page output.
  bool pages = false;
  std::string format, stock;
  bool fit = false, outlines = false, haveFirst = false, haveDpi = false;
  long long first = 1, dpi = 300;
  std::string queue;  // --queue: the CUPS queue the PDF goes to
  CodeType userA = CodeType::Code128, userB = CodeType::Qr;
  bool haveUserA = false, haveUserB = false;
  double minModule = 0;  // --min-module, in mm
  bool haveMinModule = false;
};

// What the run is to do, its options checked together.
struct Plan {
  Options options;
  std::vector<std::string> files;  // the label file, then the printer file if given
  std::string output;              // -o's file ("-": standard output)
  bool haveOutput = false;
  long long start = 0, count = 0;  // --start, --count
  bool haveStart = false, haveCount = false;
  PageOptions pageOptions;  // with options.pages: the format, the stock found and the rest
  // A conversion instead of a print (textInput not empty): --to-text
  // (toText) or --from-text of textInput.
  std::string textInput;
  bool toText = false;
};

// MakePlan's "no exit yet": the plan is to be run.
constexpr int GoOn = -1;

// Reads the command line into plan and checks it. Returns GoOn, or the exit
// code once the tool is done: --help, --version or --stocks answered, or a
// usage error (2) or a stock or the page fonts not to be had (1) said.
int MakePlan(int argc, char** argv, Plan& plan);
