// The batch tool's options (see options.h).
#include "batch/options.h"

#include <strings.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/queue.h"
#include "batch/report.h"
#include "platform/printer.h"

namespace {

// The options: a long name, a short letter (0: none) and, for an option that
// takes a value, what the value is and its name in --help; for a number, its
// range. help is the option's --help text, its lines ended by "\n"; the
// table's order is --help's.
enum class OptionId {
  // The ids in any order; the table below gives --help its order, and TakeOption's switch gives
  // each id its effect.
  Output, Preview, Rows, Merge, Header, Start, Count, Help, Version, Follow, Copies, SameNumber,
  ToText, FromText, Pages, Stock, Stocks, First, Fit, Outlines, Dpi,
  Queue, Queues,
  UserA, UserB, Barcodes, MinModule
};
// One row of OptionSpecs; value doubles as the flag for whether the option takes a value and as
// the words of "needs ..." in the usage error.
struct OptionSpec {
  OptionId id;
  const char* name;
  char letter;
  const char* value;     // null: the option takes none
  const char* argument;  // the value's name in --help
  const char* help;
  // The inclusive range a number option takes, checked by ParseNumber and worded by NumberRange;
  // left 0 for options that are no number.
  long long low = 0, high = 0;
};
// Also a marker: NumberRange words an option whose high equals it as "N or more" rather than a
// range.
constexpr long long RowsMax = 1LL << 40;  // no bound in practice
// Lookup is by exact long name or by letter, last match winning; a letter of 0 never matches,
// because a word from argv holds no NUL byte.
constexpr OptionSpec OptionSpecs[] = {
    {OptionId::Output, "output", 'o', "a file name", "FILE",
     "write the printer bytes to FILE instead (\"-\": standard output)\n"},
    {OptionId::Preview, "preview", 0, nullptr, nullptr,
     "show on standard output what would be printed, as text:\n"
     "the control codes left out, attributes in the colours of\n"
     "kestrova's preview window (only on a terminal and with\n"
     "NO_COLOR unset or empty) with a legend\n"},
    {OptionId::Rows, "rows", 0, "a number", "N", "preview only the first N rows of labels\n", 0, RowsMax},
    {OptionId::Merge, "merge", 0, "a file name", "FILE",
     "print one label per record of the CSV file FILE (\"-\":\n"
     "standard input): label characters 0x01-0x09 (Ctrl-P\n"
     "Ctrl-A ... Ctrl-I in the editor) take columns 1-9, cut\n"
     "or padded to the blanks after them; the label count is\n"
     "not used\n"},
    {OptionId::Header, "header", 0, nullptr, nullptr, "the first line of the CSV file names the columns\n"},
    {OptionId::Follow, "follow", 0, nullptr, nullptr,
     "with --merge, print each record as soon as its line is\n"
     "complete (one job per row of labels), refusing bad\n"
     "records on standard error and going on, until the end\n"
     "of input; on a sheet each job goes on from the place\n"
     "after the last job's label\n"},
    {OptionId::Copies, "copies", 0, "a number", "N",
     "print each label (each record) N times in a row; the\n"
     "sequence number counts on as if each copy were a label\n", 1, 9999},
    {OptionId::SameNumber, "same-number", 0, nullptr, nullptr,
     "the copies of a label keep one sequence number\n"},
    {OptionId::Start, "start", 0, "a number", "N", "first sequence number for this run\n", INT32_MIN,
     INT32_MAX},
    {OptionId::Count, "count", 0, "a number", "N", "number of labels for this run (0-65535)\n", 0, 65535},
    {OptionId::Pages, "pages", 0, "a format", "FORMAT",
     "draw the labels onto pages: pdf, png or svg (also chosen by\n"
     "-o's extension .pdf, .png, .svg, which must not name\n"
     "another); PDF without -o goes to the printer, PNG and\n"
     "SVG need -o and write a file per page (NAME-1.png, ...;\n"
     "one page keeps the name)\n"},
    {OptionId::Stock, "stock", 0, "a stock name", "NAME",
     "the pages' stock: roll (a page per row of labels, the\n"
     "default) or a label sheet such as letter-30 or a4-21,\n"
     "or a label printer's such as 99010 or DK-22205\n"},
    {OptionId::Stocks, "stocks", 0, nullptr, nullptr, "list the stocks with their sizes\n"},
    {OptionId::Queue, "queue", 0, "a queue name", "NAME",
     "send the PDF to the CUPS print queue NAME (or NAME@HOST)\n"
     "by running lp, at the stock's true size: its page size\n"
     "as the job's media, no scaling; the label kept within\n"
     "what the queue's PPD says its printer can print\n"},
    {OptionId::Queues, "queues", 0, nullptr, nullptr,
     "list the CUPS print queues with their default media\n"},
    {OptionId::First, "first", 0, "a number", "N", "on a sheet, start at label N of the first sheet\n", 1,
     1000000},
    {OptionId::Fit, "fit", 0, nullptr, nullptr, "scale each label to fill its place on the sheet\n"},
    {OptionId::Outlines, "outlines", 0, nullptr, nullptr,
     "draw each label's edge, for lining up the sheet\n"},
    {OptionId::Dpi, "dpi", 0, "a number", "N",
     "PNG resolution, 36-2400 (default 300), as far as a page's\n"
     "picture stays within 1 GB (about 1690 for Letter)\n", PageDpiMin, PageDpiMax},
    {OptionId::UserA, "user-a", 0, "a barcode type", "TYPE",
     "on pages, draw each block of cells marked User A as a\n"
     "linear barcode of TYPE (default code128) holding its\n"
     "first line\n"},
    {OptionId::UserB, "user-b", 0, "a barcode type", "TYPE",
     "on pages, draw each block of cells marked User B as a 2D\n"
     "code of TYPE (default qr) holding its lines\n"},
    {OptionId::MinModule, "min-module", 0, "millimetres", "MM",
     "on pages, draw no module of a code narrower than MM\n"
     "(0.05-10; default 0.25 in a linear code, 0.5 in a 2D\n"
     "code, what a scanner reads from a 300 dpi printer)\n"},
    {OptionId::Barcodes, "barcodes", 0, nullptr, nullptr, "list the barcode types\n"},
    {OptionId::ToText, "to-text", 0, "a file name", "FILE",
     "write the label or printer file FILE (a printer file when\n"
     "its name ends in .PRN, in any case) as text, to standard\n"
     "output or to -o's file\n"},
    {OptionId::FromText, "from-text", 0, "a file name", "FILE",
     "build the label or printer file that the text FILE (\"-\":\n"
     "standard input) describes, into -o's file\n"},
    {OptionId::Help, "help", 'h', nullptr, nullptr, "show this text\n"},
    {OptionId::Version, "version", 'V', nullptr, nullptr, "show the version\n"},
};

// The column where the options' texts start in --help; an option's name too
// long for it stands on a line of its own.
constexpr size_t HelpColumn = 18;

// Writes the usage text, one entry per option built from OptionSpecs, between a fixed head and a
// fixed tail.
void PrintUsage(FILE* out) {
  std::fputs(
      "Usage: kestrova-print [OPTIONS] LABEL.LBL [PRINTER.PRN]\n"
      "\n"
      "Prints the labels of a Kestrova label file with the control codes of a\n"
      "printer definition. Without PRINTER.PRN, DEFAULT.PRN of the current\n"
      "directory is used when there is one (in any case spelling), else no codes.\n"
      "Options may also follow the files; \"--\" ends the options.\n"
      "\n",
      out);
  for (const OptionSpec& option : OptionSpecs) {
    std::string text = "  ";
    if (option.letter) text += std::string("-") + option.letter + ", ";
    text += std::string("--") + option.name;
    if (option.argument) text += std::string(" ") + option.argument;
    // At least two blanks must part the name from its text. "  --header" is 10 long, 12 <= 18, so
    // it is padded by 8 to column 18; "  -o, --output FILE" is 19 long, so its text starts on the
    // next line at column 18.
    text += text.size() + 2 <= HelpColumn ? std::string(HelpColumn - text.size(), ' ')
                                          : "\n" + std::string(HelpColumn, ' ');
    // Each help text is cut at its "\n"s: the first piece follows the name, and each later piece
    // is indented to HelpColumn by itself.
    for (const char* line = option.help; *line;) {
      const char* end = std::strchr(line, '\n');
      if (line != option.help) text += std::string(HelpColumn, ' ');
      text.append(line, size_t(end - line) + 1);
      line = end + 1;
    }
    std::fputs(text.c_str(), out);
  }
  std::fputs(
      "\n"
      "The CSV file is UTF-8 (RFC 4180: quoted fields, doubled quotes, commas and\n"
      "line breaks within quotes, CRLF or LF), a regular file that is read twice\n"
      "or standard input (kept in a temporary file), with fields of at most 64 KB.\n"
      "A bad file is refused with its line number before anything is printed; a\n"
      "file that changes before the second reading ends is reported and stops the\n"
      "run. With --follow the list is read once, as it comes, from any file, FIFO\n"
      "or pipe; SIGINT and SIGTERM end the run after the label being printed.\n"
      "Characters that code page 437 lacks print as \"?\" and are counted on\n"
      "standard error (pages draw them as they are), as are values cut to fit\n"
      "their fields. A list with no records prints nothing (exit code 1). No\n"
      "output, page files included, may be one of the input files. A run whose\n"
      "sequence numbers would pass 2147483647 prints nothing.\n"
      "\n"
      "The printer is KESTROVA_PRINTER when set (a path, or \"|command\" that gets\n"
      "the whole print as one job on its standard input), else /dev/usb/lp0 if it\n"
      "exists, else /dev/lp0.\n"
      "\n"
      "Pages show what the printer would print: 10 characters per inch and 6 lines\n"
      "per inch, Emphasis bold, Italics oblique, Underline, Double Wide and\n"
      "Condense; Reset draws nothing. Blocks of cells marked UserA are drawn as\n"
      "barcodes of their first line, blocks marked UserB as 2D codes of their\n"
      "lines (at least 0.25 and 0.5 mm a module, or --min-module; a code that\n"
      "cannot be drawn stops the run before anything is written); a barcode two\n"
      "lines high or more shows its text in its last line. The creation date of\n"
      "a PDF is SOURCE_DATE_EPOCH when set (whole seconds since 1970). A file\n"
      "printer destination holds a PDF job alone, replaced whole.\n"
      "User stocks are files NAME.stock in\n"
      "$XDG_CONFIG_HOME/kestrova/stocks (see the manual page).\n",
      out);
}

// A whole decimal number within the option's range.
bool ParseNumber(const std::string& text, const OptionSpec& option, long long& value) {
  // from_chars takes no leading blanks or "+", and fails on a number beyond long long; at == end
  // refuses trailing bytes, so "12x" fails.
  const char* end = text.data() + text.size();
  // On success the parsed number is stored in value before the range is checked, so an
  // out-of-range number is left in the target; the caller then ends with a usage error.
  auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end && !text.empty() && value >= option.low &&
         value <= option.high;
}

// What a number option takes, for its usage error.
std::string NumberRange(const OptionSpec& option) {
  // For --copies this gives "a whole number from 1 to 9999"; for --rows, whose high is RowsMax, "a
  // whole number of 0 or more".
  std::string low = std::to_string(option.low);
  if (option.high == RowsMax) return "a whole number of " + low + " or more";
  return "a whole number from " + low + " to " + std::to_string(option.high);
}

// Answers --stocks: the list on standard output, each stock's error on standard error, then the
// exit code.
int ListStocks() {
  std::vector<std::string> errors;
  std::string text = StockListText(errors);
  // A line at a time: a user stock's name or file may hold any byte.
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::printf("%s\n", Shown(text.substr(at, end - at)).c_str());
  }
  for (const std::string& error : errors) Complain(Shown(error));
  int written = AnswerWritten();
  // A non-zero result from AnswerWritten wins; else any stock error makes the exit code 1.
  return written != 0 ? written : errors.empty() ? 0 : 1;
}

// Takes one option (chosen, spelt shown) with its value into plan; returns
// GoOn, or the exit code once the tool is done.
int TakeOption(const OptionSpec& chosen, const std::string& shown, const std::string& value, Plan& plan) {
  // Options other than -o and the two conversions may be given again: the later value replaces the
  // earlier, e.g. a second --merge.
  Options& options = plan.options;
  bool good = true;
  switch (chosen.id) {
    case OptionId::Help:
      PrintUsage(stdout);
      // The destination is added here only, not in PrintUsage.
      std::printf("\nPrinter destination in use: %s\n", PrinterDestinationName().c_str());
      return AnswerWritten();
    case OptionId::Version:
      std::printf("kestrova-print (Kestrova) %s\n"
                  "Copyright (c) 2026 The Kestrova developers.\n"
                  "Free software under the MIT licence; there is NO WARRANTY.\n",
                  KESTROVA_VERSION);
      return AnswerWritten();
    // Only -o is refused when repeated.
    case OptionId::Output:
      if (plan.haveOutput) return UsageError("option '" + shown + "' given twice");
      plan.output = value;
      plan.haveOutput = true;
      break;
    case OptionId::Preview: options.preview = true; break;
    case OptionId::Header: options.header = true; break;
    case OptionId::Merge: options.mergeFile = value; break;
    case OptionId::Rows: good = ParseNumber(value, chosen, options.rows); break;
    // The chained assignment records in haveStart whether the number was good; a bad number ends
    // the run with the usage error below, so haveStart is never read false after a failure.
    case OptionId::Start: good = plan.haveStart = ParseNumber(value, chosen, plan.start); break;
    case OptionId::Count: good = plan.haveCount = ParseNumber(value, chosen, plan.count); break;
    case OptionId::ToText:
    case OptionId::FromText:
      // textInput already set means one conversion was taken; an empty file name is refused just
      // below, so textInput is never left empty by a taken conversion.
      if (!plan.textInput.empty()) return UsageError("--to-text and --from-text convert one file");
      plan.toText = chosen.id == OptionId::ToText;
      plan.textInput = value;
      if (plan.textInput.empty()) return UsageError("option '" + shown + "' needs a file name");
      break;
    case OptionId::Follow: options.follow = true; break;
    case OptionId::Copies: good = ParseNumber(value, chosen, options.copies); break;
    case OptionId::SameNumber: options.sameNumber = true; break;
    case OptionId::Pages: options.format = value; break;
    case OptionId::Stock: options.stock = value; break;
    // Answered at once: options after --stocks on the command line are not read, while errors of
    // earlier ones have already ended the run.
    case OptionId::Stocks: return ListStocks();
    case OptionId::Fit: options.fit = true; break;
    case OptionId::Outlines: options.outlines = true; break;
    case OptionId::First: good = options.haveFirst = ParseNumber(value, chosen, options.first); break;
    case OptionId::Dpi: good = options.haveDpi = ParseNumber(value, chosen, options.dpi); break;
    case OptionId::Queue:
      if (value.empty()) return UsageError("option '" + shown + "' needs a queue name");
      options.queue = value;
      break;
    case OptionId::Queues: return ListQueues();
    case OptionId::UserA:
    case OptionId::UserB: {
      const CodeTypeInfo* type = FindCodeType(value);
      if (!type) return UsageError(shown + " takes a barcode type (see --barcodes), not " + Shown(value));
      (chosen.id == OptionId::UserA ? options.userA : options.userB) = type->type;
      (chosen.id == OptionId::UserA ? options.haveUserA : options.haveUserB) = true;
      break;
    }
    case OptionId::Barcodes:
      std::fputs(CodeTypeListText().c_str(), stdout);
      return AnswerWritten();
    case OptionId::MinModule: {
      const char* end = value.data() + value.size();
      // Written into minModule even when refused; the run then ends with the usage error.
      auto [at, error] = std::from_chars(value.data(), end, options.minModule);
      // The negated comparisons also refuse "nan", which from_chars accepts and which no
      // comparison holds for; "inf" fails the upper bound.
      if (error != std::errc() || at != end || value.empty() || !(options.minModule >= CodeMinModuleLow) ||
          !(options.minModule <= CodeMinModuleHigh)) {
        return UsageError(shown + " takes millimetres from 0.05 to 10, not " + Shown(value));
      }
      options.haveMinModule = true;
      break;
    }
  }
  // For example "--copies 0" ends with "--copies takes a whole number from 1 to 9999, not 0".
  if (!good) return UsageError(shown + " takes " + NumberRange(chosen) + ", not " + Shown(value));
  return GoOn;
}

// GNU conventions: options and files in any order, "--" ends the options,
// "--name=value" or "--name value", "-oFILE" or "-o FILE", short options
// grouped. given gets each option taken, in order.
int ParseArguments(int argc, char** argv, Plan& plan, std::vector<OptionId>& given) {
  // Once "--" is seen, every later word is a file, even one starting with "-".
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // "-" alone is a file (standard input); an empty argument, whose arg[0] is the terminating
    // NUL, is also taken as a file.
    if (optionsEnded || arg == "-" || arg[0] != '-') {
      plan.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Each option of the word in turn: one for a long option, several for a group.
    for (size_t at = 1; at < arg.size();) {
      const OptionSpec* chosen = nullptr;
      std::string shown, value;
      bool haveValue = false;
      if (arg[1] == '-') {
        size_t equals = arg.find('=');
        // The name lies between "--" and any "=": "--copies=3" gives "copies" and the value "3";
        // "--=3" gives an empty name, refused as unknown.
        std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        for (const OptionSpec& candidate : OptionSpecs) {
          if (name == candidate.name) chosen = &candidate;
        }
        shown = "--" + name;
        if (equals != std::string::npos) {
          value = arg.substr(equals + 1);
          haveValue = true;
        }
        at = arg.size();
      } else {
        for (const OptionSpec& candidate : OptionSpecs) {
          if (arg[at] == candidate.letter) chosen = &candidate;
        }
        shown = std::string("-") + arg[at++];
        // A letter that takes a value swallows the rest of the word: "-oout.prn" gives "out.prn".
        // In "-hV", -h answers and returns before V is read.
        if (chosen && chosen->value && at < arg.size()) {
          value = arg.substr(at);
          haveValue = true;
          at = arg.size();
        }
      }
      if (!chosen) return UsageError("unknown option '" + Shown(shown) + "'");
      // Recorded before the value is checked, so given lists every option met, in order, for
      // CheckPlan's check of the conversions.
      given.push_back(chosen->id);
      if (!chosen->value && haveValue) return UsageError("option '" + shown + "' takes no value");
      if (chosen->value && !haveValue) {
        // The next word is taken as the value whatever it holds: "-o --help" writes to a file
        // named "--help".
        if (i + 1 >= argc) return UsageError("option '" + shown + "' needs " + chosen->value);
        value = argv[++i];
      }
      // The first option that ends the tool (--help, a usage error) stops the parsing there.
      if (int code = TakeOption(*chosen, shown, value, plan); code != GoOn) return code;
    }
  }
  return GoOn;
}

// Case-insensitive, and the name must be longer than the extension: "OUT.PDF" ends in ".pdf",
// ".pdf" alone does not.
bool EndsWith(const std::string& name, const char* extension) {
  size_t length = std::strlen(extension);
  return name.size() > length && strcasecmp(name.c_str() + name.size() - length, extension) == 0;
}

// Whether the options ask for pages and, when they do, which: options.pages
// and into set. Returns a usage error, or empty.
std::string PageOptionsFault(Options& options, bool haveOutput, const std::string& output,
                             PageOptions& into) {
  // The format is the explicit --pages, else the one -o's extension names, else PDF when --stock
  // or --queue is given. For example "-o labels.png" alone gives PNG pages, and "--stock a4-21"
  // without -o gives PDF.
  std::string format = options.format;
  std::string named;  // the format -o's extension names
  if (haveOutput) {
    for (const char* kind : {"pdf", "png", "svg"}) {
      if (EndsWith(output, (std::string(".") + kind).c_str())) named = kind;
    }
  }
  bool chosen = !format.empty();
  if (!chosen) format = named;
  if (format.empty() && (!options.stock.empty() || !options.queue.empty())) format = "pdf";
  // No page output: each page-only option is refused; --user-a and --user-b may still go with
  // --preview.
  if (format.empty()) {
    if (options.fit || options.outlines || options.haveFirst || options.haveDpi) {
      return "--fit, --first, --outlines and --dpi need page output (--pages or --stock)";
    }
    if (options.haveMinModule) return "--min-module needs page output (--pages or --stock)";
    if ((options.haveUserA || options.haveUserB) && !options.preview) {
      return "--user-a and --user-b need page output (--pages or --stock) or --preview";
    }
    return "";
  }
  if (format != "pdf" && format != "png" && format != "svg") {
    return "--pages needs pdf, png or svg, not " + Shown(format);
  }
  // A file named for one format never holds another: its readers would take it wrongly.
  if (chosen && !named.empty() && format != named) {
    std::string kind = named;
    // The cast to uint8_t keeps toupper's argument within the range it accepts.
    for (char& letter : kind) letter = char(std::toupper(uint8_t(letter)));
    return "--pages " + format + " does not go with -o " + Shown(output) + ": a ." + named +
           " name is for " + kind + " pages";
  }
  if (options.preview) return "--preview shows text, not pages";
  into.format = format == "pdf" ? PageFormat::Pdf : format == "png" ? PageFormat::Png : PageFormat::Svg;
  // PNG and SVG write a file per page named from -o, so standard output cannot take them.
  if (into.format != PageFormat::Pdf && (!haveOutput || output == "-")) {
    return "--pages " + format + " writes a file per page: it needs -o FILE";
  }
  if (options.haveDpi && into.format != PageFormat::Png) return "--dpi is for PNG pages";
  // The only place options.pages is set; main chooses the page run by it.
  options.pages = true;
  into.fit = options.fit;
  into.outlines = options.outlines;
  // --first's range of 1 to 1000000 fits in uint32_t.
  into.first = uint32_t(options.first);
  into.dpi = int(options.dpi);
  into.userA = options.userA;
  into.userB = options.userB;
  // Without --min-module, the minimums PageOptions holds by itself stay.
  if (options.haveMinModule) into.minModuleLinear = into.minModule2D = options.minModule;
  return "";
}

// The options checked together, in one place; GoOn or the exit code.
int CheckPlan(Plan& plan, const std::vector<OptionId>& given) {
  // Checks the options against one another once every word is parsed, so their order on the
  // command line does not matter.
  Options& options = plan.options;
  const std::vector<std::string>& files = plan.files;
  if (!plan.textInput.empty()) {
    // Converting a file prints nothing: only -o goes with it.
    for (OptionId id : given) {
      if (id != OptionId::Output && id != OptionId::ToText && id != OptionId::FromText) {
        return UsageError(std::string(plan.toText ? "--to-text" : "--from-text") +
                          " takes no printing options");
      }
    }
    if (!files.empty()) return UsageError("too many arguments");
    if (!plan.toText && !plan.haveOutput) return UsageError("--from-text needs -o FILE");
    return GoOn;
  }
  if (files.empty()) return UsageError("no label file given");
  if (files.size() > 2) return UsageError("too many arguments");
  // rows stays -1 unless given, and its range starts at 0, so this holds only for a given --rows.
  if (options.rows >= 0 && !options.preview) return UsageError("--rows needs --preview");
  if (options.header && options.mergeFile.empty()) return UsageError("--header needs --merge");
  if (options.follow && options.mergeFile.empty()) return UsageError("--follow needs --merge");
  if (plan.haveCount && !options.mergeFile.empty()) {
    return UsageError("--count does not go with --merge: the list's records are the labels");
  }
  // Only one reader can have standard input: the list or one of the files.
  if (options.mergeFile == "-" && (files[0] == "-" || (files.size() > 1 && files[1] == "-"))) {
    return UsageError("standard input can hold only one of the list and the files");
  }
  if (options.preview && plan.haveOutput) {
    return UsageError("--preview writes to standard output; -o not wanted");
  }
  if (!options.queue.empty()) {
    // The queue is the destination: no other may be named beside it.
    if (plan.haveOutput) return UsageError("--queue sends the pages to the queue: -o not wanted");
    // Set and not empty only: an empty KESTROVA_PRINTER goes with --queue.
    const char* printer = std::getenv("KESTROVA_PRINTER");
    if (printer && *printer) {
      return UsageError("--queue does not go with KESTROVA_PRINTER: unset it, or leave out --queue");
    }
    if (options.preview) return UsageError("--preview shows text, not pages");
    // Only an explicit --pages is checked here: -o, whose extension could name a format, is
    // already refused beside --queue.
    if (!options.format.empty() && options.format != "pdf") {
      return UsageError("--queue sends PDF pages, not " + Shown(options.format));
    }
  }
  PageOptions& pageOptions = plan.pageOptions;
  // The page checks come after the queue checks; a queue with no --pages makes PageOptionsFault
  // choose PDF.
  std::string pageFault = PageOptionsFault(options, plan.haveOutput, plan.output, pageOptions);
  if (!pageFault.empty()) return UsageError(pageFault);
  if (options.pages && options.follow && plan.haveOutput) {
    return UsageError("--follow prints pages to the printer, a PDF job a record: -o not wanted");
  }
  // Without pages no stock, fonts or queue are looked up.
  if (!options.pages) return GoOn;
  std::string error;
  // With no --stock the roll is looked up; an unknown name is a usage error (2), a stock found but
  // faulty fails the run with 1.
  StockFound found = FindStock(options.stock.empty() ? "roll" : options.stock, pageOptions.stock, error);
  if (found == StockFound::Unknown) return UsageError(Shown(error));
  if (found == StockFound::Faulty) {
    Complain(Shown(error));
    return 1;
  }
  // first defaults to 1, so "--first 1" on a roll passes; any other value is refused.
  if (pageOptions.stock.roll && options.first != 1) {
    return UsageError("--first is for sheets; a roll has no labels to skip");
  }
  std::string firstFault = PageFirstFault(pageOptions);
  if (!firstFault.empty()) return UsageError(Shown(firstFault));
  // Fonts first: when they are not ready, the date is not checked.
  if (!PageFontsReady(error) || !PageDateReady(error)) {
    Complain(Shown(error));
    return 1;
  }
  if (!options.queue.empty()) {
    std::string fault = QueueFault(options.queue);
    if (!fault.empty()) {
      Complain(Shown(fault));
      return 1;
    }
  }
  return GoOn;
}

}  // namespace

// Parsing stops at the first exit it meets; CheckPlan runs only on a command line read whole.
int MakePlan(int argc, char** argv, Plan& plan) {
  std::vector<OptionId> given;
  int code = ParseArguments(argc, argv, plan, given);
  return code != GoOn ? code : CheckPlan(plan, given);
}
